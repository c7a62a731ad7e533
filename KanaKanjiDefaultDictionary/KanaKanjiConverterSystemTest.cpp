// The converter over the system dictionary: incremental conversions against conversions from scratch,
// and the resource bundle lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using Options = ConvertRequestOptions;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";

ComposingText directText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

Options requestOptions(const fs::path& folder, bool typo) {
  return Options(10, Options::PredictionMode::disabled, Options::PredictionMode::disabled, KeyboardLanguage::ja_JP,
                 false, false, false, LearningType::nothing, 0, false, folder, folder, TextReplacer{},
                 SpecialCandidateProviderList{}, Options::TulmaiMode::off(), false, false,
                 typo ? Options::TypoCorrectionMode::enabled : Options::TypoCorrectionMode::automatic, std::nullopt);
}

// Text, value and reading length of every candidate: two results are the same list.
std::vector<std::tuple<std::u16string, float, int>> summary(const std::vector<Candidate>& list) {
  std::vector<std::tuple<std::u16string, float, int>> out;
  for (const auto& c : list) out.emplace_back(c.text, c.value, c.rubyCount());
  return out;
}

class ConverterSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDictionary / "louds" / "charID.chid")) GTEST_SKIP() << "no system dictionary in the bundle";
    store = std::make_shared<DicdataStore>(kDictionary);
  }
  std::shared_ptr<DicdataStore> store;
  testing::TempDir dir;
};

// Random edits of a reading, each converted incrementally by one converter and from scratch by
// another: the lists must be identical.
// With `varyDepth`, some requests ask for fewer paths, so that kept words must be searched again.
void runEdits(const std::shared_ptr<DicdataStore>& store, const Options& baseOptions, uint32_t seed, int steps,
              int* partial, bool varyDepth = false) {
  static const std::u16string kana =
      u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだでどばびぶべぼっゃゅょー";
  static const std::u16string starts[] = {u"きょうはいいてんきです", u"わたしはがくせいです", u"かいぎのじかん",
                                          u"とうきょうとにすんでいる", u"あした"};
  std::mt19937 random(seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  KanaKanjiConverter incremental(store);
  std::u16string reading = starts[pick(std::size(starts))];
  for (int step = 0; step < steps; ++step) {
    Options options = baseOptions;
    if (varyDepth && pick(4) == 0) options.N_best = 3;
    switch (pick(4)) {
      case 0:
      case 1:
        for (size_t k = 0, n = 1 + pick(3); k < n && reading.size() < 24; ++k) reading += kana[pick(kana.size())];
        break;
      case 2:
        if (reading.size() > 1) reading.resize(reading.size() - 1 - pick(std::min<size_t>(2, reading.size() - 1)));
        break;
      default:
        reading[pick(reading.size())] = kana[pick(kana.size())];
        break;
    }
    const auto a = incremental.requestCandidates(directText(reading), options);
    if (incremental.lastLatticeStatistics().keptSearches > 0) ++*partial;
    KanaKanjiConverter fresh(store);
    const auto b = fresh.requestCandidates(directText(reading), options);
    ASSERT_EQ(summary(a.mainResults), summary(b.mainResults)) << "seed " << seed << " step " << step;
    ASSERT_EQ(summary(a.firstClauseResults), summary(b.firstClauseResults)) << "seed " << seed << " step " << step;
    if (pick(4) == 0) {
      // The same reading again: the kept search is only read at its end.
      const auto again = incremental.requestCandidates(directText(reading), options);
      ASSERT_EQ(summary(again.mainResults), summary(b.mainResults)) << "seed " << seed << " step " << step;
    }
  }
}

TEST_F(ConverterSystemTest, IncrementalEqualsFullConversion) {
  int partial = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) runEdits(store, requestOptions(dir.path(), false), seed, 25, &partial);
  EXPECT_GT(partial, 100);  // the prefix's words and their search were reused, not made again
}

TEST_F(ConverterSystemTest, IncrementalEqualsFullConversionWithChangingDepthAndApplicationOptions) {
  int partial = 0;
  for (uint32_t seed = 40; seed <= 45; ++seed) {
    runEdits(store, Options::application(dir.path(), u"1.0"), seed, 25, &partial, true);
  }
  EXPECT_GT(partial, 50);
}

TEST_F(ConverterSystemTest, IncrementalEqualsFullConversionWithTypoCorrection) {
  int partial = 0;
  for (uint32_t seed = 100; seed <= 104; ++seed) runEdits(store, requestOptions(dir.path(), true), seed, 15, &partial);
}

