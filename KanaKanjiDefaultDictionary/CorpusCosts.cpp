#include "KanaKanjiDefaultDictionary/CorpusCosts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>


#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji::ipadic {

namespace {

bool parseNumber(std::string_view text, uint64_t& out) {
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

bool isKatakana(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!((c >= u'ァ' && c <= u'ヺ') || (c == u'ー' && i > 0))) return false;
  }
  return !text.empty();
}

// A general-noun row whose surface is its katakana reading, all katakana (ァ ... ヺ, ー after the first).
bool isKatakanaWord(const CorpusCountKey& key) {
  return key.lcid == kGeneralNounId && key.rcid == kGeneralNounId && key.word == key.ruby && isKatakana(key.word);
}

// A general-noun row spelt in kanji only (and the iteration mark 々 after the first), read in katakana.
bool isKanjiCompound(const CorpusCountKey& key) {
  if (key.lcid != kGeneralNounId || key.rcid != kGeneralNounId || key.word.size() < 2 || !isKatakana(key.ruby)) return false;
  for (size_t i = 0; i < key.word.size(); ++i) {
    const char16_t c = key.word[i];
    if (!((c >= u'\u4e00' && c <= u'\u9fff') || (c == u'々' && i > 0))) return false;
  }
  return true;
}

// A general-noun row that opens with a kanji and holds kana too (貼り付け, 切り取り線), read in katakana:
// a word ipadic lacks or MeCab split, which the counts join from a verb stem and a noun or suffix.
bool isMixedCompound(const CorpusCountKey& key) {
  if (key.lcid != kGeneralNounId || key.rcid != kGeneralNounId || key.word.size() < 2 || !isKanji(key.word[0]) ||
      !isKatakana(key.ruby)) {
    return false;
  }
  return !std::all_of(key.word.begin(), key.word.end(), isKanji);
}

// The listing of a mixed compound row's spelling under its reading (listedCompounds), or null.
const ListedReading* listedCompound(const CorpusCountKey& key, const CorpusCostParameters& parameters) {
  if (!parameters.listedCompounds) return nullptr;
  const auto it = parameters.listedCompounds->find(key.word);
  if (it == parameters.listedCompounds->end()) return nullptr;
  for (const ListedReading& l : it->second) {
    if (l.reading == key.ruby) return &l;
  }
  return nullptr;
}

// A row settleUnlistedReadings moved onto a listed word: its spelling, reading and ids are that word's.
bool isListedCompound(const CorpusCountKey& key, const CorpusCostParameters& parameters) {
  if (!parameters.listedSpellings) return false;
  const auto it = parameters.listedSpellings->find(key.word);
  return it != parameters.listedSpellings->end() &&
         std::any_of(it->second.begin(), it->second.end(), [&](const ListedReading& l) {
           return l.reading == key.ruby && l.lcid == key.lcid && l.rcid == key.rcid;
         });
}

// Splits a tab-separated row into exactly N fields; false when it has fewer or more.
template <size_t N>
bool splitFields(std::string_view line, std::array<std::string_view, N>& fields) {
  size_t from = 0;
  for (size_t n = 0; n < N; ++n) {
    const size_t tab = line.find('\t', from);
    if ((tab == std::string_view::npos) != (n + 1 == N)) return false;
    fields[n] = line.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from);
    from = tab + 1;
  }
  return true;
}

}  // namespace

CorpusCounts readCorpusCounts(const std::filesystem::path& path) {
  CorpusCounts counts;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    std::array<std::string_view, 5> fields;
    uint64_t lid = 0, rid = 0, count = 0;
    if (!splitFields(line, fields) || fields[0].empty() || fields[1].empty() || !parseNumber(fields[2], lid) ||
        !parseNumber(fields[3], rid) || !parseNumber(fields[4], count) || lid >= static_cast<uint64_t>(kContextIdCount) ||
        rid >= static_cast<uint64_t>(kContextIdCount)) {
      throw std::runtime_error(fmt::format("{}:{}: not a count row", path.filename().string(), lineNumber));
    }
    CorpusCountKey key{detail::toUtf16(fields[0]), toKatakana(detail::toUtf16(fields[1])), static_cast<int>(lid),
                       static_cast<int>(rid)};
    counts[std::move(key)] += count;
  });
  return counts;
}

CorpusCounts settleOneKanjiReadings(const CorpusCounts& counts, const std::vector<DicdataElement>& entries,
                                    const GeneralCosts& general, const std::vector<std::u16string>& classNames,
                                    size_t* split) {
  if (split) *split = 0;
  auto contentNoun = [&](int id) {
    for (const std::u16string_view c : {u"名詞,一般", u"名詞,サ変接続", u"名詞,副詞可能", u"名詞,形容動詞語幹"}) {
      if (hasClass(classNames, id, c)) return true;
    }
    return false;
  };
  auto oneKanji = [](std::u16string_view w) { return w.size() == 1 && isKanji(w[0]); };
  // Spelling → reading → UniDic's lowest cost, for the one-kanji spellings.
  std::unordered_map<std::u16string, std::map<std::u16string, double>> rates;
  for (const auto& [key, cost] : general) {
    const auto& word = std::get<0>(key);
    if (!oneKanji(word)) continue;
    auto [it, fresh] = rates[word].try_emplace(std::get<1>(key), cost);
    if (!fresh) it->second = std::min(it->second, static_cast<double>(cost));
  }
  // (Spelling, ids) → the readings of its one-kanji content-noun entries.
  std::map<std::tuple<std::u16string, int, int>, std::vector<std::u16string>> readings;
  for (const auto& e : entries) {
    if (oneKanji(e.word) && contentNoun(e.lcid)) readings[{e.word, e.lcid, e.rcid}].push_back(e.ruby);
  }
  CorpusCounts out;
  for (const auto& [key, n] : counts) {
    const auto rated = rates.find(key.word);
    const auto listed = readings.find({key.word, key.lcid, key.rcid});
    if (!oneKanji(key.word) || !contentNoun(key.lcid) || rated == rates.end() || listed == readings.end()) {
      out[key] += n;
      continue;
    }
    std::vector<std::pair<std::u16string, double>> others;  // the other readings UniDic rates, and their rates
    for (const auto& reading : listed->second) {
      if (const auto it = rated->second.find(reading); reading != key.ruby && it != rated->second.end()) {
        others.emplace_back(reading, it->second);
      }
    }
    if (others.empty() || rated->second.contains(key.ruby)) {
      out[key] += n;
      continue;
    }
    // A reading UniDic never gives: the analysis could not tell it from the commonest one.
    const auto best = std::min_element(others.begin(), others.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    out[key] += n - n / 2;
    out[{key.word, best->first, key.lcid, key.rcid}] += n / 2;
    if (split) ++*split;
  }
  return out;
}

CorpusCounts discountCounterMisreadings(const CorpusCounts& counts, const std::vector<std::u16string>& classNames,
                                        double share, size_t* discounted) {
  if (discounted) *discounted = 0;
  if (share < 0.0 || share >= 1.0) return counts;
  std::map<std::pair<std::u16string, std::u16string>, uint64_t> asCounter;  // (spelling, reading) → count
  for (const auto& [key, n] : counts) {
    if (key.word.size() == 1 && hasClass(classNames, key.lcid, u"名詞,接尾,助数詞")) asCounter[{key.word, key.ruby}] += n;
  }
  CorpusCounts out = counts;
  for (auto& [key, n] : out) {
    if (key.word.size() != 1 || !isKanji(key.word[0]) || !hasClass(classNames, key.lcid, u"名詞,一般")) continue;
    uint64_t otherwise = 0;
    for (auto it = asCounter.lower_bound({key.word, u""}); it != asCounter.end() && it->first.first == key.word; ++it) {
      if (it->first.second != key.ruby) otherwise += it->second;
    }
    if (otherwise == 0 || otherwise < n) continue;
    n = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(static_cast<double>(n) * share)));
    if (discounted) ++*discounted;
  }
  return out;
}

