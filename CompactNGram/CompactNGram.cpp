/*
 * Answers every prediction with the same flat distribution and turns generation and training into
 * fixed refusals, one returned as text and one sent to the n-gram log.
 */
#include "CompactNGram/CompactNGram.h"

#include "CompactNGram/NGramLog.h"

namespace kanakanji {

std::vector<double> CompactNGram::bulkPredict(std::span<const int> history) const {
  (void)history;
  // The length matters as much as the values: normalisedLogProbabilities gives none for a vector
  // of another size.
  return std::vector<double>(TulmTokenizer::vocabSize, 1.0 / TulmTokenizer::vocabSize);
}

std::u16string CompactNGram::generateText(std::u16string_view inputText, double mixAlpha, const CompactNGram& lmBase,
                                          const CompactNGram& lmPerson, const TulmTokenizer& tokenizer, int maxCount) {
  (void)inputText, (void)mixAlpha, (void)lmBase, (void)lmPerson, (void)tokenizer, (void)maxCount;
  // The refusal is ordinary return text, so a caller can tell it from output only by comparing.
  return u"[Error] Unsupported";
}

void CompactNGram::trainNGramFromFile(std::u16string_view filePath, int n, std::u16string_view baseFilePattern,
                                      std::u16string_view outputDir, const std::u16string* resumeFilePattern,
                                      int minCount) {
  (void)filePath, (void)n, (void)baseFilePattern, (void)outputDir, (void)resumeFilePattern, (void)minCount;
  ngramLog("[Error] trainNGramFromFile is unsupported.");
}

}  // namespace kanakanji
