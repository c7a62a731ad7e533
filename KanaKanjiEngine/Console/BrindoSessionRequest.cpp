/*
 * Converts one line of console text into a typed request and turns a request back into a command
 * line. Decoding first splits the line into grapheme clusters, then tries the command rules in a
 * fixed order; the first rule that claims the line settles the result, either a request or a
 * refusal. Positions inside a line therefore count clusters, not bytes. Encoding visits the stored
 * variant and writes the short form of the command, leaving out prediction arguments that equal
 * their defaults. The encoder and decoder must change together, because each relies on the other's
 * defaults, separators and dropped characters.
 */
#include "KanaKanjiEngine/Console/BrindoSessionRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {
namespace {

// A line seen as user-perceived characters, so that a prefix only matches when it ends on a
// character boundary (":q" followed by a combining mark is not ":q").
class ConsoleLine {
 public:
  // The split happens once here, and the other methods index into the stored clusters, so an index
  // such as 5 means the sixth character even when earlier ones take several code units.
  explicit ConsoleLine(std::string_view text) : clusters_(detail::graphemeClusters(toUtf16(text))) {}

  size_t size() const { return clusters_.size(); }

  bool equals(std::u16string_view text) const { return joined(0) == text; }

  bool beginsWith(std::u16string_view prefix) const {
    // The prefix is split the same way as the line. For ":m " followed by a combining mark, the
    // line's third cluster is the space plus the mark, so it differs from the plain space and the
    // match fails.
    const auto want = detail::graphemeClusters(prefix);
    // The three-iterator std::equal below reads as many clusters as the prefix has, so a shorter
    // line must be refused first.
    if (want.size() > clusters_.size()) {
      return false;
    }
    return std::equal(want.begin(), want.end(), clusters_.begin());
  }

  // The text from the character at `from` (0-based) on; empty past the end.
  std::u16string joined(size_t from) const {
    std::u16string out;
    for (size_t i = from; i < clusters_.size(); ++i) {
      out += clusters_[i];
    }
    return out;
  }

  // Pieces between space characters; runs of spaces give no empty pieces.
  std::vector<std::string> tokens() const {
    std::vector<std::string> out;
    std::u16string current;
    for (const auto& c : clusters_) {
      // Only a cluster that is exactly one space separates. A tab, or a space carrying a combining
      // mark, stays inside the token.
      if (c == u" ") {
        if (!current.empty()) {
          out.push_back(toUtf8(current));
        }
        current.clear();
      } else {
        current += c;
      }
    }
    // The last piece has no space after it to flush it, unless the line ends in one.
    if (!current.empty()) {
      out.push_back(toUtf8(current));
    }
    return out;
  }

  // The index of the first character that is exactly `c`, from `from` on.
  std::optional<size_t> find(std::u16string_view c, size_t from) const {
    for (size_t i = from; i < clusters_.size(); ++i) {
      // An "=" fused with a combining mark is a different cluster and is passed over.
      if (clusters_[i] == c) {
        return i;
      }
    }
    return std::nullopt;
  }

  // Half-open range: the character at `to` is left out, which lets the caller cut a key just
  // before its "=".
  std::u16string joined(size_t from, size_t to) const {
    std::u16string out;
    for (size_t i = from; i < to && i < clusters_.size(); ++i) {
      out += clusters_[i];
    }
    return out;
  }

 private:
  std::vector<std::u16string> clusters_;
};

// Compares against ASCII directly, so the result does not depend on the locale and a negative char
// value is simply not a digit.
bool isConsoleDigit(char c) { return c >= '0' && c <= '9'; }

// Plain decimal notation only: sign, digits with an optional fraction, an optional exponent.
// A value outside the float range is not a float, so every decoded float is finite and its
// encoding reads back.
std::optional<float> parseConsoleFloat(std::string_view text) {
  std::string_view body = text;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    body.remove_prefix(1);
  }
  size_t i = 0;
  // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "-" are
  // refused.
  size_t digits = 0;
  while (i < body.size() && isConsoleDigit(body[i])) {
    ++i;
    ++digits;
  }
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && isConsoleDigit(body[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) {
    return std::nullopt;
  }
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
      ++i;
    }
    const size_t expStart = i;
    while (i < body.size() && isConsoleDigit(body[i])) {
      ++i;
    }
    // An exponent marker needs at least one digit, so "1e" and "1e+" are refused here. from_chars
    // would stop before the "e" instead.
    if (i == expStart) {
      return std::nullopt;
    }
  }
  // Leftover characters refuse the whole text: "0x10" stops at the "x" after one digit.
  if (i != body.size()) {
    return std::nullopt;
  }
  // from_chars takes no leading "+".
  std::string_view number = text.front() == '+' ? text.substr(1) : text;
  float value = 0;
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // "1e99" has valid syntax but is out of range for a float, so it is refused here, and the caller
  // keeps its default.
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The value after `key=` when the token begins with it; an empty text when it does not.
std::optional<std::string_view> argumentValue(std::string_view token, std::string_view key) {
  // A missing key gives nullopt, which moves the caller's else-if chain on to the next key.
  // "beam=" alone gives an empty view, which no number parser accepts.
  if (token.substr(0, key.size()) != key) {
    return std::nullopt;
  }
  return token.substr(key.size());
}

