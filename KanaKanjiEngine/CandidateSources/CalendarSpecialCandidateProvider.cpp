/*
 * Converts years between Western and Japanese era notation when the reading ends with ネン.
 * provideCandidates turns the input into a katakana reading, splits it into characters and hands
 * it to two independent conversions: eraYearTexts takes the number parsed from the first four
 * characters, while westernYearText looks for an era reading at the start. Both work from kEras,
 * so a further era needs an entry there and its index in kEraMatchOrder.
 */
#include "KanaKanjiEngine/CandidateSources/CalendarSpecialCandidateProvider.h"

#include <algorithm>
#include <array>
#include <span>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

namespace {

// The reading is in katakana because it is compared with the katakana form of the input. The
// offset makes the first year count as 1: for 昭和, 1926 - 1925 = 1.
struct Era {
  std::u16string_view name;
  std::u16string_view reading;
  int firstYear;
  int offset;  // Western year minus era year
};

// In order of time; 慶応 only names the last year before 明治.
constexpr Era kKeiou{u"慶応", u"ケイオウ", 1865, 1864};
constexpr std::array<Era, 5> kEras{{
    {u"明治", u"メイジ", 1868, 1867},
    {u"大正", u"タイショウ", 1912, 1911},
    {u"昭和", u"ショウワ", 1926, 1925},
    {u"平成", u"ヘイセイ", 1989, 1988},
    {u"令和", u"レイワ", 2019, 2018},
}};
// The order in which era readings are tried at the start of a reading.
constexpr std::array<int, 5> kEraMatchOrder{2, 3, 4, 0, 1};

const SpecialCandidateShape kEraShape{-18, cid(CIDData::一般名詞), mid(MIDData::年), true};
const SpecialCandidateShape kWesternShape{-15, cid(CIDData::固有名詞), mid(MIDData::一般), true};

// std::to_string yields ASCII digits and perhaps a minus sign, so widening byte by byte is enough.
std::u16string decimal(long long n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

std::u16string joinedRange(std::span<const Character> chars) {
  std::u16string out;
  for (const auto& c : chars) out += c.text();
  return out;
}

bool endsWithNen(const std::vector<Character>& chars) {
  const size_t n = chars.size();
  return n >= 2 && chars[n - 2].text() == u"ネ" && chars[n - 1].text() == u"ン";
}

bool startsWith(const std::vector<Character>& chars, const std::vector<Character>& prefix) {
  if (prefix.size() > chars.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (chars[i] != prefix[i]) return false;
  return true;
}

// Walks back from the newest era and stops at the first one that had begun by the year, so kEras
// must stay in ascending order. An era's first year gives two texts: 2019 is 令和元年 and also 平成 with
// 2019 - 1988 = 31年. A year before 1868 gives none.
std::vector<std::u16string> eraYearTexts(long long year) {
  for (size_t i = kEras.size(); i-- > 0;) {
    const Era& era = kEras[i];
    if (year < era.firstYear) continue;
    if (year == era.firstYear) {
      const Era& previous = i == 0 ? kKeiou : kEras[i - 1];
      return {std::u16string(era.name) + u"元年",
              std::u16string(previous.name) + decimal(year - previous.offset) + u"年"};
    }
    return {std::u16string(era.name) + decimal(year - era.offset) + u"年"};
  }
  return {};
}

std::optional<std::u16string> westernYearText(const std::u16string& reading, const std::vector<Character>& chars) {
  // ガンネン is matched first and against the whole reading, since the loop below would take ガン for a
  // two-character number and fail to parse it.
  for (const Era& era : kEras) {
    if (reading == std::u16string(era.reading) + u"ガンネン") return decimal(era.firstYear) + u"年";
  }
  if (!endsWithNen(chars)) return std::nullopt;
  for (const int index : kEraMatchOrder) {
    const Era& era = kEras[index];
    const auto eraChars = characters(era.reading);
    if (!startsWith(chars, eraChars)) continue;
    // One or two characters between the era reading and ネン.
    if (chars.size() < eraChars.size() + 3 || chars.size() > eraChars.size() + 4) return std::nullopt;
    // For ショウワ50ネン this is 8 - 4 - 2 = 2. The size check above keeps it at 1 or 2, so the unsigned
    // subtraction can't wrap.
    const size_t numberLength = chars.size() - eraChars.size() - 2;
    const auto n = special_candidate::parseDecimal(
        joinedRange(std::span(chars).subspan(eraChars.size(), numberLength)));
    if (!n) return std::nullopt;
    return decimal(*n + era.offset) + u"年";
  }
  return std::nullopt;
}

}  // namespace

std::vector<Candidate> CalendarSpecialCandidateProvider::provideCandidates(const KanaKanjiConverter*,
                                                                           const ComposingText& inputData,
                                                                           const SpecialCandidateOptions&) const {
  std::vector<Candidate> result;
  const std::u16string reading = special_candidate::katakanaReading(inputData);
  // Both directions need a reading that ends with ネン; checking the code units first spares the
  // character split for every other reading.
  if (!std::u16string_view(reading).ends_with(u"ネン")) return result;
  const auto chars = characters(reading);
  const auto count = special_candidate::inputElementCount(inputData);

  // The year is always the first four characters, whatever stands between them and ネン.
  if (endsWithNen(chars)) {
    // 999ネン is refused here, because its first four characters are 999ネ.
    if (const auto year = special_candidate::parseDecimal(
            joinedRange(std::span(chars).first(std::min<size_t>(4, chars.size()))))) {
      // The value drops by one per text, which ranks 元年 at -18 ahead of the outgoing era's year at
      // -19.
      float value = kEraShape.value;
      for (auto& text : eraYearTexts(*year)) {
        SpecialCandidateShape shape = kEraShape;
        shape.value = value;
        result.push_back(makeSpecialCandidate(std::move(text), reading, count, shape));
        value -= 1;
      }
    }
  }
  if (auto text = westernYearText(reading, chars)) {
    result.push_back(makeSpecialCandidate(std::move(*text), reading, count, kWesternShape));
  }
  return result;
}

}  // namespace kanakanji
