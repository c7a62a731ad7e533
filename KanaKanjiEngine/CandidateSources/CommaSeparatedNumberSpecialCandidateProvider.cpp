/*
 * Adds thousands separators to a number typed in ASCII digits. The sign is split off first, then
 * the fraction and the integer part are checked, and input that doesn't fit returns early with no
 * candidate. What remains is grouped from left to right into a single candidate.
 */
#include "KanaKanjiEngine/CandidateSources/CommaSeparatedNumberSpecialCandidateProvider.h"

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

std::vector<Candidate> CommaSeparatedNumberSpecialCandidateProvider::provideCandidates(
    const KanaKanjiConverter*, const ComposingText& inputData, const SpecialCandidateOptions&) const {
  std::u16string_view target = inputData.convertTarget();
  if (target.empty()) return {};
  const bool negative = target.front() == u'-';
  if (negative) target.remove_prefix(1);

  // At most one ".", with digits on both sides when present.
  const size_t dot = target.find(u'.');
  // Without a dot, substr(0, npos) takes the whole target, so this holds in both cases.
  const std::u16string_view integerPart = target.substr(0, dot);
  std::u16string_view fraction;
  if (dot != std::u16string_view::npos) {
    fraction = target.substr(dot + 1);
    if (fraction.find(u'.') != std::u16string_view::npos || !special_candidate::isAsciiDigits(fraction)) return {};
  }
  if (!special_candidate::isAsciiDigits(integerPart) || integerPart.size() < 4) return {};

  std::u16string text;
  if (negative) text.push_back(u'-');
  // The first group takes the remainder so that the rest splits into threes: 7 digits give 1, 3
  // and 3. For 6 digits the lead must be 3, not 0, or the text would start with a comma.
  const size_t lead = integerPart.size() % 3 == 0 ? 3 : integerPart.size() % 3;
  text.append(integerPart.substr(0, lead));
  for (size_t i = lead; i < integerPart.size(); i += 3) {
    text.push_back(u',');
    text.append(integerPart.substr(i, 3));
  }
  if (dot != std::u16string_view::npos) {
    text.push_back(u'.');
    text.append(fraction);
  }
  static const SpecialCandidateShape shape{-10, cid(CIDData::固有名詞), mid(MIDData::一般), true};
  std::vector<Candidate> result;
  // Reading and count come from inputData, not from the trimmed target, so they still include the
  // minus sign.
  result.push_back(makeSpecialCandidate(std::move(text), special_candidate::katakanaReading(inputData),
                                        special_candidate::inputElementCount(inputData), shape));
  return result;
}

}  // namespace kanakanji
