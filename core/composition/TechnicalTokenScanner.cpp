#include "core/composition/TechnicalTokenScanner.h"

#include <algorithm>
#include <string>

#include "core/composition/CompositionDetector.h"
#include "core/support/Regex.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool IsTokenChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'-' || c == u'.' || c == u'_'; }
bool IsIdentifierChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_'; }
bool IsAlnum(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
// Longer stretches are never taken for one English word or one romaji head or tail, so a
// very long token costs linear time instead of one romaji reading per split.
constexpr int MaxWordLength = 64;

int Size(std::u16string_view s) { return static_cast<int>(s.size()); }
std::u16string_view Sub(std::u16string_view raw, int a, int b) {
  return raw.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
}
bool AllLetters(std::u16string_view s) {
  for (char16_t c : s)
    if (!IsAsciiLetter(c)) return false;
  return true;
}

// At least 3 letters and known or listed English.
bool IsEnglishWord(std::u16string_view word, const CompositionDetector& d) {
  if (word.size() < 3 || word.size() > MaxWordLength || !AllLetters(word)) return false;
  return d.IsKnownEnglishWord(word) || d.IsListedEnglishWord(AsciiLower(word));
}

bool IsCompleteRomaji(std::u16string_view text, const CompositionDetector& d) {
  auto a = d.Romaji().Analyze(AsciiLower(text), false, true);
  return a->IsValid && a->Partial.empty();
}

// Word mode: the spellings Japanese words are typed with ("foo" reads only in fragment mode).
bool ReadsAsWord(std::u16string_view lower, const CompositionDetector& d) {
  auto a = d.Romaji().AnalyzeWord(lower);
  return a->IsValid && a->Partial.empty();
}

bool StartsWithTrailingParticle(std::u16string_view lower) {
  for (const auto& p : CompositionDetector::Particles())
    if (lower.starts_with(p)) return true;
  return false;
}

// Romaji that ends in a particle after some word ("kudeno", 句での).
bool EndsWithTrailingParticle(std::u16string_view lower) {
  for (const auto& p : CompositionDetector::Particles())
    if (lower.size() > p.size() && lower.ends_with(p)) return true;
  return false;
}

// An all-capital word followed by a romaji particle phrase ("COPYno...", "DIRkara...",
// "CONCURRENTLYha...", "REFERENCINGkudeno..."): a keyword with Japanese after it, so the
// capitals before the next capital word are no identifier's first word. Real names have an
// English word there ("JSONparse") or no lower-to-upper break at all ("HTTPServer").
bool IsCapitalsBeforeParticle(std::u16string_view word, const CompositionDetector& d) {
  size_t k = 0;
  while (k < word.size() && IsAsciiUpper(word[k])) ++k;
  if (k < 2 || k == word.size()) return false;
  const std::u16string_view tail = word.substr(k);
  if (!AllLowerAscii(tail) || !(StartsWithTrailingParticle(tail) || EndsWithTrailingParticle(tail)))
    return false;
  return IsCompleteRomaji(tail, d) && !d.IsKnownEnglishWord(tail) && !d.IsListedEnglishWord(tail);
}

// Top-level domains a host name ends in. Labels that are romaji words of their own ("de",
// "no", "to") are left out: "kore.de" is romaji with a full stop.
const U16Set& TopLevelDomains() {
  static const U16Set set = [] {
    U16Set s;
    for (const char16_t* e : {u"com", u"org", u"net", u"edu", u"gov", u"mil", u"int", u"info", u"biz", u"arpa",
                              u"io",  u"dev", u"app", u"jp",  u"uk",  u"us",  u"eu",  u"fr",   u"cn",  u"kr",
                              u"tw",  u"ru",  u"br",  u"it",  u"es",  u"nl",  u"se",  u"fi",   u"dk",  u"pl",
                              u"cz",  u"ch",  u"at",  u"ca",  u"au",  u"nz",  u"in",  u"be",   u"hu",  u"gr",
                              u"pt",  u"sk",  u"tv",  u"cc",  u"xyz", u"lan", u"local"})
      s.emplace(e);
    return s;
  }();
  return set;
}

bool IsHostLabel(std::u16string_view label) {
  if (label.empty() || label.front() == u'-' || label.back() == u'-') return false;
  for (char16_t c : label)
    if (!IsAlnum(c) && c != u'-') return false;
  return true;
}

// A host or domain name without a scheme ("example.org", "ftp.example.net"): dot-joined
// labels ending in a top-level domain, optionally followed by a particle ("example.orgni").
// Labels that all read as romaji words are a sentence with full stops, not a host.
std::optional<ProtectedSpan> HostNameSpan(std::u16string_view raw, int start, int end,
                                          const CompositionDetector& d) {
  // Inside a URL, a path or an address the name is that token's, found by the span scanner.
  if (start > 0 && (raw[start - 1] == u'/' || raw[start - 1] == u':' || raw[start - 1] == u'@')) return std::nullopt;
  // A full stop after the name ends the sentence, not the name.
  int stop = end;
  while (stop > start && raw[stop - 1] == u'.') --stop;
  const size_t lastDot = Sub(raw, start, stop).rfind(u'.');
  if (lastDot == std::u16string_view::npos || lastDot == 0) return std::nullopt;
  const int dot = start + static_cast<int>(lastDot);
  int runEnd = dot + 1;
  while (runEnd < stop && IsAsciiLetter(raw[runEnd])) ++runEnd;
  int tld = -1;
  for (int k = std::min(runEnd, dot + 6); k > dot + 1 && tld < 0; --k)
    if (TopLevelDomains().count(AsciiLower(Sub(raw, dot + 1, k))) &&
        (k == stop || TechnicalTokenScanner::IsJapaneseTail(Sub(raw, k, stop), d)))
      tld = k;
  if (tld < 0) return std::nullopt;
  int from = start;
  for (int k = start; k <= tld; ++k) {
    if (k < tld && raw[k] != u'.') continue;
    if (!IsHostLabel(Sub(raw, from, k))) return std::nullopt;
    from = k + 1;
  }
  // Most domains ("org", "jp") read as no romaji word, and then no label needs reading.
  auto romajiWord = [&](std::u16string_view label) {
    return AllLowerAscii(label) && ReadsAsWord(label, d) && !d.IsKnownEnglishWord(label);
  };
  if (!romajiWord(Sub(raw, dot + 1, tld))) return TechnicalTokenScanner::Span(start, tld);
  from = start;
  for (int k = start; k < dot; ++k) {
    if (raw[k] != u'.' && k + 1 < dot) continue;
    const int labelEnd = raw[k] == u'.' ? k : k + 1;
    if (!romajiWord(Sub(raw, from, labelEnd))) return TechnicalTokenScanner::Span(start, tld);
    from = k + 1;
  }
  return std::nullopt;
}

// A regular expression's inline option group ("(?im)", "(?x-s)", "(?i:"): option letters
// between "(?" and ")" or ":" are no word, so the whole group stays as typed.
std::optional<ProtectedSpan> RegexOptionGroupSpan(std::u16string_view raw, int start, int end) {
  if (start < 2 || raw[start - 1] != u'?' || raw[start - 2] != u'(' || end >= Size(raw)) return std::nullopt;
  if (raw[end] != u')' && raw[end] != u':') return std::nullopt;
  if (!TechnicalTokenScanner::IsRegexOptionLetters(Sub(raw, start, end))) return std::nullopt;
  return TechnicalTokenScanner::Span(start - 2, end + 1);
}

// A file name with a listed extension after a folder ("src/fuga.c", "doc/kore.txt") or a
// wildcard ("*.txt"): the whole path is literal, even where the name alone reads as romaji.
std::optional<ProtectedSpan> PathFileSpan(std::u16string_view raw, int start, int end, const CompositionDetector& d) {
  if (start == 0 || (raw[start - 1] != u'/' && raw[start - 1] != u'*')) return std::nullopt;
  int from = start - 1;
  while (from > 0 && (IsTokenChar(raw[from - 1]) || raw[from - 1] == u'/' || raw[from - 1] == u'*')) --from;
  if (from > 0 && raw[from - 1] < 0x80 && std::u16string_view(u" (\"'`<[").find(raw[from - 1]) == std::u16string_view::npos)
    return std::nullopt;
  const size_t lastDot = Sub(raw, start, end).rfind(u'.');
  if (lastDot == std::u16string_view::npos || (lastDot == 0 && raw[start - 1] != u'*')) return std::nullopt;
  const int dot = start + static_cast<int>(lastDot);
  int runEnd = dot + 1;
  while (runEnd < end && IsAlnum(raw[runEnd])) ++runEnd;
  const int ext = TechnicalTokenScanner::ExtensionEnd(raw, dot + 1, runEnd, TechnicalTokenScanner::Extensions(), d);
  if (ext < 0) return std::nullopt;
  return TechnicalTokenScanner::Span(from, ext);
}

// A name in a namespace ("svn:externals", "xdg:open"): two runs of small letters joined by a
// colon, standing alone, one of which reads as no romaji; romaji on both sides ("kore:sore")
// stays Japanese typed without a space.
std::optional<ProtectedSpan> NamespacedNameSpan(std::u16string_view raw, int start, int end,
                                                const CompositionDetector& d) {
  const int n = Size(raw);
  if (end - start < 2 || end + 2 >= n || raw[end] != u':' || !AllLowerAscii(Sub(raw, start, end))) return std::nullopt;
  if (start > 0 && std::u16string_view(u" (\"'`[").find(raw[start - 1]) == std::u16string_view::npos)
    return std::nullopt;
  int stop = end + 1;
  while (stop < n && IsAsciiLower(raw[stop])) ++stop;
  if (stop - end - 1 < 2 || (stop < n && std::u16string_view(u" ),.\"'`]").find(raw[stop]) == std::u16string_view::npos))
    return std::nullopt;
  const std::u16string_view name = Sub(raw, end + 1, stop);
  if (IsCompleteRomaji(Sub(raw, start, end), d) && IsCompleteRomaji(name, d)) return std::nullopt;
  return TechnicalTokenScanner::Span(start, stop);
}

// A channel or tag name after "#" ("#weechat", "#bug-123"), standing alone: the name keeps its
// "#" and its letters when they read as no romaji; a romaji tag ("#kore") is Japanese.
std::optional<ProtectedSpan> HashNameSpan(std::u16string_view raw, int start, int end, const CompositionDetector& d) {
  if (start == 0 || raw[start - 1] != u'#' || end - start < 2) return std::nullopt;
  if (start >= 2 && std::u16string_view(u" (\"'`[").find(raw[start - 2]) == std::u16string_view::npos)
    return std::nullopt;
  const std::u16string_view name = Sub(raw, start, end);
  if (!IsAsciiLower(name.front()) || !std::all_of(name.begin(), name.end(), [](char16_t c) {
        return IsAsciiLower(c) || IsAsciiDigit(c) || c == u'-' || c == u'_';
      }))
    return std::nullopt;
  std::u16string letters;
  for (char16_t c : name)
    if (IsAsciiLower(c)) letters += c;
  if (letters.size() == name.size() && IsCompleteRomaji(letters, d)) return std::nullopt;
  return TechnicalTokenScanner::Span(start - 1, end);
}

// Lone letters joined by commas with no space ("x,y,z", "n,m,..."), standing alone: a list of
// variables or keys once one of them is a letter no kana is typed with alone (a consonant but
// "n"); vowels and "n" alone ("a,i", "n,a") may be Japanese typed with its commas.
std::optional<ProtectedSpan> CommaJoinedLettersSpan(std::u16string_view raw, int start, int end) {
  const int n = Size(raw);
  if (end - start != 1 || !IsAsciiLetter(raw[start])) return std::nullopt;
  if (start > 0 && std::u16string_view(u" (\"'`[").find(raw[start - 1]) == std::u16string_view::npos)
    return std::nullopt;
  const auto readsAsNoKana = [](char16_t c) {
    return std::u16string_view(u"aiueonAIUEON").find(c) == std::u16string_view::npos;
  };
  bool noKana = readsAsNoKana(raw[start]);
  int stop = end;
  while (stop + 1 < n && raw[stop] == u',' && IsAsciiLetter(raw[stop + 1]) &&
         (stop + 2 == n || !IsAlnum(raw[stop + 2]))) {
    noKana = noKana || readsAsNoKana(raw[stop + 1]);
    stop += 2;
  }
  if (stop == end || !noKana) return std::nullopt;
  // A longer word after a further comma makes it a list of another kind ("L,S,Ex").
  if (stop + 1 < n && raw[stop] == u',' && raw[stop + 1] != u' ' && raw[stop + 1] != u'.') return std::nullopt;
  // A list left open ("n,m,...") keeps its ellipsis.
  if (raw.substr(static_cast<size_t>(stop)).starts_with(u",...")) stop += 4;
  if (stop < n && std::u16string_view(u" ),;:\"'`]").find(raw[stop]) == std::u16string_view::npos) return std::nullopt;
  return TechnicalTokenScanner::Span(start, stop);
}

bool IsCodeJoiner(char16_t c) { return c == u'-' || c == u'/' || c == u'_' || c == u'+'; }
bool IsCodeChar(char16_t c) { return IsAsciiUpper(c) || IsAsciiDigit(c) || IsCodeJoiner(c) || c == u'(' || c == u')'; }

// Codes of capitals and digits joined by marks ("EUC-KR/CP949", "HE-AAC/AAC+", "KOI8-U",
// "DC390(ESP)"): one literal, where a capital vowel alone would read as kana. Romaji glued
// after one ("KOI8-Ude") is cut off as a Japanese tail; small letters running on ("2.4GHz")
// make no code, nor do capital words joined by hyphens alone ("TYPE-OF-SERVICE"), which
// stay English words.
std::vector<ProtectedSpan> CapitalCodeSpans(std::u16string_view raw, const CompositionDetector& d) {
  std::vector<ProtectedSpan> out;
  const int n = Size(raw);
  for (int i = 0; i < n;) {
    if (!(IsAsciiUpper(raw[i]) || IsAsciiDigit(raw[i])) || (i > 0 && (IsAlnum(raw[i - 1]) || IsCodeJoiner(raw[i - 1])))) {
      ++i;
      continue;
    }
    int end = i, capitals = 0, opened = 0;
    bool joined = false, coded = false;
    for (; end < n && IsCodeChar(raw[end]); ++end) {
      const char16_t c = raw[end];
      if (c == u')' && opened == 0) break;
      opened += c == u'(' ? 1 : c == u')' ? -1 : 0;
      capitals += IsAsciiUpper(c) ? 1 : 0;
      coded = coded || IsAsciiDigit(c) || c == u'/' || c == u'+' || c == u'(';
      joined = joined || ((IsCodeJoiner(c) || c == u'(') && c != u'+' && end > i && IsAlnum(raw[end - 1]) &&
                          end + 1 < n && IsAlnum(raw[end + 1]));
    }
    int word = end;
    while (word < n && IsAsciiLetter(raw[word])) ++word;
    // A mark ending the run is the sentence's ("USB-"), but for a "+" closing the name ("AAC+").
    const char16_t last = raw[end - 1];
    const bool closed = opened == 0 && (IsAlnum(last) || last == u'+' || last == u')');
    const bool tail = word == end || TechnicalTokenScanner::IsJapaneseTail(Sub(raw, end, word), d);
    if (capitals >= 2 && closed && tail && joined && coded)
      if (auto span = TechnicalTokenScanner::Span(i, end)) out.push_back(*span);
    i = std::max(end, i + 1);
  }
  return out;
}

template <typename Pred>
std::vector<ProtectedSpan> Walk(std::u16string_view raw, Pred match) {
  std::vector<ProtectedSpan> out;
  const int n = Size(raw);
  int i = 0;
  while (i < n) {
    if (!IsTokenChar(raw[i]) || (i > 0 && IsTokenChar(raw[i - 1]))) {
      ++i;
      continue;
    }
    int end = i;
    while (end < n && IsTokenChar(raw[end])) ++end;
    if (auto span = match(i, end)) out.push_back(*span);
    i = end;
  }
  return out;
}

}  // namespace

