// Lookups and conversions over the system dictionary the build put into the bundle.
#include <gtest/gtest.h>

#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using Range = DicdataStore::LookupRange;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";

ComposingText directText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

size_t countWord(const std::vector<LatticeNodePtr>& nodes, std::u16string_view w) {
  return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n->data.word == w; }));
}

class SystemConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDictionary / "louds" / "charID.chid")) GTEST_SKIP() << "no system dictionary in the bundle";
    store = std::make_unique<DicdataStore>(kDictionary);
    state = store->prepareState();
  }
  std::unique_ptr<DicdataStore> store;
  std::unique_ptr<DicdataStoreState> state;
};

TEST_F(SystemConversionTest, LookupFindsDictionaryWords) {
  const auto nodes = store->lookupDicdata(directText(u"きょうは"), std::nullopt, Range{0, std::nullopt}, false, *state);
  EXPECT_GE(countWord(nodes, u"今日"), 1u);
  EXPECT_GE(countWord(nodes, u"京"), 1u);
  for (const auto& n : nodes) {
    ASSERT_EQ(n->range.from, 0);
    ASSERT_EQ(n->prevs.size(), 1u);
  }
  const auto later = store->lookupDicdata(directText(u"きょうは"), std::nullopt, Range{3, std::nullopt}, false, *state);
  EXPECT_GE(countWord(later, u"は"), 1u);
  EXPECT_GE(countWord(later, u"葉"), 1u);
}

TEST_F(SystemConversionTest, LearnedWordInTheTemporaryMemory) {
  testing::TempDir memory;
  state->updateLearningConfig(LearningConfig{LearningType::inputAndOutput, 1000, memory.path()});
  const std::vector<DicdataElement> choice{
      DicdataElement(u"響庵", u"キョウアン", 1285, 1285, 501, -30, 0, DicdataElementMetadata::empty)};
  const auto text = directText(u"きょうあん");
  ASSERT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"響庵"), 0u);
  state->learningMemoryManager->updateMemory({}, choice);
  EXPECT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"響庵"), 1u);
  // Only the whole reading is admissible: the learned word is the shortest reading and still comes.
  EXPECT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::pair{4, 5}}, false, *state), u"響庵"), 1u);
  // The converter ranks the learned word among the whole-reading paths.
  const Kana2Kanji converter{*store};
  const auto result = converter.buildLattice(text, 10, false, *state);
  bool found = false;
  for (const auto& path : result.result->getCandidateData()) found = found || converter.makeCandidate(path).text == u"響庵";
  EXPECT_TRUE(found);
  state->updateLearningConfig(LearningConfig{LearningType::nothing, 1000, memory.path()});
  EXPECT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"響庵"), 0u);
}

TEST_F(SystemConversionTest, BestPathsCoverTheWholeReading) {
  const Kana2Kanji converter{*store};
  for (std::u16string_view reading : {u"きょうはいいてんきですね", u"わたしはにほんごをべんきょうしています",
                                      u"にせんにじゅうろくねん", u"あ"}) {
    const auto result = converter.buildLattice(directText(reading), 10, false, *state);
    const auto paths = result.result->getCandidateData();
    ASSERT_FALSE(paths.empty());
    float bestValue = -1e30f;
    for (size_t i = 0; i < paths.size(); ++i) {
      const auto& path = paths[i];
      const Candidate c = converter.makeCandidate(path);
      EXPECT_EQ(converter.candidateValue(*result.result->prevs[i]), c.value);
      bestValue = std::max(bestValue, c.value);
      std::u16string ruby;
      for (const auto& e : c.data) ruby += e.ruby;
      EXPECT_EQ(ruby, toKatakana(reading));
      EXPECT_EQ(c.composingCount, ComposingCount::surfaceCount(static_cast<int>(reading.size())));
    }
    EXPECT_EQ(converter.bestCandidate(*result.result)->value, bestValue);
  }
}

}  // namespace
}  // namespace kanakanji
