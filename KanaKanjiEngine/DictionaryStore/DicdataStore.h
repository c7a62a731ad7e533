// The engine's read side of its dictionaries over one dictionary folder. This file holds the scoring
// side: connection costs ("cb/" rows), the mid matrix ("mm.binary"), the character table, the removal
// filter and the word-class tables; the trie cache and the lookups build on it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji {

class DicdataStore {
 public:
  static constexpr int cidCount = 1319;
  static constexpr int midCount = 502;
  static constexpr float threshold = -17;
  static constexpr int maxlength = 20;
  // The cost of a left id without a row.
  static constexpr float defaultCCValue = -25;
  static constexpr int wordClassCount = 1320;

  // Reads the character table and the mid matrix at once; missing or damaged files leave the defaults.
  explicit DicdataStore(std::filesystem::path dictionaryURL);
  DicdataStore(const DicdataStore&) = delete;
  DicdataStore& operator=(const DicdataStore&) = delete;

  const std::filesystem::path& dictionaryURL() const { return dictionaryURL_; }
  const CharIDMap& charsID() const { return charsID_; }

  // Connection cost of a left word whose right id is `left` followed by a right word whose left id is `right`.
  float getCCValue(int left, int right);
  // Reads the row of one left id into ccLines (once; a missing row is remembered too).
  void loadCCRow(int left);
  float getMMValue(int leftMid, int rightMid) const;
  bool shouldBeRemoved(const DicdataElement& data) const;

  // ccParsed[n]: the row of left id n was looked for. ccLines[n]: its 1319 costs, empty when it has none.
  const std::vector<bool>& ccParsed() const { return ccParsed_; }
  const std::vector<std::vector<float>>& ccLines() const { return ccLines_; }
  // The 502 × 502 mid matrix, row-major; mapped from the file when it is complete.
  std::span<const float> mmValue() const { return mmValue_; }

  static float getPenalty(const DicdataElement& data);
  static bool includeMMValueCalculation(const DicdataElement& data);
  static bool isClause(int left, int right);
  static bool needWValueMemory(const DicdataElement& data);
  // Word-type code per cid 0 ... 1319: 0 prefix, 1 content, 2 suffix, 3 boundary.
  static const std::array<uint8_t, wordClassCount>& wordTypes();
  static const std::array<float, wordClassCount>& typoPenaltyWeights();
  static const std::array<bool, wordClassCount>& predictionEligible();

  // The katakana reading of a spelled-out Japanese number as its kanji and digit forms; empty when
  // the reading is not a well-formed number.
  static std::vector<DicdataElement> convertJapaneseNumber(std::u16string_view reading);

 private:
  void loadCharIDsAndMMValues();

  std::filesystem::path dictionaryURL_;
  std::vector<bool> ccParsed_ = std::vector<bool>(cidCount, false);
  std::vector<std::vector<float>> ccLines_ = std::vector<std::vector<float>>(cidCount);
  std::shared_ptr<const MappedFile> mmFile_;
  std::vector<float> mmCopy_;
  std::span<const float> mmValue_;
  CharIDMap charsID_;
};

}  // namespace kanakanji
