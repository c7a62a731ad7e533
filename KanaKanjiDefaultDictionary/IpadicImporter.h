// Reads mecab-ipadic's source files (EUC-JP CSVs and matrix.def) and writes the engine's system
// dictionary folder: "louds/" tries per first reading character, "louds/charID.chid", "cb/" rows
// and "mm.binary".
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/NumeralWords.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::ipadic {

struct ImportReport {
  size_t csvLines = 0;
  size_t duplicates = 0;        // same word, reading and ids as an earlier line; the cheaper kept
  size_t unmappedReadings = 0;  // a reading character outside the character table; left out
  size_t entries = 0;           // written
  size_t tries = 0;
  size_t connectionRows = 0;
  size_t nextWordFiles = 0;    // "p/pc_<right id>.csv" files written (NextWordRows.h)
  size_t corpusSeen = 0;       // entries whose cost the corpus counts re-estimated
  size_t kanaVerbsBorrowed = 0;  // kana verbs that took the count of their dependent twin
  size_t corpusPenalised = 0;  // entries made dearer: the corpus shows their reading only with other words
  size_t corpusAdded = 0;      // katakana words of the corpus that ipadic lacks
  size_t numbersPenalised = 0;         // kanji numeral entries made dearer
  size_t phraseInitialParticles = 0;   // particles made cheaper at the start of a phrase
  size_t phraseInitialDependentNouns = 0;  // and dependent nouns
  size_t phraseInitialSuffixes = 0;        // and person suffixes and counters
  size_t phraseInitialSuruForms = 0;       // and the forms of する
  size_t phraseInitialAuxiliaries = 0;     // and ます, たい, です and て
  size_t phraseFinalParticleRows = 0;      // right ids of sentence-final particles priced at the end
  size_t boundFormEndRows = 0;             // right ids of forms that cannot end a phrase, charged for it
  size_t joiningVerbsShifted = 0;          // dependent verbs of a 連用形 made cheaper, their class dearer but after て
  size_t volitionalStems = 0;              // volitional stems a more common verb reads as, charged
  size_t numeralCounterWords = 0;      // numeral-and-counter words added (三時, 二本)
  size_t digitSpellingsPenalised = 0;  // entries spelt with a digit made dearer
  size_t countedWordsFloored = 0;      // numeral-and-counter words raised above a common homophone
  size_t digitCountedWords = 0;        // counted words spelt in digits first (3人 beside 三人)
  size_t compositeNumerals = 0;        // composite numerals added (二十三, 三千, 五万)
  size_t soundChangedCounterWords = 0;  // sound-changed numeral-and-counter words added (一本 イッポン)
  size_t countedPiecesJoined = 0;      // corpus nouns spelt as a counter and a word given the counter's left id
  size_t unfitSurfaces = 0;            // dropped: the surface has characters the reading cannot produce
  size_t katakanaFunctionWords = 0;    // dropped: katakana spellings of particles, auxiliaries and symbols
  size_t classPenalised = 0;           // entries made dearer by their class
  size_t rareKanjiPenalised = 0;       // entries made dearer for a rare kanji
  size_t mixedWritingPenalised = 0;    // nouns written partly in kana made dearer
  size_t katakanaVariantsPenalised = 0;  // katakana spellings of words other than nouns made dearer
  size_t particleHomophonesPenalised = 0;  // one-kanji entries read as a one-character particle
  size_t wordsAdded = 0;                   // words CleanupParameters::addWords added
  size_t defaultCostEntriesPenalised = 0;  // see CleanupParameters::defaultCostFormPenalty
  size_t counterMisreadingsDiscounted = 0;  // one-kanji nouns' counts taken for a counter's
  size_t oneKanjiReadingsSplit = 0;         // one-kanji nouns' rows split with the reading UniDic gives
  size_t countReadingsMoved = 0;           // count rows moved to the one reading the dictionaries list
  size_t countReadingsDropped = 0;         // count rows of a spelling listed only under several other readings
  size_t katakanaNounVariantsPenalised = 0;  // katakana spellings of nouns usually written in kanji
  size_t kanaPrefixSpellingsPriced = 0;     // お茶, ご飯 made no dearer than 御茶, 御飯
  size_t standaloneAdverbialNouns = 0;      // 以下, 以外 added as adverbial nouns
  size_t kanjiNamesWithKatakanaIds = 0;     // 田中 added with the ids of the company タナカ
  size_t letterSpellingsPenalised = 0;       // entries spelt in letters only, read by the letters' names
  size_t commonSpellingsFloored = 0;         // forms of a variant spelling raised above the common one
  size_t symbolNamesFloored = 0;             // symbols and letters read as a word, raised above the word
  size_t obscureSpellingsPenalised = 0;      // see CleanupParameters::obscureSpellingMargin, obscureKanjiPenalty
  size_t unlistedWebSpellingsPenalised = 0;  // see CleanupParameters::unlistedWebSpellingPenalty
  size_t unlistedBasicLemmasPenalised = 0;   // see CleanupParameters::unlistedBasicLemmaPenalty
  size_t unmarkedHomophonesPenalised = 0;    // see CleanupParameters::unmarkedHomophonePenalty, unshownHomophonePenalty
  size_t literaryFormsPenalised = 0;         // see CleanupParameters::literaryFormPenalty
  size_t usuallyKanaFloored = 0;             // see CleanupParameters::usuallyKanaMargin
  size_t contractedFormsPriced = 0;          // see CleanupParameters::contractionCharge
  size_t unseenKatakanaNounsPenalised = 0;   // three- or four-katakana nouns the corpus never shows
  size_t particlePairsPenalised = 0;         // two-katakana nouns that spell two one-kana particles
  size_t unlistedOneKanjiNounsPenalised = 0;  // one-kanji nouns neither the corpus nor general text lists
  size_t readingVariantsPriced = 0;          // nouns priced like the corpus's reading of the same word
  size_t meaningClassesSet = 0;              // entries given a meaning class
};

// Cleanup of ipadic's entries and per-class cost offsets, in ipadic's cost units (lower is better).
// The defaults are the build's, tuned on costs/dev.tsv only.
// A spelling a general dictionary gives beside a common spelling of the same word, with the same
// reading and meaning: 打明ける beside 打ち明ける, 青じろい beside 青白い.
struct SpellingVariant {
  std::u16string variant;
  std::u16string common;
  std::u16string reading;  // katakana
  auto operator<=>(const SpellingVariant&) const = default;
};

struct CleanupParameters {
  // Composite numerals, sound-changed counted words and counted pieces (NumeralWords.h).
  NumeralParameters numerals;
  // The honorific prefix is written in kana today (お茶, お酒, ご飯, 晩ご飯): after every other cost
  // rule, a spelling that is another entry's spelling with its 御 written お or ご (same reading and
  // ids) costs at most that entry's cost minus this. Negative: off.
  double kanaPrefixBonus = 300.0;
  // Leaves out entries whose surface the reading cannot produce (身体のどこ read シンタイ, 浮津一番f
  // read ウキツイチバン): typing the reading must never yield characters nobody typed.
  bool dropUnfitSurfaces = true;
  // Leaves out particles, auxiliaries and dependent nouns spelt with katakana (デ, ねエ, じゃン, and
  // the ン of このンで, コト, モノ) and katakana spellings of symbols and fillers (ノ): the katakana
  // candidate is offered anyway, and as words they beat the hiragana in running text.
  bool dropKatakanaFunctionWords = true;
  // Added to proper nouns, which otherwise chain against common words (岩瀬|流菜 for 言わせるな).
  double personNamePenalty = 2500.0;  // 名詞,固有名詞,人名 (given names, surnames, full names)
  // 名詞,固有名詞,地域: 3000 rather than 500 keeps コンゴ and ハイチ from beating 今後 and 配置 and
  // raised both development sets (4500 gains technical phrases but loses general ones).
  double placeNamePenalty = 3000.0;
  // Added to a place name with が or の written between kanji (桜ケ作, 三ノ輪) that neither the corpus
  // writes nor UniDic lists: its reading is a clause's, and はるになるとさくらがさく came out
  // 春になると桜ケ作. Both development sets stayed as they were. Charging the names UniDic lists too
  // lost 千駄ヶ谷 and 鶴ケ岡 typed alone.
  double particlePlaceNamePenalty = 2000.0;
  // Replaces placeNamePenalty for a place name of two or more kanji that the corpus writes as
  // a proper noun (日本, 中国) or that general text rates common (熊本, 長野: see
  // CorpusCostParameters::commonPlaceNameBelow): such a name is an everyday word, and the full
  // penalty let 二本 beat 日本 and the surname 隈本 beat 熊本.
  // Katakana names (コンゴ, ハイチ) and one-kanji abbreviations (米, 仏) keep the full one. Negative keeps it.
  double seenKanjiPlaceNamePenalty = 0.0;
  // ... and this for one only general text vouches for (CorpusCostParameters::commonPlaceNameBelow):
  // 300 keeps a whole name typed whole against a surname, a particle and a town (宮崎駿 against
  // 宮崎|は|八尾) at the cost of one general phrase against 0 (歓喜 to 換気); 500 and more give back
  // well-known places (1000: 秋田, 仙台, 博多).
  double commonPlaceNamePenalty = 300.0;
  // Organisations (名詞,固有名詞,組織) pay no class penalty; the short and unseen katakana penalties
  // below still reach them.
  double properNounPenalty = 3000.0;  // 名詞,固有名詞,一般
  // Added as well to a proper noun of one or two katakana (the organisations ノダ and ヨ): such a name
  // is also a run of kana particles and auxiliaries (のだ, よ) and beats them in running text.
  double shortKatakanaNamePenalty = 2500.0;
  // Added to a general noun of one or two katakana (マン, バク, ネガ, ラバ), which otherwise splits kana
  // words (一万 into 位置|マン, 値が into ネガ, さらば into さ|ラバ); longer katakana words keep their
  // cost. 1500 did best on the technical set, 3000 gains a little more general text but loses technical phrases.
  double shortKatakanaNounPenalty = 1500.0;
  // Added to a general noun of three or four katakana that the corpus never shows (ソナタ, キチン,
  // ロココ, デノミ): ipadic prices katakana loanwords like everyday words, and such unseen ones split
  // kana phrases (そなた, きちんと, ここにあらず, でのみ). Words the corpus writes keep their cost, so
  // technical terms are spared. 3000 did best on both development sets (5000 gains nothing more,
  // penalising all such nouns whatever the corpus says loses technical phrases). Organisations spelt
  // so pay it too: they take no class penalty, and the company キノシタ beat 木の下 (taking in the
  // other proper nouns, or five katakana, kept both development sets as well). Needs the counts; 0 adds none.
  double unseenKatakanaNounPenalty = 3000.0;
  // Added to an entry spelt with a kanji outside the common set (kanjidic's 2,500 most frequent
  // and the jouyou kanji): 全沓 for ぜんくつ, 欝 for うつ. Needs `kanjiFile`. A smaller penalty for the
  // frequent kanji outside the school grades (篠 for しの) was retired once the web-text and basic-
  // vocabulary rules came in: switched off, it moved no development phrase nor any conversion the
  // tests pin, and of the words typed alone it lost none and gained 山葵 (わさび).
  double rareKanjiPenalty = 4000.0;
  // Obscure spellings, by how rarely any corpus writes them: a spelling whose rarity against the
  // spelling UniDic rates most common among those of its reading and kind (common nouns together,
  // other words by their ids) reaches obscureRarityGap costs at least obscureSpellingMargin more than
  // that rival (巻数 beside 関数, 智慧 beside 知恵). The rarity is UniDic's cost gap plus
  // obscureCountWeight times the log of how many times more often the corpus writes the rival (each
  // count plus one), so a spelling the corpus writes as often as its rival is rarely obscure (皮
  // beside 川). Spellings UniDic does not list are not judged (its words are short: it lacks 千円
  // beside 遷延), nor those edict marks common. Off by default: no setting gained development
  // phrases (margin 500, gap 3500, weight 1500 kept them; a gap of 1000 to 1500 at weight 700 lost
  // 街, 毒 and 火の用心 to 町, 独 and 日, which UniDic rates more common). Needs generalCosts;
  // negative margin: off.
  double obscureSpellingMargin = -1.0;
  double obscureRarityGap = 2000.0;
  double obscureCountWeight = 700.0;
  // Only spellings the corpus writes at most this many times (its weighted counts) are judged by
  // their rivals: a spelling the text itself writes (ため息, 毒, 街 beside 溜め息, 独, 町 that UniDic
  // rates more common) is no obscure one. Negative: any. On the trained tables, without this limit
  // margins 300-1000 at gaps 2000-3500 gained 2-3 technical phrases (つ以上 for つい錠, 型 for 肩) but
  // lost ため息 and 火の用心 and general phrases (毒 to 独, 霧 to きり); with it at 0 or 2 the rule
  // raises 130-820 spellings and changes almost no development phrase: spellings no corpus text
  // writes seldom win already, and the obscure words that do win (埃 for 誇り) are written by it.
  double obscureWrittenAtMost = -1.0;
  // Added to a spelling with a kanji outside the jouyou and jinmeiyou grades that the corpus never
  // writes (欝 for うつ, 全沓). Off by default: 1500 to 4000, with or without the rare-kanji penalty,
  // lost 睨む typed alone and gained nothing. Needs `kanjiFile`; 0 adds none.
  double obscureKanjiPenalty = 0.0;
  // Spellings of web text (tesseract's Japanese word list, costs/web-spellings.tsv): which spellings
  // people write, from text far wider than our corpus, though without frequencies. A noun of two or
  // more characters with a kanji and no number that neither that list nor the corpus writes, nor
  // edict marks common, whose reading the list writes another way in two or more characters, pays
  // unlistedWebSpellingPenalty (浅ぱく against 船舶). The list has no one-character words, so it says
  // nothing about them. 1000 did best on the development sets (see costs/generate). Null or 0: none.
  const std::unordered_set<std::u16string>* webSpellings = nullptr;
  double unlistedWebSpellingPenalty = 1000.0;
  // ... and, the same rule, a common noun (no proper noun) that a general dictionary's word list (edict's
  // spellings, CleanupParameters::numerals.wordSpellings, marked common or not) leaves out too pays at
  // least this, whether or not the list writes its reading some other way: only a lexicon for analysis
  // lists such a noun, ipadic at its class's usual cost or UniDic among its added words, and it took
  // words and the particles before them (俳話 for は|岩, 鬼域 for き|生き, 塵取 for ちりとり). 5000, 8000
  // and 12000 did alike and best on the development sets (1000 and 2500 less); sparing UniDic's added
  // words lost 5 of the gains (塵紙, 恥曝し), and judging proper nouns too while sparing only edict's
  // common spellings lost names (宮崎駿, 鶴ケ岡) and compounds the list lacks (評議会, 後継者). 0, or no
  // word list, judges none so.
  double unlistedEverywherePenalty = 5000.0;
  // The standard spellings of the verbs and adjectives of JUMAN's hand-built basic vocabulary, and for
  // the readings it does not write the lemmas of the forms web text writes (costs/basic-words.tsv),
  // spelling TAB katakana reading: the web list holds few forms of each verb, so they are judged by
  // lemma (ipadic's base form; 息ぐるしく by 息苦しい). A lemma the table does not spell
  // so, where it spells the lemma's reading some way (kana too), pays unlistedBasicLemmaPenalty, unless
  // the corpus writes the form or edict marks it common. 500 lost no development phrase; 1000 and 2000
  // gained more but lost 怯む and 厳つい to their kana (see costs/generate). Null or 0: none.
  const std::unordered_set<std::u16string>* basicWords = nullptr;
  double unlistedBasicLemmaPenalty = 500.0;
  // Added to a noun written partly in kana (見ごと, 誤びゅう) when another entry of the same reading
  // and ids writes it in kanji only (見事, 誤謬); that kanji spelling is spared the rare-kanji penalty,
  // since the word is what the reading asks for.
  double mixedWritingPenalty = 1000.0;
  // Added to a katakana spelling of a word other than a noun (ヨロシク, ゴメン, キメ, and katakana stems
  // with kana endings: スる, キレる) whose reading ipadic also spells in hiragana: the hiragana
  // spelling is the ordinary one.
  double katakanaVariantPenalty = 3000.0;
  // Added to a noun spelt with one kanji whose reading is that of a one-character particle (化 for
  // か, 二 for に, 戸 for と): in running text the particle is nearly always meant. Verb stems (出 read
  // デ) keep their cost.
  double particleHomophonePenalty = 2000.0;
  // The same for a one-kanji noun read as a one-kana prefix (尾 for お, which splits おぬし into
  // 尾|主). 0 adds none.
  double prefixHomophonePenalty = 2000.0;
  // A general noun (名詞,一般) of those that the corpus writes at least this often and that general
  // text rates common (a UniDic cost below particleHomophoneCommonBelow) is an everyday word (手, 歯,
  // 差) and keeps its cost: penalised, it lost to the particle (私にてを for 私に手を, 葉で for 歯で).
  // Asking both sources leaves 戸 (rare in the corpus) and 値 read ネ (an analysis slip UniDic rates
  // rare) penalised. 100 and 5000 raised both development sets; 50 and 6000 let 根, 死 and 土 in for
  // ね, し and ど. 0 spares none; needs the counts and the general costs.
  double particleHomophoneSeenCount = 100.0;
  double particleHomophoneCommonBelow = 5000.0;
  // Added to a general noun of one kanji that neither the corpus nor general text (UniDic) lists under
  // its reading (滅 read メツ, 菌 read キノコ, 限 read キリ): such an entry is a bound morpheme or an old
  // reading, and as a word it splits the compounds it belongs to (に|は|滅 for に|破滅). Needs the counts
  // and the general costs; 0 adds none. 2000 and 4000 did alike on both development sets; taking in
  // the other common nouns (suru nouns, adverbial nouns) changed nothing more.
  double unlistedOneKanjiNounPenalty = 2000.0;
  // Added to a form of an independent verb or adjective at its left id's default cost in ipadic (the
  // cost most of the id's entries share: 7150 for most) that neither the corpus nor UniDic lists, when
  // its reading has a word edict marks (P) or UniDic lists: ipadic carries spellings at that cost no
  // other source writes (心得える, 食さがる, 突ぱる beside 心得る, 食い下がる, 突っ張る), and they took the
  // verb typed alone. 1000, 2000 and 3000 each gave 12 more verbs typed alone and kept the development
  // sets phrase for phrase. The same penalty for common nouns (狂体 against 筐体) changed no phrase of the
  // development sets or conversion the tests pin once the cost table was trained, and was retired.
  // Needs the counts and the general costs; 0 adds none.
  double defaultCostFormPenalty = 2000.0;
  // Added to a spelling edict does not mark (P) whose reading the corpus never shows, in any
  // spelling, when edict marks another spelling of that reading (P) (併科 beside 陛下): where the
  // software text is silent, UniDic's cost alone decides between homophones, and it can rate a rare
  // word of law or trade above the everyday one (併科 3943 against 陛下 5083). 1000 gained general
  // phrases and kept technical ones (500 alike, 2000 no more). Taking 500 off the (P) spellings
  // instead gained as much but made them cheap pieces elsewhere (ご|誤算|時 for 午後三時); taking it off
  // every unseen (P) spelling beside counted homophones too let 仕手 beat して, and off every (P)
  // spelling, seen or not, lost a point of technical phrases. Needs commonSpellings and the counts; 0 adds none.
  double unmarkedHomophonePenalty = 1000.0;
  // Added to a common noun spelt with kanji (not a proper noun or numeral) that edict does not mark
  // (P) and the corpus never shows, when the corpus shows its reading and edict marks another spelling
  // of it (P) (commonSpellings or commonKanjiSpellings): 廟堂 against 平等, 依託 against 委託, 夕暮 against
  // 夕暮れ. The words the software text writes, (P) or not (昇順, 失効), keep their cost: asking more of
  // them, such as every unmarked word of a reading shown fewer than 2500 times, gained development
  // phrases but lost technical held-out ones to newspaper words (照準 for 昇順). 2000 to 5000 gained a
  // general phrase and kept the rest (1000 alike with fewer nouns typed alone); taking in proper nouns
  // too gave 完投 for 関東 and 耕地 for 高知. 0 adds none.
  double unshownHomophonePenalty = 2000.0;
  // Added to an adjective's literary plain form (文語基本形: 暗し, 明し, 長し) that the corpus never
  // shows in that spelling, reading and ids: ipadic prices these like the modern forms, and typed alone
  // they took the noun of their reading (くらし came out 暗し, not 暮らし). The ones in use today (無し,
  // なし, 良し) are shown. 1000 and 2000 gave nouns typed alone (暮らし, 証, 流し) and kept the
  // development sets phrase for phrase; 4000 gave 生やし for はやし. 0 adds none.
  double literaryFormPenalty = 2000.0;
  // A noun spelt in kanji that usuallyKanaNouns holds and the corpus never shows costs at least this
  // much more than the cheapest kana spelling of its reading and ids: 馴鹿 costs less than トナカイ,
  // which the general text shows a few times and so prices as rare. 500, 1500 and 3000 gave the same
  // strategy-dev phrase (トナカイ牧場; CER 4.62 to 4.59 %) and kept the rest; 0 leaves a tie.
  // Negative: no floor.
  double usuallyKanaMargin = 500.0;
  // A contracted form of the dependent いる (て and で for い, てる and でる for いる, in いる's class:
  // してた, 読んでる) costs at most its full form (the particle, いる's form and the connection between
  // them, plus what a verb's joining to the particle saves over its joining to the form's class, over
  // the classes the corpus shows before the particle) and this much. The documentation the corpus is
  // made of never contracts ている, so these forms came out some 2000-5000 dearer than the full form
  // and して|他 beat してた. On a set of contracted phrases (the development sets' ている phrases with the
  // い dropped; their full forms convert 61.2 % exact) 1000 gave 57.1 to 60.1 % and kept every
  // development set; 0 lost 3 general phrases, 2000 gained less. Negative: the forms keep their cost.
  double contractionCharge = 1000.0;
  // Added to a noun (general, suru-noun or suffix) of two katakana that spell two one-kana particles
  // (ナノ for な|の, カモ, カナ, デモ): typed in kana these are nearly always the particles (なのじゃ,
  // なのではない), and ナノ, which the technical corpus writes often, beat them even with the
  // short-noun penalty. 2000 raised both development sets; 3000 changes nothing more. 0 adds none.
  double particlePairPenalty = 2000.0;
  // Added to an entry spelt in letters only (Latin, Greek, Cyrillic: χ read カイ, Ｙ read ワイ, π
  // read パイ): a letter is typed as a letter, and read by its name it beats the word of that
  // reading (かい, わい, パイ). 0 adds none.
  double letterSpellingPenalty = 4000.0;
  // A symbol or letter read by a word's reading (× read かける, ＋ たす, ÷ わる, Ｙ わい) costs at least
  // this much more than the cheapest word of that reading: typed in kana the reading asks for the word
  // (掛ける, 足す, 割る, ワイ), and the symbol stays among its candidates. A symbol no word reads as
  // (ζ for ぜーた) keeps its cost. Negative: none.
  double symbolNameMargin = 1000.0;
  // Each form of a variant spelling (打明ける, 打明け; 青じろい; 締切る) costs at least this much more
  // than the same form of its word's common spelling (打ち明ける, 青白い, 締め切る; see
  // spellingVariants): UniDic and ipadic price such variants alike, and the variant often won by a few
  // points. The common spelling is what people write, and the variant stays among the candidates.
  // On the verbs typed alone 0 (ties broken only) gave 88.0 % right, 250 to 2000 all 90.2 % (from
  // 86.3 %); 1000 and more lost a dev.tsv phrase. Negative: none.
  double commonSpellingMargin = 500.0;
  // Added to a noun spelt in katakana only (アメ, サクラ, フリ) when an entry of the same reading and
  // ids spells it in common kanji only (雨, 桜, 振り): everyday text writes the kanji; the katakana
  // candidate is offered anyway. Needs `kanjiFile`; 0 adds none. 4000 did best on both development
  // sets (6000 and more lose technical phrases).
  double katakanaNounVariantPenalty = 4000.0;
  // A katakana noun the corpus shows this often, and ten times as often as its kanji spellings, is
  // the spelling text uses and pays no katakanaNounVariantPenalty (5 let the game text's イカ beat 以下).
  uint64_t katakanaShownAtLeast = 100;
  // ... and so is one the corpus shows at least this often and more than ten times as often as any
  // other spelling of its reading in any class, or where it shows no other (タイヤ beside 逮夜, フランス
  // beside 仏, コイン): the comparison across classes keeps イカ from beating 以下. 5 and 20 kept both
  // development sets; 0 spares none this way.
  uint64_t katakanaAloneAtLeast = 5;
  // ... where the reading spelt in hiragana with the katakana noun's own ids is no other spelling: it is
  // the same word (ごみ beside ゴミ, which 五味 charged, so that ごみをすてる came out ご|身を捨てる). With
  // it, ゴミ, ネズミ, カボチャ, ハガキ and ロウソク keep their cost; both development sets stayed as they were.
  bool katakanaHiraganaNoRival = true;
  // ... nor is a spelling in letters (π beside パイ, 86 sightings in formulas against 88): it spells the
  // reading, not another word the katakana might stand for. Fixed がパイの倍数 on dev.tsv, changed
  // nothing else; 円周率 still brings π.
  bool katakanaLetterNoRival = true;
  // A proper noun the corpus never shows under its reading, while it shows the same spelling and ids under
  // another (日本 read ニホン beside ニッポン), costs at most that seen entry's cost plus this: the
  // corpus's analysis gives every sighting of a spelling to one of its readings, so the other
  // reading's sightings are hidden there, and its unseen cost let 二本 beat 日本. The same holds for a
  // suffix read with its first kana voiced (中 read ジュウ beside チュウ, whose unseen cost left 日本中
  // to 日本銃 and 学校中 to 学校銃). Negative adds none.
  double readingVariantPenalty = 500.0;
  // Spellings (surface TAB katakana reading) a general dictionary marks common (edict's (P)): such a
  // word is one of everyday text whatever its class or kanji, and takes neither the proper-noun
  // penalty (令和, an era name ipadic files as a proper noun) nor the rare-kanji penalty (閾値 against
  // 生き血). Null: none.
  const std::unordered_set<std::u16string>* commonSpellings = nullptr;
  // Spellings a general dictionary gives beside a common spelling of the same word (commonSpellingMargin).
  // Null: none.
  const std::vector<SpellingVariant>* spellingVariants = nullptr;
  // Spellings (surface, katakana reading) a general dictionary marks common, of any part of speech:
  // the dictionary's own spellings that write a run of one's kanji in kana or leave out a run of its
  // okurigana are variants of it too (持越す beside 持ち越す). Sorted. Null: only the common spellings of
  // spellingVariants.
  const std::vector<std::pair<std::u16string, std::u16string>>* commonKanjiSpellings = nullptr;
  // Spellings (surface TAB katakana reading) a general dictionary says are usually written in kana
  // (usuallyKanaMargin). Null: none.
  const std::unordered_set<std::u16string>* usuallyKanaNouns = nullptr;
  // Spellings (surface TAB katakana reading) of whole proper names another source adds (ENAMDICT's
  // 桑田佳祐): names are written with the kanji of names (祐, 駿, 之), and take no obscure-kanji penalty.
  // Null: none.
  const std::unordered_set<std::u16string>* nameSpellings = nullptr;
  // When set, the import fills it with the spellings the corpus counts show (surface TAB reading, as
  // read, before any reading is settled) before the added words join, so `addWords` can use them.
  std::unordered_set<std::u16string>* shownSpellings = nullptr;
  // kanjidic (EUC-JP, Debian `kanjidic`); empty applies no rare-kanji penalty.
  std::filesystem::path kanjiFile;
  // Adds words of another source (named in the manifest, its licence copied beside the dictionary)
  // once the corpus has set ipadic's costs, before the class and kanji penalties; returns how many.
  std::function<size_t(std::vector<DicdataElement>&, const std::vector<std::u16string>& classes)> addWords;
  std::string addedWordsSource;
  std::filesystem::path addedWordsLicence;
  // Further sources `addWords` draws on: each licence is copied as LICENSE-<name>.txt, and the
  // manifest records each count (read once the words are in).
  std::vector<std::pair<std::string, std::filesystem::path>> moreLicences;
  std::vector<std::pair<std::string, const size_t*>> moreSources;
  // Meaning classes of clause heads (costs/meaning-classes.tsv read by meaning::readMeaningClasses):
  // ipadic's entries take their base form's class, the other sources' words their spelling's; none
  // leaves every entry at the general meaning id.
  const std::unordered_map<std::u16string, int>* meaningClasses = nullptr;
  // The class-to-class values written to "mm.binary" (502 x 502); empty writes zeros.
  std::vector<float> meaningMatrix;
  // Runs on the finished entries, after every other cost rule (the learnt cost adjustments).
  std::function<void(std::vector<DicdataElement>&)> adjustCosts;
};

// The part of speech of each context id, from ipadic's left-id.def ("id part-of-speech" lines,
// EUC-JP); ids the file does not name get an empty class. Throws std::runtime_error when unreadable.
std::vector<std::u16string> readClassNames(const std::filesystem::path& leftIdFile);

// The context id of each of `features` (exact part-of-speech strings) in an "id features" file
// (left-id.def or right-id.def), in order. Throws std::runtime_error naming the first one it lacks.
std::vector<int> findClassIds(const std::filesystem::path& idFile, std::span<const std::u16string_view> features);

// The left and right context ids of N classes given by their feature strings, from an ipadic folder's
// left-id.def and right-id.def. Throws std::runtime_error when a file or a class is missing.
template <size_t N>
struct ClassIdTable {
  int left[N] = {};
  int right[N] = {};
};
template <size_t N>
ClassIdTable<N> readClassIdTable(const std::filesystem::path& ipadicFolder, const std::u16string_view (&features)[N]) {
  ClassIdTable<N> table;
  const std::vector<int> left = findClassIds(ipadicFolder / "left-id.def", features);
  const std::vector<int> right = findClassIds(ipadicFolder / "right-id.def", features);
  for (size_t k = 0; k < N; ++k) {
    table.left[k] = left[k];
    table.right[k] = right[k];
  }
  return table;
}

// The common kanji of kanjidic: those with a frequency rank (F) or a school or jouyou grade
// (G1 ... G8). Sorted. Throws std::runtime_error when unreadable.
std::u16string readCommonKanji(const std::filesystem::path& kanjidicFile);
// The kanji of kanjidic's jouyou and jinmeiyou grades (G1 ... G10). Sorted. Throws std::runtime_error
// when unreadable.
std::u16string readGradedKanji(const std::filesystem::path& kanjidicFile);

// Whether `reading` (katakana) can produce `surface`: the surface's kana appear in the reading in
// order (allowing the sound changes of writing: ケ for カ/ガ, small for large, voicing, は for ワ), and
// a lone Latin letter between kanji is read by its name.
bool surfaceFitsReading(std::u16string_view surface, std::u16string_view reading);

// Leaves out the entries the cleanup rules reject (counted in `report`).
void dropUnfitEntries(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                      const CleanupParameters& parameters, ImportReport& report);

// Adds the class penalties; returns the number of entries changed. `corpusNames` are the spellings
// the corpus writes as proper nouns (for seenKanjiPlaceNamePenalty), `commonPlaces` the place names
// general text rates common (commonPlaceNames, for commonPlaceNamePenalty), `general` UniDic's
// spellings (a place it lists pays no particlePlaceNamePenalty).
size_t applyClassPenalties(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                           const CleanupParameters& parameters,
                           const std::unordered_set<std::u16string>& corpusNames = {},
                           const std::unordered_set<std::u16string>& commonPlaces = {},
                           const GeneralCosts* general = nullptr);

// For each entry: whether it is a noun written partly in kana while another entry of the same
// reading and ids writes the same word in kanji only (kMixed), that kanji-only entry (kKanji), or neither.
enum class Writing : uint8_t { kOther, kMixed, kKanji };
std::vector<Writing> writingPairs(const std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes);

// Adds parameters.mixedWritingPenalty to the kMixed entries; returns the number of entries changed.
size_t applyMixedWritingPenalty(std::vector<DicdataElement>& entries, const std::vector<Writing>& writings,
                                const CleanupParameters& parameters);

// Adds parameters.katakanaVariantPenalty to the katakana spellings (whole, or a katakana stem with kana
// endings) of words other than nouns and symbols whose reading some entry spells in hiragana;
// returns the number of entries changed.
size_t applyKatakanaVariantPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                   const CleanupParameters& parameters);