CorpusCounts settleUnlistedReadings(const CorpusCounts& counts, const std::vector<DicdataElement>& entries,
                                    const ListedSpellings& listed, const std::vector<std::u16string>& classNames,
                                    SettledReadingsReport* report) {
  SettledReadingsReport ignored;
  SettledReadingsReport& r = report ? *report : ignored;
  auto isNoun = [&](int id) { return hasClass(classNames, id, u"名詞"); };
  // Only the spellings of rows that may move: general-noun rows that are not katakana as they read.
  std::unordered_map<std::u16string, std::vector<ListedReading>> known;  // surface → noun readings
  for (const auto& [key, n] : counts) {
    if (key.lcid == kGeneralNounId && key.rcid == kGeneralNounId && key.word != key.ruby) known.try_emplace(key.word);
  }
  auto addKnown = [](std::vector<ListedReading>& readings, const ListedReading& reading) {
    if (std::none_of(readings.begin(), readings.end(), [&](const ListedReading& k) { return k.reading == reading.reading; })) {
      readings.push_back(reading);
    }
  };
  // ipadic's entries first: a reading both give keeps ipadic's ids, which the counts match.
  std::unordered_set<std::u16string> generalNouns;  // surface TAB reading of those entries with general-noun ids
  for (const auto& e : entries) {
    const auto it = known.find(e.word);
    if (it == known.end() || !isNoun(e.lcid)) continue;
    addKnown(it->second, {e.ruby, e.lcid, e.rcid});
    if (e.lcid == kGeneralNounId && e.rcid == kGeneralNounId) generalNouns.insert(e.word + u'\t' + e.ruby);
  }
  for (auto& [word, readings] : known) {
    if (const auto it = listed.find(word); it != listed.end()) {
      for (const auto& l : it->second) {
        if (isNoun(l.lcid)) addKnown(readings, l);
      }
    }
  }
  CorpusCounts settled;
  for (const auto& [key, n] : counts) {
    const auto it = known.find(key.word);
    const std::u16string& ruby = key.ruby;  // a lambda may not capture a structured binding before C++20's fix
    if (it == known.end() || it->second.empty() || key.lcid != kGeneralNounId || key.rcid != kGeneralNounId ||
        std::any_of(it->second.begin(), it->second.end(), [&](const ListedReading& k) { return k.reading == ruby; })) {
      settled[key] += n;
      continue;
    }
    if (it->second.size() > 1) {
      ++r.dropped;
      continue;
    }
    const ListedReading& only = it->second.front();
    // An entry of that spelling and reading with the row's own ids takes the count under them.
    const bool general = generalNouns.contains(key.word + u'\t' + only.reading);
    settled[{key.word, only.reading, general ? key.lcid : only.lcid, general ? key.rcid : only.rcid}] += n;
    ++r.moved;
  }
  return settled;
}

namespace {

// Whether `ruby` reads as a word the corpus shows followed by one single-kana particle.
bool endsInShownWordAndParticle(const std::u16string& ruby, const std::unordered_set<std::u16string>& shownReadings) {
  static constexpr std::u16string_view particles = u"ハガヲニデトモノヘヤ";
  if (ruby.size() < 3 || particles.find(ruby.back()) == std::u16string_view::npos) return false;
  return shownReadings.count(ruby.substr(0, ruby.size() - 1)) > 0;
}

// Whether `ruby` and one kana of a verb ending read as a word the corpus shows.
bool startsShownWordBeforeEnding(const std::u16string& ruby, const std::unordered_set<std::u16string>& shownReadings) {
  static constexpr std::u16string_view endings = u"テタデダ";
  for (char16_t k : endings) {
    if (shownReadings.count(ruby + k)) return true;
  }
  return false;
}

}  // namespace

GeneralCosts readGeneralCosts(const std::filesystem::path& path) {
  GeneralCosts costs;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    std::array<std::string_view, 4> fields;
    uint64_t lid = 0;
    int cost = 0;
    bool ok = splitFields(line, fields) && !fields[0].empty() && !fields[1].empty() && parseNumber(fields[2], lid) &&
              lid < static_cast<uint64_t>(kContextIdCount);
    if (ok) {
      const auto [p, ec] = std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), cost);
      ok = !fields[3].empty() && ec == std::errc() && p == fields[3].data() + fields[3].size();
    }
    if (!ok) throw std::runtime_error(fmt::format("{}:{}: not a cost row", path.filename().string(), lineNumber));
    const auto [it, inserted] = costs.try_emplace(
        {detail::toUtf16(fields[0]), toKatakana(detail::toUtf16(fields[1])), static_cast<int>(lid)}, cost);
    if (!inserted) it->second = std::min(it->second, cost);
  });
  return costs;
}

namespace {

// The entry's part of speech, or empty when parameters.classNames does not name its left id.
std::u16string_view classOf(const DicdataElement& e, const CorpusCostParameters& parameters) {
  if (e.lcid < 0 || static_cast<size_t>(e.lcid) >= parameters.classNames.size()) return {};
  return parameters.classNames[static_cast<size_t>(e.lcid)];
}

// The first field of the entry's part of speech (名詞, 動詞 ...), or empty without classNames.
std::u16string_view broadClassOf(const DicdataElement& e, const CorpusCostParameters& parameters) {
  return broadClass(parameters.classNames, e.lcid);
}

bool isParticleOrAuxiliary(const DicdataElement& e, const CorpusCostParameters& parameters) {
  const std::u16string_view c = classOf(e, parameters);
  return c.starts_with(u"助詞") || c.starts_with(u"助動詞");
}

bool isFunctionWord(const DicdataElement& e, const CorpusCostParameters& parameters) {
  return parameters.functionWordsExempt != 0.0 && isParticleOrAuxiliary(e, parameters);
}

bool conjugates(const DicdataElement& e, const CorpusCostParameters& parameters) {
  const std::u16string_view c = classOf(e, parameters);
  return c.starts_with(u"動詞") || c.starts_with(u"形容詞");
}

// The kana a conjugated form adds to its word's stem (the dictionary form less its last kana):
// ふざけ|る, ふざけ|れ, ふざけ of ふざけない; ひど|い, ひど|かっ, ひど of ひどそう. npos for conjugations
// this does not know (サ変, カ変, the literary ones).
size_t kanaFormEnding(std::u16string_view conjugation, std::u16string_view form) {
  if (conjugation.starts_with(u"一段")) {
    if (form == u"未然形" || form == u"連用形") return 0;
    return form == u"仮定縮約１" ? 2 : 1;
  }
  if (conjugation.starts_with(u"五段")) {
    if (form == u"体言接続特殊２") return 0;
    return form == u"仮定縮約１" ? 2 : 1;
  }
  if (conjugation.starts_with(u"形容詞")) {
    if (form == u"ガル接続") return 0;
    if (form == u"基本形" || form == u"体言接続" || form == u"連用テ接続" || form == u"連用ゴザイ接続" || form == u"文語基本形") return 1;
    return form == u"仮定縮約１" ? 3 : 2;
  }
  return std::u16string::npos;
}

// What every form of a conjugating word shares: the spelling before its kana ending, that part's
// reading, and the part of speech with the conjugation type (止ん and 止ま: 止, ヤ, 五段・マ行). A word
// spelt in kana alone has no kanji to mark its stem, so its form's own ending is cut instead
// (kanaFormEnding: ふざけ of ふざけない, ふざけ of ふざける), and its key is kept apart from the kanji
// spellings'. Empty for words of other classes, for kana forms of conjugations kanaFormEnding does not
// know, and for a form without a kana ending unless its verb is 一段 (見 of 見る): others are clipped
// spellings (張 of 張る, 円 of 円い) that should not borrow the word's evidence.
std::u16string lemmaKey(const DicdataElement& e, const CorpusCostParameters& parameters) {
  if (!conjugates(e, parameters)) return {};
  const std::u16string_view c = classOf(e, parameters);
  size_t stem = e.word.size();
  while (stem > 0 && isHiragana(e.word[stem - 1])) --stem;
  std::u16string key;
  if (stem == 0) {
    const size_t cut = kanaFormEnding(commaField(c, 4), commaField(c, 5));
    if (toKatakana(std::u16string_view(e.word)) != e.ruby || cut == std::u16string::npos || e.ruby.size() <= cut) return {};
    key = u"*\t";
    key += std::u16string_view(e.ruby).substr(0, e.ruby.size() - cut);
  } else {
    const size_t ending = e.word.size() - stem;
    if (ending > e.ruby.size() || (ending == 0 && !commaField(c, 4).starts_with(u"一段")) ||
        toKatakana(std::u16string_view(e.word).substr(stem)) != std::u16string_view(e.ruby).substr(e.ruby.size() - ending)) {
      return {};
    }
    key = e.word.substr(0, stem);
    key += u'\t';
    key += std::u16string_view(e.ruby).substr(0, e.ruby.size() - ending);
  }
  for (size_t field = 0; field < 5; ++field) {
    key += u'\t';
    key += commaField(c, field);
  }
  return key;
}

// UniDic's cost of the entry's spelling, or +infinity when the table lacks it.
double generalCost(const DicdataElement& e, const CorpusCostParameters& parameters) {
  if (!parameters.generalCosts) return HUGE_VAL;
  const auto it = parameters.generalCosts->find({e.word, e.ruby, e.lcid});
  return it == parameters.generalCosts->end() ? HUGE_VAL : it->second;
}

}  // namespace

std::u16string placeNameKey(const DicdataElement& e) {
  return e.word + u'\t' + e.ruby + u'\t' + static_cast<char16_t>(e.lcid);
}

