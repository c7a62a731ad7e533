// Words of UniDic that mecab-ipadic and edict lack (costs/unidic-words.tsv: compounds, given names,
// surnames, place names), added to the system dictionary in the ipadic class their UniDic class
// maps onto, at a cost taken from UniDic's word cost onto ipadic's scale for that class.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::unidic {

// The ipadic classes the table's UniDic classes map onto.
enum class WordClass : uint8_t {
  kNoun, kSuruNoun, kNaAdjective, kAdverbialNoun, kProperNoun, kPersonName, kSurname, kGivenName,
  kPlace, kCountry, kAdverb, kPronoun, kPrefix, kSuffix, kCounter
};
inline constexpr size_t kWordClassCount = 15;

// The class a table's UniDic class name stands for ("普通名詞", "姓", "地名", ...); none for a name
// the table does not use.
std::optional<WordClass> classOf(std::u16string_view unidicClass);

// The ipadic feature string (left-id.def's part of speech) of a class.
std::u16string_view ipadicFeatures(WordClass wordClass);

struct UnidicWord {
  std::u16string surface;
  std::u16string reading;  // katakana
  WordClass wordClass = WordClass::kNoun;
  int cost = 0;  // UniDic's word cost
  auto operator<=>(const UnidicWord&) const = default;
};

// One table line: surface TAB reading TAB UniDic class TAB cost; none for a line that breaks that
// shape, has a class classOf does not know, or a reading that is not katakana.
std::optional<UnidicWord> parseTableLine(std::u16string_view line);

struct UnidicReadReport {
  size_t lines = 0;
  size_t malformed = 0;
  size_t words = 0;
};

// Every word of a table ("#" lines are comments). Throws std::runtime_error when the file cannot be
// read; bad lines are counted and skipped.
std::vector<UnidicWord> readUnidicWords(const std::filesystem::path& file, UnidicReadReport* report = nullptr);

// The ipadic context ids of each class, looked up by their feature strings in left-id.def and
// right-id.def. Throws std::runtime_error when a file or a class is missing.
using ClassIds = ipadic::ClassIdTable<kWordClassCount>;
ClassIds readClassIds(const std::filesystem::path& ipadicFolder);

// In ipadic's cost units (lower is better). The defaults are the build's, tuned on costs/dev.tsv and
// costs/general-dev.tsv.
struct UnidicCostParameters {
  // A word's UniDic cost goes onto ipadic's scale by rank: it gets the ipadic cost at the quantile
  // its UniDic cost has among the entries of its class that both list (unidic-costs.tsv), plus this:
  // most of these words are rare, and below 3000 rare compounds beat a particle and a word (とか|族
  // against とか|下俗); 3000 and 4000 kept dev.tsv and lowered general-dev.tsv's error rate.
  double offset = 3000.0;
  // A word is never cheaper than the cheapest entry of its reading plus this, so it does not take
  // the place of a word ipadic or edict has (2000 and 3000 lose 全体 to 前隊); negative: no floor.
  // With the trained cost table, neither sparing the words UniDic rates far more common than that
  // entry nor a penalty for readings of a particle and a word (破軍 for は|軍) changed a phrase of
  // the development sets or a conversion the tests pin.
  double readingMargin = 4000.0;
  // A class with fewer entries both list gives no scale to map onto; its words are left out.
  size_t fewestShared = 20;
};

struct UnidicAddReport {
  size_t added = 0;
  size_t known = 0;     // the spelling and reading (or another okurigana of it) is an entry's already
  size_t unfit = 0;     // the surface has characters the reading cannot produce
  size_t loanwords = 0; // an entry spells the reading in katakana: a kanji spelling of a loanword (印矩 for インク)
  size_t unmapped = 0;  // its class has too few entries both list to map the cost
  size_t floored = 0;   // raised to the reading's floor
  size_t addedByClass[kWordClassCount] = {};
};

// Appends the words no entry has, with costs mapped as `parameters` say; `general` is the table of
// UniDic costs of ipadic's spellings (surface, reading, left id).
UnidicAddReport addUnidicWords(std::vector<DicdataElement>& entries, const std::vector<UnidicWord>& words,
                               const ClassIds& ids, const ipadic::GeneralCosts& general,
                               const UnidicCostParameters& parameters = {});

}  // namespace kanakanji::unidic