const U16Set& TechnicalTokenScanner::Extensions() {
  static const U16Set set = [] {
    U16Set s;
    for (const char16_t* e :
         {u"py",    u"pyi",  u"ipynb",  u"js",        u"mjs",       u"cjs",  u"jsx",  u"ts",    u"tsx",   u"mts",
          u"cts",   u"json", u"jsonl",  u"md",        u"mdx",       u"yml",  u"yaml", u"toml",  u"ini",   u"cfg",
          u"conf",  u"env",  u"sh",     u"bash",      u"zsh",       u"fish", u"ps1",  u"rb",    u"go",    u"rs",
          u"java",  u"kt",   u"kts",    u"swift",     u"c",         u"h",    u"cc",   u"cpp",   u"hpp",   u"cs",
          u"csproj", u"sln", u"fs",     u"php",       u"pl",        u"lua",  u"sql",  u"html",  u"htm",   u"css",
          u"scss",  u"sass", u"less",   u"vue",       u"svelte",    u"astro", u"xml", u"svg",   u"png",   u"jpg",
          u"jpeg",  u"gif",  u"webp",   u"pdf",       u"txt",       u"csv",  u"tsv",  u"log",   u"lock",  u"dart",
          u"ex",    u"exs",  u"erl",    u"hs",        u"scala",     u"zig",  u"gradle", u"tf",  u"proto", u"graphql",
          u"gql",   u"wasm", u"dylib",  u"dll",       u"so",        u"exe",  u"zip",  u"tar",   u"gz",    u"tgz",
          u"plist", u"patch", u"diff",  u"xcodeproj", u"storyboard"})
      s.emplace(e);
    return s;
  }();
  return set;
}