std::unordered_set<std::u16string> commonPlaceNames(const std::vector<DicdataElement>& entries, const CorpusCounts& counts,
                                                    const CorpusCostParameters& parameters) {
  std::unordered_set<std::u16string> names;
  if (parameters.commonPlaceNameBelow < 0.0 || !parameters.generalCosts) return names;
  auto isPlace = [&](int lcid) { return hasClass(parameters.classNames, lcid, u"名詞,固有名詞,地域"); };
  std::unordered_set<std::u16string> katakanaSpelt;  // readings of the places the corpus writes in katakana
  for (const auto& [key, n] : counts) {
    if (key.word == key.ruby && isKatakana(key.word) && isPlace(key.lcid)) katakanaSpelt.insert(key.ruby);
  }
  // Per reading, UniDic's lowest cost of another noun spelt with kanji (桜 beside the town 佐倉).
  std::unordered_map<std::u16string, double> rivals;
  for (const auto& [key, cost] : *parameters.generalCosts) {
    const auto& [word, ruby, lcid] = key;
    if (isPlace(lcid) || !hasClass(parameters.classNames, lcid, u"名詞") || std::none_of(word.begin(), word.end(), isKanji)) {
      continue;
    }
    const auto [it, inserted] = rivals.try_emplace(ruby, cost);
    if (!inserted) it->second = std::min(it->second, static_cast<double>(cost));
  }
  for (const auto& e : entries) {
    if (e.word.size() < 2 || !std::all_of(e.word.begin(), e.word.end(), isKanji) || !isPlace(e.lcid) ||
        katakanaSpelt.contains(e.ruby)) {
      continue;
    }
    const double cost = generalCost(e, parameters);
    const auto rival = rivals.find(e.ruby);
    if (cost < parameters.commonPlaceNameBelow &&
        (rival == rivals.end() || cost <= rival->second + parameters.commonPlaceRivalMargin)) {
      names.insert(placeNameKey(e));
    }
  }
  return names;
}

namespace {

// UniDic's prior as pseudo-counts (see generalPriorCounts). The words the corpus shows are grouped
// by reading and by the first field of their part of speech (UniDic's costs compare within it, not
// across verbs and nouns); each group's corpus total is shared out again by the posterior mean of a
// Dirichlet prior of generalPriorCounts pseudo-counts spread by exp(-UniDic cost / generalCostPerNat).
// The prior speaks only of the words UniDic lists: the others (and entries the engine skips as too
// dear) keep their counts and stay out of the groups.
void reweighByGeneralPrior(const std::vector<DicdataElement>& entries, const std::vector<uint64_t>& seenCount,
                           const CorpusCostParameters& parameters, std::vector<double>& frequency) {
  const int scope = static_cast<int>(parameters.generalPriorScope);
  // The group key past the reading, or empty for a word the scope leaves out.
  auto coarseClass = [&](const DicdataElement& e) -> std::u16string {
    if (scope == 0) {
      if (classOf(e, parameters).empty()) return std::u16string(1, static_cast<char16_t>(0xe000 + e.lcid));  // the left id
      return std::u16string(broadClassOf(e, parameters));
    }
    const std::u16string_view broad = broadClassOf(e, parameters);
    const bool conjugated = broad == u"動詞" || broad == u"形容詞";
    if (!((scope & 1) && conjugated) && !((scope & 2) && broad == u"名詞")) return {};
    if (e.lcid < 0 || e.rcid < 0) return {};
    return std::u16string{static_cast<char16_t>(0xe000 + e.lcid), static_cast<char16_t>(0xe000 + e.rcid)};
  };
  std::unordered_map<std::u16string, std::vector<size_t>> groups;
  std::vector<double> general(entries.size(), HUGE_VAL);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!seenCount[i]) continue;
    general[i] = generalCost(entries[i], parameters);
    if (general[i] == HUGE_VAL) continue;
    const std::u16string key = coarseClass(entries[i]);
    if (!key.empty()) groups[entries[i].ruby + u'\t' + key].push_back(i);
  }
  const double t = parameters.generalCostPerNat;
  std::vector<double> prior;
  for (const auto& [key, group] : groups) {
    if (group.size() < 2) continue;  // a lone word keeps its count whatever the prior
    prior.assign(group.size(), 0.0);
    double lowest = HUGE_VAL, total = 0.0;
    for (size_t k = 0; k < group.size(); ++k) {
      total += static_cast<double>(seenCount[group[k]]);
      prior[k] = general[group[k]];
      lowest = std::min(lowest, prior[k]);
    }
    double mass = 0.0;
    for (double& p : prior) mass += (p = std::exp(-(p - lowest) / t));
    const double scale = total / (total + parameters.generalPriorCounts);
    for (size_t k = 0; k < group.size(); ++k) {
      frequency[group[k]] =
          (static_cast<double>(seenCount[group[k]]) + parameters.generalPriorCounts * prior[k] / mass) * scale;
    }
  }
}

// See countCapRatio: raises a content word's cost to what a far more frequent content word of its
// reading and broad part of speech sets. Returns the number of entries raised.
// Per left id and per right id, the typical cost of connecting to it from the contexts the corpus
// shows (see connections): -T ln sum_p w_p exp(-cost(p, id) / T), w the share of the corpus's tokens
// with that right id before (left id after).
struct ContextCosts {
  std::vector<double> in, out;  // by left id, by right id
};

ContextCosts typicalConnectionCosts(const Matrix& m, const std::vector<DicdataElement>& entries,
                                    const std::vector<double>& frequency, double t) {
  const size_t n = static_cast<size_t>(std::min(m.rows, m.columns));
  std::vector<double> before(n, 0.0), after(n, 0.0);
  double total = 0.0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    if (!(frequency[i] > 0.0) || e.lcid < 0 || e.rcid < 0 || static_cast<size_t>(e.lcid) >= n ||
        static_cast<size_t>(e.rcid) >= n) continue;
    before[static_cast<size_t>(e.rcid)] += frequency[i];
    after[static_cast<size_t>(e.lcid)] += frequency[i];
    total += frequency[i];
  }
  ContextCosts costs{std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
  if (!(total > 0.0)) return costs;
  auto softMin = [&](const std::vector<double>& weights, auto&& cost) {
    double lowest = HUGE_VAL;
    for (size_t p = 0; p < n; ++p) {
      if (weights[p] > 0.0) lowest = std::min(lowest, static_cast<double>(cost(p)));
    }
    double sum = 0.0;
    for (size_t p = 0; p < n; ++p) {
      if (weights[p] > 0.0) sum += weights[p] / total * std::exp(-(static_cast<double>(cost(p)) - lowest) / t);
    }
    return lowest - t * std::log(sum);
  };
  for (size_t id = 0; id < n; ++id) {
    costs.in[id] = softMin(before, [&](size_t p) { return m.cost(static_cast<int>(p), static_cast<int>(id)); });
    costs.out[id] = softMin(after, [&](size_t p) { return m.cost(static_cast<int>(id), static_cast<int>(p)); });
  }
  return costs;
}

// For the count cap against a rival of a class ipadic keeps for one word (言う's, 行く's): what
// another class's ids cost more than the rival's in the contexts the corpus shows it in, the lowest
// such shift before it plus the lowest after it, over the contexts of at least `share` of its
// transitions on each side; NaN where the corpus shows it on neither side.
class RivalContexts {
 public:
  RivalContexts(const Matrix& matrix, const ConnectionCounts& counts, double share) : m_(matrix), share_(share) {
    for (const auto& [pair, n] : counts) {
      before_[pair.second].emplace_back(pair.first, static_cast<double>(n));
      after_[pair.first].emplace_back(pair.second, static_cast<double>(n));
    }
  }

  double shift(const DicdataElement& rival, const DicdataElement& e) {
    const double in = side(true, rival.lcid, e.lcid), out = side(false, rival.rcid, e.rcid);
    if (std::isnan(in)) return out;
    return std::isnan(out) ? in : in + out;
  }

 private:
  double side(bool in, int rival, int other) {
    const uint64_t key = (in ? 1ull << 63 : 0) | (static_cast<uint64_t>(static_cast<uint32_t>(rival)) << 32) |
                         static_cast<uint32_t>(other);
    if (const auto cached = cache_.find(key); cached != cache_.end()) return cached->second;
    const auto& contexts = in ? before_ : after_;
    double lowest = std::nan("");
    if (const auto it = contexts.find(rival); it != contexts.end() && other >= 0 && other < m_.rows && other < m_.columns) {
      double total = 0.0;
      for (const auto& [c, n] : it->second) total += n;
      for (const auto& [c, n] : it->second) {
        if (n < share_ * total || c < 0 || c >= m_.rows || c >= m_.columns) continue;
        const double d = in ? m_.cost(c, other) - m_.cost(c, rival) : m_.cost(other, c) - m_.cost(rival, c);
        if (std::isnan(lowest) || d < lowest) lowest = d;
      }
    }
    cache_.emplace(key, lowest);
    return lowest;
  }

  const Matrix& m_;
  double share_;
  std::unordered_map<int, std::vector<std::pair<int, double>>> before_, after_;  // by left id, by right id
  std::unordered_map<uint64_t, double> cache_;
};