// Adds parameters.katakanaNounVariantPenalty to the katakana-only nouns whose reading and ids an
// entry spells with kanji of `commonKanji` only; returns the number of entries changed. A katakana
// noun that `counts` (the corpus) shows at least katakanaShownAtLeast times and more than ten times as
// often as the most shown other spelling of its reading and ids keeps its cost: text writes it so
// (バグ 317 times, 馬具 5); so does one shown katakanaAloneAtLeast times that no other word of its
// reading comes near (its own hiragana spelling and letter spellings aside, see
// katakanaHiraganaNoRival). A loanword keeps its cost too: `general` (UniDic) lists it and none of
// the kanji spellings, or its reading has a long vowel mark.
size_t applyKatakanaNounVariantPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                       std::u16string_view commonKanji, const CleanupParameters& parameters,
                                       const CorpusCounts* counts = nullptr, const GeneralCosts* general = nullptr);

// See CleanupParameters::kanaPrefixBonus; returns the number of entries made cheaper.
size_t priceKanaPrefixSpellings(std::vector<DicdataElement>& entries, const CleanupParameters& parameters);

// A person's name written in kanji is added with the context ids of each proper noun that spells its
// reading in katakana and costs more alone (田中 beside タナカ, a company), so the katakana spelling's
// class never puts it first: 名前はたなかです had the company win after は and before です. The cheapest
// such name is added, at its own cost, or a listed one with those ids raised to that cost; returns the
// number of entries added or raised.
size_t addKanjiNamesWithKatakanaIds(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes);