const U16Set& TechnicalTokenScanner::DotFiles() {
  static const U16Set set = [] {
    U16Set s;
    for (const char16_t* e : {u"env", u"gitignore", u"gitattributes", u"gitmodules", u"github", u"gitlab", u"zshrc",
                              u"bashrc", u"zprofile", u"npmrc", u"nvmrc", u"prettierrc", u"eslintrc", u"editorconfig",
                              u"dockerignore", u"vscode", u"claude", u"cursor", u"codex", u"ssh", u"config", u"venv",
                              u"husky", u"bash_profile"})
      s.emplace(e);
    return s;
  }();
  return set;
}

const Regex& TechnicalTokenScanner::ModelName() {
  // Anchored by the caller (the engine's anchored find stands in for a leading \G).
  static const Regex regex(u"(?:gpt-[0-9][0-9a-z.]*(?:-[0-9a-z]+)*|o[1-9](?:-(?:mini|pro|preview|high|low))?)",
                           Regex::kIgnoreCase);
  return regex;
}

bool TechnicalTokenScanner::IsRegexOptionLetters(std::u16string_view letters) {
  constexpr std::u16string_view Options = u"imnsxJU-";
  return std::all_of(letters.begin(), letters.end(), [&](char16_t c) { return Options.find(c) != Options.npos; }) &&
         std::any_of(letters.begin(), letters.end(), IsAsciiLetter);
}