size_t capRareHomophones(std::vector<DicdataElement>& entries, const std::vector<double>& frequency,
                         const CorpusCostParameters& parameters, const std::unordered_set<std::u16string>& commonPlaces) {
  ContextCosts contexts;
  if (parameters.connections && parameters.countCapContexts != 0.0) contexts = typicalConnectionCosts(*parameters.connections, entries, frequency, parameters.perNat);
  auto contextOf = [&](const DicdataElement& e) {
    if (contexts.in.empty() || e.lcid < 0 || e.rcid < 0 || static_cast<size_t>(e.lcid) >= contexts.in.size() ||
        static_cast<size_t>(e.rcid) >= contexts.out.size()) return 0.0;
    return contexts.in[static_cast<size_t>(e.lcid)] + contexts.out[static_cast<size_t>(e.rcid)];
  };
  std::optional<RivalContexts> rivalContexts;
  if (parameters.connections && parameters.connectionCounts && parameters.countCapContexts != 0.0 &&
      parameters.countCapRivalContextShare >= 0.0) {
    rivalContexts.emplace(*parameters.connections, *parameters.connectionCounts, parameters.countCapRivalContextShare);
  }
  auto oneWordClass = [&](const DicdataElement& e) {
    const std::u16string_view c = classOf(e, parameters);
    return !c.empty() && c.substr(c.rfind(u',') + 1) != u"*";
  };
  std::unordered_map<std::u16string, std::vector<size_t>> groups;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (isParticleOrAuxiliary(entries[i], parameters)) continue;
    groups[entries[i].ruby + u'\t' + std::u16string(broadClassOf(entries[i], parameters))].push_back(i);
  }
  const double slope = parameters.countCapSlope * parameters.perNat;
  size_t capped = 0;
  for (auto& [key, group] : groups) {
    if (group.size() < 2) continue;
    // Most frequent first, so that each bound comes from a cost already final.
    std::stable_sort(group.begin(), group.end(), [&](size_t a, size_t b) { return frequency[a] > frequency[b]; });
    // Over the entries frequent enough to bound the current one, the highest cost + slope ln n: the
    // bound grows with the distance in counts, so that capped words keep the order of their counts.
    std::vector<double> bounds(group.size());
    std::vector<bool> dependentVerb(group.size());
    for (size_t k = 0; k < group.size(); ++k) {
      const DicdataElement& b = entries[group[k]];
      dependentVerb[k] = hasClass(parameters.classNames, b.lcid, u"動詞,非自立");
      bounds[k] = -static_cast<double>(b.baseValue) * kCostScale + contextOf(b) +
                  slope * std::log(std::max(frequency[group[k]], 1.0));
    }
    size_t bounding = 0;  // group[0 .. bounding) have at least countCapRatio times this entry's evidence
    for (size_t k = 0; k < group.size(); ++k) {
      DicdataElement& e = entries[group[k]];
      if (commonPlaces.contains(placeNameKey(e))) continue;  // the corpus's silence on a place is no evidence
      const double needed = std::max(frequency[group[k]], 1.0) * parameters.countCapRatio;
      while (bounding < k && frequency[group[bounding]] >= needed) ++bounding;
      double highest = -HUGE_VAL;
      for (size_t j = 0; j < bounding; ++j) {
        // The same word under another part of speech is no rival: its counts are its own use there.
        if (entries[group[j]].word == e.word) continue;
        // A dependent verb's typical contexts (after て) are not where an independent one meets it
        // (てはいけません against 活けません): between the two, word costs alone compare.
        const bool contexts = dependentVerb[k] == dependentVerb[j];
        const DicdataElement& rival = entries[group[j]];
        double b = bounds[j] - (contexts ? 0.0 : contextOf(rival) - contextOf(e));
        // A class of one word joins its own contexts at costs ipadic fitted to that word, which
        // soft minima over all contexts do not show: there the rare word must lose in each of them.
        if (rivalContexts && contexts && oneWordClass(rival)) {
          if (const double d = rivalContexts->shift(rival, e); !std::isnan(d)) {
            b = std::max(b, bounds[j] - contextOf(rival) + contextOf(e) - d);
          }
        }
        highest = std::max(highest, b);
      }
      if (highest == -HUGE_VAL) continue;
      const double bound = highest - contextOf(e) - slope * std::log(needed) + parameters.countCapMargin;
      if (-static_cast<double>(e.baseValue) * kCostScale < bound) {
        e.baseValue = engineValue(static_cast<int>(std::lround(bound)));
        ++capped;
      }
    }
  }
  return capped;
}

// See formFloorMargin; returns the number of entries raised.
size_t floorRareVerbForms(std::vector<DicdataElement>& entries, const std::vector<double>& frequency,
                          const CorpusCostParameters& parameters) {
  if (parameters.formFloorMargin < 0.0 || !parameters.connections || !parameters.connectionCounts ||
      !parameters.generalCosts) {
    return 0;
  }
  // Every context the corpus shows the rival in counts, however rare: the form must lose in each.
  RivalContexts contexts(*parameters.connections, *parameters.connectionCounts, 0.0);
  // Independent verbs UniDic lists, by reading and conjugated form (連用タ接続, 基本形 ...).
  std::unordered_map<std::u16string, std::vector<size_t>> forms;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::u16string_view c = classOf(entries[i], parameters);
    if (!c.starts_with(u"動詞,自立") || generalCost(entries[i], parameters) == HUGE_VAL) continue;
    forms[entries[i].ruby + u'\t' + std::u16string(commaField(c, 5))].push_back(i);
  }
  size_t raised = 0;
  for (const auto& [key, group] : forms) {
    if (group.size() < 2) continue;
    // Bounds come from the costs before this pass, so that the order of the raises does not matter.
    std::vector<double> costs(group.size());
    for (size_t k = 0; k < group.size(); ++k) costs[k] = -static_cast<double>(entries[group[k]].baseValue) * kCostScale;
    for (size_t k = 0; k < group.size(); ++k) {
      DicdataElement& e = entries[group[k]];
      const double general = generalCost(e, parameters);
      double bound = -HUGE_VAL;
      for (size_t j = 0; j < group.size(); ++j) {
        const DicdataElement& rival = entries[group[j]];
        // Within a class the count cap and the prior compare; the same class is also where another
        // spelling of the same verb sits (魘され beside うなされ), and the writing is not this rule's.
        if (rival.lcid == e.lcid || general - generalCost(rival, parameters) <= parameters.formFloorMargin ||
            frequency[group[k]] > parameters.formFloorRatio * std::max(frequency[group[j]], 1.0)) {
          continue;
        }
        if (const double shift = contexts.shift(rival, e); !std::isnan(shift)) bound = std::max(bound, costs[j] - shift);
      }
      if (bound != -HUGE_VAL && costs[k] < bound) {
        e.baseValue = engineValue(static_cast<int>(std::lround(bound)));
        ++raised;
      }
    }
  }
  return raised;
}

}  // namespace

namespace {

// applyGeneralCosts; with `seen`, in count space (generalPriorCounts), the additive prior reaches
// only the listed words the corpus does not show, since the counts weigh it for the others.
GeneralCostReport mixGeneralCosts(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters,
                                  const std::vector<uint64_t>* seen) {
  GeneralCostReport report;
  if (!parameters.generalCosts || parameters.generalCosts->empty()) return report;
  const GeneralCosts& table = *parameters.generalCosts;
  std::vector<const int*> general(entries.size(), nullptr);
  std::unordered_set<std::u16string> listedReadings;
  // Per left id: Σ ipadic cost, Σ UniDic cost, number of listed entries.
  struct Sums {
    double ipadic = 0, unidic = 0, n = 0;
  };
  std::unordered_map<int, Sums> classSums;
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto it = table.find({entries[i].word, entries[i].ruby, entries[i].lcid});
    if (it == table.end()) continue;
    general[i] = &it->second;
    listedReadings.insert(entries[i].ruby);
    auto& s = classSums[entries[i].lcid];
    s.ipadic += costOf(entries[i]);
    s.unidic += it->second;
    s.n += 1;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    DicdataElement& e = entries[i];
    const double cost = costOf(e);
    double updated = cost;
    if (general[i] && seen && parameters.generalPriorCounts > 0.0 && parameters.generalMixesSeen == 0.0 && (*seen)[i]) {
      ++report.listed;  // weighed in count space by applyCorpusCounts
      continue;
    } else if (general[i]) {
      const Sums& s = classSums[e.lcid];
      const double shift = parameters.generalShrink * (s.ipadic / s.n - cost) +
                           parameters.generalSpread * (*general[i] - s.unidic / s.n);
      updated = cost + parameters.generalWeight * shift;
      ++report.listed;
    } else if (parameters.generalAbsentPenalty >= 0.0 && listedReadings.count(e.ruby) && !isFunctionWord(e, parameters)) {
      updated = cost + parameters.generalAbsentPenalty;
      ++report.penalised;
    } else {
      continue;
    }
    e.baseValue = engineValue(static_cast<int>(std::lround(updated)));
  }
  return report;
}

}  // namespace

