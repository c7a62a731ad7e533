// Numbers and counted things by rule: the one-character numerals' penalty (they read like particles:
// 二 ニ, 五 ゴ), numeral-and-counter words (三人, 四時), composite numerals (二十三, 三百, 五千, 一万, 三億)
// as words of their own, the sound changes of numerals before counters (一本 イッポン, 三本 サンボン,
// 十分 ジュップン) and the pieces the corpus counted whole after a digit (年前 from "2年前") joined like
// counters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::ipadic {

// Adds numberPenalty to the numeral entries (ipadic's 名詞,数 spelt with 〇一二三四五六七八九十百千万億兆 or ０-９);
// returns the number of entries changed.
size_t applyNumberPenalty(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters = {});

// Adds digitSpellingPenalty to the entries spelt with a digit (０-９, 0-9); returns the number of entries changed.
size_t applyDigitSpellingPenalty(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters = {});

struct NumeralParameters {
  // A composite numeral's cost (ipadic's units): an ordinary word's. Its reading (ニジュウサン, サンゼン)
  // is no particle's, so it needs none of the one-character numerals' penalty. Negative: none added.
  double compositeCost = 3500.0;
  // N万 and N億 are added for the N below 10000 with at most this many non-zero digits (三千五百万, not
  // 千二百三十四万); longer amounts join in the lattice.
  int largeUnitDigits = 2;
  // Added to the composites read from ニ or ゴ, or ending in ニ (see addCompositeNumerals) ...
  double oneKanaLeadPenalty = 1500.0;
  // ... spelt with at most this many kanji (二十, 二千, 五万); negative: all of them.
  int oneKanaLeadLongest = 2;
  // Each composite numeral is spelt in ASCII digits too (23, 3500万), for the digit spelling penalty
  // that comes after to weigh; false: kanji only.
  bool digitSpellings = true;
  // Sound-changed numeral-and-counter words; false: none.
  bool soundChanges = true;
  // Added to a one-kanji numeral's doubled word (イッカイ) in place of the counted words' penalty: no
  // particle reads イッ, ロッ, ハッ or ジュッ, while サン|ボン may be a name's さん.
  double doubledPenalty = 0.0;
  // Added to the counted pieces joinCountedPieces finds, as to the numeral-and-counter words; negative:
  // the rule is off.
  double countedPiecePenalty = 1750.0;
  // Surface TAB reading of the words edict or UniDic list: a corpus word among them (曲率 キョクリツ,
  // 日中 ニチチュウ) is a word of its own, not a counted piece. Null: none is known.
  const std::unordered_set<std::u16string>* listedWords = nullptr;
  // Surface TAB reading of every spelling a general dictionary gives, numerals and counted things
  // among them (edict's 三時, 三回; see unlistedHomophoneSeen). Null: none is known.
  const std::unordered_set<std::u16string>* wordSpellings = nullptr;
  // The corpus counts, when known: a sound-changed counted word ipadic lists and the corpus never
  // shows is added beside ipadic's entry (addSoundChangedCounterWords). Null: ipadic's entry stands alone.
  const CorpusCounts* counts = nullptr;
  // A counter the corpus shows at least this often lends its counted words' readings to the unseen
  // homophone penalty (countedSpellings); negative: the rule is off.
  double shownCounterCount = 20.0;
  // ... and what an unseen word of that reading general text knows pays then (遷延 beside 千円, as
  // generalUnseenPenalty); negative: none (CorpusCostParameters::ruleReadingKnownPenalty).
  double countedReadingKnownPenalty = 3500.0;
  // A numeral's cost in its counted words is at most the median of the digits' (一 … 九) plus this:
  // the corpus writes counted numbers in digits, so a kanji numeral's own cost says little of how
  // often it counts things, and a homophone's counts (語 for 五, 線 for 千) may have raised it.
  // Added to the counted words read as words of their own (二日 フツカ, 二人 フタリ) that read as a
  // one-kana particle and a word (十日 トオカ: と|丘): the particle and the word are far more often
  // meant (at 4000 川と丘を still became 川十日を); 四日 ヨッカ pays none. Negative: no such word is added.
  double particleLedReadingPenalty = 5000.0;
  // 750 puts 五人 before 誤認 and keeps 誤解 before 五回; 0 puts 五回 first too. Negative: each numeral
  // keeps its own.
  double countedNumeralMargin = 750.0;
  // ... and a unit's (十, 百, 千, 万, 億, 兆) at most that plus this: units mostly stand within
  // composites (三千), and alone before a counter they are rarer than digits (鮮度 before 千度, 先発
  // before 千発, while 千円 stays first).
  double countedUnitMargin = 500.0;
  // A numeral-and-counter word (八点, 八件, 十点) costs at least this much more than a homophone the
  // corpus shows at least commonHomophoneSeen times and edict marks common (発展, 発見, 充填): the
  // kanji numeral before a counter is rare in text, which counts in digits, while 発 and 充
  // compounds are everyday words (化学の八点には for 科学の発展には). Negative: none.
  double commonHomophoneMargin = 500.0;
  double commonHomophoneSeen = 20.0;
  // ... and for a word wordSpellings lacks (九乗, 五点, 九円, where edict lists 三時 and 三回), a
  // homophone the corpus shows this often, 0 meaning any common homophone, shown or not: such a
  // numeral and counter is no word of its own, so a common word the general text shows a few times
  // or never (苦情, 御殿, 救援) comes first, while 午後三時 stays before 惨事. 1 gave 12 more nouns
  // typed alone and 0 another 11, the development sets phrase for phrase; without the listed guard
  // 午後三時 became ご誤算時. Negative: commonHomophoneSeen for every word.
  double unlistedHomophoneSeen = 0.0;
  // Counter spelling → how often the corpus writes a number from 2 to 9 before it in digits and in
  // kanji (readCounterDigits). Null: the counted words keep their kanji spelling alone.
  const std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>>* counterDigits = nullptr;
  // A counter the corpus writes after digits at least digitCounterRatio times as often as after kanji
  // numerals, and at least digitCounterSeen times, is a digit counter (see addDigitCountedWords).
  double digitCounterRatio = 2.0;
  double digitCounterSeen = 5.0;
  // What a digit counter's kanji counted word (三人) pays beside its digit spelling (3人), which takes
  // its cost; negative: no digit spellings are added.
  double kanjiCountedPenalty = 500.0;
};