std::optional<ProtectedSpan> TechnicalTokenScanner::Span(int start, int stop) {
  if (stop <= start) return std::nullopt;
  return ProtectedSpan{start, stop - start, ProtectedKind::Technical};
}

std::vector<ProtectedSpan> TechnicalTokenScanner::Scan(std::u16string_view raw, const CompositionDetector& detector) {
  return Merge(Walk(raw, [&](int start, int end) { return Match(raw, start, end, detector); }),
               CapitalCodeSpans(raw, detector));
}

std::vector<ProtectedSpan> TechnicalTokenScanner::ScanCamelCase(std::u16string_view raw,
                                                                const CompositionDetector& detector) {
  return Walk(raw, [&](int start, int end) -> std::optional<ProtectedSpan> {
    if (!IsIdentifierChar(raw[start])) return std::nullopt;
    std::u16string_view token = Sub(raw, start, end);
    if (token.find(u'-') != std::u16string_view::npos || token.find(u'.') != std::u16string_view::npos)
      return std::nullopt;
    return Identifier(raw, start, end, detector, true);
  });
}

std::vector<ProtectedSpan> TechnicalTokenScanner::ScanNamesAndFiles(std::u16string_view raw,
                                                                    const CompositionDetector& detector) {
  return Merge(Walk(raw,
                    [&](int start, int end) -> std::optional<ProtectedSpan> {
                      std::u16string_view token = Sub(raw, start, end);
                      if (token.find(u'.') != std::u16string_view::npos) return FileName(raw, start, end, detector);
                      if (!IsIdentifierChar(raw[start]) || token.find(u'-') != std::u16string_view::npos)
                        return std::nullopt;
                      return Identifier(raw, start, end, detector, true);
                    }),
               CapitalCodeSpans(raw, detector));
}