GeneralCostReport applyGeneralCosts(std::vector<DicdataElement>& entries, const CorpusCostParameters& parameters) {
  return mixGeneralCosts(entries, parameters, nullptr);
}

CorpusCostReport applyCorpusCounts(std::vector<DicdataElement>& entries, const CorpusCounts& counts,
                                   const CorpusCostParameters& parameters) {
  CorpusCostReport report;
  std::vector<uint64_t> seenCount(entries.size(), 0);
  std::unordered_set<std::u16string> shownReadings;
  // The shown readings some spelling other than their own katakana shows: a reading shown only in
  // katakana (キハダ, the fish) may well be another word than the kanji one general text knows (木肌, bark).
  std::unordered_set<std::u16string> spelledReadings;
  struct NewWord {
    const CorpusCountKey* key;
    uint64_t count;
    double penalty;
    int lcid, rcid;
  };
  std::vector<NewWord> newWords;
  {
    std::unordered_map<std::u16string, std::vector<size_t>> byWord;
    for (size_t i = 0; i < entries.size(); ++i) byWord[entries[i].word].push_back(i);
    for (const auto& [key, n] : counts) {
      const auto it = byWord.find(key.word);
      bool matched = false;
      if (it != byWord.end()) {
        for (size_t i : it->second) {
          const DicdataElement& e = entries[i];
          if (e.ruby == key.ruby && e.lcid == key.lcid && e.rcid == key.rcid) {
            seenCount[i] += n;
            shownReadings.insert(e.ruby);
            if (e.word != e.ruby) spelledReadings.insert(e.ruby);
            matched = true;
          }
        }
      }
      if (matched) continue;
      if (parameters.newKatakanaPenalty >= 0.0 && isKatakanaWord(key)) {
        newWords.push_back({&key, n, parameters.newKatakanaPenalty, key.lcid, key.rcid});
      } else if (parameters.newCompoundPenalty >= 0.0 && (isKanjiCompound(key) || isListedCompound(key, parameters))) {
        newWords.push_back({&key, n, parameters.newCompoundPenalty, key.lcid, key.rcid});
      } else if (isMixedCompound(key)) {
        // A noun entry of the spelling (ipadic's 並べ替え, which MeCab cut) is what the text showed;
        // else a listed word, which the counts add in its class.
        std::optional<size_t> noun;
        if (it != byWord.end()) {
          const std::u16string& ruby = key.ruby;  // clang before 16 cannot capture a structured binding
          const auto found = std::find_if(it->second.begin(), it->second.end(), [&](size_t i) {
            return entries[i].ruby == ruby && hasClass(parameters.classNames, entries[i].lcid, u"名詞");
          });
          if (found != it->second.end()) noun = *found;
        }
        if (noun) {
          seenCount[*noun] += n;
          shownReadings.insert(key.ruby);
          spelledReadings.insert(key.ruby);
        } else if (const ListedReading* listed = listedCompound(key, parameters);
                   listed && parameters.newCompoundPenalty >= 0.0) {
          newWords.push_back({&key, n, parameters.newCompoundPenalty, listed->lcid, listed->rcid});
        }
      }
    }
  }
  // A verb edict says is written in kana (貰う) that the text writes as the dependent verb of the same
  // spelling and form (もらう of てもらう) is written so on its own too: the dependent's count stands for
  // it (ほんをもらう came out 本を貰う, its kana spelling unseen).
  if (parameters.kanaVerbReadings && !parameters.kanaVerbReadings->empty()) {
    auto formKey = [&](const DicdataElement& e) {
      const std::u16string_view c = classOf(e, parameters);
      return e.word + u'\t' + e.ruby + u'\t' + std::u16string(commaField(c, 4)) + u'\t' + std::u16string(commaField(c, 5));
    };
    auto kana = [](const std::u16string& w) { return !w.empty() && std::all_of(w.begin(), w.end(), isHiragana); };
    // A form of a kana verb shares its reading but for the last kana (もら of モラウ, くれ of クレル).
    std::unordered_set<std::u16string> stems;
    for (const auto& reading : *parameters.kanaVerbReadings) {
      if (reading.size() >= 2) stems.insert(reading.substr(0, reading.size() - 1));
    }
    auto kanaVerbForm = [&](const DicdataElement& e) {
      for (size_t n = 1; n <= e.ruby.size(); ++n) {
        if (stems.contains(e.ruby.substr(0, n))) return true;
      }
      return false;
    };
    std::unordered_map<std::u16string, uint64_t> dependents;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (seenCount[i] && kana(entries[i].word) && classOf(entries[i], parameters).starts_with(u"動詞,非自立")) {
        dependents[formKey(entries[i])] += seenCount[i];
      }
    }
    for (size_t i = 0; i < entries.size(); ++i) {
      const DicdataElement& e = entries[i];
      if (seenCount[i] || !kana(e.word) || !classOf(e, parameters).starts_with(u"動詞,自立") || !kanaVerbForm(e)) continue;
      if (const auto it = dependents.find(formKey(e)); it != dependents.end()) {
        seenCount[i] = it->second;
        ++report.borrowed;
      }
    }
  }
  // A word the counts add shows its reading as much as an entry does: ipadic's rare homophones of it
  // are unseen beside it (狂態 beside 筐体).
  for (const auto& w : newWords) {
    shownReadings.insert(w.key->ruby);
    if (w.key->word != w.key->ruby) spelledReadings.insert(w.key->ruby);
  }
  std::unordered_set<std::u16string> ruleReadings;  // shown by the rule words alone
  if (parameters.ruleWords) {
    for (const auto& w : *parameters.ruleWords) {
      if (std::u16string ruby = w.substr(w.find(u'\t') + 1); !shownReadings.contains(ruby)) ruleReadings.insert(std::move(ruby));
    }
  }
  auto ruleWord = [&](const DicdataElement& e) {
    return parameters.ruleWords && parameters.ruleWords->contains(e.word + u'\t' + e.ruby);
  };
  report.general = mixGeneralCosts(entries, parameters, &seenCount);
  report.commonPlaces = commonPlaceNames(entries, counts, parameters);
  const std::unordered_set<std::u16string>& commonPlaces = report.commonPlaces;
  // Per left id, the average UniDic cost of the entries the table lists.
  std::unordered_map<int, double> generalMeans;
  if (parameters.generalCosts) {
    std::unordered_map<int, std::pair<double, double>> sums;
    for (const auto& e : entries) {
      if (const double g = generalCost(e, parameters); g != HUGE_VAL) {
        sums[e.lcid].first += g;
        sums[e.lcid].second += 1;
      }
    }
    for (const auto& [lcid, s] : sums) generalMeans[lcid] = s.first / s.second;
  }
  // A word general text vouches for: unseen, it pays generalUnseenPenalty rather than unseenPenalty.
  auto generallyKnown = [&](const DicdataElement& e) {
    if (parameters.generalUnseenPenalty < 0.0 || !parameters.generalCosts) return false;
    const auto general = parameters.generalCosts->find({e.word, e.ruby, e.lcid});
    return general != parameters.generalCosts->end() &&
           (general->second < parameters.generalCommonBelow ||
            (parameters.generalCommonConjugated != 0.0 && conjugates(e, parameters) &&
             general->second < generalMeans[e.lcid] + parameters.generalCommonConjugatedMargin));
  };
  // Each entry's evidence in count units: its corpus count, plus UniDic's pseudo-counts.
  std::vector<double> frequency(entries.size(), 0.0);
  for (size_t i = 0; i < entries.size(); ++i) {
    frequency[i] = static_cast<double>(seenCount[i]);
    report.tokens += seenCount[i];
  }
  if (parameters.generalPriorCounts > 0.0 && parameters.generalCosts && parameters.generalCostPerNat > 0.0) {
    reweighByGeneralPrior(entries, seenCount, parameters, frequency);
  }
  // Per left id (ipadic's part of speech): anchor the corpus estimate so that, weighted by the
  // evidence, it averages to ipadic's own costs of the same words; only the spread comes from the corpus.
  std::unordered_map<int, std::pair<double, double>> classSums;  // Σ n (cost + perNat ln n), Σ n
  for (size_t i = 0; i < entries.size(); ++i) {
    const double n = frequency[i];
    if (!(n > 0.0)) continue;
    auto& s = classSums[entries[i].lcid];
    s.first += n * (costOf(entries[i]) + parameters.perNat * std::log(n));
    s.second += n;
  }
  // What an entry of ipadic cost `cost` costs when the corpus shows it n times (n in count units).
  auto costSeen = [&](const DicdataElement& e, double cost, double n) {
    const auto& s = classSums[e.lcid];
    const double corpus = s.first / s.second - parameters.perNat * std::log(n);
    const double share = parameters.nounWeight >= 0.0 && n >= parameters.nounWeightFrom && e.word.size() >= 2 &&
                                 std::any_of(e.word.begin(), e.word.end(), isKanji) && broadClassOf(e, parameters) == u"名詞"
                             ? parameters.nounWeight
                             : parameters.weight;
    const double weight = parameters.corpusCountPrior > 0.0 ? share * n / (n + parameters.corpusCountPrior) : share;
    return (1.0 - weight) * cost + weight * corpus;
  };
  std::unordered_map<std::u16string, double> seenLemmas;  // lemma key → the corpus count of all its forms
  if (parameters.seenLemmaFormPenalty >= 0.0) {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (seenCount[i] == 0) continue;
      if (std::u16string key = lemmaKey(entries[i], parameters); !key.empty()) {
        seenLemmas[key] += static_cast<double>(seenCount[i]);
      }
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    DicdataElement& e = entries[i];
    const double cost = costOf(e);
    const bool commonPlace = commonPlaces.contains(placeNameKey(e));
    double updated = cost;
    if (const double n = frequency[i]; n > 0.0) {
      updated = costSeen(e, cost, n);
      // A few sightings in documentation say nothing against a place general text knows well.
      if (commonPlace) updated = std::min(updated, cost);
    } else if (const double general = generalCost(e, parameters);
               parameters.unseenRareFloorCount > 0.0 && !commonPlace && general != HUGE_VAL &&
               general > parameters.unseenRareFloorAbove && classSums.contains(e.lcid)) {
      updated = std::max(updated, costSeen(e, cost, parameters.unseenRareFloorCount));
    }
    const double unpenalised = updated;
    if (seenCount[i]) {
      ++report.seen;
    } else if (commonPlace) {
      // the corpus cannot speak against a place general text knows well (see commonPlaceNameBelow)
    } else if (isFunctionWord(e, parameters) && generalCost(e, parameters) < parameters.functionWordCommonBelow) {
      // a particle or auxiliary common in general text keeps its cost (see functionWordsExempt)
    } else if (const bool ruleOnly = ruleReadings.count(e.ruby) && !ruleWord(e);
               (shownReadings.count(e.ruby) && !ruleWord(e)) ||
               (ruleOnly && (parameters.ruleReadingKnownPenalty >= 0.0 || !generallyKnown(e)))) {
      // Counted words vouch for their reading against rare words, less against those general text knows.
      const bool known = generallyKnown(e) || (!spelledReadings.contains(e.ruby) && generalCost(e, parameters) != HUGE_VAL);
      updated += !known ? parameters.unseenPenalty : ruleOnly ? parameters.ruleReadingKnownPenalty : parameters.generalUnseenPenalty;
      ++report.penalised;
    } else if (parameters.unseenParticleSplitPenalty >= 0.0 && endsInShownWordAndParticle(e.ruby, shownReadings)) {
      updated += parameters.unseenParticleSplitPenalty;
      ++report.penalised;
    } else if (parameters.unseenFormSplitPenalty >= 0.0 && conjugates(e, parameters) &&
               startsShownWordBeforeEnding(e.ruby, shownReadings)) {
      updated += parameters.unseenFormSplitPenalty;
      ++report.penalised;
    }
    if (updated > unpenalised && !seenLemmas.empty()) {
      if (const auto lemma = seenLemmas.find(lemmaKey(e, parameters)); lemma != seenLemmas.end()) {
        const double cap = std::max(0.0, parameters.seenLemmaFormPenalty - parameters.perNat * std::log(lemma->second));
        updated = unpenalised + std::min(updated - unpenalised, cap);
      }
    }
    e.baseValue = engineValue(static_cast<int>(std::lround(updated)));
  }
  if (parameters.countCapRatio > 0.0) report.capped = capRareHomophones(entries, frequency, parameters, commonPlaces);
  report.formsFloored = floorRareVerbForms(entries, frequency, parameters);
  if (const auto anchor = classSums.find(kGeneralNounId); anchor != classSums.end() && !newWords.empty()) {
    const double mean = anchor->second.first / anchor->second.second;
    for (const auto& [key, n, penalty, lcid, rcid] : newWords) {
      const double cost = mean - parameters.perNat * std::log(static_cast<double>(n)) + penalty;
      entries.emplace_back(key->word, key->ruby, lcid, rcid, kMeaningId,
                           engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
      ++report.added;
    }
  }
  return report;
}