// ipadic lists 以下, 以外 and 以内 only as dependent nouns (名詞,非自立,副詞可能), which its matrix
// prices as if they always followed a modifier: after a particle they cost about 3000 more than an
// adverbial noun, so 選抜は以下の turned into 選抜廃家の. ipadic gives 以上, 以後 and 以降 an
// adverbial-noun entry (名詞,副詞可能) beside the dependent one; this adds the same for every dependent
// adverbial noun spelt 以 and one kanji that lacks it, at the dependent entry's cost. Run last, when
// costs are final. Returns the number of entries added.
size_t addStandaloneAdverbialNouns(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes);

// Adds parameters.particleHomophonePenalty to the one-kanji nouns read as a one-character particle
// of `entries`, and parameters.prefixHomophonePenalty to those read as a one-kana prefix (接頭詞);
// returns the number of entries changed.
// `counts` and `general` (when given) spare the everyday nouns (see particleHomophoneSeenCount).
size_t applyParticleHomophonePenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                     const CleanupParameters& parameters, const CorpusCounts* counts = nullptr,
                                     const GeneralCosts* general = nullptr);

// Adds parameters.unlistedOneKanjiNounPenalty to the general nouns of one kanji whose spelling and
// reading are in neither `counts` (any ids) nor `general`; returns the number of entries changed.
size_t applyUnlistedOneKanjiNounPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                        const CorpusCounts& counts, const GeneralCosts& general,
                                        const CleanupParameters& parameters);

