#include "KanaKanjiDefaultDictionary/EdictWords.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji::edict {

namespace fs = std::filesystem;

namespace {

bool isHiragana(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
bool isKatakana(char16_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == u'ー'; }
using ipadic::isKanji;

std::u16string nfkc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = icu::Normalizer2::getNFKCInstance(status);
  if (U_FAILURE(status)) return std::u16string(text);
  const icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  const icu::UnicodeString out = n->normalize(u, status);
  if (U_FAILURE(status)) return std::u16string(text);
  return std::u16string(out.getBuffer(), static_cast<size_t>(out.length()));
}

// The comma-separated tags of each parenthesised group at the start of `segment` ("(n,vs) (uk) ...");
// braced field tags ({comp}) are passed over.
std::vector<std::u16string_view> leadingTags(std::u16string_view segment) {
  std::vector<std::u16string_view> tags;
  size_t i = 0;
  while (true) {
    while (i < segment.size() && segment[i] == u' ') ++i;
    if (i == segment.size() || (segment[i] != u'(' && segment[i] != u'{')) break;
    const size_t close = segment.find(segment[i] == u'(' ? u')' : u'}', i);
    if (close == std::u16string_view::npos) break;
    if (segment[i] == u'(') {
      const std::u16string_view group = segment.substr(i + 1, close - i - 1);
      size_t from = 0;
      for (size_t j = 0; j <= group.size(); ++j) {
        if (j == group.size() || group[j] == u',') {
          tags.push_back(group.substr(from, j - from));
          from = j + 1;
        }
      }
    }
    i = close + 1;
  }
  return tags;
}

bool has(const std::vector<std::u16string_view>& tags, std::u16string_view tag) {
  return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// Each class's feature string in ipadic's id files, in WordClass order.
constexpr std::u16string_view kFeatures[kWordClassCount] = {
    u"名詞,一般,*,*,*,*,*", u"名詞,サ変接続,*,*,*,*,*", u"名詞,形容動詞語幹,*,*,*,*,*", u"副詞,一般,*,*,*,*,*",
    u"名詞,副詞可能,*,*,*,*,*", u"名詞,接尾,一般,*,*,*,*", u"接頭詞,名詞接続,*,*,*,*,*",
    u"名詞,接尾,助数詞,*,*,*,*"};

// An honorific お or ご before a kanji (お茶, ご飯).
bool hasKanaPrefix(std::u16string_view s) { return s.size() >= 2 && (s[0] == u'お' || s[0] == u'ご') && isKanji(s[1]); }


}  // namespace

LineDecoder::LineDecoder() {
  UErrorCode status = U_ZERO_ERROR;
  converter_ = ucnv_open("EUC-JP", &status);
  if (U_FAILURE(status)) throw std::runtime_error("no EUC-JP converter");
  ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

LineDecoder::~LineDecoder() { ucnv_close(converter_); }

std::optional<std::u16string> LineDecoder::decode(std::string_view bytes) {
  ucnv_resetToUnicode(converter_);
  std::u16string out(bytes.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(converter_, out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                                  static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<size_t>(n));
  return out;
}

bool endsInParticle(std::u16string_view reading, const std::unordered_map<std::u16string, double>& readings) {
  // The one-kana particles that follow a noun.
  static constexpr std::u16string_view kParticles = u"ハガヲニデトモノヘヤ";
  if (reading.size() < 3 || kParticles.find(reading.back()) == std::u16string_view::npos) return false;
  return readings.contains(std::u16string(reading.substr(0, reading.size() - 1)));
}

std::optional<EdictWord> parseEdictLine(std::u16string_view line, Skip* skip) {
  Skip ignored;
  Skip& why = skip ? *skip : ignored;
  why = Skip::kMalformed;
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  // SPELLING [READING] /GLOSS/.../
  const size_t space = line.find(u' ');
  if (space == 0 || space == std::u16string_view::npos || line.size() < space + 3 || line.back() != u'/') return std::nullopt;
  const std::u16string_view head = line.substr(0, space);
  std::u16string_view rest = line.substr(space + 1);
  std::u16string_view reading;
  if (rest.front() == u'[') {
    const size_t close = rest.find(u"] ");
    if (close == std::u16string_view::npos || close == 1) return std::nullopt;
    reading = rest.substr(1, close - 1);
    rest = rest.substr(close + 2);
  }
  if (rest.size() < 2 || rest.front() != u'/') return std::nullopt;
  const std::u16string_view body = rest.substr(1, rest.size() - 2);
  std::vector<std::u16string_view> segments;
  for (size_t from = 0, i = 0; i <= body.size(); ++i) {
    if (i == body.size() || body[i] == u'/') {
      segments.push_back(body.substr(from, i - from));
      from = i + 1;
    }
  }
  const bool common = std::find(segments.begin(), segments.end(), u"(P)") != segments.end();
  EdictWord word;
  word.surface = nfkc(head);
  word.reading = ipadic::toKatakana(nfkc(reading.empty() ? head : reading));
  word.common = common;
  if (word.reading.empty() || !std::all_of(word.reading.begin(), word.reading.end(), isKatakana)) {
    if (reading.empty()) why = Skip::kSpelling;  // a head without a reading that is not kana (ＣＤ, ゝ)
    return std::nullopt;
  }

  // The first sense decides: later senses are rarer uses (〇 read ゼロ, "nothing" only in sense 2).
  const auto tags = leadingTags(segments.front());
  if (has(tags, u"arch") || has(tags, u"obs") || has(tags, u"obsc") || has(tags, u"rare") || has(tags, u"vulg") ||
      has(tags, u"X")) {
    why = Skip::kObscure;
    return std::nullopt;
  }
  // Expressions written with kana are phrases of words ipadic has (良い天気 is 良い|天気); whole they
  // would outweigh the ordinary spelling of their pieces (いい天気). Kanji idioms (一石二鳥) stay.
  if (has(tags, u"exp") && std::any_of(word.surface.begin(), word.surface.end(), isHiragana)) {
    why = Skip::kClass;
    return std::nullopt;
  }
  if (has(tags, u"vs")) word.wordClass = WordClass::kSuruNoun;
  else if (has(tags, u"adj-na")) word.wordClass = WordClass::kNaAdjective;
  else if (has(tags, u"n")) word.wordClass = WordClass::kNoun;
  else if (has(tags, u"n-adv") || has(tags, u"n-t")) word.wordClass = WordClass::kAdverbialNoun;  // 翌朝, 先般
  else if (has(tags, u"adv")) word.wordClass = WordClass::kAdverb;
  // Only when nothing above fits: a row that is also a noun (n,n-suf) joins as a noun.
  else if (has(tags, u"n-suf")) word.wordClass = WordClass::kSuffix;  // 主義 after a noun
  else if (has(tags, u"pref")) word.wordClass = WordClass::kPrefix;   // 超 before a noun
  else if (has(tags, u"ctr")) word.wordClass = WordClass::kCounter;   // 箇所 after a number
  else {
    why = Skip::kClass;
    return std::nullopt;
  }
  if (has(tags, u"uk")) {
    why = Skip::kUsuallyKana;
    return std::nullopt;
  }
  const auto& s = word.surface;
  const bool plain = std::all_of(s.begin(), s.end(), [](char16_t c) { return isKanji(c) || isHiragana(c) || isKatakana(c); });
  // Numerals are typed as digits (一二 for いちに is nearly always 位置に); a long run of hiragana is
  // a word written partly in kana (中央そろえ), which the kanji spelling or the pieces already give.
  static constexpr std::u16string_view kNumerals = u"〇一二三四五六七八九十百千万億兆";
  const bool numeral = s.find_first_not_of(kNumerals) == std::u16string::npos;
  size_t run = 0, longestRun = 0;
  for (char16_t c : s) longestRun = std::max(longestRun, run = isHiragana(c) ? run + 1 : 0);
  if (s.size() >= 2 && std::all_of(s.begin(), s.end(), isKatakana) && s.front() != u'ー' && s == word.reading) {
    why = Skip::kNone;  // a loanword
    return word;
  }
  // お茶 and ご飯 pass as the kana-prefix spellings of ipadic's 御茶 and 御飯 (see addEdictWords).
  const bool prefixed = hasKanaPrefix(s);
  if (s.size() < 2 || !plain || numeral || longestRun > 2 || std::none_of(s.begin(), s.end(), isKanji) ||
      !(isKanji(s.front()) || prefixed) || s.front() == u'々' || !ipadic::surfaceFitsReading(s, word.reading)) {
    why = Skip::kSpelling;
    return std::nullopt;
  }
  why = Skip::kNone;
  return word;
}

std::vector<EdictWord> readEdictWords(const fs::path& file, EdictReadReport* report) {
  EdictReadReport ignored;
  EdictReadReport& r = report ? *report : ignored;
  const auto bytes = readWholeFile(file);
  if (!bytes) throw std::runtime_error("cannot read " + file.string());
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  LineDecoder decoder;
  std::map<std::tuple<std::u16string, std::u16string, WordClass>, bool> words;  // → (P)
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    if (raw.empty()) continue;
    ++r.lines;
    const auto line = decoder.decode(raw);
    if (!line) {
      ++r.undecodable;
      continue;
    }
    Skip why = Skip::kNone;
    auto word = parseEdictLine(*line, &why);
    if (!word) {
      ++r.skipped[static_cast<size_t>(why)];
      continue;
    }
    const auto [it, inserted] = words.try_emplace({word->surface, word->reading, word->wordClass}, word->common);
    if (!inserted) {
      ++r.duplicates;
      it->second = it->second || word->common;
    }
  }
  std::vector<EdictWord> out;
  out.reserve(words.size());
  for (const auto& [key, common] : words) out.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), common});
  r.words = out.size();
  return out;
}