std::vector<int> readLeftIdsOfClass(const std::filesystem::path& leftIdFile, std::u16string_view classPrefix) {
  return idsOfClass(readClassNames(leftIdFile), classPrefix);
}

std::vector<int> idsOfClass(const std::vector<std::u16string>& classes, std::u16string_view classPrefix) {
  std::vector<int> ids;
  for (size_t id = 0; id < classes.size(); ++id) {
    if (classes[id].starts_with(classPrefix)) ids.push_back(static_cast<int>(id));
  }
  return ids;
}

size_t openPhraseStarts(Matrix& matrix, const std::vector<int>& ids, double offset, int after) {
  if (offset < 0.0) return 0;
  size_t changed = 0;
  for (int c : ids) {
    if (c < 0 || c >= matrix.columns || after < 0 || after >= matrix.rows) continue;
    const double opened = matrix.cost(after, c) + offset;
    int16_t& atStart = matrix.costs[static_cast<size_t>(c)];  // row 0: start of the sentence
    if (opened < atStart) {
      atStart = static_cast<int16_t>(std::lround(opened));
      ++changed;
    }
  }
  return changed;
}

size_t moveEndConnections(std::vector<DicdataElement>& entries, Matrix& matrix, const std::vector<int>& finalIds,
                          double share) {
  if (!(share > 0.0) || matrix.columns < 1) return 0;
  const std::unordered_set<int> finals(finalIds.begin(), finalIds.end());
  std::unordered_map<int, int> moves;  // right id → the cost moved into its words
  for (const auto& e : entries) {
    // Only a particle's own right id: an edict phrase that opens with one ends in another class.
    if (!finals.contains(e.lcid) || !finals.contains(e.rcid) || e.rcid >= matrix.rows) continue;
    if (const int end = matrix.cost(e.rcid, 0); end < 0) moves[e.rcid] = static_cast<int>(std::lround(share * end));
  }
  for (auto& e : entries) {
    if (const auto it = moves.find(e.rcid); it != moves.end()) {
      addCost(e, it->second);
    }
  }
  for (const auto& [r, move] : moves) {
    int16_t* row = matrix.costs.data() + static_cast<size_t>(r) * static_cast<size_t>(matrix.columns);
    for (int c = 1; c < matrix.columns; ++c) row[c] = static_cast<int16_t>(std::clamp(row[c] - move, -32768, 32767));
  }
  return moves.size();
}

bool cannotEndPhrase(std::u16string_view className) {
  static constexpr std::u16string_view kForms[] = {u"連用タ接続", u"未然形", u"未然レル接続", u"未然ウ接続"};
  const std::u16string_view form = commaField(className, 5);
  return std::find(std::begin(kForms), std::end(kForms), form) != std::end(kForms);
}

size_t chargeBoundPhraseEnds(std::vector<DicdataElement>& entries, Matrix& matrix, const std::vector<int>& boundIds,
                             double charge) {
  if (!(charge > 0.0)) return 0;
  std::unordered_set<int> rows;
  for (const int id : boundIds) {
    if (id > 0 && id < matrix.rows) rows.insert(id);
  }
  const int move = static_cast<int>(std::lround(charge));
  for (auto& e : entries) {
    if (!rows.contains(e.rcid)) continue;
    addCost(e, move);
  }
  for (const int r : rows) {
    int16_t* row = matrix.costs.data() + static_cast<size_t>(r) * static_cast<size_t>(matrix.columns);
    for (int c = 1; c < matrix.columns; ++c) row[c] = static_cast<int16_t>(std::clamp(row[c] - move, -32768, 32767));
  }
  return rows.size();
}