std::vector<ProtectedSpan> TechnicalTokenScanner::Merge(const std::vector<ProtectedSpan>& spans,
                                                        const std::vector<ProtectedSpan>& technical) {
  if (technical.empty()) return spans;
  std::vector<ProtectedSpan> out = spans;
  for (const auto& t : technical) {
    bool overlaps = false;
    for (const auto& s : out)
      if (t.Start < s.End() && s.Start < t.End()) {
        overlaps = true;
        break;
      }
    if (!overlaps) out.push_back(t);
  }
  std::stable_sort(out.begin(), out.end(), [](const ProtectedSpan& a, const ProtectedSpan& b) { return a.Start < b.Start; });
  return out;
}

std::optional<ProtectedSpan> TechnicalTokenScanner::Match(std::u16string_view raw, int start, int end,
                                                          const CompositionDetector& detector) {
  if (auto s = Flag(raw, start, end, detector)) return s;
  if (auto s = RegexOptionGroupSpan(raw, start, end)) return s;
  if (auto s = Model(raw, start, end, detector)) return s;
  if (auto s = PathFileSpan(raw, start, end, detector)) return s;
  if (auto s = FileName(raw, start, end, detector)) return s;
  if (auto s = HostNameSpan(raw, start, end, detector)) return s;
  if (auto s = NamespacedNameSpan(raw, start, end, detector)) return s;
  if (auto s = HashNameSpan(raw, start, end, detector)) return s;
  if (auto s = CommaJoinedLettersSpan(raw, start, end)) return s;
  if (auto s = Identifier(raw, start, end, detector, false)) return s;
  // A long-vowel mark in the romaji before an identifier ends the identifier's run
  // ("reko-donainoxl_info..."): while the pieces before each mark read as romaji, the
  // identifier is looked for again after it, and taken when romaji ending in a particle
  // leads up to it there ("donaino"). Each piece is read once, so a long token stays linear.
  int piece = start;
  for (int k = start + 1; k + 1 < end; ++k) {
    if (raw[k] != u'-') continue;
    const std::u16string_view before = Sub(raw, piece, k);
    if (before.empty() || !AllLowerAscii(before) || !ReadsAsWord(before, detector) ||
        detector.IsKnownEnglishWord(before))
      return std::nullopt;
    piece = k + 1;
    if (IsAsciiLower(raw[k + 1]))
      if (auto s = Identifier(raw, k + 1, end, detector, false); s && s->Start > k + 1) return s;
  }
  return std::nullopt;
}