// Adds parameters.defaultCostFormPenalty (see there) to the independent verbs' and adjectives' forms
// whose ipadic cost (`ipadicCosts`, by index, for the entries ipadic gave) is their left id's most frequent one;
// `common` are the spellings (surface TAB reading) edict marks (P). Returns the number changed.
size_t applyDefaultCostPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                               const std::vector<int>& ipadicCosts, const CorpusCounts& counts,
                               const GeneralCosts& general, const std::unordered_set<std::u16string>& common,
                               const CleanupParameters& parameters);

// Adds parameters.unmarkedHomophonePenalty to the entries whose spelling and reading are not among
// parameters.commonSpellings when the reading is that of a spelling there and of no word of
// `counts`, and parameters.unshownHomophonePenalty to the common nouns spelt with kanji that are not
// among commonSpellings and commonKanjiSpellings nor in `counts` when the counts show their reading
// and a spelling of it is among those; returns the number changed.
size_t applyUnmarkedHomophonePenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                     const CorpusCounts& counts, const CleanupParameters& parameters);

// Lowers the contracted forms of the dependent いる (see CleanupParameters::contractionCharge) to
// their full form's cost, weighed with `matrix` and the corpus's `transitions`; a で form costs no
// less than the て form of its class, as its class also follows the verbs that take て (引い|でた for
// 秀でた). Returns the number lowered.
size_t priceContractedForms(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                            const Matrix& matrix, const ConnectionCounts& transitions, const CleanupParameters& parameters);