// Reads costs/counter-digits.tsv (counter, sightings after a digit, after a kanji numeral; "#" lines
// are comments). Throws std::runtime_error naming the file and line on an unreadable file or a bad line.
std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>> readCounterDigits(const std::filesystem::path& path);

// Adds the numeral-and-counter words of parameters.numberCounterPenalty: every ipadic numeral spelt
// in kanji (名詞,数 of 〇一二三四五六七八九十百千万億兆, one character) joined with every counter
// (名詞,接尾,助数詞 by `classNames`) unless an entry of that spelling, reading and ids exists, at the numeral's
// cost, the counter's and `matrix`'s connection of the two, with the numeral's left id and the
// counter's right id; the numeral's cost is capped as numeralParameters.countedNumeralMargin says.
// Call before applyNumberPenalty; returns the number of words added.
size_t addNumeralCounterWords(std::vector<DicdataElement>& entries, const Matrix& matrix,
                              const std::vector<std::u16string>& classNames, const CorpusCostParameters& parameters,
                              const NumeralParameters& numeralParameters = {});

// The kanji spelling and katakana readings of n (1 ≤ n ≤ 9999): 二十三 ニジュウサン, 十七 ジュウナナ and
// ジュウシチ, 三百 サンビャク, 八千 ハッセン. Empty outside that range.
std::vector<std::pair<std::u16string, std::u16string>> numeralSpellings(int n);

// Surface TAB reading of the counted words addNumeralCounterWords and addSoundChangedCounterWords add
// for ipadic's one-kanji numerals (〇 … 九, 十, 百, 千, 万, 億, 兆) and the counters `counts` shows at
// least parameters.shownCounterCount times (千円 センエン, 三本 サンボン, 一個 イッコ). The corpus writes
// counted numbers in digits (1000円), so it never shows these readings whole, and a rare word of the
// same reading (遷延) would pass for its only word: the unseen-word penalty takes these readings as
// shown (CorpusCostParameters::ruleWords). Empty when the rule is off.
std::unordered_set<std::u16string> countedSpellings(const std::vector<DicdataElement>& entries,
                                                    const std::vector<std::u16string>& classNames,
                                                    const CorpusCounts& counts, const NumeralParameters& parameters = {});