// Cannot fail: unknown tokens and unreadable values are ignored and leave the defaults. Later
// tokens win, so ":tc word 7 3" ends with nBest 3. Scanning starts at 1 because token 0 is the
// command word.
BrindoSessionRequest decodeTypoCorrection(std::string_view line, const std::vector<std::string>& tokens) {
  BrindoSessionRequest::TypoCorrection tc;
  tc.rawCommand = std::string(line);
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    if (auto n = parseConsoleInteger(token)) {
      tc.nBest = *n;
    } else if (auto v = argumentValue(token, "beam=")) {
      if (auto n = parseConsoleInteger(*v)) tc.beamSize = *n;
    } else if (auto v = argumentValue(token, "top_k=")) {
      if (auto n = parseConsoleInteger(*v)) tc.topK = *n;
    } else if (auto v = argumentValue(token, "max_steps=")) {
      if (auto n = parseConsoleInteger(*v)) tc.maxSteps = *n;
    } else if (auto v = argumentValue(token, "alpha=")) {
      if (auto f = parseConsoleFloat(*v)) tc.alpha = *f;
    } else if (auto v = argumentValue(token, "beta=")) {
      if (auto f = parseConsoleFloat(*v)) tc.beta = *f;
    } else if (auto v = argumentValue(token, "gamma=")) {
      if (auto f = parseConsoleFloat(*v)) tc.gamma = *f;
    }
  }
  // Clamping runs after all tokens are read, so only the final values matter: 0 becomes 1,
  // beam=999 becomes 256 and top_k=-4 becomes 1. maxSteps and the three weights keep what was
  // given.
  tc.nBest = std::clamp<int64_t>(tc.nBest, 1, 50);
  tc.beamSize = std::clamp<int64_t>(tc.beamSize, 1, 256);
  tc.topK = std::clamp<int64_t>(tc.topK, 1, 256);
  return tc;
}

// Reads tokens like the typo-correction decoder but does not clamp, so ":ip 0" yields a count of 0
// and negative numbers pass through. Whoever uses the request must handle those values.
BrindoSessionRequest decodePrediction(const std::vector<std::string>& tokens) {
  BrindoSessionRequest::PredictInput p;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string_view token = tokens[i];
    if (auto n = parseConsoleInteger(token)) {
      p.count = *n;
    } else if (auto v = argumentValue(token, "max_entropy=")) {
      if (auto f = parseConsoleFloat(*v)) p.maxEntropy = *f;
    } else if (auto v = argumentValue(token, "min_length=")) {
      if (auto n = parseConsoleInteger(*v)) p.minLength = *n;
    }
  }
  return p;
}

// ":m 3" style: exactly the command word and one integer.
std::optional<int64_t> singleIntegerArgument(const ConsoleLine& line) {
  const auto tokens = line.tokens();
  // Runs of spaces yield no tokens, so ":move   -3  " still has two. A bare ":m" has one and ":m 1
  // 2" has three, and both are refused.
  if (tokens.size() != 2) {
    return std::nullopt;
  }
  return parseConsoleInteger(tokens[1]);
}

// The word must stand alone or be followed by a plain space. ":mx" is thus not claimed here and
// goes on to the later rules.
bool isCommandWord(const ConsoleLine& line, std::u16string_view shortForm, std::u16string_view longForm) {
  auto withSpace = [](std::u16string_view w) { return std::u16string(w) + u" "; };
  return line.equals(shortForm) || line.beginsWith(withSpace(shortForm)) || line.equals(longForm) ||
         line.beginsWith(withSpace(longForm));
}

// The character the decoder drops before a text argument. A space would join a leading
// combining mark into one character and take it away with it; a tab never joins.
std::string argumentSeparator(const std::string& text) {
  if (text.empty()) return " ";
  // Tries the join for real: if the text starts with a combining mark, the first cluster is the
  // space plus the mark, not a lone space, and the tab is chosen.
  const auto clusters = detail::graphemeClusters(toUtf16(" " + text));
  return clusters.front() == u" " ? " " : "\t";
}

