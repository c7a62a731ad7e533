// The system dictionary the build put into the bundle, read back through the engine's readers.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <unordered_set>

#include "KanaKanjiDefaultDictionary/CostAdjustments.h"
#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/EdictWords.h"
#include "KanaKanjiDefaultDictionary/EnamdictWords.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/NumeralWords.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/MeaningClasses.h"
#include "KanaKanjiDefaultDictionary/UnidicWords.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";
const fs::path kIpadic = "/usr/share/mecab/dic/ipadic";
const fs::path kWordCounts = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "word-counts.tsv";
const fs::path kConnectionCounts = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "connection-counts.tsv";
const fs::path kGeneralCosts = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "unidic-costs.tsv";
const fs::path kUnidicWords = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "unidic-words.tsv";
const fs::path kCostAdjustments = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "cost-adjustments.tsv";
const fs::path kConnectionAdjustments =
    fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "connection-adjustments.tsv";
const fs::path kCounterDigits = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "counter-digits.tsv";
const fs::path kWebSpellings = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "web-spellings.tsv";
const fs::path kBasicWords = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "basic-words.tsv";
const fs::path kMeaningClasses = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "meaning-classes.tsv";

// The connection matrix as dictbuilder weighs the word costs with it: blended with the corpus's
// transitions and the bound forms priced when the build has them, then the committed trained pair moves.
const ipadic::ConnectionCounts& corpusTransitions() {
  static const ipadic::ConnectionCounts transitions =
      fs::exists(kConnectionCounts) ? ipadic::readConnectionCounts(kConnectionCounts) : ipadic::ConnectionCounts();
  return transitions;
}

const ipadic::Matrix& weighedConnections() {
  static const ipadic::Matrix connections = [] {
    ipadic::Matrix m = ipadic::readMatrix(kIpadic / "matrix.def");
    if (fs::exists(kConnectionCounts)) {
      const ipadic::ConnectionCounts& transitions = corpusTransitions();
      ipadic::ConnectionBlendParameters blend;
      blend.columnGroups = ipadic::connectionGroups(ipadic::readClassNames(kIpadic / "left-id.def"),
                                                    static_cast<size_t>(blend.groupFields));
      ipadic::blendConnectionCounts(m, transitions, blend);
      ipadic::penaliseBoundFormConnections(m, transitions, ipadic::readClassNames(kIpadic / "right-id.def"));
    }
    if (fs::exists(kConnectionAdjustments)) {
      ipadic::applyConnectionAdjustments(m, ipadic::readConnectionAdjustments(kConnectionAdjustments));
    }
    return m;
  }();
  return connections;
}

