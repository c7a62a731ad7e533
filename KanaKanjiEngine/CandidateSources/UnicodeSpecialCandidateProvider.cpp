#include "KanaKanjiEngine/CandidateSources/UnicodeSpecialCandidateProvider.h"

#include <array>

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

namespace {

// Control characters (U+0000 to U+001F, U+007F to U+009F) are never offered: a NUL cannot cross the
// NUL-terminated strings between the engine and the core, and a line feed would split the core's
// line-separated replies.
bool isOfferable(long long scalar) {
  if (scalar < 0 || scalar > 0x10FFFF) return false;
  if (scalar >= 0xD800 && scalar <= 0xDFFF) return false;
  if (scalar <= 0x1F || (scalar >= 0x7F && scalar <= 0x9F)) return false;
  return true;
}

}  // namespace

std::vector<Candidate> UnicodeSpecialCandidateProvider::provideCandidates(const KanaKanjiConverter*,
                                                                          const ComposingText& inputData,
                                                                          const SpecialCandidateOptions&) const {
  const std::u16string reading = special_candidate::katakanaReading(inputData);
  // "u" comes first and the parse takes a leading "+", so u+3042 already succeeds through it.
  static constexpr std::array<std::u16string_view, 4> prefixes{u"u", u"U", u"u+", u"U+"};
  for (const auto prefix : prefixes) {
    if (!std::u16string_view(reading).starts_with(prefix)) continue;
    const std::u16string_view rest = std::u16string_view(reading).substr(prefix.size());
    if (rest.empty()) continue;
    const auto scalar = special_candidate::parseHexadecimal(rest);
    if (!scalar || !isOfferable(*scalar)) continue;
    std::u16string text;
    special_candidate::appendScalar(text, static_cast<char32_t>(*scalar));
    static const SpecialCandidateShape shape{-10, cid(CIDData::BOS), mid(MIDData::一般), true};
    std::vector<Candidate> result;
    result.push_back(makeSpecialCandidate(std::move(text), reading, special_candidate::inputElementCount(inputData),
                                          shape));
    return result;
  }
  return {};
}

}  // namespace kanakanji