std::optional<ProtectedSpan> TechnicalTokenScanner::Flag(std::u16string_view raw, int start, int end,
                                                         const CompositionDetector& detector) {
  if (raw[start] != u'-' || (start > 0 && raw[start - 1] != u' ')) return std::nullopt;
  int name = start + 1;
  if (name < end && raw[name] == u'-') ++name;
  if (name >= end || !IsAsciiLetter(raw[name])) return std::nullopt;
  int nameEnd = name;
  while (nameEnd < end && (IsAlnum(raw[nameEnd]) || raw[nameEnd] == u'-')) ++nameEnd;
  int lastWord = name;
  for (int k = name; k < nameEnd; ++k)
    if (raw[k] == u'-') lastWord = k + 1;
  return Span(start, JapaneseTailStart(raw, lastWord, nameEnd, detector, false));
}

std::optional<ProtectedSpan> TechnicalTokenScanner::Model(std::u16string_view raw, int start, int end,
                                                          const CompositionDetector& detector) {
  // Only the token is handed to the engine: it checks the whole subject it is given, so
  // passing the input up to the token would make a scan quadratic.
  auto m = ModelName().Find(Sub(raw, start, end), 0, true);
  if (!m) return std::nullopt;
  int e = start + static_cast<int>(m->end());
  while (e > start && raw[e - 1] == u'.') --e;
  if (e < end && IsAlnum(raw[e])) {
    if (JapaneseTailStart(raw, start, end, detector, false) != e) return std::nullopt;
    return Span(start, e);
  }
  int from = start;
  for (int k = start; k < e; ++k)
    if (raw[k] == u'-' || raw[k] == u'.') from = k + 1;
  return Span(start, JapaneseTailStart(raw, from, e, detector, false));
}

namespace {
// A dot opening a word after a space or an opening bracket (".git", "(.zip)"): a full stop is
// typed right after its word, never there.
bool OpensADotName(std::u16string_view raw, int dot) { return dot == 0 || raw[dot - 1] == u' ' || raw[dot - 1] == u'('; }

// A dot opening a word typed after a space (".remmina", ".git"): a hidden file or an extension
// named on its own. The end of its name, or -1.
int UnlistedDotNameEnd(std::u16string_view raw, int dot, int runEnd, int end) {
  if (!OpensADotName(raw, dot)) return -1;
  // Two letters after Japanese are still a full stop and a word (".na").
  if (runEnd - dot < 4 || !IsAsciiLetter(raw[dot + 1])) return -1;
  // Extensions may follow one another (".tar.xz").
  while (runEnd + 1 < end && raw[runEnd] == u'.' && IsAlnum(raw[runEnd + 1]))
    for (++runEnd; runEnd < end && IsAlnum(raw[runEnd]);) ++runEnd;
  for (int k = runEnd; k < end; ++k)
    if (std::u16string_view(u".,:;!?)").find(raw[k]) == std::u16string_view::npos) return -1;
  return runEnd;
}
}  // namespace

