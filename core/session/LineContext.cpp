/*
 * Scans text by hand to tell whether its end lies in code, a string, a comment or a chat prompt,
 * and separately sorts a focused control into editor, terminal or neither. ClassifyText first asks
 * OpenBlock whether a block from an earlier line is still open, and only without one lets Classify
 * read the last line alone. ClassifyFocus and IsDocumentTitle work on names and titles through
 * case-folded comparison instead. Nothing is kept between calls: the shared data are constant word
 * tables.
 */
#include "core/session/LineContext.h"

#include <array>
#include <string>

#include "core/support/Unicode.h"

namespace vastrel::LineContext {
namespace {

// Matched as substrings of a control's name, so the space in "ask " keeps it from matching inside
// "basket".
constexpr std::u16string_view ChatWords[] = {
    u"chat",    u"チャット", u"copilot",  u"claude",   u"codex",   u"gemini",
    u"prompt",  u"プロンプト", u"message", u"メッセージ", u"ask ",   u"質問",
    u"composer", u"agent",  u"エージェント", u"cascade", u"assistant", u"アシスタント"};
constexpr std::u16string_view EditorWords[] = {u"editor", u"エディター", u"エディタ"};
constexpr std::u16string_view TerminalWords[] = {u"terminal", u"ターミナル", u"端末", u"console", u"コンソール"};
constexpr std::u16string_view SearchWords[] = {u"search", u"検索",   u"command",   u"コマンド", u"quick",
                                               u"file name", u"ファイル名", u"filter", u"フィルター", u"go to",
                                               u"移動",   u"find",  u"replace",   u"置換"};
// Compared as whole names ignoring case, so a process given with its path would not match.
constexpr std::u16string_view TerminalProcesses[] = {u"WindowsTerminal.exe", u"OpenConsole.exe", u"conhost.exe",
                                                     u"cmd.exe",             u"powershell.exe",  u"pwsh.exe",
                                                     u"wezterm-gui.exe",     u"alacritty.exe",   u"mintty.exe"};
constexpr std::u16string_view ElectronEditors[] = {u"Code.exe", u"Code - Insiders.exe", u"Cursor.exe",
                                                   u"Windsurf.exe", u"zed.exe"};

bool IsSpace(char16_t c) { return IsWhiteSpace(c); }
bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsWordChar(char16_t c) { return IsLetterOrDigit(c); }

// Folds one UTF-16 unit at a time, so a folded string keeps its length and its indexes.
char16_t Fold(char16_t c) { return static_cast<char16_t>(ToLowerInvariant(static_cast<char32_t>(c))); }

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool InSet(std::u16string_view value, std::span<const std::u16string_view> set) {
  for (auto item : set)
    if (EqualsIgnoreCase(value, item)) return true;
  return false;
}

std::u16string FoldAll(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = Fold(c);
  return out;
}

// A "#" that starts a comment rather than a word such as "#include" or a colour "#fff".
bool IsHashComment(std::u16string_view text, size_t i) {
  // A "#" at the very end counts already; that test also guards the read of text[i + 1].
  return text[i] == u'#' && (i + 1 == text.size() || IsSpace(text[i + 1]) || text[i + 1] == u'#');
}

size_t LastBreak(std::u16string_view text) {
  for (size_t i = text.size(); i-- > 0;)
    if (IsBreak(text[i])) return i;
  return std::u16string_view::npos;
}

}  // namespace

bool StartsWith(std::u16string_view text, size_t index, std::u16string_view value) {
  // The index is checked first, so the subtraction cannot wrap and substr cannot throw.
  return index <= text.size() && value.size() <= text.size() - index && text.substr(index, value.size()) == value;
}

bool StartsWithIgnoreCase(std::u16string_view text, size_t index, std::u16string_view value) {
  return index <= text.size() && value.size() <= text.size() - index &&
         EqualsIgnoreCase(text.substr(index, value.size()), value);
}

bool ContainsAny(std::u16string_view text, std::span<const std::u16string_view> words) {
  const std::u16string folded = FoldAll(text);
  for (auto word : words)
    if (folded.find(FoldAll(word)) != std::u16string::npos) return true;
  return false;
}

LineKind ClassifyText(std::u16string_view text) {
  const size_t last = LastBreak(text);
  // On a single line there is no earlier line to open a block; Classify handles one opened on the
  // line itself.
  if (last == std::u16string_view::npos) return Classify(text);
  if (auto open = OpenBlock(text)) return *open;
  return Classify(text.substr(last + 1));
}

// Walks the whole text with one pending closer. Gives a kind only when the block still open at the
// end began before the last line break; a block opened on the last line is left to Classify.
std::optional<LineKind> OpenBlock(std::u16string_view text) {
  struct Opener {
    std::u16string_view open, close;
    LineKind kind;
  };
  static constexpr Opener Openers[] = {{u"\"\"\"", u"\"\"\"", LineKind::String},
                                       {u"'''", u"'''", LineKind::String},
                                       {u"/*", u"*/", LineKind::Comment},
                                       {u"<!--", u"-->", LineKind::Comment}};
  const size_t lastBreak = LastBreak(text);
  const size_t n = text.size();
  std::u16string_view closer;
  LineKind kind = LineKind::Code;
  bool lineStart = true;
  bool early = false;
  auto skipLine = [&](size_t i) {
    while (i < n && !IsBreak(text[i])) ++i;
    return i;
  };

  size_t i = 0;
  while (i < n) {
    const char16_t c = text[i];
    if (IsBreak(c)) {
      lineStart = true;
      ++i;
      continue;
    }
    // Inside a block only its closer counts, so quotes and comment marks there are passed over.
    // This must come before the openers are tried, because a triple quote closes with the same
    // text that opens it.
    if (!closer.empty()) {
      if (StartsWith(text, i, closer)) {
        i += closer.size();
        closer = {};
      } else {
        ++i;
      }
      continue;
    }
    const bool first = lineStart && !IsSpace(c);
    if (!IsSpace(c)) lineStart = false;

    bool opened = false;
    // Tried before the single quotes below, which would read """ as an empty string followed by a
    // new one.
    for (const auto& o : Openers) {
      if (StartsWith(text, i, o.open)) {
        closer = o.close;
        kind = o.kind;
        early = lastBreak != std::u16string_view::npos && i < lastBreak;
        i += o.open.size();
        opened = true;
        break;
      }
    }
    if (opened) continue;

    // A line comment is skipped whole, so an opener or quote inside it starts nothing. "rem "
    // counts only as the line's first text, otherwise "theorem of" would match at its fifth
    // letter.
    if (StartsWith(text, i, u"//") || IsHashComment(text, i) || (first && StartsWithIgnoreCase(text, i, u"rem "))) {
      i = skipLine(i);
      continue;
    }
    if (c == u'"' || c == u'\'') {
      if (c == u'\'' && i > 0 && IsWordChar(text[i - 1])) {  // an apostrophe
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < n) {
        if (text[j] == u'\\') {
          j += 2;
        } else if (text[j] == c) {
          ++j;
          break;
        } else if (IsBreak(text[j])) {
          break;
        } else {
          ++j;
        }
      }
      // An escape at the very end moves j one past n.
      i = std::min(j, n);
      continue;
    }
    ++i;
  }
  if (!closer.empty() && early) return kind;
  return std::nullopt;
}

// Scans left to right and reports the state at the line's end: a comment mark outside quotes
// decides at once, an open quote gives String, and an empty line is Code. For """ the quote opens,
// closes and opens again, so the result is String.
LineKind Classify(std::u16string_view line) {
  if (IsChatPrompt(line)) return LineKind::Prompt;
  const size_t n = line.size();
  char16_t quote = 0;
  bool lineStart = true;
  size_t i = 0;
  while (i < n) {
    const char16_t c = line[i];
    if (quote != 0) {
      // Skips the escaped character too, so \" does not close the string; running past the end
      // just ends the loop.
      if (c == u'\\') {
        i += 2;
      } else {
        if (c == quote) quote = 0;
        ++i;
      }
      continue;
    }
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    // A ' after a letter or digit is an apostrophe, so "don't" stays Code.
    if (c == u'"' || c == u'`' || (c == u'\'' && !(i > 0 && IsWordChar(line[i - 1])))) {
      quote = c;
      lineStart = false;
      ++i;
      continue;
    }
    if (StartsWith(line, i, u"//")) return LineKind::Comment;
    if (StartsWith(line, i, u"/*")) {
      const size_t close = line.find(u"*/", i + 2);
      if (close == std::u16string_view::npos) return LineKind::Comment;
      i = close + 2;
      lineStart = false;
      continue;
    }
    if (StartsWith(line, i, u"<!--")) {
      const size_t close = line.find(u"-->", i + 4);
      if (close == std::u16string_view::npos) return LineKind::Comment;
      i = close + 3;
      lineStart = false;
      continue;
    }
    if (IsHashComment(line, i)) return LineKind::Comment;
    // "x -- note" is a comment, while "i--" and "--verbose" are not: the dashes need a space or
    // the end after them, and a space or the line start before.
    if (StartsWith(line, i, u"--") && (i + 2 == n || line[i + 2] == u' ') &&
        (lineStart || (i > 0 && line[i - 1] == u' ')))
      return LineKind::Comment;
    if (lineStart) {
      // Catches the inner line of a block comment, such as "* text", even when its opener is not
      // in the text.
      if (c == u'*' && (i + 1 == n || line[i + 1] == u' ')) return LineKind::Comment;
      if (StartsWithIgnoreCase(line, i, u"rem ")) return LineKind::Comment;
    }
    lineStart = false;
    ++i;
  }
  return quote != 0 ? LineKind::String : LineKind::Code;
}

// Skips white space and vertical frame bars, then needs ">" or "›" followed by a space or the end.
// "│ > hi" is a prompt; ">=" and an empty frame are not.
bool IsChatPrompt(std::u16string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    const char16_t c = line[i];
    if (IsSpace(c) || c == u'|' || c == u'\u2502' || c == u'\u2503' || c == u'\u2506' || c == u'\u254E' ||
        c == u'\u2551') {
      ++i;
      continue;
    }
    break;
  }
  if (i == line.size() || (line[i] != u'>' && line[i] != u'\u203A')) return false;
  return i + 1 == line.size() || line[i + 1] == u' ' || line[i + 1] == u'\u00A0';
}

