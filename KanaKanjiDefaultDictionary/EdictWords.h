// Words of edict (the EDRDG's Japanese-English dictionary, EUC-JP, one spelling and reading per
// line) that mecab-ipadic lacks, added to the system dictionary as nouns, suru nouns, na-adjective
// stems, adverbs, noun prefixes, noun suffixes and counters, spelt with kanji or as katakana loanwords,
// and its set phrases (expressions, idioms, proverbs, four-kanji compounds) whole. Without them the
// search builds compounds such as 厚生労働省 or 筐体, and phrases such as 怪我の功名, from wrong pieces
// (構成労働省, 狂態, 怪我の巧妙).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiEngine/DictionaryStore/CIDData.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

struct UConverter;  // ICU's

namespace kanakanji::edict {

// The NFKC form of a spelling (full-width letters and digits become ASCII); the text itself when ICU
// fails.
std::u16string nfkc(std::u16string_view text);

// Decodes lines of EUC-JP (edict's and ENAMDICT's encoding) with one converter kept open across
// lines; none for a line whose bytes are invalid.
class LineDecoder {
 public:
  LineDecoder();
  ~LineDecoder();
  LineDecoder(const LineDecoder&) = delete;
  LineDecoder& operator=(const LineDecoder&) = delete;
  std::optional<std::u16string> decode(std::string_view bytes);

