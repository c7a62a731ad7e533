// The n-gram language model over the tokenizer's vocabulary. It holds no model in this system: every
// history predicts the uniform distribution, and generation and training report that they are
// unsupported.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "CompactNGram/TulmTokenizer.h"

namespace kanakanji {

class CompactNGram {
 public:
  CompactNGram(std::u16string_view baseFilename, int n, double d, const TulmTokenizer& tokenizer) {
    (void)baseFilename, (void)n, (void)d, (void)tokenizer;
  }

  // TulmTokenizer::vocabSize values of 1/vocabSize, whatever the history.
  std::vector<double> bulkPredict(std::span<const int> history) const;
  static std::u16string generateText(std::u16string_view inputText, double mixAlpha, const CompactNGram& lmBase,
                                     const CompactNGram& lmPerson, const TulmTokenizer& tokenizer, int maxCount = 100);
  // Trains nothing; the report line goes to the n-gram log.
  static void trainNGramFromFile(std::u16string_view filePath, int n, std::u16string_view baseFilePattern,
                                 std::u16string_view outputDir, const std::u16string* resumeFilePattern, int minCount);
};

}  // namespace kanakanji