// Raises the nouns of parameters.usuallyKanaNouns (see usuallyKanaMargin) that `counts` never show
// to usuallyKanaMargin above the cheapest entry of their reading and ids spelt in kana alone; returns
// the number raised.
size_t applyUsuallyKanaFloor(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                             const CorpusCounts* counts, const CleanupParameters& parameters);

// Adds parameters.literaryFormPenalty (see there) to the adjectives' literary plain forms `counts`
// never show; returns the number changed.
size_t applyLiteraryFormPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                const CorpusCounts& counts, const CleanupParameters& parameters);

// Adds parameters.particlePairPenalty to the general, suru and suffix nouns spelt with two katakana
// each of which is the reading of a one-hiragana particle of `entries`; returns the number changed.
size_t applyParticlePairPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                const CleanupParameters& parameters);

// Whether `variant` is `common` with runs of its kanji written in hiragana or runs of the kana after
// its kanji left out, one or more of either, and a kanji kept (飛あがる and 差かかる for 飛び上がる
// and 差し掛かる).
bool writesKanaVariant(std::u16string_view variant, std::u16string_view common);

// Raises each form of a variant spelling to parameters.commonSpellingMargin above the entry that
// spells the same form the common way. The variants are those of parameters.spellingVariants and
// the entries, of a common spelling's reading and ids (of spellingVariants or commonKanjiSpellings),
// that write it so (writesKanaVariant). The common form is the entry whose spelling has the common
// spelling in place of the variant's own part, with the same reading and ids (打明け → 打ち明け,
// 青じろかっ → 青白かっ). A form is an entry spelt with the variant's part before the last character it
// shares with the common spelling, and with its kanji, read as the variant is up to its kana ending
// (磨か read ミガカ is no form of 磨ぐ read トグ beside 研ぐ), of the part of speech (by `classes`' first
// field) of an entry of either spelling with the reading. A form that is itself a common spelling,
// or that the `counts` show more often than its counterpart, keeps its cost. Returns the number of
// entries raised.
size_t applyCommonSpellingFloor(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                const CleanupParameters& parameters, const CorpusCounts* counts = nullptr);