size_t bindTeOnlyVerbs(std::vector<DicdataElement>& entries, Matrix& matrix, const std::vector<std::u16string>& classNames,
                       double shift) {
  if (!(shift > 0.0)) return 0;
  const std::vector<int> dependent = idsOfClass(classNames, u"動詞,非自立,*,*,一段,");
  std::unordered_set<int> teOnlyIds;  // the clipped forms of いる (る, れ, ろ, よ, ん, りゃ) have ids of their own
  for (const int id : dependent) {
    if (classNames[static_cast<size_t>(id)].ends_with(u",る")) teOnlyIds.insert(id);
  }
  static constexpr std::u16string_view kTeOnlyReadings[] = {u"イ", u"ミ", u"モラエ", u"タゲ"};
  auto teOnly = [&](const DicdataElement& e) {
    return teOnlyIds.contains(e.lcid) || std::any_of(std::begin(kTeOnlyReadings), std::end(kTeOnlyReadings),
                                                     [&](std::u16string_view r) { return e.ruby.starts_with(r); });
  };
  const std::unordered_set<int> columns(dependent.begin(), dependent.end());
  const int move = static_cast<int>(std::lround(shift));
  size_t shifted = 0;
  for (auto& e : entries) {
    if (!columns.contains(e.lcid) || teOnly(e)) continue;
    addCost(e, -move);
    ++shifted;
  }
  // The rows after which a て-only word belongs: the start, the binding and adverbial particles, and
  // the conjunctive て, で, ば and と.
  static constexpr std::u16string_view kFreeClasses[] = {u"助詞,係助詞,", u"助詞,副助詞,"};
  static constexpr std::u16string_view kFreeParticles[] = {u"助詞,接続助詞,*,*,*,*,て", u"助詞,接続助詞,*,*,*,*,で",
                                                           u"助詞,接続助詞,*,*,*,*,ば", u"助詞,接続助詞,*,*,*,*,と"};
  auto free = [&](int r) {
    if (r == 0) return true;
    if (static_cast<size_t>(r) >= classNames.size()) return false;
    const std::u16string& name = classNames[static_cast<size_t>(r)];
    return std::any_of(std::begin(kFreeClasses), std::end(kFreeClasses), [&](std::u16string_view c) { return name.starts_with(c); }) ||
           std::find(std::begin(kFreeParticles), std::end(kFreeParticles), name) != std::end(kFreeParticles);
  };
  for (int r = 0; r < matrix.rows; ++r) {
    if (free(r)) continue;
    int16_t* row = matrix.costs.data() + static_cast<size_t>(r) * static_cast<size_t>(matrix.columns);
    for (const int c : dependent) {
      if (c < matrix.columns) row[c] = static_cast<int16_t>(std::clamp(row[c] + move, -32768, 32767));
    }
  }
  return shifted;
}

size_t chargeVolitionalStems(std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classNames,
                             const CorpusCostParameters& parameters) {
  if (!(parameters.volitionalStemCharge > 0.0) || !parameters.generalCosts) return 0;
  auto verbForm = [&](int id) {  // the conjugated form of an independent verb's id, else empty
    return hasClass(classNames, id, u"動詞,自立,") ? commaField(classNames[static_cast<size_t>(id)], 5) : std::u16string_view{};
  };
  const double margin = parameters.volitionalRivalMargin;
  std::unordered_map<std::u16string, double> rivals;  // reading → UniDic's cost of its commonest verb, plus the margin
  for (const auto& e : entries) {
    // UniDic prices kana spellings of verbs oddly low (いこう 2180 against 憩う 6885): only a
    // spelling with kanji is a rival.
    if (verbForm(e.lcid) != u"基本形" || std::none_of(e.word.begin(), e.word.end(), isKanji)) continue;
    const double c = generalCost(e, parameters) + margin;
    if (const auto [it, added] = rivals.try_emplace(e.ruby, c); !added) it->second = std::min(it->second, c);
  }
  const int move = static_cast<int>(std::lround(parameters.volitionalStemCharge));
  size_t charged = 0;
  for (auto& e : entries) {
    if (verbForm(e.lcid) != u"未然ウ接続" || e.rcid != e.lcid) continue;
    const auto it = rivals.find(e.ruby + u"ウ");
    if (it == rivals.end() || !(it->second < generalCost(e, parameters))) continue;
    addCost(e, move);
    ++charged;
  }
  return charged;
}

PhraseEndReport pricePhraseEnds(std::vector<DicdataElement>& entries, Matrix& matrix,
                                const std::vector<std::u16string>& classNames, const CorpusCostParameters& parameters) {
  std::vector<int> bound;
  std::vector<int> polite;  // the forms before ございます (粗う, 多う), which nothing else follows
  for (size_t id = 1; id < classNames.size(); ++id) {
    if (cannotEndPhrase(classNames[id])) bound.push_back(static_cast<int>(id));
    else if (commaField(classNames[id], 5) == u"連用ゴザイ接続") polite.push_back(static_cast<int>(id));
  }
  PhraseEndReport report;
  report.finalParticleRows =
      moveEndConnections(entries, matrix, idsOfClass(classNames, u"助詞,終助詞"), parameters.phraseFinalParticleShare);
  report.boundFormRows = chargeBoundPhraseEnds(entries, matrix, bound, parameters.boundFormEndCharge);
  report.boundFormRows += chargeBoundPhraseEnds(entries, matrix, polite, parameters.politeFormEndCharge);
  report.joiningVerbsShifted = bindTeOnlyVerbs(entries, matrix, classNames, parameters.teOnlyVerbShift);
  report.volitionalStems = chargeVolitionalStems(entries, classNames, parameters);
  return report;
}

ConnectionCounts readConnectionCounts(const std::filesystem::path& path) {
  ConnectionCounts counts;
  forEachTableRow(path, [&](std::string_view line, size_t number) {
    std::array<std::string_view, 3> f;
    uint64_t r = 0, l = 0, n = 0;
    if (!splitFields(line, f) || !parseNumber(f[0], r) || !parseNumber(f[1], l) || !parseNumber(f[2], n) ||
        r > 0x7fff || l > 0x7fff) {
      throw std::runtime_error(fmt::format("{}:{}: expected right id, left id and count", path.string(), number));
    }
    counts[{static_cast<int>(r), static_cast<int>(l)}] += n;
  });
  return counts;
}

ConnectionBlendReport blendConnectionCounts(Matrix& matrix, const ConnectionCounts& counts,
                                            const ConnectionBlendParameters& parameters) {
  ConnectionBlendReport report;
  if (!(parameters.weight > 0.0) && !(parameters.unseenPenalty > 0.0)) return report;
  auto at = [&](int r, int l) -> int16_t& {
    return matrix.costs[static_cast<size_t>(r) * static_cast<size_t>(matrix.columns) + static_cast<size_t>(l)];
  };
  std::vector<double> columnTotals(static_cast<size_t>(std::max(matrix.columns, 0)), 0.0);
  double all = 0.0;
  for (const auto& [pair, n] : counts) {
    if (pair.first >= matrix.rows || pair.second >= matrix.columns) continue;
    columnTotals[static_cast<size_t>(pair.second)] += static_cast<double>(n);
    all += static_cast<double>(n);
  }
  auto cost = [&](int l, double n, double rowTotal) {
    return -parameters.perNat *
           (std::log(n / rowTotal) - parameters.marginal * std::log(columnTotals[static_cast<size_t>(l)] / all));
  };
  // The map is ordered by row: each row's pairs are one run. The start and end of a sentence (row and
  // column 0) stay ipadic's: the corpus's lines are whole sentences, while a phrase typed on its own
  // often starts and ends mid-sentence.
  for (auto it = counts.begin(); it != counts.end();) {
    const int r = it->first.first;
    auto end = it;
    double total = 0.0;
    std::vector<std::pair<int, double>> seen;
    for (; end != counts.end() && end->first.first == r; ++end) {
      const int l = end->first.second;
      if (r < matrix.rows && l < matrix.columns && end->second > 0 && r != 0 && l != 0) {
        seen.emplace_back(l, static_cast<double>(end->second));
        total += static_cast<double>(end->second);
      }
    }
    it = end;
    if (seen.empty()) continue;
    ++report.rows;
    auto groupOf = [&](int l) {
      return static_cast<size_t>(l) < parameters.columnGroups.size() ? parameters.columnGroups[static_cast<size_t>(l)] : 0;
    };
    std::map<int, std::array<double, 3>> means;  // group: weight, ipadic's mean, the corpus's mean
    for (const auto& [l, n] : seen) {
      auto& m = means[groupOf(l)];
      m[0] += n;
      m[1] += n * at(r, l);
      m[2] += n * cost(l, n, total);
    }
    std::vector<bool> shown(static_cast<size_t>(matrix.columns), false);
    for (const auto& [l, n] : seen) {
      shown[static_cast<size_t>(l)] = true;
      if (!(parameters.weight > 0.0)) continue;
      const auto& m = means[groupOf(l)];
      const double anchor = (m[1] - m[2]) / m[0];
      const double corpus = anchor + cost(l, n, total);
      const double share = parameters.weight * n / (n + parameters.countPrior);
      const double blended = (1.0 - share) * at(r, l) + share * corpus;
      at(r, l) = static_cast<int16_t>(std::clamp(std::lround(blended), -32768L, 32767L));
      ++report.blended;
    }
    if (parameters.unseenPenalty > 0.0 && total >= parameters.minRowCount) {
      for (int l = 0; l < matrix.columns; ++l) {
        if (shown[static_cast<size_t>(l)] || l == 0) continue;
        at(r, l) = static_cast<int16_t>(std::clamp(std::lround(at(r, l) + parameters.unseenPenalty), -32768L, 32767L));
        ++report.penalised;
      }
    }
  }
  return report;
}

std::vector<int> connectionGroups(const std::vector<std::u16string>& classNames, size_t fields) {
  std::map<std::u16string, int> ids;
  std::vector<int> groups;
  groups.reserve(classNames.size());
  for (const auto& name : classNames) {
    size_t end = 0;
    for (size_t f = 0; f < fields && end != std::u16string::npos; ++f) {
      end = name.find(u',', f == 0 ? 0 : end + 1);
    }
    const auto key = name.substr(0, end);
    groups.push_back(ids.emplace(key, static_cast<int>(ids.size())).first->second);
  }
  return groups;
}