std::optional<ProtectedSpan> TechnicalTokenScanner::FileName(std::u16string_view raw, int start, int end,
                                                             const CompositionDetector& detector) {
  for (int dot = end - 1; dot >= start; --dot) {
    if (raw[dot] != u'.') continue;
    int runEnd = dot + 1;
    while (runEnd < end && IsAlnum(raw[runEnd])) ++runEnd;
    const bool dotFile = dot == start;
    // A dot-file name may hold "_" (bash_profile): its run also takes underscores.
    if (dotFile) {
      int underscoreEnd = runEnd;
      while (underscoreEnd < end && (IsAlnum(raw[underscoreEnd]) || raw[underscoreEnd] == u'_')) ++underscoreEnd;
      if (underscoreEnd > runEnd && DotFiles().count(AsciiLower(Sub(raw, dot + 1, underscoreEnd))))
        runEnd = underscoreEnd;
    }
    if (runEnd == dot + 1) continue;
    const int ext = ExtensionEnd(raw, dot + 1, runEnd, dotFile ? DotFiles() : Extensions(), detector);
    if (ext < 0 && dotFile) {
      if (const int nameEnd = UnlistedDotNameEnd(raw, start, runEnd, end); nameEnd > 0) return Span(dot, nameEnd);
    }
    if (ext < 0) continue;
    if (dotFile) {
      if (!OpensADotName(raw, start)) return std::nullopt;
      return Span(dot, ext == runEnd ? end : ext);
    }
    const int nameStart = JapaneseHeadEnd(raw, start, dot, detector);
    std::u16string_view base = Sub(raw, nameStart, dot);
    bool alnum = false;
    for (char16_t c : base)
      if (IsAlnum(c)) alnum = true;
    if (!alnum) return std::nullopt;
    if (AllLowerAscii(base) && IsCompleteRomaji(base, detector) && !detector.IsKnownEnglishWord(base) &&
        !detector.IsListedEnglishWord(base))
      return std::nullopt;
    return Span(nameStart, ext);
  }
  return std::nullopt;
}

int TechnicalTokenScanner::ExtensionEnd(std::u16string_view raw, int from, int to, const U16Set& list,
                                        const CompositionDetector& detector) {
  for (int k = std::min(to, from + MaxWordLength); k >= from + 1; --k) {
    if (!list.count(AsciiLower(Sub(raw, from, k)))) continue;
    if (k == to || IsJapaneseTail(Sub(raw, k, to), detector)) return k;
  }
  return -1;
}

bool TechnicalTokenScanner::IsJapaneseTail(std::u16string_view text, const CompositionDetector& detector) {
  std::u16string lower = AsciiLower(text);
  if (lower.empty() || !AllLowerAscii(lower) || !StartsWithTrailingParticle(lower)) return false;
  return detector.Romaji().Analyze(lower, false, true)->IsValid;
}

int TechnicalTokenScanner::JapaneseHeadEnd(std::u16string_view raw, int start, int stop,
                                           const CompositionDetector& detector) {
  // Letters that make one English word up to the break ("Unique" of "UniqueID") hold no
  // Japanese head, however their start reads (うに).
  if (stop - start >= 4 && detector.IsKnownEnglishWord(AsciiLower(Sub(raw, start, stop)))) return start;
  for (int k = std::min(stop - 2, start + MaxWordLength); k >= start + 1; --k) {
    std::u16string head = AsciiLower(Sub(raw, start, k));
    if (!AllLowerAscii(head)) continue;
    bool particle = false;
    for (const auto& p : CompositionDetector::Particles())
      if (head.ends_with(p) && head.size() > p.size()) particle = true;
    if (particle && IsCompleteRomaji(head, detector) && !detector.IsKnownEnglishWord(head)) return k;
  }
  return start;
}

