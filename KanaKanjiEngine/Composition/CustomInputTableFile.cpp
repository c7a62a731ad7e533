// Reading, writing and checking of custom input table text (one "key TAB value" rule a line).
#include <unicode/ustring.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "KanaKanjiEngine/Composition/InputStyleManager.h"

namespace kanakanji {
namespace {

using Key = InputTable::Key;
using Value = InputTable::Value;
using KeyElement = InputTable::KeyElement;
using ValueElement = InputTable::ValueElement;

// Each of these is a single UTF-16 unit outside the surrogate range, so testing unit by unit
// cannot split a character.
bool isNewline(char16_t u) {
  return u == u'\n' || u == u'\r' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Every newline character ends a line, so CR LF leaves an empty line between.
std::vector<std::u16string_view> splitLines(std::u16string_view content) {
  // The views point into the content, which must outlive them. The part after the last newline is
  // added even when empty, so empty content gives one empty line, and the vector index serves as
  // the zero-based line number in checkFormat.
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < content.size(); ++i) {
    if (isNewline(content[i])) {
      lines.push_back(content.substr(start, i - start));
      start = i + 1;
    }
  }
  lines.push_back(content.substr(start));
  return lines;
}

// Only spaces and tabs count as blank, and an empty line does too. Other white space makes a line
// count as content.
bool isBlank(std::u16string_view line) { return line.find_first_not_of(u" \t") == std::u16string_view::npos; }

// The returned references stay valid because the characters are static. Pass only 0 or _: anything
// else gives the underscore.
const Character& shiftKeyCharacter(char16_t c) {
  static const Character zero(u"0");
  static const Character underscore(u"_");
  return c == u'0' ? zero : underscore;
}

// Intention and input hold the same character. keyElementText compares both, and the modifiers,
// when it turns the piece back into its token, so the two functions must change together.
InputPiece shiftKey(char16_t c) {
  return InputPiece::key(shiftKeyCharacter(c), shiftKeyCharacter(c),
                         InputPiece::Modifiers::of({InputPiece::Modifier::shift}));
}

// The token is the text between the braces, matched exactly, without trimming or case folding.
// With nullopt the caller keeps the braces as ordinary characters. A token added here also needs a
// case in keyElementText, or its tables cannot be exported in that form.
std::optional<KeyElement> keyToken(std::u16string_view token) {
  if (token == u"composition-separator") return KeyElement::of(InputPiece::compositionSeparator());
  if (token == u"any character") return KeyElement::any1();
  if (token == u"lbracket") return KeyElement::of(InputPiece::character(u"{"));
  if (token == u"rbracket") return KeyElement::of(InputPiece::character(u"}"));
  if (token == u"shift 0") return KeyElement::of(shiftKey(u'0'));
  if (token == u"shift _") return KeyElement::of(shiftKey(u'_'));
  return std::nullopt;
}

// The output side knows fewer tokens: a separator or shift key is not text that a rule can write.
// A name such as shift 0 is therefore read here as plain characters, and checkFormat reports it.
std::optional<ValueElement> valueToken(std::u16string_view token) {
  if (token == u"any character") return ValueElement::any1();
  if (token == u"lbracket") return ValueElement::of(Character(u"{"));
  if (token == u"rbracket") return ValueElement::of(Character(u"}"));
  return std::nullopt;
}

// Reads one side of a rule: brace tokens where recognised, every other character as itself.
template <typename Element, typename Token, typename Plain>
std::vector<Element> parseSide(std::u16string_view text, Token token, Plain plain) {
  const std::vector<Character> chars = characters(text);
  std::vector<Element> out;
  const Character open(u"{");
  const Character close(u"}");
  // After an unrecognised brace only the { itself is emitted and reading goes on with the next
  // character, so a token further in is still found. For {a{lbracket} the first try sees
  // a{lbracket, which is unknown; { and a are kept, then {lbracket} is read, giving three
  // elements: {, a, {.
  for (size_t i = 0; i < chars.size(); ++i) {
    if (chars[i] == open) {
      size_t j = i + 1;
      while (j < chars.size() && chars[j] != close) ++j;
      if (j < chars.size()) {
        std::vector<Character> inner(chars.begin() + static_cast<ptrdiff_t>(i + 1),
                                     chars.begin() + static_cast<ptrdiff_t>(j));
        if (auto e = token(joined(inner))) {
          out.push_back(*e);
          // Moves to the closing brace; the loop's increment then steps past it.
          i = j;
          continue;
        }
      }
    }
    out.push_back(plain(chars[i]));
  }
  return out;
}

Key parseKey(std::u16string_view text) {
  return parseSide<KeyElement>(text, keyToken,
                               [](const Character& c) { return KeyElement::of(InputPiece::character(c)); });
}

Value parseValue(std::u16string_view text) {
  return parseSide<ValueElement>(text, valueToken, [](const Character& c) { return ValueElement::of(c); });
}

// Braces are written as tokens because literal ones could form a token when read back: the
// separate characters of {lbracket} would return as a single {.
std::u16string characterText(const Character& c) {
  if (c.text() == u"{") return u"{lbracket}";
  if (c.text() == u"}") return u"{rbracket}";
  return c.text();
}

// An element that is not the wildcard must hold a piece, which is dereferenced unchecked. Of the
// key pieces, only the two that shiftKey builds have a text form; any other reaches the throw, and
// the exception carries the element so that the caller can show it.
std::u16string keyElementText(const KeyElement& e) {
  if (e.isAny1()) return u"{any character}";
  const InputPiece& p = *e.piece;
  switch (p.kind()) {
    case InputPiece::Kind::character:
      return characterText(p.characterValue());
    case InputPiece::Kind::compositionSeparator:
      return u"{composition-separator}";
    case InputPiece::Kind::key: {
      const auto shift = InputPiece::Modifiers::of({InputPiece::Modifier::shift});
      for (char16_t c : {u'0', u'_'}) {
        const Character& k = shiftKeyCharacter(c);
        if (p.intention() == k && p.input() == k && p.modifiers() == shift)
          return c == u'0' ? u"{shift 0}" : u"{shift _}";
      }
      break;
    }
  }
  throw InputStyleManager::ExportError(e);
}

std::u16string decodeUtf8(const std::string& bytes) {
  std::string_view text(bytes);
  // A byte order mark would otherwise become part of the first rule's key, which would then never
  // match typed text.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // ICU takes lengths as int32_t, so a larger size would not survive the casts below.
  if (text.size() > static_cast<size_t>(INT32_MAX)) throw InputStyleManager::LoadError("input table file too large");
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // The first call has no buffer and only measures, so the overflow status is the normal result
  // and not a failure. Passing U_SENTINEL as the substitute makes malformed bytes an error instead
  // of replacing them.
  u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), U_SENTINEL, nullptr,
                       &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
    throw InputStyleManager::LoadError("input table file is not valid UTF-8");
  std::u16string out(static_cast<size_t>(length), u'\0');
  // ICU functions return at once when the status already holds a failure, so the overflow from
  // measuring must be cleared before the real conversion.
  status = U_ZERO_ERROR;
  // The buffer has no room for a terminating zero. ICU reports that as a warning, which U_FAILURE
  // does not count.
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), length, nullptr, text.data(),
                       static_cast<int32_t>(text.size()), U_SENTINEL, nullptr, &status);
  if (U_FAILURE(status)) throw InputStyleManager::LoadError("input table file is not valid UTF-8");
  return out;
}

}  // namespace

