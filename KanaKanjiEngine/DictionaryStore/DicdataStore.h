// The engine's read side of its dictionaries over one dictionary folder: connection costs ("cb/" rows),
// the mid matrix ("mm.binary"), the character table, the removal filter and the word-class tables, the
// trie cache of the system dictionary, and the lookups that fill the conversion lattice.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Lattice.h"

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"
#include "KanaKanjiEngine/DictionaryStore/KeyboardLanguage.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/ShardFileCache.h"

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
  // With `preloadDictionary` every system trie and shard of the folder is read up front.
  explicit DicdataStore(std::filesystem::path dictionaryURL, bool preloadDictionary = false);
  DicdataStore(const DicdataStore&) = delete;
  DicdataStore& operator=(const DicdataStore&) = delete;

  // A store over the dictionary packaged with the engine (the default-dictionary module defines it).
  static std::shared_ptr<DicdataStore> withDefaultDictionary(bool preloadDictionary);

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
  // The right ids a completion may end with (the same table: what may start a prediction may end one).
  static const std::array<bool, wordClassCount>& predictionUsable() { return predictionEligible(); }

  // The katakana reading of a spelled-out Japanese number as its kanji and digit forms; empty when
  // the reading is not a well-formed number.
  static std::vector<DicdataElement> convertJapaneseNumber(std::u16string_view reading);

  // A new per-converter state over this store's folder.
  std::unique_ptr<DicdataStoreState> prepareState() const;

  // The trie of an identifier (the first character of its readings, or "user", "user_shortcuts",
  // "memory"), loaded on first use. A failed load is not retried: for system identifiers while the
  // store lives, for the per-user names until the state's loaded flag is cleared.
  std::shared_ptr<const LOUDS> louds(std::u16string_view identifier, DicdataStoreState& state);
  // Identifiers whose system trie has been looked for, found or not.
  const std::unordered_set<std::u16string>& importedLoudses() const { return importedLoudses_; }

  // One end-index window of a lookup: words start at `startIndex`; their last character (or input
  // element) lies in lower ..< upper, or anywhere up to the end of the text when it is absent.
  struct LookupRange {
    int startIndex = 0;
    std::optional<std::pair<int, int>> endIndexRange;
  };
  // Every word starting at the given position of the text and ending inside the window, from the
  // system tries, the user dictionary, the learning memory (files and in memory), the dynamic user
  // dictionary and the generated entries, as new lattice nodes. `katakanaCharacters`, when given,
  // is the convert target already split into characters and raised to katakana (the lattice builder
  // computes it once for all positions).
  std::vector<LatticeNodePtr> lookupDicdata(const ComposingText& composingText, std::optional<LookupRange> inputRange,
                                            std::optional<LookupRange> surfaceRange, bool needTypoCorrection,
                                            DicdataStoreState& state,
                                            const std::vector<Character>* katakanaCharacters = nullptr);
  // [the node reached by following the ids from the root], [1] for no ids, [] when the trie is
  // absent or a step has no child.
  std::vector<int> exactMatchNodeIndices(std::u16string_view identifier, std::span<const uint8_t> charIDs,
                                         DicdataStoreState& state);
  // The entries stored at the nodes of an identifier's trie; user and memory entries are marked.
  std::vector<DicdataElement> getDicdataFromLoudstxt3(std::u16string_view identifier, std::span<const int> indices,
                                                      DicdataStoreState& state);
  // The entries that follow from the text itself for one stretch of it (numbers, single kana,
  // width forms, symbol variants). `text` is chars[start ..< end] in katakana.
  std::vector<DicdataElement> generatedDicdata(const std::vector<Character>& text, int start, int end,
                                               const std::vector<Character>& chars,
                                               KeyboardLanguage keyboardLanguage) const;
  // The number in Japanese words (kanji numerals); none when it cannot be spelled.
  static std::optional<std::u16string> spellOutNumber(long long value);

  // The user shortcuts whose reading is exactly the katakana reading: the dynamic ones first, then
  // those of the shortcut trie of the user-dictionary folder.
  std::vector<DicdataElement> userShortcutEntries(std::u16string_view exactReading, DicdataStoreState& state);
  // Entries whose reading starts with a typed English prefix (a lower-case letter also matches its
  // capital); system entries only when their right id may start a prediction. Not de-duplicated.
  std::vector<DicdataElement> lookupEnglishPrefix(std::u16string_view prefix, DicdataStoreState& state);
  // Every entry whose katakana reading starts with `reading`, from the system trie of its first
  // character (entries of a usable right id only), the user dictionary and the learning memory
  // (files, then in memory; unless the memory is collapsed or learning is off), in that order, not
  // scored or de-duplicated. Entries of the reading itself come only with `includeExactMatch`. At
  // most predictionNodeLimit trie nodes per source, and a one- or two-character reading looks at
  // most 3 or 5 levels below it in the system trie, so a short reading stays cheap.
  std::vector<DicdataElement> getPredictionDicdata(std::u16string_view reading, DicdataStoreState& state,
                                                   bool includeExactMatch);
  static constexpr int predictionNodeLimit = 700;
  // The prediction rows after a word of right id `rcid` ("p/pc_<rcid>.csv"), read once per id; empty
  // when the file is missing or not UTF-8. Rows with fewer than six fields are skipped.
  const std::vector<DicdataElement>& loadPostCompositionPredictionCSV(int rcid);
  static DicdataElement parseCSVRow(const std::vector<std::string>& fields);

 private:
  void loadCharIDsAndMMValues();
  void preload();

  std::filesystem::path dictionaryURL_;
  std::vector<bool> ccParsed_ = std::vector<bool>(cidCount, false);
  std::vector<std::vector<float>> ccLines_ = std::vector<std::vector<float>>(cidCount);
  std::shared_ptr<const MappedFile> mmFile_;
  std::vector<float> mmCopy_;
  std::span<const float> mmValue_;
  CharIDMap charsID_;
  std::unordered_map<std::u16string, std::shared_ptr<const LOUDS>> loudses_;
  std::unordered_set<std::u16string> importedLoudses_;
  ShardFileCache shardFiles_;
  // Every commit asks for the rows of its last word, so each file is read only the first time.
  std::unordered_map<int, std::vector<DicdataElement>> postCompositionRows_;
};

}  // namespace kanakanji