std::string encodeFloat(float value) {
  char buffer[64];
  // Without a precision argument, to_chars writes the shortest digits that read back to the same
  // float, so 0.1F gives "0.1".
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string out(buffer, ec == std::errc() ? end : buffer);
  // Whole values get a fraction, so "2" becomes "2.0". Text with a point or exponent is left
  // alone, and so are "inf" and "nan", which hold no digits.
  if (out.find_first_of(".eE") == std::string::npos && out.find_first_of("0123456789") != std::string::npos) {
    out += ".0";
  }
  return out;
}

}  // namespace

std::optional<int64_t> parseConsoleInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !std::all_of(text.begin(), text.end(), isConsoleDigit)) {
    return std::nullopt;
  }
  // Read the digits as a negative magnitude so INT64_MIN fits.
  int64_t value = 0;
  for (char c : text) {
    const int digit = c - '0';
    // Tests for overflow before multiplying. Division truncates toward zero, which makes the bound
    // exact: after -922337203685477580, digit 8 is accepted and gives INT64_MIN, while digit 9
    // moves the bound to -922337203685477579 and is refused.
    if (value < (INT64_MIN + digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 - digit;
  }
  if (negative) {
    return value;
  }
  // INT64_MIN has no positive counterpart, and negating it would overflow. This is where
  // "9223372036854775808" without a minus sign is refused.
  if (value == INT64_MIN) {
    return std::nullopt;
  }
  return -value;
}

std::optional<BrindoSessionRequest::SpecialInput> decodeSpecialInput(std::string_view text) {
  if (text == "eot") {
    return BrindoSessionRequest::SpecialInput::endOfText;
  }
  return std::nullopt;
}

// Ignores its argument because the enum has one member. A new member needs its own text here and a
// matching case in decodeSpecialInput.
std::string_view rawValue(BrindoSessionRequest::SpecialInput /*input*/) { return "eot"; }

// Rule order matters. The specific commands come before the bare colon rule, which reads the rest
// as a candidate index, and plain typing comes last. Each claimed line returns at once, so a
// malformed ":m x" is refused and never tried as something else.
std::optional<BrindoSessionRequest> BrindoSessionRequest::decode(std::string_view text) {
  const ConsoleLine line(text);
  // Matches the whole line, so ":q " with a trailing space is not a quit; it reaches the colon
  // rule and is refused there.
  auto either = [&](std::u16string_view a, std::u16string_view b) { return line.equals(a) || line.equals(b); };
  if (either(u":q", u":quit")) return BrindoSessionRequest(Quit{});
  if (either(u":d", u":del")) return BrindoSessionRequest(DeleteBackward{});
  if (either(u":c", u":clear")) return BrindoSessionRequest(ClearComposition{});
  if (either(u":n", u":next")) return BrindoSessionRequest(NextPage{});
  if (either(u":s", u":save")) return BrindoSessionRequest(Save{});
  if (either(u":h", u":help")) return BrindoSessionRequest(Help{});
  if (isCommandWord(line, u":m", u":move")) {
    if (auto n = singleIntegerArgument(line)) return BrindoSessionRequest(MoveCursor{*n});
    return std::nullopt;
  }
  if (isCommandWord(line, u":e", u":edit")) {
    if (auto n = singleIntegerArgument(line)) return BrindoSessionRequest(EditSegment{*n});
    return std::nullopt;
  }
  if (line.equals(u":tc") || line.beginsWith(u":tc ")) {
    return decodeTypoCorrection(text, line.tokens());
  }
  if (line.beginsWith(u":cfg ")) {
    // Index 5 is the first character after ":cfg ". Splitting at the first "=" turns "a=b=c" into
    // key "a" and value "b=c"; spaces around either part are kept.
    const auto eq = line.find(u"=", 5);
    if (!eq) return std::nullopt;
    return BrindoSessionRequest(SetConfig{toUtf8(line.joined(5, *eq)), toUtf8(line.joined(*eq + 1))});
  }
  if (line.equals(u":ip") || line.beginsWith(u":ip ")) {
    return decodePrediction(line.tokens());
  }
  if (line.beginsWith(u":ctx")) {
    // Skips the character at index 4 without checking it, so ":ctx" alone gives an empty context
    // and ":ctxabc" gives "bc".
    return BrindoSessionRequest(SetContext{toUtf8(line.joined(5))});
  }
  if (line.beginsWith(u":input")) {
    if (auto special = decodeSpecialInput(toUtf8(line.joined(7)))) return BrindoSessionRequest(Special{*special});
    return std::nullopt;
  }
  if (line.beginsWith(u":dump")) {
    // Fewer than seven characters means at most one after ":dump", the dropped separator. Such a
    // line carries no file name, so an empty name is never decoded.
    if (line.size() < 7) return BrindoSessionRequest(DumpHistory{});
    return BrindoSessionRequest(DumpHistory{toUtf8(line.joined(6))});
  }
  if (line.beginsWith(u":")) {
    if (auto n = parseConsoleInteger(toUtf8(line.joined(1)))) return BrindoSessionRequest(SelectCandidate{*n});
    return std::nullopt;
  }
  // Copies the caller's bytes instead of rebuilding them from clusters, so typed text does not
  // pass through the UTF-16 conversion.
  return BrindoSessionRequest(Input{std::string(text)});
}

std::string BrindoSessionRequest::encodedCommand() const {
  // One overload per variant alternative; std::visit does not compile if an alternative has none,
  // so a new request type must be given its encoding here.
  struct Encoder {
    std::string operator()(const PredictInput& p) const {
      std::string out = ":ip";
      if (p.count != 1) out += " " + std::to_string(p.count);
      if (p.maxEntropy) out += " max_entropy=" + encodeFloat(*p.maxEntropy);
      if (p.minLength != 1) out += " min_length=" + std::to_string(p.minLength);
      return out;
    }
    // The raw line is replayed whole, and decoding it again repeats the same clamping. Changes
    // made to the numeric fields afterwards do not show in the encoding.
    std::string operator()(const TypoCorrection& t) const { return t.rawCommand; }
    std::string operator()(const MoveCursor& m) const { return ":m " + std::to_string(m.offset); }
    std::string operator()(const EditSegment& e) const { return ":e " + std::to_string(e.offset); }
    std::string operator()(const SetConfig& c) const { return ":cfg " + c.key + "=" + c.value; }
    std::string operator()(const SetContext& c) const { return ":ctx" + argumentSeparator(c.text) + c.text; }
    std::string operator()(const DumpHistory& d) const { 
      return d.fileName ? ":dump" + argumentSeparator(*d.fileName) + *d.fileName : ":dump";
    }
    std::string operator()(const SelectCandidate& s) const { return ":" + std::to_string(s.index); }
    std::string operator()(const Input& i) const { return i.text; }
    std::string operator()(const Quit&) const { return ":q"; }
    std::string operator()(const DeleteBackward&) const { return ":d"; }
    std::string operator()(const ClearComposition&) const { return ":c"; }
    std::string operator()(const NextPage&) const { return ":n"; }
    std::string operator()(const Save&) const { return ":s"; }
    std::string operator()(const Help&) const { return ":h"; }
    std::string operator()(const Special& s) const { return ":input " + std::string(rawValue(s.input)); }
  };
  return std::visit(Encoder{}, value);
}

// The table is separate from the decoder, so a changed command needs its row edited by hand. The
// "eot" row has no colon because it is an argument of ":input"; typed alone it is plain input.
const std::vector<BrindoSessionRequest::HelpItem>& BrindoSessionRequest::helpItems() {
  // A function-local constant: initialised once per process, read-only afterwards.
  static const std::vector<HelpItem> items = {
      {":q, :quit", "quit session"},
      {":c, :clear", "clear composition"},
      {":d, :del", "delete one character"},
      {":n, :next", "see more candidates"},
      {":s, :save", "save memory"},
      {":ip [n] [max_entropy=F] [min_length=N]", "predict next input character(s) (tulm-v3)"},
      {":tc [n] [beam=N] [top_k=N] [max_steps=N] [alpha=F] [beta=F] [gamma=F]",
       "typo correction candidates (LM + channel)"},
      {":m, :move %d", "move cursor by relative offset"},
      {":e, :edit %d", "edit segment boundary by relative offset"},
      {":cfg key=value", "update session config"},
      {":%d", "select candidate at that index (like :3 to select 3rd candidate)"},
      {":ctx %s", "set the string as context"},
      {":input %s", "insert special characters to input"},
      {"eot", "end of text (for finalizing composition)"},
      {":dump %s", "dump command history to specified file name (default: history.txt)"},
  };
  return items;
}

std::string BrindoSessionRequest::helpText() {
  std::string out = "== brindo session commands ==\n";
  const auto& items = helpItems();
  for (size_t i = 0; i < items.size(); ++i) {
    // Newlines go between rows only, so the text ends without one.
    if (i > 0) out += "\n";
    out += items[i].usage + " - " + items[i].description;
  }
  return out;
}

}  // namespace kanakanji
