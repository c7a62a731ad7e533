// Whole proper names of ENAMDICT (the EDRDG's Japanese proper-name dictionary, edict's format and
// encoding) added to the system dictionary: full names of particular people, companies and
// organisations, stations, and places spelt with a place suffix. ipadic and UniDic list surnames and
// given names apart and few whole names, so the search assembles さかもとりゅういち from the wrong
// pieces (坂本隆一 for 坂本龍一) and あしきたぐん from ordinary words (悪しき手繰ん for 葦北郡).
// ENAMDICT's other entries (lone surnames and given names, unclassified names, places without a
// suffix) are mostly rare names that would take the place of ordinary phrases, and stay out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::enamdict {

// The kinds of name taken, by ENAMDICT's tags: (h), (c), (o), (st), and (p) with a place suffix.
enum class NameKind : uint8_t { kPerson, kCompany, kOrganisation, kStation, kPlace };
inline constexpr size_t kNameKindCount = 5;

struct NameWord {
  std::u16string surface;  // NFKC
  std::u16string reading;  // katakana
  NameKind kind = NameKind::kPerson;
  auto operator<=>(const NameWord&) const = default;
};

// Why a line gives no name.
enum class Skip : uint8_t {
  kNone,
  kMalformed,  // not "SPELLING [READING] /(TAGS) GLOSS/", or a reading that is not kana
  kKind,       // a lone surname or given name, an unclassified name, a work, a product ...
  kNoSuffix,   // a place whose spelling does not end in a place suffix (郡, 市, 町, 駅 ...)
  kSpelling,   // one character, no kanji, a letter, digit or mark, or unfit for its reading
};
inline constexpr size_t kSkipCount = 5;

// One decoded line: the name it gives, or why not (in `skip`). A line of several taken kinds gives
// the first of NameKind's order ((h,c) is a person).
std::optional<NameWord> parseEnamdictLine(std::u16string_view line, Skip* skip = nullptr);

struct EnamdictReadReport {
  size_t lines = 0;
  size_t undecodable = 0;
  size_t skipped[kSkipCount] = {};  // by Skip
  size_t duplicates = 0;            // the same spelling and reading on more than one line; the first kind kept
  size_t words = 0;
};

// Every name of an ENAMDICT file, sorted, one per spelling and reading. Throws std::runtime_error
// when the file cannot be read; bad lines are counted and skipped.
std::vector<NameWord> readEnamdictWords(const std::filesystem::path& file, EnamdictReadReport* report = nullptr);

// The ipadic context ids of each kind: 名詞,固有名詞,人名,一般 for people, 組織 for companies and
// organisations, 地域,一般 for stations and places. Throws std::runtime_error when a file or a
// class is missing.
using ClassIds = ipadic::ClassIdTable<kNameKindCount>;
ClassIds readClassIds(const std::filesystem::path& ipadicFolder);

// The morae of a katakana reading: its kana but the small ones that join the kana before (リョ is one).
size_t moraCount(std::u16string_view reading);

// Whether a reading is two readings of `readings` (reading → cost) about one particle kana
// (ヒノヨウジン: ヒ, ノ and ヨウジン).
bool hasInnerParticle(std::u16string_view reading, const std::unordered_map<std::u16string, double>& readings);

// In ipadic's cost units (lower is better). The build's class penalties for proper nouns
// (CleanupParameters::personNamePenalty ...) come on top, as for ipadic's own names.
struct EnamdictCostParameters {
  // Which kinds join (non-zero), in NameKind order.
  double kinds[kNameKindCount] = {1.0, 1.0, 1.0, 1.0, 1.0};
  // Names read with fewer morae (moraCount) are left out: a short reading is mostly also an ordinary
  // word or a piece of a phrase (両島 for りょうしま in しゅうりょうしますか, 尚泰 for 招待), and a short
  // name is easily typed in its pieces.
  double shortestReading = 5.0;
  // The same for a name spelt in katakana as it reads (a famous person's: ドレーク, ナポレオン), which
  // no kanji word's spelling shares: 4 takes in 4 more general phrases (ドレークです against どレーク)
  // and kept both development sets, as 3 did. Negative leaves them all out.
  double katakanaShortestReading = 4.0;
  // A name starts at this quantile of the costs the dictionary's entries of its class have, plus
  // `offset`: one whole name then beats the chain of its surname and given name (two entries, two
  // penalties) but not an ordinary word of its reading. The development sets hold at every offset
  // from 0 to -2000 (they have few whole names); on a list of well-known names and the phrases that
  // share their readings, -1000 with the particle penalty below gives most names (坂本龍一 against
  // 坂本隆一) while 火の用心, 島の街 and 統制値 stay ordinary; -1500 lets 唐生智 take 統制値.
  double classQuantile = 0.5;
  double offset = -1000.0;
  // A name is never cheaper than the cheapest entry of its reading plus this; negative: no floor.
  double readingMargin = 3000.0;
  // Added to a name whose reading is a reading the dictionary has and one particle kana after it
  // (edict::endsInParticle), or two such readings about one (hasInnerParticle: 日野陽仁 for
  // 火|の|用心, 島野町 for 島|の|街): in running text the particle is more often meant.
  double particleSplitPenalty = 2000.0;
  // Taken off an entry the dictionary already has when ENAMDICT lists its spelling and reading as a
  // company or organisation (of at least shortestReading morae): it breaks ties between homophones
  // of equal cost in favour of the name (厚生労働省 against 厚生労働相, both edict nouns at one
  // cost) and is too small to move anything else. Both development sets hold at 100.
  double knownNameBonus = 100.0;
};

struct EnamdictAddReport {
  size_t added = 0;
  size_t known = 0;     // the spelling and reading (or another okurigana of it) is an entry's already
  size_t short_ = 0;    // a reading shorter than shortestReading (katakanaShortestReading)
  size_t kindOff = 0;   // of a kind the parameters leave out
  size_t floored = 0;   // raised to the reading's floor
  size_t particleSplits = 0;
  size_t preferred = 0;  // entries already there, made cheaper by knownNameBonus
  size_t addedByKind[kNameKindCount] = {};
};

// Appends the names no entry has, with costs from `parameters`.
EnamdictAddReport addEnamdictWords(std::vector<DicdataElement>& entries, const std::vector<NameWord>& words,
                                   const ClassIds& ids, const EnamdictCostParameters& parameters = {});

}  // namespace kanakanji::enamdict