TEST_F(ConverterSystemTest, RepeatedAndShortenedReadingsReuseTheLattice) {
  KanaKanjiConverter converter(store);
  const auto options = requestOptions(dir.path(), false);
  const auto first = converter.requestCandidates(directText(u"きょうはいいてんき"), options);
  EXPECT_EQ(converter.lastLatticeStatistics().path, KanaKanjiConverter::LatticeStatistics::Path::full);
  const auto again = converter.requestCandidates(directText(u"きょうはいいてんき"), options);
  EXPECT_EQ(converter.lastLatticeStatistics().path, KanaKanjiConverter::LatticeStatistics::Path::unchanged);
  EXPECT_EQ(converter.lastLatticeStatistics().fullLookups, 0);
  EXPECT_EQ(converter.lastLatticeStatistics().newSearches, 0);  // only the end is read again
  EXPECT_GT(converter.lastLatticeStatistics().keptSearches, 0);
  EXPECT_EQ(summary(first.mainResults), summary(again.mainResults));
  converter.requestCandidates(directText(u"きょうはいいてんきです"), options);
  EXPECT_EQ(converter.lastLatticeStatistics().path, KanaKanjiConverter::LatticeStatistics::Path::changed);
  EXPECT_GT(converter.lastLatticeStatistics().keptSearches, converter.lastLatticeStatistics().newSearches);
  // Starts 0 ... 7 keep their words and look up only the new ends; 8 (next to the edit) and the two
  // new starts are looked up whole.
  EXPECT_EQ(converter.lastLatticeStatistics().partialLookups, 8);
  EXPECT_EQ(converter.lastLatticeStatistics().fullLookups, 3);
  // Shortened: only the last character's words are looked up again at each kept start.
  converter.requestCandidates(directText(u"きょうはいい"), options);
  EXPECT_EQ(converter.lastLatticeStatistics().partialLookups, 5);
}

TEST_F(ConverterSystemTest, ExactReadingAmongTheFirstThreeAndNoTextTwice) {
  KanaKanjiConverter converter(store);
  const auto options = requestOptions(dir.path(), false);
  for (const auto* reading : {u"きょうはいいてんきです", u"かいぎ", u"はし", u"にわにはにわにわとりがいる", u"あ"}) {
    const auto result = converter.requestCandidates(directText(reading), options);
    std::unordered_set<std::u16string> seen;
    for (const auto& c : result.mainResults) EXPECT_TRUE(seen.insert(c.text).second) << "twice: " << c.text.size();
    const std::u16string target = toKatakana(std::u16string(reading));
    bool found = false;
    for (size_t i = 0; i < std::min<size_t>(3, result.mainResults.size()); ++i) {
      std::u16string ruby;
      for (const auto& e : result.mainResults[i].data) ruby += e.ruby;
      found = found || ruby == target;
    }
    EXPECT_TRUE(found);
  }
}

// With the application's own request options, the rule-made candidates join the list of a real
// conversion and cover the whole reading, as the application keeps only those.
TEST_F(ConverterSystemTest, SpecialCandidatesThroughTheApplicationOptions) {
  KanaKanjiConverter converter(store);
  const auto options = Options::application(dir.path(), u"1.0");
  struct Case {
    std::u16string reading;
    std::u16string text;
    bool bySurface;  // the time counts the reading's characters, the others its input elements
  };
  const Case cases[] = {
      {u"2024ねん", u"令和6年", false}, {u"2019ねん", u"平成31年", false}, {u"しょうわ50ねん", u"1975年", false},
      {u"1234", u"12:34", true},        {u"1234", u"1,234", false},        {u"u3042", u"あ", false},
  };
  for (const auto& c : cases) {
    const auto result = converter.requestCandidates(directText(c.reading), options);
    const int n = static_cast<int>(directText(c.reading).input().size());
    const auto whole = c.bySurface ? ComposingCount::surfaceCount(n) : ComposingCount::inputCount(n);
    const auto it = std::find_if(result.mainResults.begin(), result.mainResults.end(),
                                 [&](const Candidate& x) { return x.text == c.text; });
    ASSERT_NE(it, result.mainResults.end()) << toUtf8(c.reading);
    EXPECT_EQ(it->composingCount, whole) << toUtf8(c.reading);
  }
  // Typed on, one character at a time: the incremental path lists them too.
  for (const auto* r : {u"2", u"20", u"202", u"2024", u"2024ね"}) converter.requestCandidates(directText(r), options);
  const auto typedOn = converter.requestCandidates(directText(u"2024ねん"), options);
  EXPECT_TRUE(std::any_of(typedOn.mainResults.begin(), typedOn.mainResults.end(),
                          [](const Candidate& x) { return x.text == u"令和6年"; }));
}

TEST(ResourceBundleTest, MissingBundleIsReportedNotFatal) {
  testing::TempDir dir;
  std::string message;
  EXPECT_FALSE(findResourceFolder(dir.path() / "a", dir.path() / "b", &message));
  EXPECT_EQ(message, "could not load resource bundle: from " + (dir.path() / "a" / resourceBundleName).string() +
                         " or " + (dir.path() / "b" / resourceBundleName).string());
  fs::create_directories(dir.path() / "b" / resourceBundleName / "Resources");
  EXPECT_EQ(findResourceFolder(dir.path() / "a", dir.path() / "b", nullptr),
            dir.path() / "b" / resourceBundleName / "Resources");
}