// Adds parameters.letterSpellingPenalty to the entries spelt in Latin, Greek or Cyrillic letters only;
// returns the number of entries changed.
size_t applyLetterSpellingPenalty(std::vector<DicdataElement>& entries, const CleanupParameters& parameters);

// Raises each symbol or letter of a 記号 class read in katakana (×/カケル) to parameters.symbolNameMargin
// above the cheapest entry of its reading that is no symbol, no proper noun and not spelt in letters;
// returns the number of entries raised.
size_t applySymbolNameFloor(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                            const CleanupParameters& parameters);

// Adds parameters.rareKanjiPenalty to the entries spelt with a kanji outside `commonKanji`, except
// the kKanji entries of `writings` (when given) and parameters.commonSpellings; returns the number of
// entries changed.
size_t applyRareKanjiPenalty(std::vector<DicdataElement>& entries, std::u16string_view commonKanji,
                             const CleanupParameters& parameters, const std::vector<Writing>& writings = {});

// Raises the obscure spellings (see CleanupParameters::obscureSpellingMargin) above their most
// written rival, by `counts` (when given) and `general` (when given), and adds
// parameters.obscureKanjiPenalty to the spellings with a kanji outside `gradedKanji` (when not empty)
// that `counts` never show; returns the number of entries changed.
size_t applyObscureSpellingPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                   const CorpusCounts* counts, const GeneralCosts* general,
                                   std::u16string_view gradedKanji, const CleanupParameters& parameters);