// mecab-ipadic's entries as the build writes them: with the committed corpus counts and general
// costs applied and, when the manifest names kanjidic, its rare-kanji marks (and edict's words when
// it says they were added, then UniDic's when the build has both of its tables).
std::vector<DicdataElement> expectedEntries(ipadic::ImportReport& report) {
  std::ifstream manifest(kDictionary / "manifest.txt");
  static const ipadic::GeneralCosts general =
      fs::exists(kGeneralCosts) ? ipadic::readGeneralCosts(kGeneralCosts) : ipadic::GeneralCosts();
  std::function<void(std::vector<DicdataElement>&, const std::vector<std::u16string>&)> addUnidic;
  if (fs::exists(kGeneralCosts) && fs::exists(kUnidicWords)) {
    addUnidic = [](std::vector<DicdataElement>& entries, const std::vector<std::u16string>&) {
      static const auto words = unidic::readUnidicWords(kUnidicWords);
      static const auto ids = unidic::readClassIds(kIpadic);
      unidic::addUnidicWords(entries, words, ids, general);
    };
  }
  static const ipadic::Matrix& connections = weighedConnections();
  ipadic::CleanupParameters cleanup;
  std::function<void(std::vector<DicdataElement>&)> addPhrases;
  const std::unordered_set<std::u16string>* kanaVerbs = nullptr;
  for (std::string line; std::getline(manifest, line);) {
    if (line.starts_with("kanjidic: ") && line != "kanjidic: none") cleanup.kanjiFile = line.substr(10);
    if (line.starts_with("words added from edict: ")) {
      static const auto words = edict::readEdictWords("/usr/share/edict/edict");
      static const auto ids = edict::readClassIds(kIpadic);
      static const auto phraseEnds = edict::readPhraseEndIds(kIpadic);
      // The set phrases last, after the learnt cost adjustments.
      addPhrases = [](std::vector<DicdataElement>& entries) {
        edict::addEdictPhrases(entries, words, ids, {}, &phraseEnds, &connections);
      };
      // As dictbuilder gives them: edict's (P) spellings to the cleanup, the corpus's to the (P) words' floors.
      static const auto common = [] {
        std::unordered_set<std::u16string> spellings;
        for (const auto& w : words) {
          if (w.common) spellings.insert(w.surface + u'\t' + w.reading);
        }
        return spellings;
      }();
      static const auto shown = [] {
        std::unordered_set<std::u16string> spellings;
        if (fs::exists(kWordCounts)) {
          for (const auto& [key, n] : ipadic::readCorpusCounts(kWordCounts)) spellings.insert(key.word + u'\t' + key.ruby);
        }
        return spellings;
      }();
      cleanup.commonSpellings = &common;
      static const auto spellings = edict::readEdictSpellings("/usr/share/edict/edict");
      cleanup.spellingVariants = &spellings.variants;
      cleanup.commonKanjiSpellings = &spellings.common;
      cleanup.usuallyKanaNouns = &spellings.usuallyKanaNouns;
      cleanup.numerals.wordSpellings = &spellings.listed;
      kanaVerbs = &spellings.kanaVerbReadings;
      cleanup.addWords = [addUnidic](std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes) {
        const size_t added = edict::addEdictWords(entries, words, ids, {}, &shown);
        if (addUnidic) addUnidic(entries, classes);
        return added;
      };
    }
  }
  if (!cleanup.addWords && addUnidic) {
    cleanup.addWords = [addUnidic](std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes) {
      addUnidic(entries, classes);
      return size_t{0};
    };
  }
  // ENAMDICT's names after the others', when the manifest says they were added, with their spellings
  // handed to the cleanup as dictbuilder hands them.
  manifest.clear();
  manifest.seekg(0);
  for (std::string line; std::getline(manifest, line);) {
    if (!line.starts_with("words added from enamdict: ")) continue;
    static std::unordered_set<std::u16string> names;
    cleanup.nameSpellings = &names;
    cleanup.addWords = [before = cleanup.addWords](std::vector<DicdataElement>& entries, const std::vector<std::u16string>& classes) {
      static const auto words = enamdict::readEnamdictWords("/usr/share/edict/enamdict");
      static const auto ids = enamdict::readClassIds(kIpadic);
      const size_t added = before ? before(entries, classes) : 0;
      const size_t from = entries.size();
      enamdict::addEnamdictWords(entries, words, ids);
      names.clear();
      for (size_t i = from; i < entries.size(); ++i) names.insert(entries[i].word + u'\t' + entries[i].ruby);
      return before ? added : entries.size() - from;
    };
  }
  // The learnt cost adjustments last, when the build has them.
  if (fs::exists(kCostAdjustments) || addPhrases) {
    cleanup.adjustCosts = [addPhrases](std::vector<DicdataElement>& entries) {
      static const auto adjustments =
          fs::exists(kCostAdjustments) ? ipadic::readCostAdjustments(kCostAdjustments) : ipadic::CostAdjustments();
      ipadic::applyCostAdjustments(entries, adjustments);
      if (addPhrases) addPhrases(entries);
    };
  }
  ipadic::CorpusCostParameters parameters;
  parameters.generalCosts = &general;
  // As dictbuilder gives them: edict's and UniDic's spellings, for the counts' words of kanji and kana.
  static const ipadic::ListedSpellings listedCompounds = [edict = static_cast<bool>(cleanup.commonSpellings)] {
    ipadic::ListedSpellings listed;
    if (edict) ipadic::addListedSpellings(edict::readEdictWords("/usr/share/edict/edict"), edict::readClassIds(kIpadic), listed);
    if (fs::exists(kGeneralCosts) && fs::exists(kUnidicWords)) {
      ipadic::addListedSpellings(unidic::readUnidicWords(kUnidicWords), unidic::readClassIds(kIpadic), listed);
    }
    return listed;
  }();
  if (!listedCompounds.empty()) parameters.listedCompounds = &listedCompounds;
  parameters.kanaVerbReadings = kanaVerbs;
  parameters.connections = &connections;
  if (fs::exists(kConnectionCounts)) parameters.connectionCounts = &corpusTransitions();
  // The meaning classes, when the manifest says the build gave them: by base form, then by spelling.
  static const std::unordered_map<std::u16string, int> meaningClasses =
      fs::exists(kMeaningClasses) ? meaning::readMeaningClasses(kMeaningClasses) : std::unordered_map<std::u16string, int>();
  // ... and the digit spellings of counted words, when it says the build added them.
  static const auto counterDigits = fs::exists(kCounterDigits)
                                        ? ipadic::readCounterDigits(kCounterDigits)
                                        : std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>>();
  // ... and web text's spellings, when it says the build judged nouns by them.
  static const auto webSpellings =
      fs::exists(kWebSpellings) ? ipadic::readWebSpellings(kWebSpellings) : std::unordered_set<std::u16string>();
  // ... and the basic vocabulary's, when it says the build judged by them too.
  static const auto basicWords =
      fs::exists(kBasicWords) ? ipadic::readBasicWords(kBasicWords) : std::unordered_set<std::u16string>();
  bool withMeanings = false;
  std::ifstream again(kDictionary / "manifest.txt");
  for (std::string line; std::getline(again, line);) {
    withMeanings = withMeanings || line.starts_with("entries with a meaning class: ");
    if (line.starts_with("counted words spelt in digits first: ")) cleanup.numerals.counterDigits = &counterDigits;
    if (line.starts_with("nouns web text does not write penalised: ")) cleanup.webSpellings = &webSpellings;
    if (line.starts_with("verbs and adjectives the basic vocabulary spells otherwise penalised: ")) {
      cleanup.basicWords = &basicWords;
    }
  }
  if (withMeanings) cleanup.meaningClasses = &meaningClasses;
  auto entries =
      ipadic::importEntries(kIpadic, report, fs::exists(kWordCounts) ? kWordCounts : fs::path(), parameters, cleanup);
  // The phrase ends priced into the words' costs, as the build prices them.
  ipadic::Matrix moved = connections;
  ipadic::pricePhraseEnds(entries, moved, ipadic::readClassNames(kIpadic / "left-id.def"), parameters);
  if (withMeanings) meaning::assignMeaningClassesBySpelling(entries, meaningClasses, ipadic::kMeaningId);
  return entries;
}

