#include "KanaKanjiDefaultDictionary/EnamdictWords.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "KanaKanjiDefaultDictionary/EdictWords.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji::enamdict {

namespace fs = std::filesystem;

namespace {

using ipadic::isHiragana;
using ipadic::isKanji;
using ipadic::kanjiKey;
using edict::nfkc;

// In NameKind order.
constexpr std::u16string_view kFeatures[kNameKindCount] = {
    u"名詞,固有名詞,人名,一般,*,*,*", u"名詞,固有名詞,組織,*,*,*,*", u"名詞,固有名詞,組織,*,*,*,*",
    u"名詞,固有名詞,地域,一般,*,*,*", u"名詞,固有名詞,地域,一般,*,*,*"};

// The last characters that make a place name a whole name: an administrative unit, a station, a
// bay or an island. Places without one (新宿, 青山) are mostly also surnames or ordinary words.
constexpr std::u16string_view kPlaceSuffixes = u"郡国県府道都市区町村駅浦湾港島岬峠";

// ENAMDICT's tags of the first gloss ("(p,s)"), or none.
std::vector<std::u16string_view> tagsOf(std::u16string_view body) {
  std::vector<std::u16string_view> tags;
  if (body.empty() || body.front() != u'(') return tags;
  const size_t close = body.find(u')');
  if (close == std::u16string_view::npos) return tags;
  const std::u16string_view group = body.substr(1, close - 1);
  for (size_t from = 0, j = 0; j <= group.size(); ++j) {
    if (j == group.size() || group[j] == u',') {
      tags.push_back(group.substr(from, j - from));
      from = j + 1;
    }
  }
  return tags;
}

}  // namespace

size_t moraCount(std::u16string_view reading) {
  static constexpr std::u16string_view kSmall = u"ァィゥェォャュョヮ";
  return static_cast<size_t>(
      std::count_if(reading.begin(), reading.end(), [](char16_t c) { return kSmall.find(c) == std::u16string_view::npos; }));
}

bool hasInnerParticle(std::u16string_view reading, const std::unordered_map<std::u16string, double>& readings) {
  // The particles that join two nouns or a noun and a verb (ヤ, ト and モ after a one-kana reading
  // split too many names: 渋谷駅 as シブ|ヤ|エキ).
  static constexpr std::u16string_view kParticles = u"ノガヲニハデ";
  for (size_t i = 1; i + 1 < reading.size(); ++i) {
    if (kParticles.find(reading[i]) == std::u16string_view::npos) continue;
    if (readings.contains(std::u16string(reading.substr(0, i))) && readings.contains(std::u16string(reading.substr(i + 1))))
      return true;
  }
  return false;
}