// Reads leniently: lines without two non-empty columns are skipped without an error, and columns
// after the second are ignored. Use checkFormat to learn what is wrong with a text.
InputTable InputStyleManager::parseTable(std::u16string_view content) {
  InputTable::Mapping mapping;
  for (std::u16string_view line : splitLines(content)) {
    if (isBlank(line)) continue;
    std::vector<std::u16string_view> pieces;
    size_t start = 0;
    for (size_t tab = line.find(u'\t');; tab = line.find(u'\t', start)) {
      std::u16string_view piece =
          line.substr(start, tab == std::u16string_view::npos ? std::u16string_view::npos : tab - start);
      // Dropping empty pieces lets several tabs stand between key and value: a TAB TAB b gives the
      // rule a to b. A line with a leading tab and one word has a single piece and is skipped.
      if (!piece.empty()) pieces.push_back(piece);
      if (tab == std::u16string_view::npos) break;
      start = tab + 1;
    }
    if (pieces.size() < 2) continue;
    // A repeated key takes the later value but keeps the place of its first appearance.
    mapping.set(parseKey(pieces[0]), parseValue(pieces[1]));
  }
  return InputTable(std::move(mapping));
}

InputTable InputStyleManager::loadTable(const std::filesystem::path& path) {
  // Binary mode hands the bytes over unchanged, so line ends are interpreted in splitLines alone,
  // alike on every platform.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw LoadError("cannot read input table file " + path.string());
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw LoadError("cannot read input table file " + path.string());
  return parseTable(decodeUtf8(bytes));
}