struct Found {
  int node = 0;
  std::vector<DicdataElement> entries;
};

// Looks a katakana reading up the way the engine does: first character's trie, node, shard, slot.
class SystemDictionary {
 public:
  SystemDictionary() : store_(kDictionary) {}

  std::optional<Found> lookup(const std::u16string& reading) {
    const auto first = detail::graphemeClusters(reading).front();
    auto it = tries_.find(first);
    if (it == tries_.end()) it = tries_.emplace(first, LOUDS::load(DictionaryBuilder::escapedIdentifier(first), kDictionary)).first;
    if (!it->second) return std::nullopt;
    const auto ids = charIDs(reading, store_.charsID());
    if (!ids) return std::nullopt;
    const auto node = it->second->searchNodeIndex(*ids);
    if (!node) return std::nullopt;
    return Found{*node, entriesOf(first, *node >> 11, *node & 2047)};
  }

  std::vector<DicdataElement> entriesOf(const std::u16string& first, int shard, int slot) {
    const auto file = MappedFile::open(kDictionary / "louds" /
                                       (DictionaryBuilder::escapedIdentifier(first) + std::to_string(shard) + ".loudstxt3"));
    if (!file) return {};
    const std::vector<int> slots{slot};
    return LOUDS::readLoudstxt3Entries(file->bytes(), slots);
  }