ClassIds readClassIds(const fs::path& ipadicFolder) { return ipadic::readClassIdTable(ipadicFolder, kFeatures); }

size_t addEdictWords(std::vector<DicdataElement>& entries, const std::vector<EdictWord>& words, const ClassIds& ids,
                     const EdictCostParameters& parameters, size_t* particleSplits,
                     const std::unordered_set<std::u16string>* shownSpellings) {
  if (particleSplits) *particleSplits = 0;
  auto costOf = [](const DicdataElement& e) { return -static_cast<double>(e.baseValue) * ipadic::kCostScale; };
  std::unordered_set<std::u16string> spellings;  // surface TAB reading
  std::unordered_map<std::u16string, double> cheapest;  // reading → lowest cost
  std::unordered_set<std::u16string> kanjiOf;  // reading TAB the kanji of the spelling
  auto kanjiKey = [](const std::u16string& word, const std::u16string& ruby) {
    std::u16string key = ruby + u'\t';
    for (char16_t c : word) {
      if (isKanji(c)) key.push_back(c);
    }
    return key;
  };
  std::vector<double> classCosts[kWordClassCount];
  // A common word's floor comes only from the homophones that are common too: edict marks them (P)
  // or the corpus shows them. ipadic's rare nouns (狂態, 狂体, 嬌態 at its default cost) would
  // otherwise keep 筐体 behind them.
  std::unordered_set<std::u16string> commonSpellings;  // surface TAB reading
  if (parameters.commonFloorFromCommonOnly != 0.0) {
    for (const auto& w : words) {
      if (w.common) commonSpellings.insert(w.surface + u'\t' + w.reading);
    }
  }
  std::unordered_map<std::u16string, double> cheapestCommon;  // reading → lowest cost of a common entry
  std::unordered_map<std::u16string, double> prefixSpellings;  // surface TAB reading of a 御 entry → its cost
  spellings.reserve(entries.size());
  cheapest.reserve(entries.size());
  auto lower = [](std::unordered_map<std::u16string, double>& table, const std::u16string& key, double cost) {
    const auto [it, inserted] = table.try_emplace(key, cost);
    if (!inserted) it->second = std::min(it->second, cost);
  };
  for (const auto& e : entries) {
    const std::u16string spelling = e.word + u'\t' + e.ruby;
    kanjiOf.insert(kanjiKey(e.word, e.ruby));
    const double cost = costOf(e);
    lower(cheapest, e.ruby, cost);
    if (parameters.commonFloorFromCommonOnly == 0.0 || commonSpellings.contains(spelling) ||
        (shownSpellings && shownSpellings->contains(spelling))) {
      lower(cheapestCommon, e.ruby, cost);
    }
    spellings.insert(spelling);
    if (e.word.find(u'御') != std::u16string::npos) lower(prefixSpellings, spelling, cost);
    for (size_t k = 0; k < kWordClassCount; ++k) {
      if (e.lcid == ids.left[k] && e.rcid == ids.right[k]) classCosts[k].push_back(cost);
    }
  }
  double base[kWordClassCount] = {};
  for (size_t k = 0; k < kWordClassCount; ++k) {
    auto& costs = classCosts[k];
    if (costs.empty()) continue;
    const double q = std::clamp(parameters.classQuantile, 0.0, 1.0);
    const auto nth = costs.begin() + static_cast<std::ptrdiff_t>(std::lround(q * static_cast<double>(costs.size() - 1)));
    std::nth_element(costs.begin(), nth, costs.end());
    base[k] = *nth;
  }
  size_t added = 0;
  auto add = [&](const EdictWord& w, double cost) {
    const size_t k = static_cast<size_t>(w.wordClass);
    entries.emplace_back(w.surface, w.reading, ids.left[k], ids.right[k], ipadic::kMeaningId,
                         ipadic::engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
    if (w.surface.find(u'御') != std::u16string::npos) lower(prefixSpellings, w.surface + u'\t' + w.reading, cost);
    ++added;
  };
  auto costOfWord = [&](const EdictWord& w) {
    const bool loanword = w.surface == w.reading;
    const size_t k = static_cast<size_t>(w.wordClass);
    double cost = (loanword ? parameters.loanwordPenalty : 0.0) + base[k] -
                  parameters.lengthBonus * std::max(0.0, static_cast<double>(w.surface.size()) - 2.0);
    cost += w.common ? -parameters.commonBonus : parameters.uncommonPenalty;
    if (!loanword && endsInParticle(w.reading, cheapest)) {
      cost += parameters.particleSplitPenalty;
      if (particleSplits) ++*particleSplits;
    }
    const double margin = w.common ? parameters.commonReadingMargin : parameters.readingMargin;
    const auto& floors = w.common ? cheapestCommon : cheapest;
    if (const auto it = floors.find(w.reading); it != floors.end() && margin >= 0.0) {
      cost = std::max(cost, it->second + margin);
    }
    return cost;
  };
  // A spelling with お or ご waits until every 御 spelling is in (edict lists 御酒 beside お酒), and then
  // takes the cost of its 御 spelling: the honorific is written in kana today. The build's last step
  // puts it ahead (CleanupParameters::kanaPrefixBonus).
  std::vector<const EdictWord*> prefixed;
  for (const auto& w : words) {
    const std::u16string key = w.surface + u'\t' + w.reading;
    // Another okurigana of a word the dictionary has (組合わせ for 組み合わせ) only splits its cost.
    if (spellings.contains(key) || kanjiOf.contains(kanjiKey(w.surface, w.reading))) continue;
    if (w.surface == w.reading && parameters.loanwordPenalty < 0.0) continue;
    if (!ipadic::withPrefixKanji(w.surface).empty()) {
      prefixed.push_back(&w);
      continue;
    }
    add(w, costOfWord(w));
  }
  for (const EdictWord* w : prefixed) {
    if (const auto it = prefixSpellings.find(ipadic::withPrefixKanji(w->surface) + u'\t' + w->reading); it != prefixSpellings.end())
      add(*w, it->second);
    else if (!hasKanaPrefix(w->surface))
      add(*w, costOfWord(*w));
  }
  return added;
}

}  // namespace kanakanji::edict
