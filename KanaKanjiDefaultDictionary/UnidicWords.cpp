/*
 * Turns a table of UniDic words into entries for words the dictionary lacks. readUnidicWords gives
 * a sorted list without repeats, readClassIds supplies the classes' context ids, and
 * addUnidicWords takes both together with the existing entries. It first learns from those entries
 * what is already spelled and how the two dictionaries' costs compare per class, then tests and
 * prices the new words against that. The class number indexes the feature table, the ids and the
 * cost lists alike.
 */
#include "KanaKanjiDefaultDictionary/UnidicWords.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji::unidic {

namespace fs = std::filesystem;

namespace {

// A row's position is its WordClass value, so a row moved without the same change to the enum
// would give words another class's ids.
struct ClassName {
  std::u16string_view unidic;
  std::u16string_view ipadic;
};

// In WordClass order.
constexpr ClassName kClasses[kWordClassCount] = {
    {u"普通名詞", u"名詞,一般,*,*,*,*,*"},
    {u"サ変可能", u"名詞,サ変接続,*,*,*,*,*"},
    {u"形状詞可能", u"名詞,形容動詞語幹,*,*,*,*,*"},
    {u"副詞可能", u"名詞,副詞可能,*,*,*,*,*"},
    {u"固有名詞", u"名詞,固有名詞,一般,*,*,*,*"},
    {u"人名", u"名詞,固有名詞,人名,一般,*,*,*"},
    {u"姓", u"名詞,固有名詞,人名,姓,*,*,*"},
    {u"名", u"名詞,固有名詞,人名,名,*,*,*"},
    {u"地名", u"名詞,固有名詞,地域,一般,*,*,*"},
    {u"国", u"名詞,固有名詞,地域,国,*,*,*"},
    {u"副詞", u"副詞,一般,*,*,*,*,*"},
    {u"代名詞", u"名詞,代名詞,一般,*,*,*,*"},
    {u"接頭辞", u"接頭詞,名詞接続,*,*,*,*,*"},
    {u"接尾辞", u"名詞,接尾,一般,*,*,*,*"},
    {u"助数詞", u"名詞,接尾,助数詞,*,*,*,*"},
};
// UniDic's na-adjective stems (形状詞) join ipadic's as well.
constexpr std::u16string_view kNaAdjectiveStem = u"形状詞";

using ipadic::isKanji;
using ipadic::kanjiKey;


}  // namespace

std::optional<WordClass> classOf(std::u16string_view unidicClass) {
  if (unidicClass == kNaAdjectiveStem) return WordClass::kNaAdjective;
  for (size_t k = 0; k < kWordClassCount; ++k) {
    if (kClasses[k].unidic == unidicClass) return static_cast<WordClass>(k);
  }
  return std::nullopt;
}

std::u16string_view ipadicFeatures(WordClass wordClass) { return kClasses[static_cast<size_t>(wordClass)].ipadic; }

std::optional<UnidicWord> parseTableLine(std::u16string_view line) {
  if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  std::u16string_view fields[4];
  size_t n = 0;
  // Runs one step past the last character so that the last field, which no tab follows, is closed
  // too. A fifth field returns before it could be written past the array.
  for (size_t from = 0, i = 0; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == u'\t') {
      if (n == 4) return std::nullopt;
      fields[n++] = line.substr(from, i - from);
      from = i + 1;
    }
  }
  if (n != 4 || fields[0].empty() || fields[1].empty() || fields[3].empty()) return std::nullopt;
  if (!std::all_of(fields[1].begin(), fields[1].end(), ipadic::isKatakanaOrLongMark)) return std::nullopt;
  const auto wordClass = classOf(fields[2]);
  if (!wordClass) return std::nullopt;
  std::string digits;
  for (char16_t c : fields[3]) {
    // Without this test the narrowing below could turn another character into a digit: U+0135
    // would become 0x35, the character 5.
    if (c > 0x7F) return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  int cost = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cost);
  // from_chars stops at the first character it cannot use, so 50x3 gives 50 with no error; the end
  // pointer shows the leftover. A number too large for int sets the error.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return UnidicWord{std::u16string(fields[0]), std::u16string(fields[1]), *wordClass, cost};
}

std::vector<UnidicWord> readUnidicWords(const fs::path& file, UnidicReadReport* report) {
  UnidicReadReport ignored;
  UnidicReadReport& r = report ? *report : ignored;
  std::vector<UnidicWord> words;
  ipadic::forEachTableRow(file, [&](std::string_view raw, size_t) {
    ++r.lines;
    // The view below points into this string, which has to stay alive until parseTableLine has
    // copied the fields out.
    const icu::UnicodeString decoded = icu::UnicodeString::fromUTF8(icu::StringPiece(raw.data(), static_cast<int32_t>(raw.size())));
    const std::u16string_view line(decoded.getBuffer(), static_cast<size_t>(decoded.length()));
    if (auto word = parseTableLine(line)) words.push_back(std::move(*word));
    else ++r.malformed;
  });
  // Sorting brings equal words together for unique. The comparison covers all four fields, so a
  // word listed with two costs or two classes stays twice.
  std::sort(words.begin(), words.end());
  words.erase(std::unique(words.begin(), words.end()), words.end());
  r.words = words.size();
  return words;
}