  DicdataStore store_;
  std::map<std::u16string, std::optional<LOUDS>> tries_;
};

class SystemDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDictionary / "manifest.txt")) GTEST_SKIP() << "no system dictionary in the bundle (mecab-ipadic missing)";
  }
};

TEST_F(SystemDictionaryTest, KanjiHasTheExpectedIds) {
  SystemDictionary dict;
  const auto found = dict.lookup(u"カンジ");
  ASSERT_TRUE(found);
  const DicdataElement* kanji = nullptr;
  for (const auto& e : found->entries) {
    EXPECT_EQ(e.ruby, u"カンジ");
    if (e.word == u"漢字") kanji = &e;
  }
  ASSERT_NE(kanji, nullptr);
  EXPECT_EQ(kanji->lcid, 1285);
  EXPECT_EQ(kanji->rcid, 1285);
  // Its meaning class is its base form's when the build has the meaning tables, else the general one.
  int wantMid = 501;
  std::ifstream manifest(kDictionary / "manifest.txt");
  for (std::string line; std::getline(manifest, line);) {
    if (line.starts_with("entries with a meaning class: ")) {
      const auto classes = meaning::readMeaningClasses(kMeaningClasses);
      if (const auto it = classes.find(u"漢字"); it != classes.end()) wantMid = it->second;
    }
  }
  EXPECT_EQ(kanji->mid, wantMid);
  ipadic::ImportReport report;
  for (const auto& e : expectedEntries(report)) {
    if (e.word == u"漢字" && e.ruby == u"カンジ" && e.lcid == 1285) {
      EXPECT_FLOAT_EQ(kanji->baseValue, e.baseValue);
    }
  }
  // The corpus shows 漢字, so it is cheaper than 幹事 there, unlike in ipadic (5352 against 4734).
  const DicdataElement* kanji2 = nullptr;
  for (const auto& e : found->entries) if (e.word == u"幹事" && e.lcid == 1285) kanji2 = &e;
  if (fs::exists(kWordCounts) && kanji2) {
    EXPECT_GT(kanji->baseValue, kanji2->baseValue);
  }
  EXPECT_FALSE(dict.store_.shouldBeRemoved(*kanji));
}