int TechnicalTokenScanner::JapaneseTailStart(std::u16string_view raw, int wordStart, int end,
                                             const CompositionDetector& detector, bool knownOnly) {
  if (IsEnglishWord(Sub(raw, wordStart, end), detector)) return end;
  int firstTail = -1;
  int englishSplit = -1;
  for (int i = std::max(wordStart + 1, end - MaxWordLength); i <= end - 1; ++i) {
    if (!IsJapaneseTail(Sub(raw, i, end), detector)) continue;
    if (firstTail < 0) firstTail = i;
    if (IsEnglishWord(Sub(raw, wordStart, i), detector)) englishSplit = i;
  }
  if (englishSplit >= 0) return englishSplit;
  // A capital and one small letter ("Ca" of "iCade", "Jo" of "BezierJohan") carry no word for a
  // particle to follow: the letters after them are the name's.
  if (firstTail == wordStart + 2 && IsAsciiUpper(raw[wordStart]) && IsAsciiLower(raw[wordStart + 1])) return end;
  if (!knownOnly && firstTail >= 0) return firstTail;
  // Capitals before small letters start a romaji tail ("LVdesu"), but a lone "s" reads as no
  // romaji: it is the plural of the capitals ("SubLVs").
  if (wordStart > 0 && IsAsciiUpper(raw[wordStart - 1]) && IsAsciiUpper(raw[wordStart]) && wordStart + 1 < end &&
      IsAsciiLower(raw[wordStart + 1]) && !(wordStart + 2 == end && raw[wordStart + 1] == u's'))
    return wordStart + 1;
  if (firstTail < 0) return end;
  std::u16string_view head = Sub(raw, wordStart, firstTail);
  if (head.size() < 3 || IsCompleteRomaji(head, detector)) return end;
  return firstTail;
}

std::optional<ProtectedSpan> TechnicalTokenScanner::Identifier(std::u16string_view raw, int start, int end,
                                                               const CompositionDetector& detector, bool camelOnly) {
  int idEnd = start;
  while (idEnd < end && IsIdentifierChar(raw[idEnd])) ++idEnd;
  if (idEnd - start < 3) return std::nullopt;
  int camel = -1, snake = -1;
  for (int k = start + 1; k < idEnd; ++k)
    if (IsAsciiUpper(raw[k]) && IsAsciiLower(raw[k - 1])) {
      camel = k;
      break;
    }
  if (!camelOnly)
    for (int k = start + 1; k + 1 < idEnd; ++k)
      if (raw[k] == u'_' && IsAlnum(raw[k - 1]) && IsAlnum(raw[k + 1])) {
        snake = k;
        break;
      }
  if (camel < 0 && snake < 0) return std::nullopt;
  const int firstBreak = camel < 0 ? snake : snake < 0 ? camel : std::min(camel, snake);
  int idStart = start;
  if (!camelOnly) {
    idStart = JapaneseHeadEnd(raw, start, firstBreak, detector);
  } else if (!IsAsciiLower(raw[start])) {
    return std::nullopt;
  }
  std::u16string_view firstWord = Sub(raw, idStart, firstBreak);
  if (firstWord.empty()) return std::nullopt;
  if (firstBreak == camel && AllLowerAscii(firstWord) && IsCompleteRomaji(firstWord, detector) &&
      !detector.IsKnownEnglishWord(firstWord) && !detector.IsListedEnglishWord(firstWord) &&
      // A head holding letters no romaji word is typed with ("keepaliveInterval") is the
      // name's first word, not Japanese glued to it.
      !CompositionDetector::HasLettersOfNoRomajiRun(firstWord))
    return std::nullopt;
  if (firstBreak == camel && IsCapitalsBeforeParticle(firstWord, detector)) return std::nullopt;
  if (camelOnly && firstBreak == camel) {
    bool upperDigits = true;
    for (int k = camel; k < idEnd; ++k)
      if (!IsAsciiUpper(raw[k]) && !IsAsciiDigit(raw[k])) upperDigits = false;
    if (upperDigits && detector.EndsWithSuruForm(firstWord)) return std::nullopt;
  }
  int lastWord = firstBreak;
  for (int k = idEnd - 1; k >= firstBreak; --k)
    if (IsAsciiUpper(raw[k]) || (k > 0 && raw[k - 1] == u'_')) {
      lastWord = k;
      break;
    }
  int stop = JapaneseTailStart(raw, lastWord, idEnd, detector, camelOnly);
  // A possessive ending the token is the name's ("OpenVPN's"); left out, its apostrophe would
  // be read with romaji and shown full-width.
  const int size = Size(raw);
  if (stop == idEnd && idEnd == end && idEnd + 2 <= size && raw[idEnd] == u'\'' && raw[idEnd + 1] == u's' &&
      (idEnd + 2 == size || !IsAlnum(raw[idEnd + 2])))
    stop = idEnd + 2;
  return Span(idStart, stop);
}

}  // namespace vastrel