// Raises each numeral-and-counter word (a 名詞,数 left id with a counter's right id, by `classNames`)
// to parameters.commonHomophoneMargin above the cheapest entry of its reading outside the numerals
// that `counts` shows at least parameters.commonHomophoneSeen times (over all its ids; for a word
// parameters.wordSpellings lacks, unlistedHomophoneSeen times) and whose spelling and reading
// `commonSpellings` holds (surface TAB reading). Returns the number raised.
size_t floorCountedWordsBelowCommonHomophones(std::vector<DicdataElement>& entries,
                                             const std::vector<std::u16string>& classNames, const CorpusCounts& counts,
                                             const std::unordered_set<std::u16string>& commonSpellings,
                                             const NumeralParameters& parameters = {});

// Spells the counted numbers of the digit counters in digits first: each numeral-and-counter word
// (by `classNames`), or common noun spelt as one (edict's 二時), of a one-kanji numeral from 二 to 九, read the Sino-Japanese way (三人 サンニン,
// 六本 ロッポン, not 二人 フタリ or 三日 ミッカ), whose counter parameters.counterDigits shows as a digit
// counter, gets an ASCII-digit twin (3人) at its ids and cost, or kanjiCountedPenalty below the numeral
// and the counter side by side (三|人, by their costs and `matrix`) where those cost less; the kanji
// word pays kanjiCountedPenalty itself.
// The corpus writes such numbers in digits (3人 96 times, 三人 14; 2時 25, 二時 never), while counters
// whose kanji numerals make words of their own (二重, 三角, 二度と) keep the kanji first. Call after the
// last cost change of the words concerned (the trained adjustments). Returns the number of twins added.
size_t addDigitCountedWords(std::vector<DicdataElement>& entries, const Matrix& matrix,
                            const std::vector<std::u16string>& classNames, const NumeralParameters& parameters = {});

// Adds the composite numerals (ipadic's 名詞,数 ids) at parameters.compositeCost: every n below 10000
// spelt with more than one kanji, and N万 and N億 (largeUnitDigits). Those read from ニ or ゴ, which
// are particles, add oneKanaLeadPenalty (に|億 and 二億 both read ニオク). With digitSpellings each is
// spelt in digits too (23 beside 二十三, 5万 beside 五万). Call before applyDigitSpellingPenalty. Skips spellings and readings
// already listed with those ids; adds none where no numeral is listed. Returns the number of words added.
size_t addCompositeNumerals(std::vector<DicdataElement>& entries, const NumeralParameters& parameters = {});

// Adds the sound-changed numeral-and-counter words: a numeral ending in イチ, ロク, ハチ, ジュウ or
// ヒャク doubles its last consonant before a counter of the rows its rule names (イッカイ, ロッポン,
// ジュッサツ, ジッサツ), a ハ-row counter then taking パ; a numeral ending in ン takes a counter's voiced
// reading where the counter voices (サンボン, ナンガイ; after ヨン only the パ-row ones: ヨンプン). The
// numerals are ipadic's one-kanji ones (一 … 十, 百, 千, 万, 何; costed as ipadic has them, plus
// doubledPenalty for a doubled sound and corpus.numberCounterPenalty for a voiced one) and the composites 11 … 99 (at parameters.compositeCost); the counters
// are the 名詞,接尾,助数詞 entries spelt in kanji (by `classNames`). Cost: the numeral's, the counter's
// and `matrix`'s joining cost; ids: the numeral's left, the counter's right. The days of the month and
// 一人, 二人 get their own readings too (二日 フツカ, 二十日 ハツカ; particleLedReadingPenalty), beside
// ipadic's place name or noun of that spelling; a sound change ipadic lists gets its counted word
// beside ipadic's only where parameters.counts never shows ipadic's. A one-kanji numeral's cost is
// capped (countedNumeralMargin). Call before applyNumberPenalty. Returns the number of words added.
size_t addSoundChangedCounterWords(std::vector<DicdataElement>& entries, const Matrix& matrix,
                                   const std::vector<std::u16string>& classNames, const CorpusCostParameters& corpus,
                                   const NumeralParameters& parameters = {});

// Entries from `from` to `to` (the corpus-added words) that are general nouns spelt and read as a one-kanji
// counter and a listed suffix other than a counter (年前 ネン|マエ, 日後 ニチ|ゴ) get the counter's left id
// and countedPiecePenalty: the corpus counted them whole where a digit stood before them, so they
// are counted things, not nouns that stand alone. A compound of a counter kanji and a counter (階乗)
// stays a noun, and so does a word that parameters.listedWords holds with that reading. Returns the number of entries changed.
size_t joinCountedPieces(std::vector<DicdataElement>& entries, size_t from, size_t to,
                         const std::vector<std::u16string>& classNames, const NumeralParameters& parameters = {});

}  // namespace kanakanji::ipadic
