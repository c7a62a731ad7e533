#include "KanaKanjiDefaultDictionary/MeaningClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/EucJp.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::meaning {
namespace {

namespace fs = std::filesystem;
using kanakanji::testing::TempDir;
using kanakanji::testing::toEucJp;
using kanakanji::testing::writeBytes;

// Weather nouns are followed by 降る, hands and flags by 振る, and both verbs share what follows them:
// only what comes before tells the two apart.
std::vector<HeadPair> homophoneCorpus() {
  std::vector<HeadPair> pairs;
  for (const char* weather : {"雨", "雪", "霰"}) pairs.push_back({weather, "降る", 30});
  for (const char* hand : {"手", "旗", "腕"}) pairs.push_back({hand, "振る", 30});
  for (const char* verb : {"降る", "振る"}) {
    pairs.push_back({verb, "始める", 20});
    pairs.push_back({verb, "続ける", 20});
  }
  pairs.push_back({"", "雨", 5});
  pairs.push_back({"手", "", 5});
  return pairs;
}

TEST(MeaningClassesTest, HomophonesWithDifferentContextsGetDifferentClasses) {
  const auto pairs = homophoneCorpus();
  const Clustering c = clusterHeads(pairs, {.heads = 100, .classes = 4, .iterations = 20, .minCount = 1});
  ASSERT_EQ(c.classOf.size(), 10u);  // every named head; the empty one is no head
  EXPECT_NE(c.classOf.at("降る"), c.classOf.at("振る"));
  // Joining a weather noun with a hand noun would blur what follows both; splitting the weather
  // nouns among classes costs nothing, so that is left to the start.
  EXPECT_NE(c.classOf.at("雨"), c.classOf.at("手"));
  EXPECT_NE(c.classOf.at("雪"), c.classOf.at("旗"));
  EXPECT_EQ(c.moves, 0u);  // converged
  // The class counts keep every pair, the clauses without a head under the unclustered class.
  double total = 0, unclustered = 0;
  for (size_t a = 0; a < kPairSide; ++a) {
    for (size_t b = 0; b < kPairSide; ++b) {
      total += c.pairs[a * kPairSide + b];
      if (a == pairIndex(kUnclustered) || b == pairIndex(kUnclustered)) unclustered += c.pairs[a * kPairSide + b];
    }
  }
  EXPECT_EQ(total, 270);
  EXPECT_EQ(unclustered, 10);
  // The same input in another order gives the same classes.
  std::vector<HeadPair> reversed(pairs.rbegin(), pairs.rend());
  EXPECT_EQ(clusterHeads(reversed, {.heads = 100, .classes = 4, .iterations = 20}).classOf, c.classOf);
}

TEST(MeaningClassesTest, OnlyTheMostFrequentHeadsAreClustered) {
  const Clustering c = clusterHeads(homophoneCorpus(), {.heads = 2, .classes = 4, .iterations = 5});
  ASSERT_EQ(c.classOf.size(), 2u);
  EXPECT_TRUE(c.classOf.contains("降る"));
  EXPECT_TRUE(c.classOf.contains("振る"));
  const Clustering rare = clusterHeads(homophoneCorpus(), {.heads = 100, .classes = 4, .iterations = 5, .minCount = 31});
  EXPECT_EQ(rare.classOf.size(), 6u);  // 雨, 手, 降る, 振る, 始める, 続ける
}

// The tables written, read back and turned into the matrix: the context raises the fitting
// homophone's class and leaves the other alone (rewards only).
TEST(MeaningClassesTest, TablesRoundTripIntoTheMatrix) {
  TempDir dir;
  const Clustering c = clusterHeads(homophoneCorpus(), {.heads = 100, .classes = 4, .iterations = 20});
  writeClustering(c, dir.path() / "classes.tsv", dir.path() / "pairs.tsv", 1);
  const auto classes = readMeaningClasses(dir.path() / "classes.tsv");
  EXPECT_EQ(classes.size(), 10u);
  EXPECT_EQ(classes.at(u"降る"), c.classOf.at("降る"));
  const ClassPairs pairs = readClassPairs(dir.path() / "pairs.tsv");
  const int rain = classes.at(u"雨"), fall = classes.at(u"降る"), wave = classes.at(u"振る");
  EXPECT_EQ(pairs.pairs[pairIndex(rain) * kPairSide + pairIndex(fall)], 90);
  const auto m = meaningMatrix(pairs, {});
  ASSERT_EQ(m.size(), 502u * 502u);
  EXPECT_GT(m[static_cast<size_t>(rain) * 502 + static_cast<size_t>(fall)], 0.2f);
  EXPECT_EQ(m[static_cast<size_t>(rain) * 502 + static_cast<size_t>(wave)], 0.0f);
  for (size_t i = 0; i < m.size(); ++i) {
    ASSERT_LE(m[i], 1.5f);
    ASSERT_GE(m[i], 0.0f);
    if (i / 502 >= 500 || i % 502 >= 500) {
      ASSERT_EQ(m[i], 0.0f) << i;
    }
  }
  // With penalties on, a context that never precedes a class it should often meet lowers it.
  MatrixParameters both;
  both.negativeShare = 1;
  both.minExpected = 1;
  EXPECT_LT(meaningMatrix(pairs, both)[static_cast<size_t>(rain) * 502 + static_cast<size_t>(wave)], 0.0f);
  // The mm.binary bytes are the floats in order.
  const std::string bytes = matrixBytes(m);
  ASSERT_EQ(bytes.size(), m.size() * 4);
  writeBytes(dir.path() / "mm.binary", bytes);
  const DicdataStore store(dir.path());
  EXPECT_FLOAT_EQ(store.getMMValue(rain, fall), m[static_cast<size_t>(rain) * 502 + static_cast<size_t>(fall)]);
}

TEST(MeaningClassesTest, MatrixValuesAreSmoothedScaledAndClipped) {
  ClassPairs pairs;
  pairs.pairs.assign(kPairSide * kPairSide, 0.0);
  pairs.previous.assign(kPairSide, 0.0);
  pairs.next.assign(kPairSide, 0.0);
  auto put = [&](int a, int b, double n) {
    pairs.pairs[pairIndex(a) * kPairSide + pairIndex(b)] += n;
    pairs.previous[pairIndex(a)] += n;
    pairs.next[pairIndex(b)] += n;
  };
  put(0, 1, 10);
  put(0, 2, 10);
  put(3, 2, 980);
  put(kUnclustered, 1, 1000);
  put(4, 5, 2);  // too rare to say anything
  const double total = 2002;
  struct Case {
    double scale, clip, prior;
    int a, b;
    double want;
  };
  const Case cases[] = {
      // P(1 | 0) = 0.5 against P(1) = 1010 / 2002, no smoothing: hardly more than chance.
      {1, 10, 0, 0, 1, std::log(0.5 / (1010 / total))},
      // P(2 | 0) = 0.5 against P(2) = 990 / 2002.
      {1, 10, 0, 0, 2, std::log(0.5 / (990 / total))},
      // Smoothing with 20 pseudo-counts at P(next).
      {1, 10, 20, 0, 2, std::log((10 + 20 * 990 / total) / 40 / (990 / total))},
      // Class 5 is rare: 2 / (2 + 20 * P) against P, scaled by 0.5 and clipped at 1.
      {0.5, 1, 20, 4, 5, 0.0},
      {0.5, 1, 20, 3, 2, 0.5 * std::log((980 + 20 * 990 / total) / 1000 / (990 / total))},
      // The unclustered class stays neutral.
      {1, 10, 0, kUnclustered, 1, 0.0},
  };
  for (const auto& t : cases) {
    MatrixParameters p;
    p.scale = t.scale;
    p.clip = t.clip;
    p.prior = t.prior;
    p.negativeShare = 1;
    p.minExpected = 5;
    const size_t a = t.a == kUnclustered ? 501 : static_cast<size_t>(t.a);
    const double got = meaningMatrix(pairs, p)[a * 502 + static_cast<size_t>(t.b)];
    EXPECT_NEAR(got, std::max(-t.clip, std::min(t.clip, t.want)), 1e-5) << t.a << " " << t.b;
  }
  MatrixParameters tight;
  tight.scale = 100;
  tight.clip = 0.25;
  tight.prior = 0;
  EXPECT_FLOAT_EQ(meaningMatrix(pairs, tight)[3 * 502 + 2], 0.25f);
  // The offset comes off every pair of clustered classes, rare ones too, and never off the unclustered.
  tight.offset = 0.1;
  const auto shifted = meaningMatrix(pairs, tight);
  EXPECT_FLOAT_EQ(shifted[3 * 502 + 2], 0.15f);
  EXPECT_FLOAT_EQ(shifted[4 * 502 + 5], -0.1f);
  EXPECT_EQ(shifted[501 * 502 + 1], 0.0f);
  EXPECT_EQ(shifted[500 * 502 + 1], 0.0f);
}

TEST(MeaningClassesTest, MalformedTablesAreRejectedWithTheirLine) {
  TempDir dir;
  struct Case {
    const char* text;
    bool classes;  // the head table, or the pair table
  };
  const Case cases[] = {
      {"雨\t3\n降る\n", true},         {"雨\t500\n", true},        {"雨\t501\n", true},
      {"雨\t-1\n", true},               {"\t3\n", true},            {"雨\tx\n", true},
      {"1\t2\n", false},                {"1\t2\tx\n", false},       {"*\t*\t3\n", false},
      {"1\t502\t3\n", false},           {"1\t2\t-3\n", false},
  };
  for (const auto& t : cases) {
    writeBytes(dir.path() / "t.tsv", std::string("# header\n") + t.text);
    if (t.classes) {
      EXPECT_THROW(readMeaningClasses(dir.path() / "t.tsv"), std::runtime_error) << t.text;
    } else {
      EXPECT_THROW(readClassPairs(dir.path() / "t.tsv"), std::runtime_error) << t.text;
    }
  }
  EXPECT_THROW(readMeaningClasses(dir.path() / "missing.tsv"), std::runtime_error);
  writeBytes(dir.path() / "t.tsv", "# header\n雨\t3\r\n降る\t499\n");
  const auto classes = readMeaningClasses(dir.path() / "t.tsv");
  EXPECT_EQ(classes.at(u"雨"), 3);
  EXPECT_EQ(classes.at(u"降る"), 499);
  // Without total rows the cells' sums stand in.
  writeBytes(dir.path() / "p.tsv", "1\t2\t3\n1\t501\t4\n*\t2\t10\n");
  const ClassPairs pairs = readClassPairs(dir.path() / "p.tsv");
  EXPECT_EQ(pairs.previous[1], 7);
  EXPECT_EQ(pairs.next[2], 10);
  EXPECT_EQ(pairs.next[pairIndex(kUnclustered)], 4);
}

TEST(MeaningClassesTest, OnlyWordsThatWeighInTakeAClassBySpelling) {
  auto entry = [](std::u16string word, int lcid, int mid) {
    return DicdataElement(std::move(word), u"ア", lcid, lcid, mid, -5, 0, DicdataElementMetadata::empty);
  };
  std::vector<DicdataElement> entries{entry(u"雨", 1285, 501), entry(u"が", 148, 501), entry(u"雪", 1285, 7),
                                      entry(u"霧", 1285, 501)};
  const std::unordered_map<std::u16string, int> classes{{u"雨", 3}, {u"が", 4}, {u"雪", 5}};
  EXPECT_EQ(assignMeaningClassesBySpelling(entries, classes, 501), 1u);
  EXPECT_EQ(entries[0].mid, 3);
  EXPECT_EQ(entries[1].mid, 501);  // a particle never weighs in its clause's meaning
  EXPECT_EQ(entries[2].mid, 7);    // already set (by its base form)
  EXPECT_EQ(entries[3].mid, 501);  // not a clustered head
}

// ipadic's entries take their base form's class: 降り and 降っ share 降る's, 振り keeps its own.
TEST(MeaningClassesTest, IpadicEntriesTakeTheirBaseFormsClass) {
  TempDir dir;
  writeBytes(dir.path() / "Verb.csv",
             toEucJp(u"降り,627,627,7000,動詞,自立,*,*,五段・ラ行,連用形,降る,フリ,フリ\n"
                     u"降っ,631,631,7000,動詞,自立,*,*,五段・ラ行,連用タ接続,降る,フッ,フッ\n"
                     u"振り,627,627,6000,動詞,自立,*,*,五段・ラ行,連用形,振る,フリ,フリ\n"
                     u"雨,1285,1285,5000,名詞,一般,*,*,*,*,雨,アメ,アメ\n"
                     u"が,148,148,3000,助詞,格助詞,一般,*,*,*,が,ガ,ガ\n"));
  const std::unordered_map<std::u16string, int> classes{{u"降る", 11}, {u"雨", 12}, {u"が", 13}};
  ipadic::ImportReport report;
  const auto entries = ipadic::readEntries(dir.path(), report, &classes);
  ASSERT_EQ(entries.size(), 5u);
  std::map<std::u16string, int> mids;
  for (const auto& e : entries) mids[e.word] = e.mid;
  EXPECT_EQ(mids[u"降り"], 11);
  EXPECT_EQ(mids[u"降っ"], 11);
  EXPECT_EQ(mids[u"振り"], ipadic::kMeaningId);
  EXPECT_EQ(mids[u"雨"], 12);
  EXPECT_EQ(mids[u"が"], ipadic::kMeaningId);
  // Without the table every entry keeps the general meaning id.
  for (const auto& e : ipadic::readEntries(dir.path(), report)) EXPECT_EQ(e.mid, ipadic::kMeaningId);
}

// The matrix made from the clustered corpus turns 雨が振り into 雨が降り: the verbs cost alike but
// 振り a little less, and only the clause before tells them apart.
TEST(MeaningClassesTest, NeighbourClauseFlipsAHomophone) {
  const Clustering c = clusterHeads(homophoneCorpus(), {.heads = 100, .classes = 4, .iterations = 20});
  const int rain = c.classOf.at("雨"), fall = c.classOf.at("降る"), wave = c.classOf.at("振る");
  const std::vector<DicdataElement> entries{
      kanakanji::testing::word(u"雨", u"アメ", 1285, -5, rain), kanakanji::testing::word(u"飴", u"アメ", 1285, -6),
      kanakanji::testing::word(u"が", u"ガ", 148, -1), kanakanji::testing::word(u"降り", u"フリ", 627, -5.1f, fall),
      kanakanji::testing::word(u"振り", u"フリ", 627, -5, wave)};
  ASSERT_TRUE(DicdataStore::isClause(148, 627));
  auto convert = [&](const fs::path& folder, std::u16string_view reading) {
    DicdataStore store(folder);
    auto state = store.prepareState();
    const Kana2Kanji converter{store};
    ComposingText text;
    text.insertAtCursorPosition(reading, InputStyle::direct());
    const auto result = converter.buildLattice(text, 10, false, *state);
    return converter.bestCandidate(*result.result)->text;
  };
  TempDir plain, withContext;
  kanakanji::testing::writeFixtureDictionary(plain.path(), entries);
  kanakanji::testing::writeFixtureDictionary(withContext.path(), entries);
  TempDir tables;
  writeClustering(c, tables.path() / "classes.tsv", tables.path() / "pairs.tsv", 1);
  writeBytes(withContext.path() / "mm.binary", matrixBytes(meaningMatrix(readClassPairs(tables.path() / "pairs.tsv"), {})));
  EXPECT_EQ(convert(plain.path(), u"あめがふり"), u"雨が振り");
  EXPECT_EQ(convert(withContext.path(), u"あめがふり"), u"雨が降り");
  // Alone, with no clause before it, the verb keeps its own cost.
  EXPECT_EQ(convert(withContext.path(), u"ふり"), u"振り");
}

}  // namespace
}  // namespace kanakanji::meaning