// The order decides. Chat words win even in a terminal process, and terminal words come before the
// editor check, so "Terminal 1" in Code.exe is Terminal. A process in no table defaults to Editor,
// but a listed editor needs a telling name: "Search" gives Editor, an empty name None.
CodeFocus ClassifyFocus(std::u16string_view process, std::u16string_view name, std::u16string_view className) {
  if (ContainsAny(name, ChatWords)) return CodeFocus::None;
  if (InSet(process, TerminalProcesses)) return CodeFocus::Terminal;
  if (ContainsAny(name, TerminalWords)) return CodeFocus::Terminal;
  if (className.find(u"TermControl") != std::u16string_view::npos) return CodeFocus::Terminal;
  if (!InSet(process, ElectronEditors)) return CodeFocus::Editor;
  if (ContainsAny(name, EditorWords) || ContainsAny(name, SearchWords)) return CodeFocus::Editor;
  return CodeFocus::None;
}

bool IsDocumentTitle(std::u16string_view title) {
  static constexpr std::u16string_view Extensions[] = {u".md",  u".markdown", u".txt", u".rst",
                                                       u".adoc", u".org",     u".tex"};
  const std::u16string folded = FoldAll(title);
  for (auto ext : Extensions) {
    const size_t at = folded.find(ext);
    // A title that starts with the extension has no file name before it.
    if (at == std::u16string::npos || at == 0) continue;
    const size_t end = at + ext.size();
    // The extension must end there: "notes.md - Code" passes, "notes.mdx" does not.
    if (end == folded.size() || !IsWordChar(folded[end])) return true;
  }
  return false;
}

}  // namespace vastrel::LineContext