// Web text's spellings (costs/web-spellings.tsv): one spelling a line. Throws std::runtime_error when
// the file cannot be read.
std::unordered_set<std::u16string> readWebSpellings(const std::filesystem::path& path);

// Adds parameters.unlistedWebSpellingPenalty to the nouns web text does not write whose reading it
// writes otherwise (see CleanupParameters::webSpellings), and at least unlistedEverywherePenalty to the
// common nouns it does not write that no general dictionary lists either, whatever their reading;
// spares those `counts` (when given) show, parameters.commonSpellings and spellings with a number;
// returns the number of entries changed.
size_t applyUnlistedWebSpellingPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                       const CorpusCounts* counts, const CleanupParameters& parameters);

// Adds parameters.unlistedBasicLemmaPenalty to the verbs and adjectives whose lemma (`lemmas`: ipadic's
// base forms, see readEntries) the basic vocabulary does not spell so where it spells the lemma's reading
// some way (see CleanupParameters::basicWords), sparing those `counts` (when given) show and
// parameters.commonSpellings; returns the number of entries changed.
size_t applyUnlistedBasicLemmaPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                      const CorpusCounts* counts, const CleanupParameters& parameters,
                                      const std::unordered_map<std::u16string, std::u16string>& lemmas);

// The basic vocabulary's verbs and adjectives (costs/basic-words.tsv): `spelling<TAB>reading` a line, reading in
// hiragana; the set holds spelling TAB katakana reading. Throws std::runtime_error when the file cannot be
// read or a line has no reading.
std::unordered_set<std::u16string> readBasicWords(const std::filesystem::path& path);