 private:
  UConverter* converter_ = nullptr;
};

// Calls `line` with each non-empty line of an EUC-JP file, decoded, counting the lines read and those
// that are not valid EUC-JP (and so not passed on). Throws std::runtime_error when the file cannot be
// read.
void forEachEucJpLine(const std::filesystem::path& file, size_t& lines, size_t& undecodable,
                      const std::function<void(const std::u16string& line)>& line);

// The ipadic classes edict's parts of speech map onto without conjugation.
enum class WordClass : uint8_t { kNoun, kSuruNoun, kNaAdjective, kAdverb, kAdverbialNoun, kSuffix, kPrefix, kCounter };
inline constexpr size_t kWordClassCount = 8;

// How a set phrase (an expression, idiom, proverb or four-kanji compound: 怪我の功名, 人口に膾炙する)
// ends, when its last word is a verb or adjective in its dictionary form; kNone: it joins its right
// neighbour as its WordClass does.
enum class PhraseEnd : uint8_t {
  kNone, kIchidan, kGodanRu, kGodanKu, kGodanIku, kGodanSu, kGodanU, kGodanTsu, kGodanMu, kGodanGu, kGodanBu,
  kGodanNu, kSuru, kKuru, kAdjective, kAdjectiveI
};
inline constexpr size_t kPhraseEndCount = 16;

struct EdictWord {
  std::u16string surface;  // NFKC
  std::u16string reading;  // katakana
  WordClass wordClass = WordClass::kNoun;
  bool common = false;  // edict's (P)
  bool phrase = false;  // a set phrase, priced from its pieces (see addEdictPhrases)
  PhraseEnd end = PhraseEnd::kNone;
  // A noun written with kana between or before its kanji that edict does not call a set phrase
  // (金のなる木, 下の階, アクセス権): with hiragana, added only where the listed words cannot spell it.
  bool plainNoun = false;
  // A verb or adjective edict does not call a set phrase (生き続ける, 絶え間ない): ipadic lists few
  // compounds, so it is priced from its pieces as a phrase is, where ipadic does not list it.
  bool plainVerb = false;
  auto operator<=>(const EdictWord&) const = default;
};

// Why a line gives no word.
enum class Skip : uint8_t {
  kNone,
  kMalformed,     // not "SPELLING [READING] /GLOSSES/", or a reading that is not kana
  kClass,         // a part of speech that needs conjugation or has no plain ipadic class
  kObscure,       // archaic, obsolete, obscure, rare or vulgar
  kUsuallyKana,   // (uk): the kanji spelling is not what people type
  kSpelling,      // neither kanji nor a katakana loanword, one character, a numeral, or unfit for its reading
  kVariant,       // a phrase's irregular or outdated spelling (iK, oK, ik, ok, io), or a noun written
                  // partly in kana (中央そろえ), beside its main spelling
};
inline constexpr size_t kSkipCount = 7;

// A set phrase's reading needs this many kana: shorter ones (ことに, 気がする) are spans of ordinary
// text more often than the phrase.
inline constexpr size_t kPhraseReadingMin = 5;
// ... or one kana fewer when two kanji spell it (手を振る, 気に入る): a word and a particle alone
// (ことに, 気がする) are spelt with one kanji at most.
bool phraseReadingLongEnough(std::u16string_view surface, std::u16string_view reading);

// One decoded line: the word it gives, or why not (in `skip`). `variant` tells whether the spelling
// is edict's irregular or outdated one, or a noun written partly in kana, and `senses` holds the
// line's reading and glosses, so the reader can tell whether the main spelling (the same reading
// and glosses) is listed too.
std::optional<EdictWord> parseEdictLine(std::u16string_view line, Skip* skip = nullptr, bool* variant = nullptr,
                                        std::u16string* senses = nullptr);

struct EdictReadReport {
  size_t lines = 0;
  size_t undecodable = 0;  // lines that are not valid EUC-JP
  size_t skipped[kSkipCount] = {};  // by Skip
  size_t phrases = 0;      // set phrases among `words`
  size_t duplicates = 0;   // the same spelling, reading and class on more than one line; (P) if any has it
  size_t words = 0;
};

// Every word of an edict file, sorted, duplicates merged. Throws std::runtime_error when the file
// cannot be read; bad lines are counted and skipped.
std::vector<EdictWord> readEdictWords(const std::filesystem::path& file, EdictReadReport* report = nullptr);

struct EdictSpellings {
  // The spellings edict gives beside a (P) spelling of the same word: a line of the same reading and
  // glosses without (P), spelt with a kanji (打明ける beside 打ち明ける), of any part of speech; sorted.
  std::vector<ipadic::SpellingVariant> variants;
  // The katakana readings of three kana or more whose common verbs edict all says are usually written
  // in kana, in their first sense (もらう of 貰う, いただく of 頂く: (uk)); not おく, whose 置く is written
  // in kanji (措く is (uk)), nor くれる beside 暮れる.
  std::unordered_set<std::u16string> kanaVerbReadings;
  // Every (P) spelling with a kanji and its katakana reading, of any part of speech (持ち越す, which
  // has no variant line); sorted.
  std::vector<std::pair<std::u16string, std::u16string>> common;
  // Every spelling with a kanji, TAB its katakana reading, common or not, numerals and counted
  // things included (三時, 三回).
  std::unordered_set<std::u16string> listed;
  // The spellings with a kanji, TAB their katakana reading, of the nouns edict says are usually
  // written in kana in their first sense and does not mark (P) (馴鹿 トナカイ, 蒲公英 タンポポ).
  std::unordered_set<std::u16string> usuallyKanaNouns;
};

// The five lists of an edict file, in one pass. Throws std::runtime_error when the file cannot be read.
EdictSpellings readEdictSpellings(const std::filesystem::path& file);

// The ipadic context ids (left and right) of each WordClass, looked up by their feature strings in
// left-id.def and right-id.def. Throws std::runtime_error when a file or a class is missing.
using ClassIds = ipadic::ClassIdTable<kWordClassCount>;
ClassIds readClassIds(const std::filesystem::path& ipadicFolder);

// One more form a phrase ending in a class may take (風邪を引い of 風邪を引いた, 腹が立た of 腹が立たない):
// the last `drop` kana of the dictionary form's reading give way to `ending` (katakana), and the
// form's last word has one of the right ids `right` (that form of any verb or adjective of the class).
struct PhraseForm {
  size_t drop = 1;
  std::u16string ending;
  std::vector<int> right;
};

// The right context ids of each PhraseEnd (the dictionary form of the verb or adjective class), by
// feature string in right-id.def; kNone's is unused. Throws std::runtime_error when one is missing.
// `forms` holds each class's other forms (none for カ変, whose kanji changes its reading).
struct PhraseEndIds {
  int right[kPhraseEndCount] = {};
  std::vector<PhraseForm> forms[kPhraseEndCount];
};
PhraseEndIds readPhraseEndIds(const std::filesystem::path& ipadicFolder);

// In ipadic's cost units (lower is better). The defaults are the build's, tuned on costs/dev.tsv and
// costs/general-dev.tsv.
struct EdictCostParameters {
  // A word starts at this quantile of the costs ipadic's words of its class have.
  double classQuantile = 0.3;
  double commonBonus = 1000.0;     // taken off a (P) word
  double uncommonPenalty = 3000.0; // added to a word without (P)
  // Taken off per character beyond two: a long compound must beat the chain of its pieces, which
  // costs more the more pieces it has.
  double lengthBonus = 600.0;
  // A word is never cheaper than the cheapest entry of its reading plus this (a (P) word) or the
  // other (any other word), so an edict word does not take the place of the word ipadic has (中央
  // against 中欧, 期待 against 奇体). Negative: no floor.
  double commonReadingMargin = 500.0;
  double readingMargin = 3000.0;
  // With this on (1) a (P) word's floor (commonReadingMargin) counts only the entries of its reading
  // that are common themselves: edict marks them (P) or the corpus shows them (see addEdictWords).
  // ipadic's many rare nouns at its default cost (狂態, 嬌態) say nothing of how common their
  // reading's other words are. 0: every entry of the reading.
  double commonFloorFromCommonOnly = 1.0;
  // A set phrase the dictionary can spell with its listed words (怪我|の|功名) costs that cheapest
  // chain (words and the connections between them) less this, and joins its neighbours as the
  // chain's first and last words do: it beats its own pieces by this much, and a homophone chain
  // (怪我|の|巧妙) only when that is cheaper by more. A phrase its words cannot spell (心焉に在らず)
  // costs phraseCeiling. Negative: no phrases. Both development sets (which hold few set phrases)
  // are the same from 2000 to 6000; 3000, low in that range, lets fewer phrases swallow a sentence.
  double phraseBonus = 3000.0;
  // No phrase costs more than this: the engine drops entries dearer than about 15300 (its lookup
  // threshold of -17 at ipadic's scale of 900), and a long phrase's chain is often dearer.
  double phraseCeiling = 15000.0;
};

// Whether a reading of three kana or more is one of `readings` (reading → cost) and a one-kana
// particle after it (カイギハ: カイギ and ハ).
bool endsInParticle(std::u16string_view reading, const std::unordered_map<std::u16string, double>& readings);

// Appends the words whose spelling and reading no entry has, set phrases aside, with costs from
// `parameters`; returns the number added. `shownSpellings` (surface TAB reading) are the entries the
// corpus shows, for commonFloorFromCommonOnly.
size_t addEdictWords(std::vector<DicdataElement>& entries, const std::vector<EdictWord>& words, const ClassIds& ids,
                     const EdictCostParameters& parameters = {},
                     const std::unordered_set<std::u16string>* shownSpellings = nullptr);

// Appends the set phrases of `words` (EdictWord::phrase) the search does not already give, once
// every other cost rule has run (the pieces' costs are final then); returns the number added.
// Priced by their cheapest chain of listed words with `connections` (see phraseBonus); phrases
// ending in a verb or adjective need `phraseEnds` and are left out without it. Such a phrase that
// its words spell comes in its other forms too (PhraseEndIds::forms), each priced by its own chain,
// so that 風邪を引いた is typed as surely as 風邪を引く.
size_t addEdictPhrases(std::vector<DicdataElement>& entries, const std::vector<EdictWord>& words, const ClassIds& ids,
                       const EdictCostParameters& parameters = {}, const PhraseEndIds* phraseEnds = nullptr,
                       const ipadic::Matrix* connections = nullptr);

// The engine's meaning id of no meaning (the sentence's start and end).
inline constexpr int kNoMeaning = mid(MIDData::BOS);

// The listed words of each spelling: reading, cost in ipadic's units, context ids.
struct ListedReading {
  std::u16string reading;
  double cost = 0.0;
  int lcid = 0, rcid = 0;
  // Its meaning id, and whether that sets its clause's (a content word's does, see cheapestChain).
  int mid = kNoMeaning;
  bool setsMeaning = false;
};
using WordsBySpelling = std::unordered_map<std::u16string, std::vector<ListedReading>>;

// The spelling the search would give `reading` (katakana) from `byReading` (reading → its listed
// words, their spelling in ListedReading::reading) with connection costs: a beam search over the
// reading like the engine's, without its learning or clause terms. Empty when nothing covers it.
std::u16string bestSpelling(std::u16string_view reading, const WordsBySpelling& byReading, const ipadic::Matrix* connections);

// Whether `found` is `phrase` with some of its kanji runs (or none) written in kana (よく考えたら
// for 良く考えたら, かまいません for 構いません): the search gives the phrase's words as people write them.
bool writesPhraseInKana(std::u16string_view found, std::u16string_view phrase);

// The cheapest chain of two listed words or more that spells `surface` read `reading` (katakana):
// its word costs and the connections between them (none without `connections`), the left id of its
// first word and the right id of its last; none when the words cannot spell it. With `lastRight`
// the last word must have one of those right ids. `mid` is the meaning id the engine would give a
// clause of those words: its last content word's.
struct Chain {
  double cost = 0.0;
  int lcid = 0, rcid = 0;
  int mid = kNoMeaning;
};
std::optional<Chain> cheapestChain(std::u16string_view surface, std::u16string_view reading, const WordsBySpelling& words,
                                   const ipadic::Matrix* connections = nullptr, std::span<const int> lastRight = {});

}  // namespace kanakanji::edict
