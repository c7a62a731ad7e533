// How the romaji reading of each suffix of one text ends, kept from key to key. A reading
// takes each token from the next few letters, so the token read at a place holds while those
// letters stay; a key re-reads only the tokens near the end and where the text changed, and
// the reading of a long suffix costs a walk over kept steps instead of a new analysis.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/RomajiDetector.h"

namespace vastrel {

class RomajiSuffixReadings final {
 public:
  enum class End : int8_t { Complete, Partial, Invalid };

  // The text's letters, lower-case. The steps that read only letters before the first one
  // that differs from the last text are kept; answers how many letters from the start are
  // the same as in the last text.
  size_t Reset(const RomajiDetector& romaji, std::u16string_view text);
  const std::u16string& Text() const { return text_; }

  // How the word-mode reading (RomajiDetector::Analyze(letters)) of the text from `from`
  // ends, and how the fragment-mode reading (AnalyzeFragment) does.
  End WordEnd(size_t from);
  End FragmentEnd(size_t from);

 private:
  static constexpr int32_t kUnknown = -1;
  static constexpr int32_t kFails = -2;
  // One reading mode: the place after the token read at each place (kUnknown, or kFails when
  // no token can be read there), and the end from each place for the current text.
  struct Mode {
    bool Composition = false;
    std::vector<int32_t> Next;
    std::vector<int8_t> Ends;
  };
  int32_t Step(Mode& mode, size_t at, bool strictStart) const;
  End EndFrom(Mode& mode, size_t from);
  End ReadToEnd(Mode& mode, size_t from, bool strictStart) const;

  const RomajiDetector* romaji_ = nullptr;
  size_t lookahead_ = 4;
  std::u16string text_;
  Mode word_{false, {}, {}};
  Mode fragment_{true, {}, {}};
  std::vector<int8_t> wordEnds_;  // WordEnd by place, for the current text
  std::vector<size_t> walk_;
};

}  // namespace vastrel
