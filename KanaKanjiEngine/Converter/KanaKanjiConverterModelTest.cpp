/*
 * Exercises the converter's model entry points under two fixtures, one without a model runtime and
 * one with a scripted fake, both over a small dictionary in a temporary folder. Tests script the
 * fake's continuation for a prompt, make requests, and compare results, log lines and the fake's
 * load and decode counters; a decode count that stands still shows that the model was not asked.
 * For typo correction, small recording classes take the place of the real searches. The converter
 * owns them, so tests that inspect them keep a raw pointer taken before handing them over.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CompactNGram/NGramLog.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"
#include "KanaKanjiEngine/Neural/NextInputPrediction.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"
#include "KanaKanjiEngine/Neural/TypoCorrection.h"
#include "KanaKanjiEngine/Neural/testdata/FakeRuntimeFixture.h"
#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace converter_model_test {
namespace {

using Options = ConvertRequestOptions;
using Mode = Options::TulmaiVersionDependentMode;

// Prediction and learning are off, so that answers depend on the fixture dictionary and the given
// neural mode, and not on what earlier requests taught.
Options modelOptions(const std::filesystem::path& folder, Options::TulmaiMode mode) {
  return Options(10, Options::PredictionMode::disabled, Options::PredictionMode::disabled, KeyboardLanguage::ja_JP,
                 false, false, false, LearningType::nothing, 0, false, folder, folder, TextReplacer{},
                 SpecialCandidateProviderList{}, std::move(mode), false, false, Options::TypoCorrectionMode::automatic,
                 std::nullopt);
}

// Defaults to v3 because next-input prediction refuses other versions; a test passes v2 to reach
// that refusal.
Options::TulmaiMode neuralOn(std::filesystem::path weight, Mode mode = Mode::makeV3({})) {
  return Options::TulmaiMode::on(std::move(weight), 10, false, std::nullopt, std::move(mode));
}

// The style decides what the convert target becomes: "iit" typed as roman2kana gives "いいt", with
// the last letter still pending.
ComposingText typed(std::u16string_view text, const InputStyle& style = InputStyle::direct()) {
  ComposingText t;
  t.insertAtCursorPosition(text, style);
  return t;
}

// Drops everything but the text, so two lists compare equal when the same words come in the same
// order, whatever their scores.
std::vector<std::u16string> candidateTexts(const std::vector<Candidate>& list) {
  std::vector<std::u16string> out;
  for (const auto& c : list) out.push_back(c.text);
  return out;
}

// Lines the assist reports, captured for one test.
class ModelLogCapture {
 public:
  // The sink captures this object's address, so a capture must stay where it was made. The lines
  // are declared before previous_ and thus exist by the time the sink is installed.
  ModelLogCapture() : previous_(setNGramLogSink([this](std::string_view l) { lines.emplace_back(l); })) {}
  // Restoring in the destructor also covers an ASSERT that leaves the test early.
  ~ModelLogCapture() { setNGramLogSink(previous_); }
  std::vector<std::string> lines;

 private:
  NGramLogSink previous_;
};

// Gives the reading カナ several spellings: the single word 仮名, or 蚊 followed by 名 or な. Tests that
// compare candidate lists need more than one path to see a difference.
void writeModelFixture(const std::filesystem::path& folder) {
  testing::writeFixtureDictionary(folder,
                                  {testing::word(u"仮名", u"カナ", 10, -5), testing::word(u"金", u"カネ", 10, -6),
                                   testing::word(u"蚊", u"カ", 10, -7), testing::word(u"名", u"ナ", 10, -8),
                                   testing::word(u"な", u"ナ", 10, -9)},
                                  {{0, {-1, {}}}, {10, {-2, {}}}});
}

// With the product's placeholder runtime.
class ConverterWithoutModelRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded handles are shared across converters, so one left by an earlier test could answer
    // here without any runtime.
    SharedTulmCache::resetForTesting();
    // Null puts the placeholder runtime in force, in case an earlier test installed the fake.
    installModelRuntime(nullptr);
    writeModelFixture(dir.path());
    converter = std::make_unique<KanaKanjiConverter>(std::make_shared<DicdataStore>(dir.path()));
  }
  testing::TempDir dir;
  // Declared after the folder, so it is destroyed before it.
  std::unique_ptr<KanaKanjiConverter> converter;
};

// The status is empty at first because no model state exists yet. After the request it holds "load
// ", the file URL, four spaces and the runtime's own message, all compared exactly.
TEST_F(ConverterWithoutModelRuntime, GetModelAnswersNoneAndTheStatusTellsWhy) {
  EXPECT_EQ(converter->tulmStatus(), "");
  EXPECT_EQ(converter->getModel("/no/model.gguf"), nullptr);
  EXPECT_EQ(converter->tulmStatus(),
            "load file:///no/model.gguf    cannot load the model file /no/model.gguf: this build has no model runtime");
}

// Runs the same text with the mode off and then on, ending the composition between them so that
// the second request does not build on the first.
TEST_F(ConverterWithoutModelRuntime, TheNeuralModeFallsBackToThePlainSearch) {
  const auto off = converter->requestCandidates(typed(u"かな"), modelOptions(dir.path(), Options::TulmaiMode::off()));
  EXPECT_EQ(converter->tulmStatus(), "");  // the mode off never asks for the model
  converter->stopComposition();
  const auto on = converter->requestCandidates(typed(u"かな"), modelOptions(dir.path(), neuralOn("/no/model.gguf")));
  ASSERT_FALSE(off.mainResults.empty());
  EXPECT_EQ(candidateTexts(on.mainResults), candidateTexts(off.mainResults));
  EXPECT_EQ(candidateTexts(on.firstClauseResults), candidateTexts(off.firstClauseResults));
  // Finding the text at position 0 is a starts-with check; the reason that follows is pinned by
  // the test above.
  EXPECT_EQ(converter->tulmStatus().rfind("load file:///no/model.gguf    ", 0), 0u) << converter->tulmStatus();
}

// The cases follow the order in which the method checks: mode, then version, then model. The first
// two return before the model is asked for, so a bad path does not matter to them.
TEST_F(ConverterWithoutModelRuntime, NextInputPredictionRefusesWithItsThreeMessages) {
  const struct {
    Options::TulmaiMode mode;
    std::string message;
  } cases[] = {
      {Options::TulmaiMode::off(), "tulm mode is disabled"},
      {neuralOn("/no/model.gguf", Mode::makeV2({})), "input prediction requires tulm-v3 models"},
      {neuralOn("/no/model.gguf"), "tulm-v3 model unavailable"},
  };
  for (const auto& c : cases) {
    // A new capture for each case, so the log must hold exactly that case's one message.
    ModelLogCapture log;
    const auto result = converter->predictNextInputText(u"", typed(u"かな"), 5, 1, std::nullopt,
                                                        modelOptions(dir.path(), c.mode), InputStyle::direct());
    EXPECT_EQ(result, (NextInputPredictionResult{u"", 0}));
    EXPECT_EQ(log.lines, std::vector<std::string>{c.message});
  }
}

// Covers both language-model choices: the neural one fails at loading, the n-gram one has no files
// to read.
TEST_F(ConverterWithoutModelRuntime, TypoCorrectionAnswersNothingWithoutAModelOrModelFiles) {
  const ExperimentalTypoCorrectionConfig tulm({ExperimentalTypoCorrectionConfig::TulmLanguageModel{}}, 32, 64, 5,
                                              std::nullopt, 1, 1, 1);
  {
    ModelLogCapture log;
    EXPECT_TRUE(converter
                    ->experimentalRequestTypoCorrection(u"", typed(u"かな"), modelOptions(dir.path(), neuralOn("/no/m")),
                                                        InputStyle::direct(), tulm)
                    .empty());
    // The placeholder's reason reaches the log.
    EXPECT_EQ(log.lines, std::vector<std::string>{"typo correction: no model: load file:///no/m    cannot load the "
                                                  "model file /no/m: this build has no model runtime"});
  }
  // The sizes 0 and -3 are out of range on purpose; the checks below show that the configuration
  // raises both to 1.
  const ExperimentalTypoCorrectionConfig ngram(
      {ExperimentalTypoCorrectionConfig::NGramLanguageModel{(dir.path() / "lm").u16string(), 5, 0.75}}, 0, -3, 1,
      std::nullopt, 1, 1, 1);
  EXPECT_EQ(ngram.beamSize, 1);
  EXPECT_EQ(ngram.topK, 1);
  // The mode is off, yet the n-gram branch still runs, as it comes before the mode check. No file
  // with the "lm" prefix was written, so the answer is empty.
  EXPECT_TRUE(converter->experimentalRequestTypoCorrection(u"", typed(u"かな"), modelOptions(dir.path(), Options::TulmaiMode::off()),
                                                           InputStyle::direct(), ngram)
                  .empty());
}

// With the fake runtime.
class ConverterWithFakeModel : public FakeRuntimeTest {
 protected:
  // Overriding SetUp hides the base version, so it is called by hand first to put the fake runtime
  // in place.
  void SetUp() override {
    FakeRuntimeTest::SetUp();
    writeModelFixture(dir.path());
    converter = std::make_unique<KanaKanjiConverter>(std::make_shared<DicdataStore>(dir.path()));
  }
  // The minimum length is fixed at 1 and no entropy limit is given, which leaves the count as the
  // bound the tests vary.
  NextInputPredictionResult predict(std::u16string_view left, const ComposingText& text, int count,
                                    const InputStyle& style = InputStyle::direct(),
                                    const std::filesystem::path& model = "/models/a.gguf") {
    return converter->predictNextInputText(left, text, count, 1, std::nullopt, modelOptions(dir.path(), neuralOn(model)),
                                           style);
  }
  // Builds the prompt with the same functions as the converter, since the fake is keyed by prompt
  // text. The settled text must leave out pending letters: for "いいt" it is "いい". The continuation
  // is given in katakana, as the model writes it.
  void modelContinues(std::u16string_view left, std::u16string_view settled, std::u16string_view continuation) {
    const auto prompt = makeTulmInputPredictionPrompt(left, settled, Mode::makeV3({}));
    fake->expect(toUtf8(normalizeTulmPrompt(*prompt)), toUtf8(continuation));
  }
  testing::TempDir dir;
  std::unique_ptr<KanaKanjiConverter> converter;
};

// Counts the language-model resets of its session caches and the searches it is asked for.
struct RecordingSearches : TypoCorrectionSearches {
  // The counter belongs to the searches object, so resets of several session caches add up in one
  // place. A cache must not be reset after that object is gone.
  struct Cache : TulmaiTypoGenerationCache {
    explicit Cache(int* resets) : resets(resets) {}
    void resetLanguageModelCaches() override { ++*resets; }
    int* resets;
  };
  std::unique_ptr<TulmaiTypoGenerationCache> makeSessionCache() override { return std::make_unique<Cache>(&resets); }
  std::vector<TulmaiTypoCandidate> ngramTypoCandidates(const NGramContext& context, std::u16string_view,
                                                       const ComposingText&, const InputStyle&,
                                                       const ExperimentalTypoCorrectionConfig&,
                                                       TulmaiTypoGenerationCache&) override {
    // Passes the context's namespace back as the converted text, so the test can see which n-gram
    // files and parameters were resolved.
    return {{u"ngram", context.cacheNamespace, 0, 0, 0, 1}};
  }
  std::vector<TulmaiTypoCandidate> modelTypoCandidates(Tulm& model, std::u16string_view, const ComposingText&,
                                                       const InputStyle&, const ExperimentalTypoCorrectionConfig&,
                                                       TulmaiTypoGenerationCache&) override {
    const bool lockHeld = !model.inferenceLock().try_lock();
    // A successful try took the lock, so it has to be given back before the converter goes on.
    if (!lockHeld) model.inferenceLock().unlock();
    // Reports the lock's state as text, the one channel the test has to what happened inside the
    // search.
    return {{u"model", lockHeld ? u"locked" : u"unlocked", 0, 0, 0, 1}};
  }
  int resets = 0;
};

TEST_F(ConverterWithFakeModel, GetModelLoadsOnceAndANewModelStartsFreshCaches) {
  auto searches = std::make_unique<RecordingSearches>();
  // Taken before the move; it stays valid as long as the converter keeps these searches.
  RecordingSearches* recording = searches.get();
  converter->setTypoCorrectionSearches(std::move(searches));
  // The mode is off, so the prediction is refused, but the session entry and its typo cache are
  // made before that check. Without them the load below would find nothing to reset and the count
  // would stay 0.
  converter->predictNextInputText(u"", typed(u"か"), 0, 1, std::nullopt, modelOptions(dir.path(), Options::TulmaiMode::off()),
                                  InputStyle::direct());  // makes the default session's caches
  // Holding this pointer keeps the old cache alive, so a new one cannot turn up at the same
  // address and pass for it.
  const auto memo = converter->tulmaiMemoizationCache();

  auto first = converter->getModel("/models/a.gguf");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(converter->tulmStatus(), "load file:///models/a.gguf");
  EXPECT_NE(converter->tulmaiMemoizationCache(), memo);
  // One session exists, so one load means one reset.
  EXPECT_EQ(recording->resets, 1);
  const auto afterLoad = converter->tulmaiMemoizationCache();

  EXPECT_EQ(converter->getModel("/models/a.gguf"), first);
  EXPECT_EQ(fake->loadCalls.size(), 1u);
  EXPECT_EQ(converter->tulmaiMemoizationCache(), afterLoad);  // the same model keeps its answers
  EXPECT_EQ(recording->resets, 1);

  // Another converter naming the same file shares the handle.
  KanaKanjiConverter second(std::make_shared<DicdataStore>(dir.path()));
  // The second converter has its own state and has loaded nothing itself, so an equal handle and
  // an unchanged load count show that it came from the shared cache.
  EXPECT_EQ(second.getModel("/models/a.gguf"), first);
  EXPECT_EQ(fake->loadCalls.size(), 1u);

  // A failure keeps the handle held before.
  EXPECT_EQ(converter->getModel("/models/none.gguf"), nullptr);
  EXPECT_EQ(converter->tulmStatus(), "load file:///models/none.gguf    the fake has no model at /models/none.gguf");
  // The failed load left the first handle in place, so this is answered by the URL comparison.
  EXPECT_EQ(converter->getModel("/models/a.gguf"), first);
}

TEST_F(ConverterWithFakeModel, NextInputPredictionGeneratesThenServesFromItsCache) {
  // The script is longer than what is asked for: a count of 3 takes テンキ out of テンキデスネ, and the
  // answer comes back in hiragana.
  modelContinues(u"きょうは", u"いい", u"テンキデスネ");
  const auto generated = predict(u"きょうは", typed(u"いい"), 3);
  EXPECT_EQ(generated, (NextInputPredictionResult{u"てんき", 0}));

  // Typing along the prediction is answered without the model.
  const int decodes = fake->decodeCalls;
  // The stored prediction runs from "いい" to "いいてんき". With "いいて" typed, "んき" is left, which is
  // fewer than the 5 asked for and is still served as it is.
  EXPECT_EQ(predict(u"きょうは", typed(u"いいて"), 5), (NextInputPredictionResult{u"んき", 0}));
  EXPECT_EQ(fake->decodeCalls, decodes);

  // Another left context is another question: the model again.
  predict(u"あしたは", typed(u"いいて"), 5);
  // The left context is part of the cache key, so the same typed text misses.
  EXPECT_GT(fake->decodeCalls, decodes);
}

TEST_F(ConverterWithFakeModel, PendingRomajiIsReplacedByAContinuationThatStartsWithItsKana) {
  // Typed in romaji, "ii" settles as "いい" and the "t" waits for its vowel, so there is one pending
  // letter.
  const ComposingText text = typed(u"iit", InputStyle::roman2kana());
  ASSERT_EQ(text.convertTarget(), u"いいt");
  modelContinues(u"", u"いい", u"テンキ");
  // The 1 tells the caller to drop the "t" before adding "てんき"; with 0 the text would read
  // "いいtてんき".
  EXPECT_EQ(predict(u"", text, 3, InputStyle::roman2kana()), (NextInputPredictionResult{u"てんき", 1}));

  // A model that would go on with a kana the pending letter cannot become is steered to one it can.
  converter->stopComposition();
  // The earlier rule answers the same prompt with テンキ, so it has to go before カナ is scripted.
  fake->forgetRules();
  modelContinues(u"", u"いい", u"カナ");
  const auto steered = predict(u"", text, 1, InputStyle::roman2kana());
  // "t" cannot become カ, so the scripted start is ruled out and one that "t" can become, タ, is
  // taken. It is answered as "た" and still replaces the one pending letter.
  EXPECT_EQ(steered, (NextInputPredictionResult{u"た", 1}));
}

TEST_F(ConverterWithFakeModel, CountZeroAnswersThePendingCountAndLeavesTheCacheEmpty) {
  modelContinues(u"", u"いい", u"テンキ");
  const ComposingText text = typed(u"iit", InputStyle::roman2kana());
  // A count of 0 skips the model, but the split has already been made, so the pending "t" is still
  // counted.
  EXPECT_EQ(predict(u"", text, 0, InputStyle::roman2kana()), (NextInputPredictionResult{u"", 1}));
  EXPECT_EQ(predict(u"", typed(u"いい"), 0), (NextInputPredictionResult{u"", 0}));
  const int decodes = fake->decodeCalls;
  EXPECT_EQ(decodes, 0);  // nothing asked of the model
  // Had the requests with count 0 stored an empty prediction, this one could have been answered
  // from it. Two characters of テンキ give "てん".
  EXPECT_EQ(predict(u"", typed(u"いい"), 2), (NextInputPredictionResult{u"てん", 0}));
  EXPECT_GT(fake->decodeCalls, decodes);  // the empty cache served nothing
}

TEST_F(ConverterWithFakeModel, AnUnloadableModelIsReportedAndTheCacheIsCleared) {
  modelContinues(u"", u"いい", u"テンキ");
  ASSERT_EQ(predict(u"", typed(u"いい"), 3), (NextInputPredictionResult{u"てんき", 0}));
  // Set up after the successful prediction, so that it records the failing request alone.
  ModelLogCapture log;
  // The text "いいて" would continue the stored prediction, but the other model path makes the key
  // differ, and the entry is dropped before the load is tried.
  EXPECT_EQ(predict(u"", typed(u"いいて"), 3, InputStyle::direct(), "/models/none.gguf"),
            (NextInputPredictionResult{u"", 0}));
  EXPECT_EQ(log.lines, std::vector<std::string>{"tulm-v3 model unavailable"});
  // The earlier prediction went with the failure: the first model is asked again.
  const int decodes = fake->decodeCalls;
  // Back on the first model the key and text would fit the old prediction, so a rise in decodes
  // shows that it is really gone.
  predict(u"", typed(u"いいて"), 3);
  EXPECT_GT(fake->decodeCalls, decodes);
}

// With a model loaded the conversion goes through the model's judgement: only judged paths come
// from the lattice. The fake answers no judgement, so the plain search's best leads unchanged.
TEST_F(ConverterWithFakeModel, TheNeuralModeWithAModelAnswersTheJudgedConversion) {
  // The plain answer is taken first as the yardstick, and the composition is ended so that the
  // judged conversion starts anew.
  const auto off = converter->requestCandidates(typed(u"かな"), modelOptions(dir.path(), Options::TulmaiMode::off()));
  converter->stopComposition();
  const int decodes = fake->decodeCalls;
  const auto on = converter->requestCandidates(typed(u"かな"), modelOptions(dir.path(), neuralOn("/models/a.gguf")));
  ASSERT_FALSE(on.mainResults.empty());
  ASSERT_FALSE(off.mainResults.empty());
  EXPECT_EQ(on.mainResults[0].text, off.mainResults[0].text);
  EXPECT_NE(candidateTexts(on.mainResults), candidateTexts(off.mainResults));
  EXPECT_GT(fake->decodeCalls, decodes);  // the model was asked
  EXPECT_EQ(converter->tulmStatus(), "load file:///models/a.gguf");
}

// The converter's answers outlive a composition: the same text typed again is answered from them.
TEST_F(ConverterWithFakeModel, TheSameTextAgainIsAnsweredWithoutTheModel) {
  const auto options = modelOptions(dir.path(), neuralOn("/models/a.gguf"));
  const auto first = converter->requestCandidates(typed(u"かな"), options);
  converter->stopComposition();
  const int decodes = fake->decodeCalls;
  const auto again = converter->requestCandidates(typed(u"かな"), options);
  // Measured across the second request only. The memoization cache lives in the converter's shared
  // state and not in a session entry, so ending a composition leaves it in place.
  EXPECT_EQ(fake->decodeCalls, decodes);
  EXPECT_EQ(candidateTexts(again.mainResults), candidateTexts(first.mainResults));
}

// The model-assisted conversion looks its words up itself: when the neural mode is switched off
// mid-composition, the plain search must not take the words it kept from an older input as this one's.
TEST_F(ConverterWithFakeModel, SwitchingTheNeuralModeOffMidCompositionLooksTheWordsUpAgain) {
  const auto off = modelOptions(dir.path(), Options::TulmaiMode::off());
  const auto on = modelOptions(dir.path(), neuralOn("/models/a.gguf"));
  // A separate converter that never runs the neural mode supplies the expected answers.
  KanaKanjiConverter fresh(std::make_shared<DicdataStore>(dir.path()));
  const auto expected = fresh.requestCandidates(typed(u"かな"), off);
  ASSERT_FALSE(expected.mainResults.empty());

  // Leaves the plain search with the words of "か". The neural request then moves the input on to
  // "かな" by its own lookup, so what the plain search kept is one character behind.
  converter->requestCandidates(typed(u"か"), off);
  converter->requestCandidates(typed(u"かな"), on);
  const auto after = converter->requestCandidates(typed(u"かな"), off);
  EXPECT_EQ(candidateTexts(after.mainResults), candidateTexts(expected.mainResults));
  // The text equals that of the request just before, so comparing the inputs alone would call the
  // lattice unchanged and reuse the words of "か".
  EXPECT_NE(converter->lastLatticeStatistics().path, KanaKanjiConverter::LatticeStatistics::Path::unchanged);

  // Typing on in the plain search keeps its own words again.
  const auto longer = converter->requestCandidates(typed(u"かなか"), off);
  EXPECT_EQ(candidateTexts(longer.mainResults), candidateTexts(fresh.requestCandidates(typed(u"かなか"), off).mainResults));
  // The plain request for "かな" has refreshed the kept words, so adding one character is an
  // ordinary change to them again.
  EXPECT_EQ(converter->lastLatticeStatistics().path, KanaKanjiConverter::LatticeStatistics::Path::changed);
}

TEST_F(ConverterWithFakeModel, TypoCorrectionReachesItsSearchesOnlyWithAModelOrModelFiles) {
  auto searches = std::make_unique<RecordingSearches>();
  converter->setTypoCorrectionSearches(std::move(searches));
  const ExperimentalTypoCorrectionConfig tulm({ExperimentalTypoCorrectionConfig::TulmLanguageModel{}}, 32, 64, 5,
                                              std::nullopt, 1, 1, 1);
  // The recording searches answer one candidate whenever they are asked, so an empty list proves
  // that the request stopped before them.
  EXPECT_TRUE(converter->experimentalRequestTypoCorrection(u"", typed(u"かな"), modelOptions(dir.path(), Options::TulmaiMode::off()),
                                                           InputStyle::direct(), tulm)
                  .empty());
  const auto byModel = converter->experimentalRequestTypoCorrection(
      u"", typed(u"かな"), modelOptions(dir.path(), neuralOn("/models/a.gguf")), InputStyle::direct(), tulm);
  ASSERT_EQ(byModel.size(), 1u);
  EXPECT_EQ(byModel[0].convertedText, u"locked");  // the search runs under the inference lock

  const std::string prefix = (dir.path() / "lm").string();
  // The n-gram context resolves only with its files present. Their content does not matter here,
  // because the recording searches do not read them.
  for (const char* suffix : NGramCache::fileSuffixes) std::ofstream(prefix + suffix) << "x";
  const ExperimentalTypoCorrectionConfig ngram(
      {ExperimentalTypoCorrectionConfig::NGramLanguageModel{toUtf16(prefix), 3, 0.0}}, 8, 8, 5, std::nullopt, 1, 1, 1);
  // The neural mode is off on purpose: the n-gram choice must not depend on it.
  const auto byNgram = converter->experimentalRequestTypoCorrection(
      u"", typed(u"かな"), modelOptions(dir.path(), Options::TulmaiMode::off()), InputStyle::direct(), ngram);
  ASSERT_EQ(byNgram.size(), 1u);
  // The namespace joins the prefix, n and d, so differing parameters get differing names; d = 0.0
  // is written as 0.
  EXPECT_EQ(byNgram[0].convertedText, toUtf16(prefix) + u"|n=3|d=0");
}

// Sees the session cache's last metrics at the moment its model search is asked.
struct MetricsSeeingSearches : TypoCorrectionSearches {
  std::unique_ptr<TulmaiTypoGenerationCache> makeSessionCache() override {
    auto cache = std::make_unique<TulmaiTypoGenerationCache>();
    // Remembers the newest cache. The test uses a single session, so this is that session's cache,
    // still owned by the converter.
    made = cache.get();
    return cache;
  }
  std::vector<TulmaiTypoCandidate> modelTypoCandidates(Tulm&, std::u16string_view, const ComposingText&,
                                                       const InputStyle&, const ExperimentalTypoCorrectionConfig&,
                                                       TulmaiTypoGenerationCache& cache) override {
    // Copied at the moment of the call, because the cache goes on being used and changed
    // afterwards.
    seen = cache.lastMetrics;
    return {};
  }
  TulmaiTypoGenerationCache* made = nullptr;
  // Empty means the search was never asked, which differs from being asked with zero metrics.
  std::optional<TulmaiTypoGenerationMetrics> seen;
};

TEST_F(ConverterWithFakeModel, AModelTypoRequestStartsWithZeroMetrics) {
  auto searches = std::make_unique<MetricsSeeingSearches>();
  MetricsSeeingSearches* seeing = searches.get();
  converter->setTypoCorrectionSearches(std::move(searches));
  const ExperimentalTypoCorrectionConfig tulm({ExperimentalTypoCorrectionConfig::TulmLanguageModel{}}, 32, 64, 5,
                                              std::nullopt, 1, 1, 1);
  // Only the model path varies between requests, so the differences seen come from whether the
  // model loads.
  const auto request = [&](const char* model) {
    return converter->experimentalRequestTypoCorrection(u"", typed(u"かな"), modelOptions(dir.path(), neuralOn(model)),
                                                        InputStyle::direct(), tulm);
  };
  // The first request creates the session and with it the cache that seeing->made points to.
  request("/models/a.gguf");
  ASSERT_NE(seeing->made, nullptr);
  TulmaiTypoGenerationMetrics earlier;
  // Values other than zero, so that a reset can be told from metrics left alone.
  earlier.stepCount = 7;
  earlier.lmEvaluationCount = 3;

  // A model that cannot be loaded answers before anything is touched.
  seeing->made->lastMetrics = earlier;
  seeing->seen.reset();
  request("/models/none.gguf");
  EXPECT_FALSE(seeing->seen.has_value());
  // The metrics are zeroed after the model and its context are confirmed, so the failed request
  // keeps the earlier counts.
  EXPECT_EQ(seeing->made->lastMetrics, earlier);

  request("/models/a.gguf");
  ASSERT_TRUE(seeing->seen.has_value());
  // The 7 and 3 set above must be gone by the time the search is called, not merely when it has
  // finished.
  EXPECT_EQ(*seeing->seen, TulmaiTypoGenerationMetrics{});
}

TEST_F(ConverterWithFakeModel, TypoCorrectionWithTheModelRanksByTheModel) {
  // The correction prompt is built from the left context alone; the scripted continuation is the
  // kana that the model then favours.
  fake->expect(toUtf8(normalizeTulmPrompt(makeTulmTypoCorrectionPrompt(u"きょうは"))), toUtf8(u"コンニチハ"));
  ExperimentalTypoCorrectionConfig tulm({ExperimentalTypoCorrectionConfig::TulmLanguageModel{}}, 32, 64, 5,
                                        std::nullopt, 1, 1.5f, 1);
  tulm.collectsPerformanceMetrics = true;
  // The typed "kpnnnichiha" has a "p" where the neighbouring key "o" was meant. Replacing it gives
  // ko, nn, ni, chi, ha, which reads コンニチハ and matches the scripted continuation, so it must rank
  // first.
  const auto candidates = converter->experimentalRequestTypoCorrection(
      u"きょうは", typed(u"kpnnnichiha", InputStyle::roman2kana()), modelOptions(dir.path(), neuralOn("/models/a.gguf")),
      InputStyle::roman2kana(), tulm);
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates[0].correctedInput, u"konnnichiha");
  EXPECT_EQ(candidates[0].convertedText, u"コンニチハ");
  // Shows that the ranking asked the model and did not come from the key distances alone.
  EXPECT_GT(fake->decodeCalls, 0);
}

}  // namespace
}  // namespace converter_model_test
}  // namespace kanakanji
