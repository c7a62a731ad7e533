// Word costs re-estimated from corpus counts (costs/word-counts.tsv, made by costs/generate): a word
// the corpus shows often gets cheaper relative to its part of speech, and a word the corpus never
// shows while it shows another spelling of the same reading gets dearer. Words of readings the
// corpus does not show keep mecab-ipadic's cost. A word seen far less often than a homophone of its
// broad part of speech cannot undercut it, whatever its class's anchor. Katakana words and short
// kanji compounds the corpus shows and ipadic lacks are added as general nouns; numeral nouns get
// dearer, except as part of the numeral-and-counter words added for them (三時, 二本), and spellings
// with digits get dearer.
#pragma once

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji::ipadic {

// Calls `row` with each line of a table file and its number, skipping blank lines and "#" comments;
// a file that cannot be read throws std::runtime_error.
template <typename Row>
void forEachTableRow(const std::filesystem::path& path, Row&& row) {
  const auto bytes = readWholeFile(path);
  if (!bytes) throw std::runtime_error("cannot read " + path.string());
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  size_t start = 0;
  size_t lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    row(line, lineNumber);
  }
}

// The tab-separated fields of a table row, a trailing carriage return left out.
inline std::vector<std::string_view> tabFields(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

// The comma-separated field `index` (from 0) of an ipadic CSV line or class name, empty when it has
// fewer fields.
inline std::u16string_view commaField(std::u16string_view text, size_t index) {
  for (size_t f = 0; f < index; ++f) {
    const size_t comma = text.find(u',');
    if (comma == std::u16string_view::npos) return {};
    text.remove_prefix(comma + 1);
  }
  return text.substr(0, text.find(u','));
}

// A whole field read as a decimal number; false for an empty field or trailing characters.
inline bool parseDecimal(std::string_view text, double& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

struct Matrix;

inline constexpr int kNumberNounId = 1295;   // ipadic's 名詞,数
inline constexpr int kGeneralNounId = 1285;  // ipadic's 名詞,一般

// How often the corpus's analysis shows a word of right id r followed by one of left id l
// (costs/connection-counts.tsv), id 0 standing for a sentence's start (as r) or end (as l).
using ConnectionCounts = std::map<std::pair<int, int>, uint64_t>;  // (r, l) to count

// All in ipadic's cost units (lower is better), converted with kCostScale only when applied.
// The defaults are the build's, tuned on costs/dev.tsv only (costs/heldout.tsv is never tuned on).
// General-Japanese spelling costs (costs/unidic-costs.tsv, from UniDic): (surface, katakana reading,
// ipadic left id) to UniDic's word cost of that word. Only the spread within a left id is used.
using GeneralCosts = std::map<std::tuple<std::u16string, std::u16string, int>, int>;

// A spelling another dictionary lists (edict's and UniDic's words, which join after the counts):
// surface → (katakana reading, left id, right id) of each.
struct ListedReading {
  std::u16string reading;
  int lcid = 0;
  int rcid = 0;
  auto operator<=>(const ListedReading&) const = default;
};
using ListedSpellings = std::unordered_map<std::u16string, std::vector<ListedReading>>;

// Adds the spelling, reading and class ids of each of `words` (edict's or UniDic's: surface,
// reading, wordClass, with `ids` their class table) to `listed`; edict's set phrases are left out.
template <class Words, class Ids>
void addListedSpellings(const Words& words, const Ids& ids, ListedSpellings& listed) {
  for (const auto& w : words) {
    if constexpr (requires { w.phrase; }) {
      if (w.phrase) continue;
    }
    const auto k = static_cast<size_t>(w.wordClass);
    listed[w.surface].push_back({w.reading, ids.left[k], ids.right[k]});
  }
}

struct CorpusCostParameters {
  // With general text in the counts, edict's words and UniDic's prior all in, a smaller corpus share
  // (0.85, against 0.9) with a steeper count slope (550, against 500) and a lighter prior (0.4, see
  // generalWeight) raised both development sets; 0.8 gains general phrases but loses technical ones.
  double weight = 0.85;            // share of the corpus estimate against ipadic's own cost
  double perNat = 550.0;           // cost per natural-log step of a word's corpus count
  double unseenPenalty = 12000.0;  // added to a word whose reading the corpus shows only with other words
  // Modern text writes numbers in digits typed as digits: a numeral noun (二, 三, ２ ...) that
  // outranks the particle or verb of the same reading (に, さん, し) is nearly always wrong.
  double numberPenalty = 3000.0;
  // ... and what a numeral spelt in kanji keeps of it when a counter follows: each such numeral and
  // counter (三時, 三人, 二本) is added as one word at their joined cost plus this, so 二 alone stays
  // dear while 三時 need not lose to 惨事. Less than numberPenalty: at the whole of it 二本 beats the
  // particle in にほん, at 1000 机の上に本 turns into 机の上二本; 1500 and 1750 did best on both
  // development sets, 1750 keeps the wider margin. Negative adds none.
  double numberCounterPenalty = 1750.0;
  // Added to any entry spelt with a digit (２, ２つ, ３時): digits are typed as digits, so a
  // reading typed in kana asks for the kanji or kana spelling (二つ, not ２つ). At 2000 ipadic's own
  // full-width spellings, far cheaper than the kanji ones (５つ 2878, 五つ 5185), still came first. 0 adds none.
  double digitSpellingPenalty = 3000.0;
  // A phrase converted on its own often starts where the text before it ended, after a noun (に設定
  // します, を指定した): a particle at the start costs at most what it costs after a general noun plus
  // this offset; so does one after Latin text (zoomで会議). Negative leaves ipadic's start-of-sentence
  // costs. With the class rules below, 2000 once did best on both development sets (0 and 1000 let
  // particles in where a noun starts the phrase). With the later rules 3500 keeps both, gains the
  // strategy-game set 0.4 points (平時, 野蛮人 no longer へ|維持, や|万人) and verbs typed alone
  // (通す, 睨む, 伸ばす for と押す, にラム, のバス); 2500-4000 did alike, 2250 and less gained none, and
  // from 5000 up technical phrases were lost. zoomで会議 holds.
  double phraseInitialParticle = 3500.0;
  // The same for the binding particles (係助詞: は, も, こそ, しか), at a larger offset: a two-kana
  // word typed alone (はな, はは, はね) otherwise read as は and a final particle, or は twice,
  // since は joins a noun at -3860 and な and ね end a phrase cheaply. 3000 fixed those words and
  // gained a general phrase (は遺墨 for 敗北), 2750 alike; from 3250 up phrases that open with
  // は lose. Negative leaves ipadic's start-of-sentence costs.
  double phraseInitialBindingParticle = 3000.0;
  // The same for the dependent nouns (名詞,非自立: 以下, 以外, ところ, ため, こと, はず, よう), which
  // ipadic's matrix prices as if they never began a sentence (2991 against -283 for a general noun
  // for the adverbial ones), so a phrase typed from 以下の or 以外の turned into 医科の and 意外の,
  // and one from ことができる or はずです into 異ができる and は図です. 0 (the cost after a general
  // noun) did best on both development sets for the adverbial ones (1000 and 2000 gained less, 3000
  // nothing); opening the other dependent nouns as well kept both sets as they were. Negative leaves them.
  double phraseInitialDependentNoun = 0.0;
  // The same for the suffixes of a person (名詞,接尾,人名: さん, 様, 君) and the counters (名詞,接尾,助数詞:
  // つ, 個, 回): a phrase typed on its own often starts after the name or the digits (さんの状態は,
  // つ以上選択してください), which ipadic's matrix prices as a sentence's start, so さん became 酸. 2000,
  // as for the particles, kept both development sets and ちゃんと (1000 gave チャンと); negative leaves them.
  double phraseInitialSuffix = 2000.0;
  // The same for the forms of する (し, して, したい, すると), at their cost after a suru noun plus
  // this: a phrase typed on its own often starts after the noun (変更|したい), and ipadic's start of
  // a sentence cost them so much that したい場合は came out 死体場合は, したくない 支度内 and しよう
  // 使用. 1000 gained a technical phrase and kept the general ones (2000 alike, 3000 gains none).
  // Negative leaves them.
  double phraseInitialSuru = 1000.0;
  // The same for ます, たい, です and なさる, at their cost after the class each follows (a verb's
  // 連用形, a noun) plus this: a phrase may start right after the verb (書き|ましょう) and ipadic's start
  // of a sentence cost them so much that ましょう came out 魔障, ました 増した, たいです 対です and
  // なさい な際. 2000 and 3000 kept the development sets phrase for phrase (1000 and 0 lost a little
  // CER), and 3000 gave nouns typed alone (待遇, 太鼓, 待避, no longer たい|寓, たい|個); 4500 cost a
  // little CER. The そう of looks, opened too, took the そう of 総計 and 相補 at every offset.
  // Negative leaves them.
  double phraseInitialAuxiliary = 3000.0;
  // The same for the conjunctive particle て (て|ください, て|おきます, て|もいい), after a verb's 連用形:
  // there it joins at −8415, so it needs far more than the auxiliaries. 4000-6000 kept both
  // development sets phrase for phrase; 3000 read 敵 as て|き and 2000 低 as て|い as well.
  // Negative leaves it.
  double phraseInitialTe = 5000.0;
  // The share of a sentence-final particle's connection into the end that its word cost takes (see
  // moveEndConnections). 1 and 0.5 both kept dev.tsv and gained general-dev.tsv (していたの, そうなの,
  // 本当なの); 1 a little more. Without the move into its row's connections, よ and さ grew cheap
  // before any word (よ装置 for 予想値, さバク for 砂漠) and both sets lost. 0: none.
  double phraseFinalParticleShare = 1.0;
  // What a word of a form that cannot end a phrase pays for ending one (see chargeBoundPhraseEnds).
  // At 2000 and 3000 general-dev.tsv gained 向かい合わにゃならん (no longer 並ん) and both
  // development sets kept every other phrase; at 1000 ならん still lost. 0: none.
  double boundFormEndCharge = 2000.0;
  // The same for the forms only ございます and 存じます follow (連用ゴザイ接続: 粗う, 多う, 近う), which
  // ipadic prices at 2700-4000, so あらう, おおう and ちかう came out 粗う, 多う and 近う for 洗う, 覆う and
  // 誓う. 4000 gave the verbs and kept both development sets and the ございます phrases (美味しゅう
  // ございます); at 2000 おおう was still 多う. 0: none.
  double politeFormEndCharge = 4000.0;
  // What a dependent verb that only follows て (いる, みる, いける, みせる, もらえる) pays after a
  // verb's 連用形 (see bindTeOnlyVerbs): ひきいます came out 引き|い|ます and ねこがにひきいます
  // 値古雅に引きいます. 1500-4000 kept both development sets phrase for phrase and gave 率います,
  // 強いられる and 聞き入る; 6000 read 欠けます after には as かけます. 0: none.
  double teOnlyVerbShift = 2500.0;
  // What a verb's volitional stem pays where a far more common verb reads as it with う, and by how
  // much UniDic must rate that verb more common (see chargeVolitionalStems): ともだちをさそう came out
  // 友達を刺そう. 3000 at margins 1000 and 2000 kept both development sets and the strategy-game set
  // phrase for phrase and gave 友達を誘う and 誘う typed alone; margin 1000 took 待とう to 纏う as well,
  // 3000 gave 刺そう back. Without the margin and the kanji rival, charges of 1500-4500 took 作ろう to
  // 繕う and 4500 lost general phrases. 0: none.
  double volitionalStemCharge = 3000.0;
  double volitionalRivalMargin = 2000.0;
  // A one-kanji general noun the counts show less often than the same kanji as a counter read
  // otherwise (年 read トシ, 835 times, beside 年 read ネン, 1867) keeps this share of its count, at
  // least one sighting (see discountCounterMisreadings). Negative: the counts stand.
  double counterMisreadingShare = 0.05;
  // Katakana readings of the verbs edict says are written in kana (readEdictSpellings): such a verb
  // in kana takes the count of the dependent verb of its spelling and form (see applyCorpusCounts).
  // Null: none.
  const std::unordered_set<std::u16string>* kanaVerbReadings = nullptr;
  // A katakana word the corpus shows and ipadic lacks (counted as a general noun) is added at its
  // corpus cost plus this; negative adds none.
  double newKatakanaPenalty = 0.0;
  // The same for a kanji compound of two or three nouns the corpus shows and ipadic lacks (描画 from
  // 描|画, 日時 from 日|時), read as its pieces are.
  double newCompoundPenalty = 0.0;
  // Added to a word the corpus never shows whose reading the corpus does show as a word and one
  // particle (教派 against 今日|は, 器官が against 期間|が): a rare noun should not swallow a common
  // word and its particle. 3000 rather than 4000 keeps every development phrase and gives nine more
  // nouns typed alone their own word (玄人, 麓, 楽屋, not 苦労と, 不元, 額や); 2000 loses phrases
  // (パント肉に加えて). Negative adds none.
  double unseenParticleSplitPenalty = 3000.0;
  // Added to a verb or adjective form the corpus never shows whose reading and one kana of an
  // ending (て, た, で, だ) read as a word the corpus shows (総べ|て against すべて): a rare verb's
  // form should not break up a common word. Negative adds none.
  double unseenFormSplitPenalty = 3000.0;
  // The general-Japanese prior (no table, none). A word UniDic lists gets, within its part of
  // speech, ipadic's average cost plus generalSpread times its UniDic cost's distance from the
  // UniDic average, mixed in at generalWeight before the corpus estimate: the corpus is software
  // documentation, so words it never shows need a general measure of how common they are.
  const GeneralCosts* generalCosts = nullptr;
  // UniDic's costs spread wider than its reliability on this scale: 0.45 of the spread did best once
  // the class rules below were in (a quarter before; 0.55 and more lose technical phrases). Mixed in
  // at 0.4 since the corpus counts general text too (0.5 and more lose on both development sets).
  double generalWeight = 0.4;
  double generalSpread = 0.45;
  // How far the prior also draws a cost to its class's average (1: fully, as a mixture; 0: the
  // UniDic spread alone shifts it). It draws in entries too dear for the engine to look at as well:
  // sparing them once kept conversion a third faster, but with today's rules it changed neither the
  // speed nor any phrase, and was retired.
  double generalShrink = 1.0;
  // Added to a word UniDic lacks when UniDic lists another spelling of its reading (rare names and
  // spellings against the common word); negative adds none. 1250 rather than 2000 lets a common
  // word UniDic spells otherwise (三時 against 参事) stay ahead of a listed rare one.
  double generalAbsentPenalty = 1250.0;
  // Replaces unseenPenalty for a word UniDic lists: general text vouches for it where the corpus is
  // silent. Negative keeps unseenPenalty. 3500 rather than 4000 gains general phrases and keeps the
  // technical ones; 3000 gains more general ones but loses technical ones.
  double generalUnseenPenalty = 3500.0;
  // ... only when UniDic's cost of the word is below this, or when the corpus shows its reading in
  // katakana alone, which is often another word (キハダ, the fish, against 木肌, bark: twice in the
  // general text, it sank 木肌 below edict's rare 木膚): the lighter penalty brings words into
  // the lattice the engine skipped before, so rare ones keep unseenPenalty and conversion its speed.
  // 5500 rather than 4000 vouches for a few more everyday words (遅れ) for about 5% more conversion time.
  double generalCommonBelow = 5500.0;
  // A place name of two or more kanji (名詞,固有名詞,地域: 熊本, 長野, 京都) whose UniDic cost is below
  // this is an everyday word of general text: the corpus, software documentation, is no witness of
  // how common a place is, so the name pays no unseen penalty where the corpus shows only other
  // words of its reading (教徒 beside 京都), no count cap from them, and no rise from a sighting or
  // two (大分 seen once); the importer spares it most of the place-name penalty. 5000 kept both
  // development sets; 5300, just under the cost UniDic gives the places it never saw, lets in
  // obscure ones (都濃 for つの); 4500 and 4000 give back well-known places (横浜, 仙台, 神奈川).
  // Needs classNames and the general costs; negative: none.
  double commonPlaceNameBelow = 5000.0;
  // ... and when UniDic rates no noun of its reading spelt with kanji that is not a place more
  // common by more than this (桜 against the town 佐倉): a town must not take the place of the word.
  // 0 gave back 高知 and 仙台 (拘置, 専大 a little more common), 500 and 1000 did alike.
  double commonPlaceRivalMargin = 500.0;
  // Particles and auxiliaries are a closed class ipadic covers whole; that UniDic, which joins
  // ましょう into one token, lacks う says nothing about how common it is. With this on (1) they
  // escape the absent penalty, and the unseen penalty too when UniDic's cost of the word is below
  // functionWordCommonBelow: the corpus (documentation) never shows the ね of conversation. Needs classNames.
  double functionWordsExempt = 1.0;
  double functionWordCommonBelow = 1000.0;
  // With this on (1) a verb or adjective form counts as generally known (generalUnseenPenalty rather
  // than unseenPenalty) when UniDic's cost of it is below its part of speech's UniDic average plus
  // the margin: UniDic's costs of conjugated forms run thousands above those of nouns, so the plain
  // generalCommonBelow passes almost none (咲い, 降り against 際, フリ). Needs classNames.
  double generalCommonConjugated = 1.0;
  double generalCommonConjugatedMargin = 1000.0;
  // The corpus estimate's share grows with the word's count as weight * n / (n + this) (0: always
  // weight): one sighting in documentation should not set the cost of 東京 to its class's average.
  // 0.4 did best on both development sets; 1 and more lose technical phrases.
  double corpusCountPrior = 0.4;
  // Evidence weighed by its strength in count space (0: off). UniDic's costs become a prior that the
  // corpus counts update: the words the corpus shows and UniDic lists are grouped by reading and by
  // the first field of their part of speech, and each group's corpus total is shared out again by
  // the posterior mean of a Dirichlet prior of generalPriorCounts pseudo-counts spread over the group
  // in proportion to exp(-UniDic cost / generalCostPerNat). A handful of sightings (有機 11 against
  // 勇気 5; one sighting in the software text counts 14) then moves little against general text,
  // while thousands decide. Off in the build: at 20 (the best of 5 ... 200) it fixes 勇気 and 買い
  // but, beside the count cap below, loses technical phrases (系 to 計, 度 to 土: UniDic's costs
  // compare poorly across the left ids of one group); grouping by left id, or by UniDic cost against
  // its class's mean, did no better. On in the build at 5 for verb and adjective forms and nouns (below).
  double generalPriorCounts = 5.0;
  double generalCostPerNat = 700.0;
  // Which words the count-space prior groups: 0 all, by reading and broad part of speech (as
  // above); otherwise by reading, left id and right id, where UniDic's costs compare like for like,
  // and only 1 verb and adjective forms (買い against 飼い), 2 nouns, 3 both. 20 pseudo-counts for
  // verbs lose general text (剥き for 向き). With both at 5 the general development sets gain
  // everyday nouns the software text outnumbers (道 over 未知, 霧 over きり: general-dev.tsv 65.0 to
  // 65.1 %, strategy-dev.tsv 68.3 to 68.7 %, CER 4.71 to 4.62) and dev.tsv holds at 95.6 %; 3, 4, 8
  // and 12 pseudo-counts, or 500 and 1000 per nat, did less well. Retried on the later costs with
  // more pseudo-counts for verb and adjective forms alone: 10 gained 16 development phrases and lost
  // 15 (パソコンを買いました, no longer 飼いました, against 剥きません and 止まってれば, and the pinned
  // 事ここに至る), 20 and 40 lost more than they gained.
  double generalPriorScope = 3.0;
  // With the prior in count space, whether the additive prior above still reaches the words the
  // corpus shows (1) or only those it does not (0): without it both development sets lose a point.
  double generalMixesSeen = 1.0;
  // Across parts of speech the class anchors do not compare: a rare member of a class of very common
  // words (炒っ beside なっ) can undercut a far more frequent homophone of another class (言っ). Above
  // 0, a content word seen (counts, reweighed as above; never: once) at most 1/countCapRatio as often
  // as another content word of its reading and broad part of speech (名詞, 動詞 ...) costs at least
  // that word's cost plus countCapMargin plus countCapSlope * perNat * ln(its count / (countCapRatio
  // * this word's count)), the highest of these, connections weighed (see connections): the slope
  // keeps capped words in the order of their counts (買い and 飼い under one frequent rival would tie
  // at 0). The same word under another part of speech is no rival. Needs classNames to leave
  // particles and auxiliaries out and to tell the parts of speech apart. 10, 600 and 0.25 did best
  // on both development sets (ratio 5 and 20 less; margins 300 and 1000 within a phrase).
  double countCapRatio = 10.0;
  double countCapMargin = 600.0;
  double countCapSlope = 0.25;
  // The connection matrix (readMatrix), for the count cap across left and right ids: with
  // countCapContexts on (1) each side of a comparison carries its ids' typical connection costs, the
  // soft minimum over the contexts the corpus shows, weighted by how often it shows them (炒っ's class
  // connects to を and て 1600 cheaper than 言っ's). Null, or 0, compares word costs alone; so does a
  // dependent verb against an independent one (いけ of てはいけません, which follows て, against 活け):
  // their typical contexts are not where they meet. That gained general-dev.tsv one phrase (含めては
  // いけません, not 活けません) and kept dev.tsv.
  const Matrix* connections = nullptr;
  double countCapContexts = 1.0;
  // The corpus's id transitions. Against a rival of a class ipadic keeps
  // for one word (言う's, 行く's, する's), whose connections it fitted to that word, the bound holds
  // in each context the corpus shows the rival in (with at least this share of its transitions on
  // either side) as well: the soft minima had 言っ's class the cheaper joiner, for it joins と
  // cheaply, and 先生が炒った beat 言った, though after が and before た 炒っ's class joins 2800
  // cheaper. 0.05 fixed that and kept both development sets. Negative, or null counts: none.
  const ConnectionCounts* connectionCounts = nullptr;
  double countCapRivalContextShare = 0.05;
  // Across conjugation classes the counts of rare verbs decide little (駆っ seen once, 買っ ten
  // times), and ipadic's class costs and connections decide the rest: かった came out 駆った, since
  // ラ行's 連用タ接続 joins た 1300 cheaper than ワ行's. A verb form (動詞,自立) UniDic rates dearer by
  // more than formFloorMargin than the same form of another class's verb of its reading, and the
  // corpus shows at most formFloorRatio times as often, loses to that form in every context the
  // corpus shows the other in (connectionCounts): its cost is raised to the other's plus the most
  // the other's ids cost beyond its own there. 1500 to 3000 all kept both development sets and fixed
  // かった and 試合に勝った (not 試合に駆った); 2000 and less turned 服を着る into 服を切る (UniDic
  // rates 着る 2464 dearer), and so did ratio 3 at 2500. Without the class condition a kana spelling
  // lost to the kanji one of the same verb (夢にウナされた). Negative margin: none.
  double formFloorMargin = 2500.0;
  double formFloorRatio = 1.0;
  // A word the corpus never shows keeps ipadic's cost, which for a rare word is barely dearer than a
  // common one's (羽交 5845, while 敗北, shown twice, costs 7382), and such words split phrases
  // (学校に通う came out 学校似通う, 深すぎて 蒸す|技手). One UniDic also rates rarer than
  // unseenRareFloorAbove costs at least what a word of its class the corpus shows unseenRareFloorCount
  // times costs. 6000 to 7500 all kept dev.tsv and gained general-dev.tsv a phrase and 0.06-0.08 of
  // its character errors; below 6000 general phrases were lost, and floor every unseen word (UniDic's
  // common ones too) gained dev.tsv 0.3 but lost all the general held-out sets. 0: none.
  double unseenRareFloorCount = 1.0;
  double unseenRareFloorAbove = 6500.0;
  // A verb or adjective form the corpus never shows while it shows other forms of the same word
  // (貸せ beside 貸し, 挙げれ beside 挙げ; spelt in kana too, ふざけ beside ふざける, though that
  // changed no development phrase) is no unseen word: of the unseen penalties it pays at most
  // this, less perNat per nat of the word's count over all its forms, since the word is as well
  // attested as they are (例を揚げれば, 手をかせ came out). 4000 and 4500 gained general-dev.tsv three
  // phrases and kept dev.tsv; 2500 without the count's share gained as much with more character errors,
  // and below 2000 rare verbs seen in one form took common phrases (摘む for 積む, 抱け for だけ).
  // Negative: each form is judged alone.
  double seenLemmaFormPenalty = 4000.0;
  // Spellings edict and UniDic list (see settleUnlistedReadings): a compound row a listed word's
  // spelling, reading and ids name is added like the compounds above, in that word's class. Null: none.
  const ListedSpellings* listedSpellings = nullptr;
  // Spellings edict and UniDic list, for the rows of words spelt with kanji and kana (貼り付け, 切り取り線):
  // MeCab cuts such a word into a verb stem and a noun or suffix, and the counts join the pieces
  // again. A row of a noun entry's spelling and reading counts for that entry (ipadic's 並べ替え); one of
  // a listed spelling and reading the entries lack is added like the compounds above, in the listed
  // word's class. Rows of neither are left out. Null: only the noun entries.
  const ListedSpellings* listedCompounds = nullptr;
  // Surface TAB reading of words the build adds by rule after the counts (counted words,
  // countedSpellings in NumeralWords.h): their readings count as shown, so that a word the corpus
  // never shows that reads as one of them is unseen beside it as beside a word the counts show; an
  // entry of such a spelling (ipadic's 千円) is not. Null: none.
  const std::unordered_set<std::u16string>* ruleWords = nullptr;
  // What a word general text knows (see generalUnseenPenalty) pays when only rule words show its
  // reading; negative: none.
  double ruleReadingKnownPenalty = -1.0;
  // The share for a noun of two or more characters with a kanji (戦闘, 海上) that the corpus shows at
  // least nounWeightFrom times (count units): the documentation's own nouns (先頭, 階乗, 復号) come
  // so often there that they beat the everyday homophone however rarely a user means them. On the
  // games' whole development halves (general-dev-all.tsv, strategy-dev-all.tsv, 11,215 phrases)
  // 0.7 gained 59 phrases (35 of them 戦闘 over 先頭) and 41 nouns typed alone for 6 of dev.tsv's;
  // 0.5 to 0.65 gained more but lost everyday phrases (平時 to へ維持, 深すぎて to 負荷すぎて), 0.75
  // gained 37. All nouns at the lower share (the one-kanji ones: 気 over 木; katakana: に|ラム for
  // 睨む) gained game phrases at the cost of everyday ones, and so did every word at it (桜が裂く):
  // what the corpus says of those is what keeps ipadic's analysis costs from choosing. From 0 and
  // from 2 did alike; from 5 gained more by one word (族, 23 phrases). Negative: weight.
  double nounWeight = 0.7;
  double nounWeightFrom = 2.0;
  // ipadic's part of speech per left id (readClassNames); importEntries fills it. Empty: none of the
  // class-dependent rules apply.
  std::vector<std::u16string> classNames = {};
};

struct CorpusCountKey {
  std::u16string word;
  std::u16string ruby;  // katakana
  int lcid = 0;
  int rcid = 0;
  auto operator<=>(const CorpusCountKey&) const = default;
};

using CorpusCounts = std::map<CorpusCountKey, uint64_t>;

// Reads the table: '#' comment lines, then surface TAB reading TAB left id TAB right id TAB count.
// Throws std::runtime_error naming the line of a malformed row.
CorpusCounts readCorpusCounts(const std::filesystem::path& path);

struct SettledReadingsReport {
  size_t moved = 0;    // rows moved to the one reading the dictionaries list
  size_t dropped = 0;  // rows of a spelling the dictionaries list under several other readings
};

// A kanji compound ipadic lacks is counted with its pieces' readings (筐|体 as カタミタイ, 行|番号 as
// クダリバンゴウ), which are often not the word's. A general-noun row whose spelling `entries` (of a
// noun class, by `classNames`) or `listed` give, but never under the row's reading, moves to the
// listed reading when there is only one, under that entry's ids (or the listed word's); with
// several, nobody can tell which the text meant and the row is dropped: a count never makes up a
// reading. Rows of spellings no dictionary gives stay as they are.
CorpusCounts settleUnlistedReadings(const CorpusCounts& counts, const std::vector<DicdataElement>& entries,
                                    const ListedSpellings& listed, const std::vector<std::u16string>& classNames,
                                    SettledReadingsReport* report = nullptr);

// MeCab picks a one-kanji noun's reading by ipadic's costs, which may tie: 行 (a row of text) comes
// out クダリ every time (8202 against ギョウ 8219), so 行 read ギョウ was never counted and つぎのぎょう
// came out 次の御宇. A row of a one-kanji content noun (名詞,一般, サ変接続, 副詞可能, 形容動詞語幹 by
// `classNames`) whose reading UniDic never gives the spelling, while an entry of the same spelling
// and ids has a reading UniDic gives, is split evenly with the one of those UniDic rates most
// common: the analysis could not tell them apart. Returns the counts; `split` (when given) gets the
// number of rows split.
CorpusCounts settleOneKanjiReadings(const CorpusCounts& counts, const std::vector<DicdataElement>& entries,
                                    const GeneralCosts& general, const std::vector<std::u16string>& classNames,
                                    size_t* split = nullptr);

// MeCab reads a counter kanji standing alone as the general noun of that spelling (該当する年を取得,
// 年、月、日 with 年 read トシ), so such a noun's count mostly measures the counter, and 年 outranked
// 都市 in every story. A row of a one-kanji 名詞,一般 (by `classNames`) whose spelling the counts show
// as a 名詞,接尾,助数詞 under other readings at least as often keeps `share` of its count, at least 1.
// Returns the counts; `discounted` (when given) gets the number of rows changed.
CorpusCounts discountCounterMisreadings(const CorpusCounts& counts, const std::vector<std::u16string>& classNames,
                                        double share, size_t* discounted = nullptr);

struct GeneralCostReport {
  size_t listed = 0;     // entries UniDic lists
  size_t penalised = 0;  // entries UniDic lacks while listing another spelling of their reading
};

struct CorpusCostReport {
  size_t seen = 0;       // entries the corpus shows
  size_t penalised = 0;  // unseen entries of a reading the corpus shows
  size_t added = 0;      // katakana words and kanji compounds added
  size_t capped = 0;     // entries raised to a far more frequent homophone's cost (countCapRatio)
  size_t formsFloored = 0;  // verb forms raised to a far more common verb's same form (formFloorMargin)
  size_t borrowed = 0;      // kana verbs that took their dependent twin's count (kanaVerbReadings)
  GeneralCostReport general;
  uint64_t tokens = 0;
  std::unordered_set<std::u16string> commonPlaces;  // commonPlaceNames of the entries, for the class penalties
};

// Rewrites baseValue of `entries` (engine values, as the importer makes them) and appends the
// corpus's katakana words and kanji compounds the entries lack (see newKatakanaPenalty, newCompoundPenalty).
CorpusCostReport applyCorpusCounts(std::vector<DicdataElement>& entries, const CorpusCounts& counts,
                                   const CorpusCostParameters& parameters = {});

// The place names of `entries` general text rates common (see commonPlaceNameBelow), as keys of
// placeNameKey. A reading the counts show as a place spelt in katakana (アジア, デンマーク) makes a
// kanji spelling of it the old one of a loanword (亜細亜, 丁抹), which is left out.
std::unordered_set<std::u16string> commonPlaceNames(const std::vector<DicdataElement>& entries, const CorpusCounts& counts,
                                                    const CorpusCostParameters& parameters);
std::u16string placeNameKey(const DicdataElement& e);

// Reads costs/unidic-costs.tsv: '#' comment lines, then surface TAB reading TAB left id TAB cost (a
// signed integer); a repeated spelling keeps its lowest cost. Throws std::runtime_error naming the line of a
// malformed row.
GeneralCosts readGeneralCosts(const std::filesystem::path& path);

// Mixes the general prior of parameters.generalCosts into baseValue (see generalWeight); a no-op
// without a table. applyCorpusCounts calls it first.
GeneralCostReport applyGeneralCosts(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters);

// The left ids in ipadic's left-id.def (EUC-JP "id part-of-speech" lines) whose part of speech
// starts with `classPrefix`; throws std::runtime_error when the file cannot be read. idsOfClass does
// the same over names already read (readClassNames).
std::vector<int> readLeftIdsOfClass(const std::filesystem::path& leftIdFile, std::u16string_view classPrefix);
std::vector<int> idsOfClass(const std::vector<std::u16string>& classes, std::u16string_view classPrefix);

// Lowers the start-of-sentence cost of each of `ids` to its cost after a word of right id `after`
// (a general noun unless given) plus `offset` (when that is not negative); returns the number of
// costs changed.
size_t openPhraseStarts(Matrix& matrix, const std::vector<int>& ids, double offset, int after = kGeneralNounId);

// The engine charges no connection into the end of a phrase, while ipadic prices a sentence-final
// particle (助詞,終助詞: の, よ, ね) by its cheap connection there: の costs 8222 and -2801 into the
// end, so なにをしていたの lost to 何を指定他の (の joining a noun, 4816). For each of `finalIds` (ids
// of both sides, as ipadic's left-id.def and right-id.def are one table) that an entry of that
// class has as its right id and whose connection into the end (column 0) is negative, moves
// `share` of it into the word cost of every entry of that right id and out of every other
// connection of its row: at the end such a word costs what ipadic's matrix makes it cost there, and
// before another word what it cost before. Returns the number of rows moved; share 0 moves none.
size_t moveEndConnections(std::vector<DicdataElement>& entries, Matrix& matrix, const std::vector<int>& finalIds,
                          double share);

// The conjugated forms that never end a phrase typed on its own: the voiced and small-tsu forms
// before た and て (並ん, 書い, 買っ), the stems before ない, れる and う (書か, さ, 書こ). Not 仮定形,
// whose たら and なら often end one (雨が降ったら).
bool cannotEndPhrase(std::u16string_view className);

// The engine charges no connection into the end of a phrase either, so a form that cannot end one
// costs nothing for doing so: なければならん came out なければ並ん, 並ん being one word where なら|ん is
// two. Each entry whose right id is one of `boundIds` takes `charge` into its cost, and that row's
// connections to every word give as much back: only a phrase's last word pays it. An entry the
// charge takes past the engine's cut of dear entries is left out by the engine (at 2000, some 370
// forms dearer than about 12400, such as 生け of 生けない); holding those just inside the cut would
// make them cheaper within a phrase than before, and 生け|ない would beat いけない. Returns the number of rows charged; charge 0 charges none.
size_t chargeBoundPhraseEnds(std::vector<DicdataElement>& entries, Matrix& matrix, const std::vector<int>& boundIds,
                             double charge);

// ipadic gives the dependent 一段 verbs one class whatever they follow: 続け, 過ぎ and 始め join a
// verb's 連用形 (読み続ける), while いる, みる, いける, みせる, もらえる and たげる, and the clipped forms
// of いる (見て|る), only join a て, a ば or a particle (読んでいる, しなければいけない, してはいけない).
// So 引き|い|ます cost as little as 読み|続け|ます. Each word of the class that is not one of those
// gets `shift` cheaper, and every row but those of て, で, ば, と, the binding and adverbial particles
// and the start pays it back into the class: a word costs what it did where it belongs, a て-only
// word pays `shift` after anything else, and a 連用形 word gets `shift` cheaper after those
// particles, where it rarely stands, and at the start (of such verbs typed alone only すぎる came
// out otherwise, in kana). Returns the number of words made cheaper; shift 0 changes nothing.
size_t bindTeOnlyVerbs(std::vector<DicdataElement>& entries, Matrix& matrix, const std::vector<std::u16string>& classNames,
                       double shift);

// ipadic prices an independent verb's volitional stem (未然ウ接続: 刺そ, 押そ) for analysis, where
// only the う after it ever follows, and joins the two cheaply; in conversion 刺そ|う meets a verb of
// the same reading (誘う), and the cheap join made the pair win where UniDic rates the verb far more
// common. Each stem whose reading with ウ is that of a verb's plain form, spelt with kanji, that
// UniDic rates more common than the stem by volitionalRivalMargin (誘う 4243 against 刺そ 6900; not
// 繕う 6350 against 作ろ 6167) takes volitionalStemCharge into its cost. UniDic's costs of
// volitional stems run high, so the margin is wide. Needs generalCosts; returns the number charged.
size_t chargeVolitionalStems(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classNames,
                             const CorpusCostParameters& parameters);

// The moves above as the build makes them, with the ids of `classNames` (left-id.def, which names
// the right ids alike): the sentence-final particles' ends by phraseFinalParticleShare, the forms
// that cannot end a phrase by boundFormEndCharge (those before ございます by politeFormEndCharge),
// the dependent verbs by teOnlyVerbShift, the volitional stems by volitionalStemCharge.
struct PhraseEndReport {
  size_t finalParticleRows = 0;
  size_t boundFormRows = 0;
  size_t joiningVerbsShifted = 0;
  size_t volitionalStems = 0;
};
PhraseEndReport pricePhraseEnds(std::vector<DicdataElement>& entries, Matrix& matrix,
                                const std::vector<std::u16string>& classNames, const CorpusCostParameters& parameters);


// Reads the table: '#' comment lines, then right id TAB left id TAB count. Throws
// std::runtime_error naming the line of a malformed row.
ConnectionCounts readConnectionCounts(const std::filesystem::path& path);

// ipadic's matrix was trained to analyse text, not to choose among homophones: it joins を to a verb
// class of few words 1600 cheaper than to the class of 言う. The corpus's transitions re-estimate it.
// The defaults are the build's, tuned on both development sets: blending whole rows lost on both
// (2 to 14 points at shares 0.3 ... 0.8: particles and nouns trade places, に|廃棄, 打と), and only
// shares of 0.1 and below kept them; anchored per group of three part-of-speech fields the blend
// holds up to 0.5 and at 0.3 gains a little on both.
struct ConnectionBlendParameters {
  // Share of the corpus estimate for a pair seen n times: weight * n / (n + countPrior). 0: ipadic's
  // matrix as it stands.
  double weight = 0.3;
  double perNat = 800.0;     // cost per natural-log step of the pair's likelihood (550 and 1100 did less well)
  double countPrior = 5.0;   // counts as costs/generate writes them (a software-text sighting is 14)
  // Added to a pair the corpus never shows in a row it shows at least minRowCount times; 0 adds none.
  // 300 gained general phrases a little; 600 no more.
  double unseenPenalty = 300.0;
  double minRowCount = 1000.0;
  // How much of the left id's own frequency is taken out: the corpus cost is -perNat (ln P(l | r) -
  // marginal ln P(l)). The word costs are anchored to ipadic's per class and so already carry how
  // common a class is; at 0 a class of few words pays for its rarity twice (0.5 ... 1 did alike).
  double marginal = 1.0;
  // Left id to its group (connectionGroups); when given, each row is anchored per group rather
  // than as a whole, so the corpus only redistributes a row's costs among classes of one part of
  // speech (the conjugation classes of 動詞,自立) and leaves ipadic's balance between parts of speech.
  std::vector<int> columnGroups = {};
  // For the build: how many fields of the part of speech make a group (0: no groups; 1 lost on both
  // development sets, 2 lost general phrases, 3 and 4 did best).
  double groupFields = 3.0;
};

// Groups ipadic's left ids by the first `fields` fields of their part of speech (`classNames`,
// readClassNames), for columnGroups.
std::vector<int> connectionGroups(const std::vector<std::u16string>& classNames, size_t fields = 2);

struct ConnectionBlendReport {
  size_t rows = 0;       // rows the corpus shows
  size_t blended = 0;    // pairs moved toward their corpus cost
  size_t penalised = 0;  // unseen pairs made dearer
};

// Per row r of `matrix`, a pair (r, l) seen n times gets the corpus cost -perNat (ln(n / N_r) -
// marginal ln(N_l / N)) (N_r the row's total, N_l the column's, N all) plus an anchor that makes the
// count-weighted average of the row's seen pairs (of each column group, see columnGroups) equal to
// ipadic's, mixed in at weight * n / (n + countPrior); see unseenPenalty for the others. Pairs
// outside the matrix are ignored; costs stay within int16.
ConnectionBlendReport blendConnectionCounts(Matrix& matrix, const ConnectionCounts& counts,
                                            const ConnectionBlendParameters& parameters = {});

// A conjugated form that never ends a sentence and that the corpus shows before a few classes only
// (連用タ接続 before た, て, たり; 未然形 before ない, ぬ, れる; 未然ウ接続 before う) is bound to them: ipadic's
// matrix still joins such a form cheaply to anything (眩ん|は, 並ん at a sentence's end, 止さ|そう), and
// a rare verb's form then beats the word meant (クランは, ならん, 良さそう). The rows of every such
// form are pooled, so a rare verb's row learns from the common ones. The same pooled rows show
// which classes a form never precedes although it is common and so are they (unseenFormPenalty).
struct BoundFormParameters {
  // Added to a connection from a bound form to a class outside its few; 0 adds none. 1000 and 2000
  // did alike on both development sets, 4000 lost general phrases.
  double penalty = 2000.0;
  double minShare = 0.001;   // a class the pooled form precedes less often than this share is outside
  double minCount = 1000.0;  // forms the corpus shows less often are left alone
  double maxClasses = 12.0;  // a form before more classes than this (体言接続, 仮定形) is not bound
  // Added to a connection from a form the corpus (pooled as above) shows before a class less than
  // minShare of the times it would if forms and classes were independent, when that is at least
  // formExpectedAtLeast (基本形 before て or ます, 連用形 before ん): ipadic's matrix joins 基本形 and
  // て at -5650, and ない|て|いる beat 泣い|て|いる. 2000 fixed that and kept both development sets,
  // as did 300 and 3000 for the expectation (1000 finds 71 such pairs); 0 adds none.
  double unseenFormPenalty = 2000.0;
  double formExpectedAtLeast = 1000.0;
  // A conjugation's rows narrow the euphonic form's classes only where they precede a class less than
  // this share of the times the form's own share predicts (besides less than minShare of their count).
  double conjugationShortfall = 0.05;
  // Each join of a euphonic row to a class its conjugation keeps is drawn toward the form's mean join
  // to that class (its rows' costs weighted by how often the corpus shows each before it), as if that
  // mean had been seen this many times beside the row's own count: only ever cheaper. The voicing
  // conjugations' でる (死ん|で|た, 読ん|で|る) is seen twice in the corpus and ipadic's matrix prices it
  // some 4000 above 書い|て|た, so 住んで他 and 遊んで他 beat 住んでた and 遊んでた. 3 (counts as weighed)
  // and 10 did alike on the development sets; 10 and 20 lost 張り切った to 貼り切った, 50 and 200 also
  // といった to と言った.
  double familyPrior = 3.0;
};

struct BoundFormReport {
  size_t forms = 0;      // forms found bound
  size_t penalised = 0;  // connections made dearer
  size_t unseenPairs = 0;  // (form, class) pairs never shown although expected (unseenFormPenalty)
  size_t unseenPenalised = 0;  // connections those made dearer
  size_t familyJoins = 0;      // euphonic joins drawn toward the form's mean (familyPrior)
};

// Pools the rows of `matrix` by conjugated form (the sixth field of `classNames`, ipadic's
// right-id.def, which names the right ids as left-id.def names the left) and, for each form the
// corpus shows at least minCount times, never before the end of a sentence or a full stop, and before
// at most maxClasses classes of at least minShare of its count, adds the penalty to every connection
// from a row of that form to any other class, and, for the euphonic 連用タ接続, to every class its
// conjugation's rows (pooled alike, when shown at least minCount times) precede too seldom and far
// short of the form's share (conjugationShortfall): 書い takes た and 読ん takes だ, though the form
// pooled precedes both, while the joins each conjugation keeps are first drawn toward the form's
// (familyPrior); then adds unseenFormPenalty to the connections from
// every row of a form to each class it precedes too seldom (see there). Call after blendConnectionCounts.
BoundFormReport penaliseBoundFormConnections(Matrix& matrix, const ConnectionCounts& counts,
                                             const std::vector<std::u16string>& classNames,
                                             const BoundFormParameters& parameters = {});

}  // namespace kanakanji::ipadic