// The lemma's reading from a form's: the form's kana ending swapped for the lemma's (書か カカ, 書く:
// カク). Empty where the form does not end in the kana its reading ends in (書キ カイ), or is a bare
// stem of a longer lemma (見 ミ, 見る).
std::u16string lemmaReading(std::u16string_view form, std::u16string_view reading, std::u16string_view lemma);

// Adds parameters.unseenKatakanaNounPenalty to the general nouns and organisations of three or four
// katakana whose spelling is not among `corpusWords`; returns the number of entries changed.
size_t applyUnseenKatakanaNounPenalty(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                                      const std::unordered_set<std::u16string>& corpusWords,
                                      const CleanupParameters& parameters);

// Lowers the cost of each proper noun of `entries` not in `counts` to that of the cheapest entry of `counts`
// with the same surface and ids but another reading, plus parameters.readingVariantPenalty, and of each
// suffix likewise when the two readings differ only by the voicing of their first kana (中 read ジュウ
// beside チュウ); returns the number of entries changed.
size_t priceReadingVariants(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes,
                            const CorpusCounts& counts, const CleanupParameters& parameters);

// One CSV line (already decoded): surface, left id, right id, cost, six part-of-speech fields,
// conjugation type and form, base form, reading, pronunciation. None for a line that breaks that shape.
std::optional<DicdataElement> parseLine(std::u16string_view line);

// Decodes EUC-JP strictly (ICU, stop on the first invalid byte). Throws std::runtime_error.
std::u16string decodeEucJp(std::string_view bytes, const std::string& name);

// Hiragana (and the hiragana iteration marks) to katakana; everything else unchanged.
std::u16string toKatakana(std::u16string_view text);

// Every entry of the CSV files of `folder`, files in name order, lines in file order, duplicates
// folded. Throws std::runtime_error on an unreadable file or a malformed line.
std::vector<DicdataElement> readEntries(const std::filesystem::path& folder, ImportReport& report);
// The same, each entry that weighs in its clause's meaning taking the class of its base form
// (the CSV's base-form field) from `meaningClasses`, when listed there.
std::vector<DicdataElement> readEntries(const std::filesystem::path& folder, ImportReport& report,
                                        const std::unordered_map<std::u16string, int>* meaningClasses);
// The same, filling `lemmas` (when given) with the base form of each entry whose base form is another
// spelling, keyed by spelling, reading and ids.
std::vector<DicdataElement> readEntries(const std::filesystem::path& folder, ImportReport& report,
                                        const std::unordered_map<std::u16string, int>* meaningClasses,
                                        std::unordered_map<std::u16string, std::u16string>* lemmas);

// The connection matrix: cost of (right id of the left word, left id of the right word).
struct Matrix {
  int rows = 0;
  int columns = 0;
  std::vector<int16_t> costs;  // rows × columns
  int cost(int r, int c) const { return costs[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]; }
};
Matrix readMatrix(const std::filesystem::path& path);

// The bytes of cb/<row>.binary: the row's most common cost as default, then every other column.
std::string connectionRow(const Matrix& matrix, int row);

// The entries the build writes: readEntries, then the cleanup, the corpus counts and the cost
// penalties (see buildSystemDictionary), before readings outside the character table
// are left out.
std::vector<DicdataElement> importEntries(const std::filesystem::path& ipadicFolder, ImportReport& report,
                                          const std::filesystem::path& countsFile = {},
                                          const CorpusCostParameters& corpusParameters = {},
                                          const CleanupParameters& cleanup = {});

// Builds the whole folder into a temporary sibling of `out` and swaps it in, so `out` is either the
// old or the complete new dictionary. `charIDFile` is the committed character table. A non-empty
// `countsFile` (costs/word-counts.tsv) re-estimates the word costs from corpus counts; `cleanup` leaves entries
// out and makes classes and rare kanji dearer; a manifest.txt records what was done.
ImportReport buildSystemDictionary(const std::filesystem::path& ipadicFolder, const std::filesystem::path& charIDFile,
                                   const std::filesystem::path& out, const std::filesystem::path& countsFile = {},
                                   const CorpusCostParameters& corpusParameters = {},
                                   const CleanupParameters& cleanup = {});

}  // namespace kanakanji::ipadic