std::optional<NameWord> parseEnamdictLine(std::u16string_view line, Skip* skip) {
  Skip ignored;
  Skip& why = skip ? *skip : ignored;
  why = Skip::kMalformed;
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  const size_t space = line.find(u' ');
  if (space == 0 || space == std::u16string_view::npos || line.size() < space + 3 || line.back() != u'/') return std::nullopt;
  const std::u16string_view head = line.substr(0, space);
  std::u16string_view rest = line.substr(space + 1);
  std::u16string_view reading = head;  // a kana spelling has no reading of its own
  if (rest.front() == u'[') {
    const size_t close = rest.find(u"] ");
    if (close == std::u16string_view::npos || close == 1) return std::nullopt;
    reading = rest.substr(1, close - 1);
    rest = rest.substr(close + 2);
  }
  if (rest.size() < 3 || rest.front() != u'/') return std::nullopt;
  NameWord word;
  word.surface = nfkc(head);
  word.reading = ipadic::toKatakana(nfkc(reading));
  const auto tags = tagsOf(rest.substr(1));
  if (tags.empty()) return std::nullopt;
  if (!std::all_of(word.reading.begin(), word.reading.end(), ipadic::isKatakanaOrLongMark)) {
    // A spelling of letters or kanji without a reading, or a reading with a middle dot (モーリス・ラヴェル).
    why = Skip::kSpelling;
    return std::nullopt;
  }
  auto has = [&](std::u16string_view tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
  const auto& s = word.surface;
  if (has(u"h")) word.kind = NameKind::kPerson;
  else if (has(u"c")) word.kind = NameKind::kCompany;
  else if (has(u"o")) word.kind = NameKind::kOrganisation;
  else if (has(u"st")) word.kind = NameKind::kStation;
  else if (has(u"p")) {
    if (s.empty() || kPlaceSuffixes.find(s.back()) == std::u16string_view::npos) {
      why = Skip::kNoSuffix;
      return std::nullopt;
    }
    word.kind = NameKind::kPlace;
  } else {
    why = Skip::kKind;
    return std::nullopt;
  }
  // Kanji with kana (黒沢あすか, トヨタ自動車) pass, and a famous person's name in katakana (ドレーク,
  // ナポレオン): the lattice has no word for a katakana run the dictionary lacks, so the name would
  // come out in pieces (ど|レーク). A company's katakana name stays out: companies take no class
  // penalty, and サッポロ would beat 札幌.
  const bool plain = std::all_of(s.begin(), s.end(), ipadic::isKanjiOrKana);
  const bool katakanaPerson = word.kind == NameKind::kPerson && s == word.reading;
  if (s.size() < 2 || !plain || (!katakanaPerson && std::none_of(s.begin(), s.end(), isKanji)) || s.front() == u'々' ||
      s.front() == u'ー' || !ipadic::surfaceFitsReading(s, word.reading)) {
    why = Skip::kSpelling;
    return std::nullopt;
  }
  why = Skip::kNone;
  return word;
}

std::vector<NameWord> readEnamdictWords(const fs::path& file, EnamdictReadReport* report) {
  EnamdictReadReport ignored;
  EnamdictReadReport& r = report ? *report : ignored;
  std::map<std::pair<std::u16string, std::u16string>, NameKind> words;
  edict::forEachEucJpLine(file, r.lines, r.undecodable, [&](const std::u16string& line) {
    Skip why = Skip::kNone;
    auto word = parseEnamdictLine(line, &why);
    if (!word) {
      ++r.skipped[static_cast<size_t>(why)];
      return;
    }
    const auto [it, inserted] = words.try_emplace({std::move(word->surface), std::move(word->reading)}, word->kind);
    if (!inserted) {
      ++r.duplicates;
      it->second = std::min(it->second, word->kind);
    }
  });
  std::vector<NameWord> out;
  out.reserve(words.size());
  for (const auto& [key, kind] : words) out.push_back({key.first, key.second, kind});
  r.words = out.size();
  return out;
}

ClassIds readClassIds(const fs::path& ipadicFolder) { return ipadic::readClassIdTable(ipadicFolder, kFeatures); }

EnamdictAddReport addEnamdictWords(std::vector<DicdataElement>& entries, const std::vector<NameWord>& words,
                                   const ClassIds& ids, const EnamdictCostParameters& parameters) {
  EnamdictAddReport report;
  std::unordered_set<std::u16string> spellings;  // surface TAB reading
  std::unordered_set<std::u16string> kanjiOf;    // reading TAB the kanji of the spelling
  std::unordered_map<std::u16string, double> cheapest;  // reading → lowest cost
  std::vector<double> classCosts[kNameKindCount];
  spellings.reserve(entries.size());
  kanjiOf.reserve(entries.size());
  cheapest.reserve(entries.size());
  for (const auto& e : entries) {
    spellings.insert(e.word + u'\t' + e.ruby);
    kanjiOf.insert(kanjiKey(e.word, e.ruby));
    const double cost = ipadic::costOf(e);
    const auto [it, inserted] = cheapest.try_emplace(e.ruby, cost);
    if (!inserted) it->second = std::min(it->second, cost);
    for (size_t k = 0; k < kNameKindCount; ++k) {
      if (e.lcid == ids.left[k] && e.rcid == ids.right[k]) {
        classCosts[k].push_back(cost);
        break;  // kinds of one class share its costs
      }
    }
  }
  double base[kNameKindCount] = {};
  for (size_t k = 0; k < kNameKindCount; ++k) {
    // The kinds filed under the same class take that class's costs.
    size_t from = k;
    for (size_t j = 0; j < k; ++j) {
      if (ids.left[j] == ids.left[k] && ids.right[j] == ids.right[k]) from = j;
    }
    auto& costs = classCosts[from];
    if (costs.empty()) continue;
    const double q = std::clamp(parameters.classQuantile, 0.0, 1.0);
    const auto nth = costs.begin() + static_cast<std::ptrdiff_t>(std::lround(q * static_cast<double>(costs.size() - 1)));
    std::nth_element(costs.begin(), nth, costs.end());
    base[k] = *nth;
  }
  std::unordered_set<std::u16string> knownNames;  // surface TAB reading of listed companies and organisations
  for (const auto& w : words) {
    const size_t k = static_cast<size_t>(w.kind);
    if (parameters.kinds[k] == 0.0) {
      ++report.kindOff;
      continue;
    }
    const double shortest = w.surface == w.reading ? parameters.katakanaShortestReading : parameters.shortestReading;
    if (shortest < 0.0 || static_cast<double>(moraCount(w.reading)) < shortest) {
      ++report.short_;
      continue;
    }
    if (spellings.contains(w.surface + u'\t' + w.reading)) {
      if (w.kind == NameKind::kCompany || w.kind == NameKind::kOrganisation) knownNames.insert(w.surface + u'\t' + w.reading);
      ++report.known;
      continue;
    }
    if (kanjiOf.contains(kanjiKey(w.surface, w.reading))) {
      ++report.known;
      continue;
    }
    double cost = base[k] + parameters.offset;
    if (edict::endsInParticle(w.reading, cheapest) || hasInnerParticle(w.reading, cheapest)) {
      cost += parameters.particleSplitPenalty;
      ++report.particleSplits;
    }
    if (const auto it = cheapest.find(w.reading); it != cheapest.end() && parameters.readingMargin >= 0.0 &&
                                                  cost < it->second + parameters.readingMargin) {
      cost = it->second + parameters.readingMargin;
      ++report.floored;
    }
    entries.emplace_back(w.surface, w.reading, ids.left[k], ids.right[k], ipadic::kMeaningId,
                         ipadic::engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
    ++report.added;
    ++report.addedByKind[k];
  }
  if (parameters.knownNameBonus > 0.0 && !knownNames.empty()) {
    const size_t listed = entries.size() - report.added;  // the names just added are not "known"
    for (size_t i = 0; i < listed; ++i) {
      auto& e = entries[i];
      if (!knownNames.contains(e.word + u'\t' + e.ruby)) continue;
      e.baseValue = ipadic::engineValue(static_cast<int>(std::lround(ipadic::costOf(e) - parameters.knownNameBonus)));
      ++report.preferred;
    }
  }
  return report;
}

}  // namespace kanakanji::enamdict
