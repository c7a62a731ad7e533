/*
 * Turns date and random template tags into literals, writes literals back as tags and expands them
 * into text. importTag cuts a tag at spaces, picks out attributes through parse and undoes the
 * escapes. exportTag goes the other way, so the two must change together. Since the cut is made at
 * plain spaces, free text such as a format or a word list is escaped before it enters a tag.
 * previewString does the expansion on a clock or random source passed in, which makes results
 * repeatable.
 */
#include "KanaKanjiEngine/CandidateSources/TemplateLiteral.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ConverterUtils/StringUtils.h"
#include "KanaKanjiEngine/CandidateSources/SplitText.h"

namespace kanakanji {
namespace {

// A tag's pieces at spaces; runs of spaces give no empty pieces.
std::vector<std::u16string_view> piecesOf(std::u16string_view tag) {
  std::vector<std::u16string_view> out = splitKeepingEmpty(tag, u' ');
  std::erase_if(out, [](std::u16string_view piece) { return piece.empty(); });
  return out;
}

// Gives an empty string as soon as one character is outside ASCII; the number parsers below treat
// that as "not a number", so full-width digits are refused rather than half read.
std::string ascii(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) {
    if (c > 0x7F) return {};
    out += static_cast<char>(c);
  }
  return out;
}

// The whole text must be a number that fits in 64 bits: "12x", "" and out-of-range digits all give
// nothing.
std::optional<int64_t> parseInt(std::u16string_view text) {
  const std::string s = ascii(text);
  const char* begin = s.data();
  // from_chars does not accept a leading plus sign, so one is stepped over: "+5" reads as 5, while
  // "+" alone leaves no digits and fails.
  if (!s.empty() && s[0] == '+') ++begin;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseFinite(std::u16string_view text) {
  const std::string s = ascii(text);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars also reads "inf" and "nan", hence the separate finiteness check; "1e400" already
  // fails as out of range.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Widens byte by byte, which is right for ASCII alone; the callers here pass digits and signs.
std::u16string widened(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// Without a precision, to_chars writes the shortest text that reads back as the same double, so
// exporting and importing a range loses nothing: 0.1 stays "0.1". Such text is far shorter than
// the buffer.
std::u16string shortest(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return widened(std::string_view(buffer, static_cast<size_t>(end - buffer)));
}

std::u16string decimal(int64_t v) { return widened(std::to_string(v)); }

std::u16string_view calendarName(DateTemplateLiteral::CalendarType t) {
  return t == DateTemplateLiteral::CalendarType::western ? u"western" : u"japanese";
}

std::u16string_view localeName(DateTemplateLiteral::Language l) {
  return l == DateTemplateLiteral::Language::english ? u"en_US" : u"ja_JP";
}

}  // namespace

TemplateRandom& systemTemplateRandom() {
  // One generator per thread, seeded at that thread's first use, so drawing needs no lock. The
  // returned reference should not be handed to another thread.
  static thread_local TemplateRandom random{std::random_device{}()};
  return random;
}

std::u16string TemplateLiteralProtocol::parse(const std::vector<std::u16string_view>& splited,
                                              std::u16string_view key) {
  // The `="` belongs to the prefix, so looking for `delta` does not stop at `deltaunit="60"`.
  const std::u16string prefix = std::u16string(key) + u"=\"";
  for (const auto piece : splited) {
    if (!piece.starts_with(prefix)) continue;
    std::u16string_view value = piece.substr(prefix.size());
    // The first cut takes the closing quote, or the ">" when this is the tag's last piece; the
    // second then takes the quote left behind. `5">` becomes `5"` and then `5`, while `ab"` is
    // done after one cut. The result is still escaped.
    if (!value.empty()) value.remove_suffix(1);
    if (value.ends_with(u'"')) value.remove_suffix(1);
    return std::u16string(value);
  }
  return {};
}

DateTemplateLiteral DateTemplateLiteral::example() {
  return DateTemplateLiteral(u"yyyy年MM月dd日(EEE) a hh:mm:ss", CalendarType::western, Language::japanese, u"0", 1);
}

std::optional<DateTemplateLiteral> DateTemplateLiteral::importTag(std::u16string_view tag) {
  const auto pieces = piecesOf(tag);
  const std::u16string type = parse(pieces, u"type");
  const std::u16string language = parse(pieces, u"language");
  // A missing attribute reads as an empty string, so a tag without type or language is refused
  // here too.
  if ((type != u"western" && type != u"japanese") || (language != u"en_US" && language != u"ja_JP")) {
    return std::nullopt;
  }
  // delta stays as text even when it is not a number, so export can repeat it unchanged; a bad or
  // missing deltaunit becomes 0, which makes the shift zero.
  return DateTemplateLiteral(templateDataSpecificUnescaped(parse(pieces, u"format")),
                             type == u"western" ? CalendarType::western : CalendarType::japanese,
                             language == u"en_US" ? Language::english : Language::japanese, parse(pieces, u"delta"),
                             parseInt(parse(pieces, u"deltaunit")).value_or(0));
}

std::u16string DateTemplateLiteral::exportTag() const {
  return u"<date format=\"" + templateDataSpecificEscaped(format) + u"\" type=\"" + std::u16string(calendarName(type)) +
         u"\" language=\"" + std::u16string(localeName(language)) + u"\" delta=\"" + delta + u"\" deltaunit=\"" +
         decimal(deltaUnit) + u"\">";
}

std::u16string DateTemplateLiteral::previewString(TemplateClock::time_point now) const {
  int64_t seconds = 0;
  // A shift that does not fit counts as none, like a delta that is not a number.
  if (__builtin_mul_overflow(parseInt(delta).value_or(0), deltaUnit, &seconds)) seconds = 0;
  std::string locale = language == Language::english ? "en_US" : "ja_JP";
  // The calendar keyword makes ICU count years by era, so 2025 is year 7 under the Japanese
  // calendar.
  locale += type == CalendarType::japanese ? "@calendar=japanese" : "@calendar=gregorian";
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(icu::UnicodeString(format.data(), static_cast<int32_t>(format.size())),
                                  icu::Locale(locale.c_str()), status);
  if (U_FAILURE(status)) return {};
  // ICU takes milliseconds since 1970 as a double. The shift becomes a double before the
  // multiplication by 1000, since a large count of seconds could overflow an integer there.
  const double millis =
      static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()) +
      static_cast<double>(seconds) * 1000.0;
  icu::UnicodeString out;
  formatter.format(millis, out);
  return std::u16string(reinterpret_cast<const char16_t*>(out.getBuffer()), static_cast<size_t>(out.length()));
}

std::optional<RandomTemplateLiteral> RandomTemplateLiteral::importTag(std::u16string_view tag) {
  const auto pieces = piecesOf(tag);
  const std::u16string type = parse(pieces, u"type");
  const std::u16string value = templateDataSpecificUnescaped(parse(pieces, u"value"));
  if (type == u"string") {
    // Export escapes each element and then the joined text: each element is unescaped once more
    // here, so an element holding a comma comes back as itself.
    Strings list;
    for (const auto element : splitKeepingEmpty(value, u',')) list.push_back(templateDataSpecificUnescaped(element));
    return RandomTemplateLiteral(std::move(list));
  }
  // Empty pieces are dropped and those after the second ignored: "1,,6,9" gives 1 and 6.
  std::vector<std::u16string_view> numbers;
  for (const auto piece : splitKeepingEmpty(value, u',')) {
    if (!piece.empty()) numbers.push_back(piece);
  }
  if (numbers.size() < 2) return std::nullopt;
  // An int bound that does not parse counts as 0, whereas a bad double bound refuses the whole
  // tag.
  if (type == u"int") return RandomTemplateLiteral(IntRange{parseInt(numbers[0]).value_or(0), parseInt(numbers[1]).value_or(0)});
  if (type == u"double") {
    const auto from = parseFinite(numbers[0]);
    const auto to = parseFinite(numbers[1]);
    if (!from || !to) return std::nullopt;
    return RandomTemplateLiteral(DoubleRange{*from, *to});
  }
  return std::nullopt;
}

std::u16string_view RandomTemplateLiteral::typeName() const {
  // The cases follow the order of alternatives in Value; reordering the variant would change the
  // type written into tags.
  switch (value.index()) {
    case 0: return u"int";
    case 1: return u"double";
    default: return u"string";
  }
}

std::u16string RandomTemplateLiteral::valueString() const {
  if (const auto* r = std::get_if<IntRange>(&value)) return decimal(r->from) + u"," + decimal(r->to);
  if (const auto* r = std::get_if<DoubleRange>(&value)) return shortest(r->from) + u"," + shortest(r->to);
  std::u16string out;
  const auto& list = std::get<Strings>(value);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += u',';
    // Commas inside an element are escaped before joining, so they stay distinct from the
    // separators.
    out += templateDataSpecificEscaped(list[i]);
  }
  return out;
}

std::u16string RandomTemplateLiteral::exportTag() const {
  // The joined text is escaped again as a whole, which turns the separators into \c as well: 1 to
  // 6 is written as 1\c6.
  return u"<random type=\"" + std::u16string(typeName()) + u"\" value=\"" + templateDataSpecificEscaped(valueString()) +
         u"\">";
}

std::u16string RandomTemplateLiteral::previewString(TemplateRandom& random) const {
  if (const auto* r = std::get_if<IntRange>(&value)) {
    // The distribution requires its lower bound first, and reversed ranges are stored as given.
    std::uniform_int_distribution<int64_t> pick(std::min(r->from, r->to), std::max(r->from, r->to));
    return decimal(pick(random));
  }
  if (const auto* r = std::get_if<DoubleRange>(&value)) {
    // Doubles hold every integer up to 2^53 exactly, so each step converts without rounding. Both
    // end steps can be drawn, so either bound can come out.
    constexpr uint64_t kSteps = uint64_t{1} << 53;
    const uint64_t step = std::uniform_int_distribution<uint64_t>(0, kSteps)(random);
    const double lo = std::min(r->from, r->to), hi = std::max(r->from, r->to);
    if (step == kSteps) return shortest(hi);
    // Weighted so that a range wider than the largest double still gives finite values.
    const double t = static_cast<double>(step) / static_cast<double>(kSteps);
    // For -1.7e308 to 1.7e308 the difference hi - lo would be infinite; here the halfway step adds
    // -0.85e308 and 0.85e308 and gives 0.
    return shortest(lo * (1 - t) + hi * t);
  }
  const auto& list = std::get<Strings>(value);
  // Must come before the draw: size() - 1 on an empty list would wrap to a huge index.
  if (list.empty()) return u"データ無し";
  return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
}

}  // namespace kanakanji
