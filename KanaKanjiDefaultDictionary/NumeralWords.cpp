#include "KanaKanjiDefaultDictionary/NumeralWords.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"

namespace kanakanji::ipadic {

namespace {

using Spelling = std::pair<std::u16string, std::u16string>;

constexpr std::u16string_view kDigits = u"〇一二三四五六七八九";

// Each place's readings per digit; 七 and 九 have two where both are usual (ジュウシチ, ジュウク).
const std::array<std::vector<std::u16string_view>, 10> kOnes = {{{u""}, {u"イチ"}, {u"ニ"}, {u"サン"}, {u"ヨン"}, {u"ゴ"}, {u"ロク"},
                                                                  {u"ナナ", u"シチ"}, {u"ハチ"}, {u"キュウ", u"ク"}}};
const std::array<std::vector<std::u16string_view>, 10> kTens = {
    {{u""}, {u"ジュウ"}, {u"ニジュウ"}, {u"サンジュウ"}, {u"ヨンジュウ"}, {u"ゴジュウ"}, {u"ロクジュウ"},
     {u"ナナジュウ", u"シチジュウ"}, {u"ハチジュウ"}, {u"キュウジュウ"}}};
const std::array<std::vector<std::u16string_view>, 10> kHundreds = {
    {{u""}, {u"ヒャク"}, {u"ニヒャク"}, {u"サンビャク"}, {u"ヨンヒャク"}, {u"ゴヒャク"}, {u"ロッピャク"}, {u"ナナヒャク"},
     {u"ハッピャク"}, {u"キュウヒャク"}}};
const std::array<std::vector<std::u16string_view>, 10> kThousands = {
    {{u""}, {u"セン"}, {u"ニセン"}, {u"サンゼン"}, {u"ヨンセン"}, {u"ゴセン"}, {u"ロクセン"}, {u"ナナセン"}, {u"ハッセン"},
     {u"キュウセン"}}};

// A numeral's last sound that doubles (十's older ジッ is left out: ジッコウ, ジッサイ and ジッケン are
// other words) before a counter of the given rows (K: カ行, S: サ行, T: タ行,
// H: ハ行, which then becomes パ行).
struct Gemination {
  std::u16string_view plain, doubled, rows;
};
constexpr Gemination kGeminations[] = {
    {u"イチ", u"イッ", u"KSTH"}, {u"ロク", u"ロッ", u"KH"},    {u"ハチ", u"ハッ", u"KSTH"},
    {u"ジュウ", u"ジュッ", u"KSTH"}, {u"ヒャク", u"ヒャッ", u"KH"},
};

// Counters whose first sound voices after ン (サンボン, ナンガイ, サンプン); a パ-row voicing holds after
// ヨン too (ヨンプン), a バ- or ガ-row one does not (ヨンホン, ヨンカイ).
struct Voicing {
  std::u16string_view counter, plain, voiced;
};
constexpr Voicing kVoicings[] = {
    {u"本", u"ホン", u"ボン"}, {u"杯", u"ハイ", u"バイ"}, {u"匹", u"ヒキ", u"ビキ"},   {u"分", u"フン", u"プン"},
    {u"泊", u"ハク", u"パク"}, {u"発", u"ハツ", u"パツ"}, {u"歩", u"ホ", u"ポ"},       {u"品", u"ヒン", u"ピン"},
    {u"票", u"ヒョウ", u"ビョウ"}, {u"階", u"カイ", u"ガイ"}, {u"軒", u"ケン", u"ゲン"}, {u"足", u"ソク", u"ゾク"},
    {u"版", u"ハン", u"パン"}, {u"編", u"ヘン", u"ペン"},
};

// Counted things read as words of their own: the days of the month and the first two people counts.
struct SpecialReading {
  std::u16string_view numeral, counter, counterReading, reading;
};
constexpr SpecialReading kSpecialReadings[] = {
    {u"一", u"日", u"ニチ", u"ツイタチ"},   {u"二", u"日", u"ニチ", u"フツカ"},     {u"三", u"日", u"ニチ", u"ミッカ"},
    {u"四", u"日", u"ニチ", u"ヨッカ"},     {u"五", u"日", u"ニチ", u"イツカ"},     {u"六", u"日", u"ニチ", u"ムイカ"},
    {u"七", u"日", u"ニチ", u"ナノカ"},     {u"八", u"日", u"ニチ", u"ヨウカ"},     {u"九", u"日", u"ニチ", u"ココノカ"},
    {u"十", u"日", u"ニチ", u"トオカ"},     {u"十四", u"日", u"ニチ", u"ジュウヨッカ"}, {u"二十", u"日", u"ニチ", u"ハツカ"},
    {u"二十四", u"日", u"ニチ", u"ニジュウヨッカ"}, {u"一", u"人", u"ニン", u"ヒトリ"}, {u"二", u"人", u"ニン", u"フタリ"},
};

// Numerals read otherwise before some counters: 四 is ヨ before ジ, ニン and ネン (四時, 四人, 四年), 九 is ク
// before ジ (九時), 七 may be シチ before any (七時, 七人).
struct CountedReading {
  char16_t numeral;
  std::u16string_view reading;
  std::u16string_view counterStarts;  // the counters' first sounds, space-separated; empty: any
};
constexpr CountedReading kCountedReadings[] = {
    {u'四', u"ヨ", u"ジ ニン ネン"},
    {u'九', u"ク", u"ジ"},
    {u'七', u"シチ", u""},
};

bool startsWithOneOf(std::u16string_view text, std::u16string_view starts) {
  if (starts.empty()) return true;
  for (size_t at = 0; at <= starts.size();) {
    size_t end = starts.find(u' ', at);
    if (end == std::u16string_view::npos) end = starts.size();
    if (text.starts_with(starts.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

// The row of a counter's first sound when it is voiceless (台 ダイ and 羽 バ keep their sound).
char rowOf(char16_t c) {
  static constexpr std::u16string_view rows[] = {u"カキクケコ", u"サシスセソ", u"タチツテト", u"ハヒフヘホ"};
  for (size_t r = 0; r < 4; ++r) {
    if (rows[r].find(c) != std::u16string_view::npos) return "KSTH"[r];
  }
  return 0;
}

// ハ → パ: katakana's ハ row keeps each sound's plain, voiced and half-voiced forms in a row.
char16_t halfVoiced(char16_t c) {
  const int step = (c - u'ハ') % 3;
  return static_cast<char16_t>(c - step + 2);
}

bool isPVoiced(char16_t c) { return c >= u'ハ' && c <= u'ポ' && (c - u'ハ') % 3 == 2; }

// A numeral-and-counter word: a numeral's left id and a counter's right id.
bool isCountedWord(const std::vector<std::u16string>& classNames, const DicdataElement& e) {
  return hasClass(classNames, e.lcid, u"名詞,数") && hasClass(classNames, e.rcid, u"名詞,接尾,助数詞");
}

// A counter's spelling: kanji, and the small ヶ and ヵ of ヶ月 and ヵ所.
bool isCounterCharacter(char16_t c) { return isKanji(c) || c == u'ヶ' || c == u'ヵ'; }

std::u16string key(const std::u16string& word, const std::u16string& ruby, int lcid, int rcid) {
  std::u16string k = word;
  k.push_back(u'\t');
  k += ruby;
  k.push_back(static_cast<char16_t>(lcid));
  k.push_back(static_cast<char16_t>(rcid));
  return k;
}

// ニ and ゴ are particles and a prefix too: a composite led by them (二万 ニマン after に, 五十 ゴジュウ) keeps
// part of the numeral penalty, and so does one that ends in ニ (十二 ジュウニ, 千二 センニ), which a noun
// and the particle に read as well (世界中に, 戦に).
bool oneKanaEdge(std::u16string_view ruby) {
  return ruby.size() > 1 && (((ruby[0] == u'ニ' || ruby[0] == u'ゴ') && ruby[1] != u'ュ') || ruby.back() == u'ニ');
}

// A composite led by ニ or ゴ, or ending in ニ, pays the lead penalty when it is spelt with at most
// parameters.oneKanaLeadLongest kanji: after the lead of a longer one (二千二十六, 二十三) a number
// stands too (に|千二十六), and the particle seldom comes before one.
bool leadPenalised(std::u16string_view kanji, std::u16string_view ruby, const NumeralParameters& parameters) {
  return oneKanaEdge(ruby) && (parameters.oneKanaLeadLongest < 0 || kanji.size() <= static_cast<size_t>(parameters.oneKanaLeadLongest));
}

int nonZeroDigits(int n) {
  int count = 0;
  for (; n > 0; n /= 10) count += n % 10 != 0;
  return count;
}

DicdataElement numberWord(std::u16string word, std::u16string ruby, double cost, int rcid = kNumberNounId) {
  return DicdataElement(std::move(word), std::move(ruby), kNumberNounId, rcid, kMeaningId,
                        engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
}

// The cost a one-kanji numeral brings into its counted words: its own, at most the digits' median
// plus countedNumeralMargin.
double countingCostCap(const std::vector<DicdataElement>& entries, const NumeralParameters& parameters) {
  if (parameters.countedNumeralMargin < 0.0) return HUGE_VAL;
  static constexpr std::u16string_view digits = u"一二三四五六七八九";
  std::vector<double> costs;
  for (const DicdataElement& e : entries) {
    if (e.lcid == kNumberNounId && e.rcid == kNumberNounId && e.word.size() == 1 && digits.find(e.word[0]) != std::u16string_view::npos) {
      costs.push_back(-static_cast<double>(e.baseValue) * kCostScale);
    }
  }
  if (costs.empty()) return HUGE_VAL;
  std::nth_element(costs.begin(), costs.begin() + static_cast<std::ptrdiff_t>(costs.size() / 2), costs.end());
  return costs[costs.size() / 2] + parameters.countedNumeralMargin;
}

// A numeral's cost in its counted words: its own, at most cap for a digit and cap plus
// countedUnitMargin for a unit (十 … 兆); zero counts nothing (〇行 is no word) and keeps its own, as
// 何 does (no homophone's counts raise it).
double countingCost(const DicdataElement& numeral, double cap, const NumeralParameters& parameters) {
  const double cost = -static_cast<double>(numeral.baseValue) * kCostScale;
  if (numeral.word == u"〇" || numeral.word == u"何") return cost;
  const bool digit = numeral.word.size() == 1 && kDigits.find(numeral.word[0]) != std::u16string_view::npos;
  return std::min(cost, digit ? cap : cap + parameters.countedUnitMargin);
}

enum class Change { doubled, voiced, special };

// Calls found(reading, change) for each sound-changed reading of a numeral (spelling, reading; one
// kanji or a composite) before a counter: a doubled last sound, a numeral's reading of its own
// before some counters (only for one kanji), a special reading of the whole (フツカ), a counter
// voiced after ン.
template <class Found>
void soundChangedReadings(std::u16string_view word, std::u16string_view ruby, bool oneKanji, const DicdataElement& counter,
                          Found found) {
  const char row = rowOf(counter.ruby[0]);
  for (const Gemination& g : kGeminations) {
    if (row == 0 || g.rows.find(row) == std::u16string_view::npos || !ruby.ends_with(g.plain)) continue;
    std::u16string counterRuby = counter.ruby;
    if (row == 'H') counterRuby[0] = halfVoiced(counterRuby[0]);
    found(std::u16string(ruby.substr(0, ruby.size() - g.plain.size())) + std::u16string(g.doubled) + counterRuby,
          Change::doubled);
  }
  for (const CountedReading& r : kCountedReadings) {
    if (word.size() != 1 || word[0] != r.numeral || !oneKanji) continue;
    if (!startsWithOneOf(counter.ruby, r.counterStarts)) continue;
    found(std::u16string(r.reading) + counter.ruby, Change::voiced);
  }
  for (const SpecialReading& r : kSpecialReadings) {
    if (word == r.numeral && counter.word == r.counter && counter.ruby == r.counterReading) found(std::u16string(r.reading), Change::special);
  }
  if (!ruby.ends_with(u'ン')) return;
  for (const Voicing& v : kVoicings) {
    if (counter.word != v.counter || counter.ruby != v.plain) continue;
    if (ruby.ends_with(u"ヨン") && !isPVoiced(v.voiced[0])) continue;
    found(std::u16string(ruby) + std::u16string(v.voiced), Change::voiced);
  }
}

}  // namespace

size_t applyNumberPenalty(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters) {
  static const std::u16string numerals = u"〇一二三四五六七八九十百千万億兆０１２３４５６７８９";
  if (parameters.numberPenalty == 0.0) return 0;
  size_t changed = 0;
  for (DicdataElement& e : entries) {
    if (e.lcid != kNumberNounId || e.word.empty() || e.word.find_first_not_of(numerals) != std::u16string::npos) continue;
    const double cost = -static_cast<double>(e.baseValue) * kCostScale + parameters.numberPenalty;
    e.baseValue = engineValue(static_cast<int>(std::lround(cost)));
    ++changed;
  }
  return changed;
}

size_t applyDigitSpellingPenalty(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters) {
  if (parameters.digitSpellingPenalty == 0.0) return 0;
  size_t changed = 0;
  for (DicdataElement& e : entries) {
    if (std::none_of(e.word.begin(), e.word.end(), isDigit)) continue;
    e.baseValue -= static_cast<float>(parameters.digitSpellingPenalty / kCostScale);
    ++changed;
  }
  return changed;
}

size_t addNumeralCounterWords(std::vector<DicdataElement>& entries, const Matrix& matrix,
                              const std::vector<std::u16string>& classNames, const CorpusCostParameters& parameters,
                              const NumeralParameters& numeralParameters) {
  if (parameters.numberCounterPenalty < 0.0) return 0;
  const double cap = countingCostCap(entries, numeralParameters);
  static constexpr std::u16string_view numerals = u"〇一二三四五六七八九十百千万億兆";
  auto isCounter = [&](int id) {
    return id >= 0 && static_cast<size_t>(id) < classNames.size() && classNames[static_cast<size_t>(id)].starts_with(u"名詞,接尾,助数詞");
  };
  std::vector<size_t> numberIndices, counterIndices;
  std::unordered_set<std::u16string> spelt;   // surface, reading and ids of every entry
  std::unordered_map<std::u16string, std::vector<size_t>> listed;  // surface and reading → ipadic's entries
  for (size_t i = 0; i < entries.size(); ++i) {
    const DicdataElement& e = entries[i];
    spelt.insert(key(e.word, e.ruby, e.lcid, e.rcid));
    listed[e.word + u'\t' + e.ruby].push_back(i);
    if (e.lcid == kNumberNounId && e.rcid == kNumberNounId && e.word.size() == 1 && numerals.find(e.word[0]) != std::u16string_view::npos) {
      numberIndices.push_back(i);
    } else if (isCounter(e.lcid)) {
      counterIndices.push_back(i);
    }
  }
  std::vector<DicdataElement> words;
  for (size_t n : numberIndices) {
    for (size_t c : counterIndices) {
      const DicdataElement& number = entries[n];
      const DicdataElement& counter = entries[c];
      if (counter.lcid >= matrix.columns || number.rcid >= matrix.rows) continue;
      std::u16string word = number.word + counter.word;
      std::u16string ruby = number.ruby + counter.ruby;
      const double cost = countingCost(number, cap, numeralParameters) -
                          static_cast<double>(counter.baseValue) * kCostScale + matrix.cost(number.rcid, counter.lcid) +
                          parameters.numberCounterPenalty;
      // A word ipadic lists already (三時 as 名詞,副詞可能) costs no more than the copy: the copy joins
      // like its numeral (cheap after 午後, dear after は), and alone it let a noun beat the particle
      // path wherever ipadic's own entry was dearer (懐疑派|三時 over 会議|は|三時).
      if (const auto it = listed.find(word + u'\t' + ruby); it != listed.end()) {
        for (size_t i : it->second) {
          if (-static_cast<double>(entries[i].baseValue) * kCostScale > cost) {
            entries[i].baseValue = engineValue(static_cast<int>(std::lround(cost)));
          }
        }
      }
      if (!spelt.insert(key(word, ruby, number.lcid, counter.rcid)).second) continue;
      words.emplace_back(std::move(word), std::move(ruby), number.lcid, counter.rcid, kMeaningId,
                         engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
    }
  }
  entries.insert(entries.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
  return words.size();
}

std::unordered_set<std::u16string> countedSpellings(const std::vector<DicdataElement>& entries,
                                                    const std::vector<std::u16string>& classNames,
                                                    const CorpusCounts& counts, const NumeralParameters& parameters) {
  std::unordered_set<std::u16string> spellings;
  if (parameters.shownCounterCount < 0.0) return spellings;
  static constexpr std::u16string_view numerals = u"〇一二三四五六七八九十百千万億兆";
  std::vector<const DicdataElement*> numberEntries, counters;
  for (const DicdataElement& e : entries) {
    if (e.lcid == kNumberNounId && e.rcid == kNumberNounId && e.word.size() == 1 &&
        numerals.find(e.word[0]) != std::u16string_view::npos && !e.ruby.empty()) {
      numberEntries.push_back(&e);
    } else if (e.lcid >= 0 && static_cast<size_t>(e.lcid) < classNames.size() &&
               classNames[static_cast<size_t>(e.lcid)].starts_with(u"名詞,接尾,助数詞") && !e.word.empty() && !e.ruby.empty() &&
               std::all_of(e.word.begin(), e.word.end(), isCounterCharacter)) {
      const auto seen = counts.find(CorpusCountKey{e.word, e.ruby, e.lcid, e.rcid});
      if (seen != counts.end() && static_cast<double>(seen->second) >= parameters.shownCounterCount) counters.push_back(&e);
    }
  }
  for (const DicdataElement* number : numberEntries) {
    for (const DicdataElement* counter : counters) {
      const std::u16string word = number->word + counter->word + u'\t';
      spellings.insert(word + number->ruby + counter->ruby);
      if (!parameters.soundChanges) continue;
      soundChangedReadings(number->word, number->ruby, true, *counter,
                           [&](std::u16string ruby, Change) { spellings.insert(word + ruby); });
    }
  }
  return spellings;
}

std::vector<Spelling> numeralSpellings(int n) {
  if (n < 1 || n > 9999) return {};
  const int digit[] = {n / 1000, n / 100 % 10, n / 10 % 10, n % 10};
  std::u16string kanji;
  constexpr std::u16string_view units = u"千百十";
  for (int place = 0; place < 4; ++place) {
    const int d = digit[place];
    if (d == 0) continue;
    if (place == 3 || d > 1) kanji.push_back(kDigits[static_cast<size_t>(d)]);
    if (place < 3) kanji.push_back(units[static_cast<size_t>(place)]);
  }
  std::vector<std::u16string> readings = {u""};
  const std::array<const std::array<std::vector<std::u16string_view>, 10>*, 4> places = {&kThousands, &kHundreds, &kTens, &kOnes};
  for (int place = 0; place < 4; ++place) {
    const auto& options = (*places[static_cast<size_t>(place)])[static_cast<size_t>(digit[place])];
    std::vector<std::u16string> next;
    for (const auto& r : readings) {
      for (auto o : options) next.push_back(r + std::u16string(o));
    }
    readings = std::move(next);
  }
  std::vector<Spelling> out;
  for (auto& r : readings) out.emplace_back(kanji, std::move(r));
  return out;
}

std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>> readCounterDigits(const std::filesystem::path& path) {
  std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>> counts;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    const auto fields = tabFields(line);
    auto refuse = [&](std::string_view why) {
      throw std::runtime_error(fmt::format("{}:{}: {}", path.filename().string(), lineNumber, why));
    };
    if (fields.size() != 3) refuse("not a counter row (counter, after a digit, after a kanji numeral)");
    if (fields[0].empty()) refuse("empty counter");
    std::pair<uint64_t, uint64_t> n;
    for (auto [field, out] : {std::pair{fields[1], &n.first}, std::pair{fields[2], &n.second}}) {
      const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), *out);
      if (field.empty() || ec != std::errc() || end != field.data() + field.size()) refuse("bad count");
    }
    if (!counts.emplace(toUtf16(fields[0]), n).second) refuse("the counter is listed twice");
  });
  return counts;
}

size_t addDigitCountedWords(std::vector<DicdataElement>& entries, const Matrix& matrix,
                            const std::vector<std::u16string>& classNames, const NumeralParameters& parameters) {
  if (!parameters.counterDigits || parameters.kanjiCountedPenalty < 0.0) return 0;
  // The Sino-Japanese readings of 二 … 九 before a counter, sound changes included; 四's ヨッ is
  // the native 四日 ヨッカ.
  static const std::array<std::vector<std::u16string_view>, 10> sino = {
      {{}, {}, {u"ニ"}, {u"サン"}, {u"ヨン", u"ヨ", u"シ"}, {u"ゴ"}, {u"ロク", u"ロッ"}, {u"ナナ", u"シチ"}, {u"ハチ", u"ハッ"},
       {u"キュウ", u"ク"}}};
  auto digitCounter = [&](std::u16string_view counter) {
    const auto it = parameters.counterDigits->find(std::u16string(counter));
    if (it == parameters.counterDigits->end()) return false;
    const auto [digits, kanji] = it->second;
    return static_cast<double>(digits) >= parameters.digitCounterSeen &&
           static_cast<double>(digits) >= parameters.digitCounterRatio * static_cast<double>(kanji);
  };
  // The one-kanji numerals and the digit counters' entries, for the cost of writing a counted number
  // as the numeral and the counter side by side (三|人), which the lattice also offers.
  std::unordered_map<char16_t, std::vector<const DicdataElement*>> numerals;
  std::unordered_map<std::u16string, std::vector<const DicdataElement*>> counters;
  std::unordered_set<std::u16string> listed;
  for (const auto& e : entries) {
    if (e.word.empty()) continue;
    if (e.word[0] >= u'2' && e.word[0] <= u'9') listed.insert(key(e.word, e.ruby, e.lcid, e.rcid));
    if (const size_t d = kDigits.find(e.word[0]);
        e.word.size() == 1 && d != std::u16string_view::npos && d >= 2 && e.lcid == kNumberNounId && e.rcid == kNumberNounId) {
      numerals[e.word[0]].push_back(&e);
    } else if (hasClass(classNames, e.lcid, u"名詞,接尾,助数詞") && digitCounter(e.word)) {
      counters[e.word].push_back(&e);
    }
  }
  auto sideBySide = [&](const DicdataElement& word) {
    double best = HUGE_VAL;
    const auto n = numerals.find(word.word[0]);
    const auto c = counters.find(word.word.substr(1));
    if (n == numerals.end() || c == counters.end()) return best;
    for (const DicdataElement* numeral : n->second) {
      for (const DicdataElement* counter : c->second) {
        if (numeral->ruby + counter->ruby != word.ruby || numeral->rcid >= matrix.rows || counter->lcid >= matrix.columns) continue;
        best = std::min(best, costOf(*numeral) + costOf(*counter) + matrix.cost(numeral->rcid, counter->lcid));
      }
    }
    return best;
  };
  std::vector<DicdataElement> twins;
  for (auto& e : entries) {
    // The counted words, and the common nouns spelt so (edict's 二時, 二階).
    if (e.word.size() < 2 ||
        !(isCountedWord(classNames, e) || (hasClass(classNames, e.lcid, u"名詞") && !hasClass(classNames, e.lcid, u"名詞,固有名詞")))) {
      continue;
    }
    const size_t n = kDigits.find(e.word[0]);
    if (n == std::u16string_view::npos || n < 2 || !digitCounter(std::u16string_view(e.word).substr(1))) continue;
    const std::u16string_view ruby = e.ruby;
    if (ruby.starts_with(u"ヨッ") ||
        std::none_of(sino[n].begin(), sino[n].end(), [&](std::u16string_view r) { return ruby.starts_with(r); })) {
      continue;
    }
    std::u16string word = static_cast<char16_t>(u'0' + n) + e.word.substr(1);
    if (!listed.insert(key(word, e.ruby, e.lcid, e.rcid)).second) continue;
    const double cost = std::min(costOf(e), sideBySide(e) - parameters.kanjiCountedPenalty);
    twins.emplace_back(std::move(word), e.ruby, e.lcid, e.rcid, e.mid, engineValue(static_cast<int>(std::lround(cost))),
                       e.adjust, e.metadata);
    raiseCost(e, costOf(e) + parameters.kanjiCountedPenalty);
  }
  entries.insert(entries.end(), std::make_move_iterator(twins.begin()), std::make_move_iterator(twins.end()));
  return twins.size();
}

size_t addCompositeNumerals(std::vector<DicdataElement>& entries, const NumeralParameters& parameters) {
  if (parameters.compositeCost < 0.0) return 0;
  std::unordered_set<std::u16string> spelt;
  for (const auto& e : entries) {
    if (e.lcid == kNumberNounId) spelt.insert(key(e.word, e.ruby, e.lcid, e.rcid));
  }
  if (spelt.empty()) return 0;  // word lists without numerals (a partial import) get none
  std::vector<DicdataElement> words;
  // kanji: the kanji spelling, for the lead penalty of a digit spelling too.
  auto add = [&](std::u16string word, std::u16string ruby, std::u16string_view kanji) {
    if (word.size() < 2 && !isDigit(word[0])) return;
    if (!spelt.insert(key(word, ruby, kNumberNounId, kNumberNounId)).second) return;
    const double cost = parameters.compositeCost + (leadPenalised(kanji, ruby, parameters) ? parameters.oneKanaLeadPenalty : 0.0);
    words.push_back(numberWord(std::move(word), std::move(ruby), cost));
  };
  for (int n = 1; n <= 9999; ++n) {
    std::u16string digits;
    for (char c : std::to_string(n)) digits.push_back(static_cast<char16_t>(c));
    for (auto& [word, ruby] : numeralSpellings(n)) {
      const bool kanjiWord = word.size() > 1;
      if (nonZeroDigits(n) <= parameters.largeUnitDigits) {
        for (std::u16string_view unit : {u"万", u"億"}) {
          const std::u16string unitRuby = unit == u"万" ? u"マン" : u"オク";
          const std::u16string kanji = word + std::u16string(unit);
          add(kanji, ruby + unitRuby, kanji);
          if (parameters.digitSpellings) add(digits + std::u16string(unit), ruby + unitRuby, kanji);
        }
      }
      if (kanjiWord && parameters.digitSpellings) add(digits, ruby, word);
      const std::u16string kanji = word;
      add(std::move(word), std::move(ruby), kanji);
    }
  }
  entries.insert(entries.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
  return words.size();
}

size_t addSoundChangedCounterWords(std::vector<DicdataElement>& entries, const Matrix& matrix,
                                   const std::vector<std::u16string>& classNames, const CorpusCostParameters& corpus,
                                   const NumeralParameters& parameters) {
  if (!parameters.soundChanges) return 0;
  const double cap = countingCostCap(entries, parameters);
  static constexpr std::u16string_view oneKanji = u"一二三四五六七八九十百千万何";
  auto isCounter = [&](int id) {
    return id >= 0 && static_cast<size_t>(id) < classNames.size() &&
           classNames[static_cast<size_t>(id)].starts_with(u"名詞,接尾,助数詞");
  };
  struct Numeral {
    std::u16string word, ruby;
    double cost;
    int lcid, rcid;
    bool oneKanji;
  };
  std::vector<Numeral> numerals;
  std::vector<size_t> counters;
  std::unordered_map<std::u16string, std::vector<size_t>> listed;  // surface and reading → entries
  std::unordered_set<char16_t> particles;  // the readings of the one-kana particles
  std::unordered_set<std::u16string> readings;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DicdataElement& e = entries[i];
    listed[e.word + u'\t' + e.ruby].push_back(i);
    readings.insert(e.ruby);
    if (e.ruby.size() == 1 && e.word.size() == 1 && e.word[0] >= u'ぁ' && e.word[0] <= u'ゖ' && e.lcid >= 0 &&
        static_cast<size_t>(e.lcid) < classNames.size() && classNames[static_cast<size_t>(e.lcid)].starts_with(u"助詞")) {
      particles.insert(e.ruby[0]);
    }
    if (e.lcid == kNumberNounId && e.rcid == kNumberNounId && e.word.size() == 1 &&
        oneKanji.find(e.word[0]) != std::u16string_view::npos) {
      numerals.push_back({e.word, e.ruby, countingCost(e, cap, parameters), e.lcid, e.rcid, true});
    } else if (isCounter(e.lcid) && !e.word.empty() && !e.ruby.empty() &&
               std::all_of(e.word.begin(), e.word.end(), isCounterCharacter)) {
      counters.push_back(i);
    }
  }
  if (parameters.compositeCost >= 0.0) {
    for (int n = 11; n <= 99; ++n) {
      for (auto& [word, ruby] : numeralSpellings(n)) {
        const double cost = parameters.compositeCost + (leadPenalised(word, ruby, parameters) ? parameters.oneKanaLeadPenalty : 0.0);
        numerals.push_back({std::move(word), std::move(ruby), cost, kNumberNounId, kNumberNounId, false});
      }
    }
  }
  std::vector<DicdataElement> words;
  std::unordered_set<std::u16string> added;
  auto add = [&](const Numeral& number, const DicdataElement& counter, std::u16string ruby, double penalty, bool special) {
    std::u16string word = number.word + counter.word;
    if (counter.lcid >= matrix.columns || number.rcid >= matrix.rows) return;
    if (!added.insert(word + u'\t' + ruby).second) return;
    const double cost = number.cost - static_cast<double>(counter.baseValue) * kCostScale +
                        matrix.cost(number.rcid, counter.lcid) + (number.oneKanji ? penalty : 0.0);
    // A sound change ipadic lists (一杯 イッパイ) keeps ipadic's word alone where the corpus shows it
    // (or no counts are known); one the corpus never shows (一個 イッコ, a noun at ipadic's cost) and a
    // counted word read as a word of its own (二日 フツカ, beside a place name) are added beside it.
    if (const auto it = listed.find(word + u'\t' + ruby); it != listed.end()) {
      const bool beside = special || (parameters.counts && std::none_of(it->second.begin(), it->second.end(), [&](size_t i) {
                                        const DicdataElement& e = entries[i];
                                        return parameters.counts->contains(CorpusCountKey{e.word, e.ruby, e.lcid, e.rcid});
                                      }));
      if (!beside || std::any_of(it->second.begin(), it->second.end(), [&](size_t i) {
            return entries[i].lcid == number.lcid && entries[i].rcid == counter.rcid;
          })) {
        return;
      }
    }
    words.push_back(numberWord(std::move(word), std::move(ruby), cost, counter.rcid));
  };
  for (const Numeral& number : numerals) {
    for (size_t c : counters) {
      const DicdataElement& counter = entries[c];
      soundChangedReadings(number.word, number.ruby, number.oneKanji, counter, [&](std::u16string ruby, Change change) {
        double penalty = change == Change::doubled ? parameters.doubledPenalty : corpus.numberCounterPenalty;
        if (change == Change::special) {
          if (parameters.particleLedReadingPenalty < 0.0) return;
          if (particles.contains(ruby[0]) && readings.contains(ruby.substr(1))) penalty += parameters.particleLedReadingPenalty;
        }
        add(number, counter, std::move(ruby), penalty, change == Change::special);
      });
    }
  }
  entries.insert(entries.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
  return words.size();
}

size_t joinCountedPieces(std::vector<DicdataElement>& entries, size_t from, size_t to,
                         const std::vector<std::u16string>& classNames, const NumeralParameters& parameters) {
  to = std::min(to, entries.size());
  if (parameters.countedPiecePenalty < 0.0 || from >= to) return 0;
  auto hasClass = [&](int id, std::u16string_view name) {
    return id >= 0 && static_cast<size_t>(id) < classNames.size() && classNames[static_cast<size_t>(id)].starts_with(name);
  };
  std::unordered_map<char16_t, std::vector<std::pair<std::u16string, int>>> counters;  // kanji → readings, left ids
  std::unordered_set<std::u16string> suffixes;  // surface and reading of the suffixes that are not counters
  for (size_t i = 0; i < from; ++i) {
    const DicdataElement& e = entries[i];
    if (!hasClass(e.lcid, u"名詞,接尾")) continue;
    if (!hasClass(e.lcid, u"名詞,接尾,助数詞")) {
      suffixes.insert(e.word + u'\t' + e.ruby);
    } else if (e.word.size() == 1 && isCounterCharacter(e.word[0])) {
      counters[e.word[0]].emplace_back(e.ruby, e.lcid);
    }
  }
  size_t changed = 0;
  for (size_t i = from; i < to; ++i) {
    DicdataElement& e = entries[i];
    if (e.lcid != kGeneralNounId || e.word.size() < 2) continue;
    if (parameters.listedWords && parameters.listedWords->contains(e.word + u'\t' + e.ruby)) continue;
    const auto it = counters.find(e.word[0]);
    if (it == counters.end()) continue;
    for (const auto& [ruby, lcid] : it->second) {
      if (e.ruby.size() <= ruby.size() || !e.ruby.starts_with(ruby)) continue;
      if (!suffixes.contains(e.word.substr(1) + u'\t' + e.ruby.substr(ruby.size()))) continue;
      e.lcid = lcid;
      e.baseValue -= static_cast<float>(parameters.countedPiecePenalty / kCostScale);
      ++changed;
      break;
    }
  }
  return changed;
}

size_t floorCountedWordsBelowCommonHomophones(std::vector<DicdataElement>& entries,
                                             const std::vector<std::u16string>& classNames, const CorpusCounts& counts,
                                             const std::unordered_set<std::u16string>& commonSpellings,
                                             const NumeralParameters& parameters) {
  if (parameters.commonHomophoneMargin < 0.0) return 0;
  // Reading of a counted word → its cheapest common homophone, as a listed counted word and an
  // unlisted one see them.
  struct Rivals {
    double listed = HUGE_VAL, unlisted = HUGE_VAL;
  };
  std::unordered_map<std::u16string, Rivals> rivals;
  for (const auto& e : entries) {
    if (isCountedWord(classNames, e)) rivals.try_emplace(e.ruby);
  }
  const double unlistedSeen =
      parameters.unlistedHomophoneSeen >= 0.0 ? parameters.unlistedHomophoneSeen : parameters.commonHomophoneSeen;
  std::unordered_map<std::u16string, uint64_t> shown;  // surface TAB reading → count over all ids
  for (const auto& [key, n] : counts) {
    if (rivals.contains(key.ruby)) shown[key.word + u'\t' + key.ruby] += n;
  }
  for (const auto& e : entries) {
    const auto it = rivals.find(e.ruby);
    if (it == rivals.end() || hasClass(classNames, e.lcid, u"名詞,数")) continue;
    const std::u16string key = e.word + u'\t' + e.ruby;
    const auto n = shown.find(key);
    if (!commonSpellings.contains(key) || (n == shown.end() && unlistedSeen > 0.0)) continue;
    const auto seen = n == shown.end() ? 0.0 : static_cast<double>(n->second);
    if (seen >= parameters.commonHomophoneSeen) it->second.listed = std::min(it->second.listed, costOf(e));
    if (seen >= unlistedSeen) it->second.unlisted = std::min(it->second.unlisted, costOf(e));
  }
  size_t raised = 0;
  for (auto& e : entries) {
    if (!isCountedWord(classNames, e)) continue;
    const Rivals& r = rivals.at(e.ruby);
    const bool listed = parameters.wordSpellings && parameters.wordSpellings->contains(e.word + u'\t' + e.ruby);
    raised += raiseCost(e, (listed ? r.listed : r.unlisted) + parameters.commonHomophoneMargin);
  }
  return raised;
}

}  // namespace kanakanji::ipadic