constexpr std::u16string_view kEuphonicForm = u"連用タ接続";

BoundFormReport penaliseBoundFormConnections(Matrix& matrix, const ConnectionCounts& counts,
                                             const std::vector<std::u16string>& classNames,
                                             const BoundFormParameters& parameters) {
  BoundFormReport report;
  if (!(parameters.penalty > 0.0) && !(parameters.unseenFormPenalty > 0.0)) return report;
  auto field = [&](int id, size_t index) -> std::u16string_view {
    if (id < 0 || static_cast<size_t>(id) >= classNames.size()) return {};
    return commaField(classNames[static_cast<size_t>(id)], index);
  };
  // Rows of words that do not conjugate have no form and are left alone: pooled by themselves, the
  // rarer particles' few sightings penalised sound joins (lost on both development sets).
  auto formOf = [&](int row) {
    const auto form = field(row, 5);
    return form == u"*" ? std::u16string_view() : form;
  };
  auto at = [&](int r, int l) -> int16_t& {
    return matrix.costs[static_cast<size_t>(r) * static_cast<size_t>(matrix.columns) + static_cast<size_t>(l)];
  };
  auto raise = [&](int r, int l, double penalty) {
    int16_t& cell = at(r, l);
    cell = static_cast<int16_t>(std::clamp(std::lround(cell + penalty), -32768L, 32767L));
  };
  // Per form: its rows' counts per following class (0 the end of a sentence). And the euphonic form
  // per conjugation: its shape is the conjugation's (書い, 泳い, 読ん, 立っ) and so is what it takes, so
  // pooled, 書い took the だ of 泳いだ and 読ん the た of 書いた, and あいだ came out 空いだ. Every other
  // form takes the same classes whatever the conjugation (言わん as 知らん, which the text seldom shows).
  std::map<std::u16string_view, std::map<int, double>> pooled;
  std::map<std::u16string_view, std::map<int, double>> euphonic;  // the euphonic form's rows per conjugation
  // The euphonic rows' joins per following class, weighted by how often the corpus shows each (the
  // costs as blended: no penalty has touched these rows yet). Class: weight, weighted cost.
  std::map<int, std::pair<double, double>> euphonicJoins;
  // The godan rows whose euphonic stem voices what follows (泳いだ, 死んで, 遊んだ, 読んで) pool as one:
  // alone the rarer ones are too rare to tell.
  auto conjugationOf = [&](int row) -> std::u16string_view {
    const auto conjugation = field(row, 4);
    for (const std::u16string_view voicing : {u"五段・ガ行", u"五段・ナ行", u"五段・バ行", u"五段・マ行"}) {
      if (conjugation == voicing) return u"五段・ガナバマ行";
    }
    return conjugation;
  };
  for (const auto& [pair, n] : counts) {
    const auto [r, l] = pair;
    if (r <= 0 || r >= matrix.rows || l < 0 || l >= matrix.columns) continue;
    const auto form = formOf(r);
    if (form.empty()) continue;
    pooled[form][l] += static_cast<double>(n);
    if (form != kEuphonicForm) continue;
    euphonic[conjugationOf(r)][l] += static_cast<double>(n);
    if (n > 0) {
      auto& join = euphonicJoins[l];
      join.first += static_cast<double>(n);
      join.second += static_cast<double>(n) * at(r, l);
    }
  }
  auto totalOf = [](const std::map<int, double>& following) {
    double total = 0.0;
    for (const auto& [l, n] : following) total += n;
    return total;
  };
  // The classes a pool shows at least minShare of its count before; empty when it is too rare to tell.
  auto keptClasses = [&](const std::map<int, double>& following) {
    const double total = totalOf(following);
    std::vector<bool> kept;
    if (total < parameters.minCount) return kept;
    kept.assign(static_cast<size_t>(matrix.columns), false);
    for (const auto& [l, n] : following) {
      if (n >= parameters.minShare * total) kept[static_cast<size_t>(l)] = true;
    }
    return kept;
  };
  // A conjugation gives up a class of the form only when it falls far short of what the form's share
  // predicts, not when it is merely rare in a small pool: 歩い|て|た and 死ん|で|た (てる's and でる's
  // 連用形, one class) are seen 5 and 2 times where 12 and 5 are expected, 立っ|たり once for 16, while
  // 書い|だ is seen 4 times for 212 and 読ん|た never for 1002.
  std::map<std::u16string_view, std::vector<bool>> ownKept;
  const auto euphonicPool = pooled.find(kEuphonicForm);
  const double euphonicTotal = euphonicPool == pooled.end() ? 0.0 : totalOf(euphonicPool->second);
  for (const auto& [conjugation, following] : euphonic) {
    auto own = keptClasses(following);
    if (!own.empty() && euphonicTotal > 0.0) {
      const double total = totalOf(following);
      for (const auto& [l, n] : euphonicPool->second) {
        const auto seen = following.find(l);
        const double expected = total * n / euphonicTotal;
        if (seen != following.end() && seen->second >= parameters.conjugationShortfall * expected) {
          own[static_cast<size_t>(l)] = true;
        }
      }
    }
    ownKept[conjugation] = std::move(own);
  }
  // Draws each euphonic row's join to a class both the form (`kept`) and its conjugation keep toward
  // the form's mean join to that class, by familyPrior against the row's own count.
  auto drawEuphonicJoins = [&](const std::vector<bool>& kept) {
    for (int r = 1; r < matrix.rows; ++r) {
      if (formOf(r) != kEuphonicForm) continue;
      const auto it = ownKept.find(conjugationOf(r));
      if (it == ownKept.end() || it->second.empty()) continue;
      for (const auto& [l, join] : euphonicJoins) {
        if (!kept[static_cast<size_t>(l)] || !it->second[static_cast<size_t>(l)]) continue;
        const double mean = join.second / join.first;
        const auto seen = counts.find({r, l});
        const double n = seen == counts.end() ? 0.0 : static_cast<double>(seen->second);
        int16_t& cell = at(r, l);
        if (cell <= mean) continue;
        cell = static_cast<int16_t>(std::lround(cell + (mean - cell) * parameters.familyPrior / (n + parameters.familyPrior)));
        ++report.familyJoins;
      }
    }
  };
  for (const auto& [form, following] : pooled) {
    if (!(parameters.penalty > 0.0)) continue;  // the bound-form rule off
    const auto kept = keptClasses(following);
    if (kept.empty()) continue;  // too rare
    size_t classes = 0;
    bool ends = false;
    for (int l = 0; l < matrix.columns; ++l) {
      if (!kept[static_cast<size_t>(l)]) continue;
      ++classes;
      if (l == 0 || (field(l, 0) == u"記号" && field(l, 1) == u"句点")) ends = true;
    }
    if (ends || static_cast<double>(classes) > parameters.maxClasses) continue;
    ++report.forms;
    if (form == kEuphonicForm && parameters.familyPrior > 0.0) drawEuphonicJoins(kept);
    for (int r = 1; r < matrix.rows; ++r) {
      if (formOf(r) != form) continue;
      const auto it = form == kEuphonicForm ? ownKept.find(conjugationOf(r)) : ownKept.end();
      const std::vector<bool>* own = it == ownKept.end() || it->second.empty() ? nullptr : &it->second;
      for (int l = 0; l < matrix.columns; ++l) {
        if (kept[static_cast<size_t>(l)] && (!own || (*own)[static_cast<size_t>(l)])) continue;
        raise(r, l, parameters.penalty);
        ++report.penalised;
      }
    }
  }
  if (parameters.unseenFormPenalty > 0.0) {
    // Forms against the classes they precede: a pair the corpus never shows although independence
    // would have it shown often is one the grammar rules out.
    std::map<int, double> columnTotals;
    std::map<std::u16string_view, double> formTotals;
    double all = 0.0;
    for (const auto& [form, following] : pooled) {
      for (const auto& [l, n] : following) {
        columnTotals[l] += n;
        formTotals[form] += n;
        all += n;
      }
    }
    std::map<std::u16string_view, std::vector<int>> unseen;  // form -> classes it should precede
    for (const auto& [form, following] : pooled) {
      const double formTotal = formTotals[form];
      for (const auto& [l, columnTotal] : columnTotals) {
        if (l == 0) continue;
        const auto seen = following.find(l);
        const double expected = formTotal * columnTotal / all;
        if (expected >= parameters.formExpectedAtLeast &&
            (seen == following.end() || seen->second < parameters.minShare * expected)) {
          unseen[form].push_back(l);
        }
      }
    }
    for (const auto& [form, classes] : unseen) report.unseenPairs += classes.size();
    for (int r = 1; r < matrix.rows; ++r) {
      const auto it = unseen.find(formOf(r));
      if (it == unseen.end()) continue;
      for (int l : it->second) raise(r, l, parameters.unseenFormPenalty);
      report.unseenPenalised += it->second.size();
    }
  }
  return report;
}

}  // namespace kanakanji::ipadic
