/*
 * Turns a reading of exactly three or four ASCII digits into a single clock-time candidate. The
 * length of the conversion target decides how many digits belong to the hour, and a range check
 * then either ends with an empty list or lets the formatted text be wrapped as a candidate. The
 * converter and the options play no part.
 */
#include "KanaKanjiEngine/CandidateSources/TimeExpressionSpecialCandidateProvider.h"

#include <fmt/format.h>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

std::vector<Candidate> TimeExpressionSpecialCandidateProvider::provideCandidates(const KanaKanjiConverter*,
                                                                                 const ComposingText& inputData,
                                                                                 const SpecialCandidateOptions&) const {
  const std::u16string& target = inputData.convertTarget();
  // digit() is a plain subtraction that holds only for u'0' to u'9', so this check has to come
  // first.
  if (!special_candidate::isAsciiDigits(target)) return {};
  const auto digit = [&](size_t i) { return target[i] - u'0'; };
  std::string text;
  if (target.size() == 3) {
    const int hour = digit(0);
    const int minute = digit(1) * 10 + digit(2);
    // One hour digit cannot exceed 9, so only the minute is checked: 959 gives 9:59, 960 nothing.
    if (minute >= 60) return {};
    text = fmt::format("{}:{:02d}", hour, minute);
  } else if (target.size() == 4) {
    // 24:00 to 24:59 are accepted, as the end of a day.
    const int hour = digit(0) * 10 + digit(1);
    const int minute = digit(2) * 10 + digit(3);
    if (hour > 24 || minute >= 60) return {};
    text = fmt::format("{:02d}:{:02d}", hour, minute);
  } else {
    return {};
  }
  static const SpecialCandidateShape shape{-10, cid(CIDData::固有名詞), mid(MIDData::一般), true};
  std::vector<Candidate> result;
  // The reading is the typed digits themselves; the count is in characters of the reading.
  result.push_back(makeSpecialCandidate(std::u16string(text.begin(), text.end()), target,
                                        ComposingCount::surfaceCount(static_cast<int>(characterCount(target))),
                                        shape));
  return result;
}

}  // namespace kanakanji