ClassIds readClassIds(const fs::path& ipadicFolder) {
  std::u16string_view features[kWordClassCount];
  for (size_t k = 0; k < kWordClassCount; ++k) features[k] = kClasses[k].ipadic;
  return ipadic::readClassIdTable(ipadicFolder, features);
}

// The lookups are filled from the entries before the first append and not updated afterwards, so
// an added word neither blocks a later one nor sets a floor for it.
UnidicAddReport addUnidicWords(std::vector<DicdataElement>& entries, const std::vector<UnidicWord>& words,
                               const ClassIds& ids, const ipadic::GeneralCosts& general,
                               const UnidicCostParameters& parameters) {
  UnidicAddReport report;
  std::unordered_set<std::u16string> spellings;  // surface TAB reading
  std::unordered_set<std::u16string> kanjiOf;    // reading TAB the kanji of the spelling
  std::unordered_map<std::u16string, double> cheapest;  // reading → its cheapest entry's cost
  // Readings an entry spells as they read, in katakana. Besides being ateji, a kanji spelling of
  // such a reading would make the katakana word look like a variant of a kanji word to the import's
  // later penalties.
  std::unordered_set<std::u16string> katakanaWords;
  // Per class, the UniDic and the ipadic costs of the entries both list, each sorted.
  std::vector<double> unidicCosts[kWordClassCount], ipadicCosts[kWordClassCount];
  spellings.reserve(entries.size());
  cheapest.reserve(entries.size());
  for (const auto& e : entries) {
    spellings.insert(e.word + u'\t' + e.ruby);
    kanjiOf.insert(kanjiKey(e.word, e.ruby));
    if (e.word == e.ruby) katakanaWords.insert(e.ruby);
    const double cost = ipadic::costOf(e);
    const auto listed = general.find({e.word, e.ruby, e.lcid});
    const auto [it, inserted] = cheapest.try_emplace(e.ruby, cost);
    if (!inserted && cost < it->second) it->second = cost;
    if (listed == general.end()) continue;
    // The lookup in general uses the left id alone, so the right id is compared here; an entry
    // that matches just one of the two lends its costs to no class.
    for (size_t k = 0; k < kWordClassCount; ++k) {
      if (e.lcid == ids.left[k] && e.rcid == ids.right[k]) {
        unidicCosts[k].push_back(listed->second);
        ipadicCosts[k].push_back(cost);
      }
    }
  }
  // A class's two lists have equal length but are sorted apart, so one position no longer means
  // the same entry in both, only the same rank.
  for (size_t k = 0; k < kWordClassCount; ++k) {
    std::sort(unidicCosts[k].begin(), unidicCosts[k].end());
    std::sort(ipadicCosts[k].begin(), ipadicCosts[k].end());
  }
  for (const auto& w : words) {
    if (spellings.contains(w.surface + u'\t' + w.reading) || kanjiOf.contains(kanjiKey(w.surface, w.reading))) {
      ++report.known;
      continue;
    }
    if (katakanaWords.contains(w.reading)) {
      ++report.loanwords;
      continue;
    }
    if (!ipadic::surfaceFitsReading(w.surface, w.reading)) {
      ++report.unfit;
      continue;
    }
    const size_t k = static_cast<size_t>(w.wordClass);
    const auto& u = unidicCosts[k];
    const auto& c = ipadicCosts[k];
    // The empty test matters when fewestShared is 0: c.size() - 1 below would wrap around.
    if (u.empty() || u.size() < parameters.fewestShared) {
      ++report.unmapped;
      continue;
    }
    // By rank: as many of the class's shared entries as UniDic rates more common are cheaper in ipadic.
    const size_t below = static_cast<size_t>(std::lower_bound(u.begin(), u.end(), static_cast<double>(w.cost)) - u.begin());
    // With UniDic costs 3000, 4000, 5000 and 6000, a word at 4500 has two below it and takes the
    // third ipadic cost; one at 9000 has four below it and is held to the last.
    const size_t at = std::min(below, c.size() - 1);
    double cost = c[at] + parameters.offset;
    // With the default parameters a mapped 4000 becomes 7000; if the reading's cheapest entry
    // costs 3500, the floor of 7500 wins. A reading no entry has gets no floor.
    if (const auto it = cheapest.find(w.reading);
        it != cheapest.end() && parameters.readingMargin >= 0.0 && cost < it->second + parameters.readingMargin) {
      cost = it->second + parameters.readingMargin;
      ++report.floored;
    }
    entries.emplace_back(w.surface, w.reading, ids.left[k], ids.right[k], ipadic::kMeaningId,
                         ipadic::engineValue(static_cast<int>(std::lround(cost))), 0.0f, DicdataElementMetadata::empty);
    // A later word of the same spelling and reading (another class) is added too, as ipadic does.
    ++report.added;
    ++report.addedByClass[k];
  }
  return report;
}

}  // namespace kanakanji::unidic
