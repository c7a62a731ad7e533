/*
 * Offers the version text from the request's metadata as a single candidate when the whole reading
 * is the word for version, and an empty list otherwise.
 */
#include "KanaKanjiEngine/CandidateSources/VersionSpecialCandidateProvider.h"

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

std::vector<Candidate> VersionSpecialCandidateProvider::provideCandidates(const KanaKanjiConverter*,
                                                                          const ComposingText& inputData,
                                                                          const SpecialCandidateOptions& options) const {
  // An empty version text would make a blank candidate.
  if (!options.metadata || options.metadata->versionString.empty()) return {};
  // The comparison uses the katakana form, so ばーじょん and バージョン both match. It covers the entire
  // reading, so a trailing を is enough to give no candidate.
  const std::u16string reading = special_candidate::katakanaReading(inputData);
  if (reading != u"バージョン") return {};
  // Never learned: the text changes with every release.
  static const SpecialCandidateShape shape{-30, cid(CIDData::固有名詞), mid(MIDData::一般), false};
  std::vector<Candidate> result;
  result.push_back(makeSpecialCandidate(options.metadata->versionString, reading,
                                        special_candidate::inputElementCount(inputData), shape));
  return result;
}

}  // namespace kanakanji