TEST_F(SystemDictionaryTest, ConnectionCostsAndMidMatrix) {
  DicdataStore store(kDictionary);
  // The written matrix is the weighed one (with any committed pair moves) up to what the later steps
  // move: whole rows (phrase ends, shifted dependent verbs) by one amount each, and a few columns
  // (charged forms) by one amount each in the rows that are charged; the sentence start's row only
  // lower (openings), the end column apart. A single cell moved otherwise, as by a pair table the
  // build applied but the tree does not hold, shows here.
  const ipadic::Matrix& want = weighedConnections();
  const auto written = [&store](int r, int c) { return static_cast<int>(std::lround(-store.getCCValue(r, c) * ipadic::kCostScale)); };
  const auto shift = [&](int r, int c) { return written(r, c) - want.cost(r, c); };
  constexpr int kReference = kanakanji::ipadic::kGeneralNounId;
  size_t offPattern = 0, startRaised = 0;
  for (int r = 0; r < want.rows; ++r) {
    for (int c = 1; c < want.columns; ++c) {
      if (r == 0) {
        startRaised += shift(r, c) > 0;
      } else if (const int moved = shift(r, c) - shift(r, kReference);
                 moved != 0 && moved != shift(kReference, c) - shift(kReference, kReference)) {
        if (++offPattern <= 5) ADD_FAILURE() << "cell " << r << " → " << c << " moved by " << shift(r, c);
      }
    }
  }
  EXPECT_EQ(offPattern, 0u);
  EXPECT_EQ(startRaised, 0u);
  EXPECT_EQ(written(0, kReference), want.cost(0, kReference));                  // matrix.def: 0 1285 -283
  EXPECT_EQ(written(kReference, kReference), want.cost(kReference, kReference));  // 1285 1285 62
  EXPECT_EQ(store.getCCValue(1316, 5), -25);  // the end of a sentence is never a left word
  EXPECT_EQ(store.getMMValue(501, 501), 0);
  // With the meaning tables the matrix is the one their class counts give.
  const fs::path pairsFile = fs::path(NORVANTA_SOURCE_DIR) / "KanaKanjiDefaultDictionary" / "costs" / "meaning-pairs.tsv";
  std::ifstream manifest(kDictionary / "manifest.txt");
  bool withMeanings = false;
  for (std::string line; std::getline(manifest, line);) withMeanings = withMeanings || line.starts_with("entries with a meaning class: ");
  if (withMeanings) {
    const auto want = meaning::meaningMatrix(meaning::readClassPairs(pairsFile), {});
    size_t nonZero = 0;
    for (int a = 0; a < 502; ++a) {
      for (int b = 0; b < 502; ++b) {
        const float w = want[static_cast<size_t>(a) * 502 + static_cast<size_t>(b)];
        ASSERT_EQ(store.getMMValue(a, b), a == 500 || b == 500 ? 0.0f : w) << a << " " << b;
        nonZero += w != 0;
      }
    }
    EXPECT_GT(nonZero, 1000u);
  }
  EXPECT_EQ(store.charsID().size(), 247u);
}

TEST_F(SystemDictionaryTest, EntriesComeFromTheirNodesShard) {
  // Readings deep in the カ trie sit past node 2048, in later shards; each must come back from its own
  // shard and slot, and the same slot of another shard must hold other readings.
  SystemDictionary dict;
  int inLaterShards = 0;
  for (const std::u16string reading : {u"カンジ", u"カンガエ", u"カイシャ", u"カゾク", u"カイギ", u"カワリ"}) {
    const auto found = dict.lookup(reading);
    ASSERT_TRUE(found) << detail::toUtf8(reading);
    ASSERT_FALSE(found->entries.empty());
    for (const auto& e : found->entries) EXPECT_EQ(e.ruby, reading);
    const int shard = found->node >> 11;
    if (shard > 0) {
      ++inLaterShards;
      for (const auto& e : dict.entriesOf(u"カ", 0, found->node & 2047)) EXPECT_NE(e.ruby, reading);
    }
  }
  EXPECT_GT(inLaterShards, 0);
}

TEST_F(SystemDictionaryTest, HoldsTheWholeOfIpadic) {
  // Every 97th entry of mecab-ipadic, as the build makes it, is found with its ids and value.
  ipadic::ImportReport report;
  const auto entries = expectedEntries(report);
  ASSERT_GT(entries.size(), 390000u);
  SystemDictionary dict;
  size_t checked = 0;
  for (size_t i = 0; i < entries.size(); i += 97) {
    const auto& want = entries[i];
    const auto found = dict.lookup(want.ruby);
    ASSERT_TRUE(found) << detail::toUtf8(want.ruby);
    bool hit = false;
    for (const auto& e : found->entries) hit = hit || (e == want && e.baseValue == want.value());
    EXPECT_TRUE(hit) << detail::toUtf8(want.word) << " " << detail::toUtf8(want.ruby);
    ++checked;
  }
  EXPECT_GT(checked, 4000u);
  std::ifstream manifest(kDictionary / "manifest.txt");
  std::string text((std::istreambuf_iterator<char>(manifest)), {});
  EXPECT_NE(text.find("entries: " + std::to_string(entries.size()) + "\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace kanakanji