// Writes the rules in the order of the base mapping, with newlines between them and none at the
// end. A key element without a text form throws, and the text built so far is discarded.
std::u16string InputStyleManager::exportTable(const InputTable& table) {
  std::u16string out;
  bool first = true;
  for (const auto& [key, value] : table.baseMapping()) {
    if (!first) out += u'\n';
    first = false;
    for (const KeyElement& e : key) out += keyElementText(e);
    out += u'\t';
    for (const ValueElement& v : value)
      out += v.isAny1() ? std::u16string(u"{any character}") : characterText(*v.character);
  }
  return out;
}

// Reports problems without building a table. One line can yield several errors, listed in the
// order found, and its number is zero-based.
InputStyleManager::FormatReport InputStyleManager::checkFormat(std::u16string_view content) {
  FormatReport report;
  // Keys are compared after parsing, so two spellings of one key count as duplicates.
  std::unordered_map<Key, int, InputTable::KeyHash> firstLine;
  const std::vector<std::u16string_view> lines = splitLines(content);
  for (size_t index = 0; index < lines.size(); ++index) {
    const std::u16string_view line = lines[index];
    const int n = static_cast<int>(index);
    auto add = [&](FormatErrorCase e) { report.invalidLines.push_back(FormatError{n, std::move(e)}); };
    if (isBlank(line)) continue;
    const int tabs = static_cast<int>(std::count(line.begin(), line.end(), u'\t'));
    // A wrong tab count does not end the work on a line that has a tab: it is split at the first
    // one and further tabs belong to the value. Without a tab there are no sides to examine.
    if (tabs != 1) add(FormatErrorCase::invalidTabCount(tabs));
    const size_t tab = line.find(u'\t');
    if (tab == std::u16string_view::npos) continue;
    const std::u16string_view key = line.substr(0, tab);
    const std::u16string_view value = line.substr(tab + 1);

    bool hasShift = false;
    bool shiftNotAtTail = false;
    auto scan = [&](std::u16string_view side, Side which) {
      for (size_t i = side.find(u'{'); i != std::u16string_view::npos; i = side.find(u'{', i)) {
        const size_t close = side.find(u'}', i + 1);
        if (close == std::u16string_view::npos) {
          // With no closing brace left, the rest of this side cannot hold a token, so its scan
          // ends; the other side is still scanned.
          add(FormatErrorCase::unclosedBrace());
          return;
        }
        const std::u16string_view token = side.substr(i + 1, close - i - 1);
        // An inner { means the outer one was never closed. In {a{b} this gives one error, and the
        // scan resumes after the }, so b is not reported as unknown as well.
        if (token.find(u'{') != std::u16string_view::npos) {
          add(FormatErrorCase::unclosedBrace());
        } else {
          const bool known = which == Side::key ? keyToken(token).has_value() : valueToken(token).has_value();
          if (!known) add(FormatErrorCase::unknownBraceToken(std::u16string(token), which));
          if (which == Side::key && (token == u"shift 0" || token == u"shift _")) {
            hasShift = true;
            // The tail is the end of the key side: in a{shift 0} the closing brace is the last
            // unit, in {shift 0}a it is not. The flag covers the whole key, so a line gets at most
            // one error of this kind.
            if (close != side.size() - 1) shiftNotAtTail = true;
          }
        }
        i = close + 1;
      }
    };
    scan(key, Side::key);
    scan(value, Side::value);
    if (hasShift && shiftNotAtTail) {
      const std::u16string token = key.find(u"{shift 0}") != std::u16string_view::npos   ? u"shift 0"
                                   : key.find(u"{shift _}") != std::u16string_view::npos ? u"shift _"
                                                                                         : u"shift";
      add(FormatErrorCase::shiftTokenNotAtTail(token));
    }
    const Key parsed = parseKey(key);
    // The map keeps the first line of a key, so a third occurrence also refers back to that one
    // and not to the second.
    if (auto it = firstLine.find(parsed); it != firstLine.end())
      add(FormatErrorCase::duplicateRule(it->second));
    else
      firstLine.emplace(parsed, n);
  }
  return report;
}

}  // namespace kanakanji