TEST(ResourceBundleTest, EmojiFileByVersion) {
  EXPECT_EQ(DefaultDictionary::emojiFileName(15, 3), "emoji_all_E16.0.txt");
  EXPECT_EQ(DefaultDictionary::emojiFileName(15, 2), "emoji_all_E15.1.txt");
  EXPECT_EQ(DefaultDictionary::emojiFileName(14, 4), "emoji_all_E15.1.txt");
  EXPECT_EQ(DefaultDictionary::emojiFileName(14, 3), "emoji_all_E15.0.txt");
}

TEST(ResourceBundleTest, BuildTreeBundleGivesIndependentStores) {
  if (!fs::exists(kDictionary / "louds" / "charID.chid")) GTEST_SKIP() << "no system dictionary in the bundle";
  const auto a = DefaultDictionary::dicdataStore(false);
  const auto b = DefaultDictionary::dicdataStore(false);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(fs::canonical(a->dictionaryURL()), fs::canonical(kDictionary));
  const auto converter = DefaultDictionary::converter(false);
  EXPECT_FALSE(converter->requestCandidates(directText(u"かんじ"), requestOptions(fs::temp_directory_path(), false))
                   .mainResults.empty());
  // The engine's own names for the factories give the same.
  const auto c = DicdataStore::withDefaultDictionary(false);
  EXPECT_EQ(fs::canonical(c->dictionaryURL()), fs::canonical(kDictionary));
  EXPECT_NE(c.get(), a.get());
  EXPECT_FALSE(KanaKanjiConverter::withDefaultDictionary(false)
                   ->requestCandidates(directText(u"かんじ"), requestOptions(fs::temp_directory_path(), false))
                   .mainResults.empty());
  const auto emoji = TextReplacer::withDefaultEmojiDictionary();
  if (fs::exists(defaultResourceFolder() / "EmojiDictionary" / DefaultDictionary::emojiFileName(99, 0))) {
    EXPECT_FALSE(emoji.getSearchResult(u"ねこ", {ConverterBehaviorSemantics::ReplacementTarget::emoji}, true).empty());
  }
}

// With completion switched on over the system dictionary: a reading completes to the word it begins,
// and the words offered after a committed word are dictionary words.
TEST_F(ConverterSystemTest, CompletionsAndNextWordsOfTheSystemDictionary) {
  KanaKanjiConverter converter(store);
  auto options = requestOptions(dir.path(), false);
  options.requireJapanesePrediction = Options::PredictionMode::autoMix;
  const auto result = converter.requestCandidates(directText(u"とうきょ"), options);
  auto firstFive = [](const std::vector<Candidate>& list) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < std::min<size_t>(5, list.size()); ++i) out.push_back(list[i].text);
    return out;
  };
  const auto completions = firstFive(result.predictionResults);
  EXPECT_NE(std::find(completions.begin(), completions.end(), u"東京"), completions.end());
  const auto main = firstFive(result.mainResults);
  EXPECT_NE(std::find(main.begin(), main.end(), u"東京"), main.end());
  std::string listed;
  for (const auto& t : completions) listed += " " + toUtf8(t);
  std::printf("completions of とうきょ:%s\n", listed.c_str());

  converter.stopComposition();
  const auto tokyo = converter.requestCandidates(directText(u"とうきょう"), requestOptions(dir.path(), false));
  ASSERT_FALSE(tokyo.mainResults.empty());
  ASSERT_EQ(tokyo.mainResults.front().text, u"東京");
  const auto next = converter.requestPostCompositionPredictionCandidates(tokyo.mainResults.front(), options);
  ASSERT_GE(next.size(), 5u);
  auto state = store->prepareState();
  std::string shown;
  for (const auto& p : next) {
    shown += " " + toUtf8(p.text);
    // Each is a word of the dictionary, under its own reading (or the rest of one that begins with 東京).
    const auto last = p.type.lastData();
    ASSERT_TRUE(last.has_value());
    std::vector<uint8_t> ids;
    for (const auto& ch : characters(last->ruby)) ids.push_back(store->charsID().at(ch.text()));
    const std::u16string first = characters(last->ruby).front().text();
    const auto entries = store->getDicdataFromLoudstxt3(first, store->exactMatchNodeIndices(first, ids, *state), *state);
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const DicdataElement& e) { return e.word == last->word; }))
        << toUtf8(last->word);
  }
  std::printf("next words after 東京:%s\n", shown.c_str());
}

}  // namespace
}  // namespace kanakanji
