/*
 * Checks candidate evaluation against a fake runtime by looking at the answers, the entries left
 * in the memoization cache and the fake's decode counters. Expected cache keys are rebuilt by hand
 * with the same prompt builder the evaluation uses, so a change to the key or to the cut at the
 * fixed prefix shows up here. Calls within a test depend on each other: an answered call records
 * its prompt, and asking the same prompt again sets the reuse flag and gives another key. Tests
 * that need the first key again clear the recorded prompts in between.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/Tulm.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"
#include "KanaKanjiEngine/Neural/testdata/FakeRuntimeFixture.h"

namespace kanakanji {
namespace tulm_evaluation_test {
namespace {

using Mode = ConvertRequestOptions::TulmaiVersionDependentMode;

std::vector<uint8_t> bytesOf(std::u16string_view text) {
  const std::string s = toUtf8(text);
  return {s.begin(), s.end()};
}

// Evaluation reads only the word, the ruby and the metadata of an element, so the numbers can be
// the same throughout.
DicdataElement element(std::u16string word, std::u16string ruby, DicdataElementMetadata metadata = {}) {
  return DicdataElement(std::move(word), std::move(ruby), 10, 501, -5, 0, metadata);
}

// 東京 (two kanji, 6 bytes) followed by か, for the input とうきょうか.
Candidate tokyoKa() {
  return Candidate(u"東京か", -10, ComposingCount::inputCount(6), 501,
                   {element(u"東京", u"トウキョウ"), element(u"か", u"カ")}, {}, true, true);
}

// The constraint ends exactly where the fixed part does, so the cut leaves an empty one; that is
// why expected keys hold an empty constraint.
PrefixConstraint fixedAfter(std::u16string_view fixedText, int rubyCount) {
  PrefixConstraint c;
  c.constraint = bytesOf(fixedText);
  c.fixedPrefix = PrefixConstraint::FixedPrefix{static_cast<int>(c.constraint.size()), rubyCount};
  return c;
}

// The mode that evaluation derives from a default v3 mode once the fixed text has become left
// context, needed to rebuild the prompt of a cut question.
Mode v3WithLeft(std::u16string left) {
  ConvertRequestOptions::TulmaiV3DependentMode m;
  m.leftSideContext = std::move(left);
  return Mode::makeV3(m);
}

// gtest builds a new fixture for each test, so `caches` starts empty every time, whereas the model
// comes from the process-wide handle.
class TulmEvaluation : public FakeRuntimeTest {
 protected:
  void SetUp() override {
    FakeRuntimeTest::SetUp();
    model = Tulm::shared("/models/a.gguf");
  }
  // Input, alignment and mode stay fixed here, so calls differ only in candidate, constraint, rich
  // flag and personalisation.
  CandidateEvaluationResult evaluate(const Candidate& c, const PrefixConstraint& constraint, bool rich = false,
                                     std::optional<ConvertRequestOptions::TulmaiMode::PersonalizationMode> p = {}) {
    return model->evaluateCandidateWithModel(u"とうきょうか", std::nullopt, {c}, rich, constraint, p, Mode::makeV3({}),
                                             caches);
  }
  // The model answers `continuation` after the normalised prompt.
  void modelWrites(const std::u16string& prompt, const std::u16string& continuation) {
    // The prompt is normalised because evaluation tokenises the normalised form; an expectation
    // set for the raw text could miss it.
    fake->expect(toUtf8(normalizeTulmPrompt(prompt)), toUtf8(continuation));
  }
  std::shared_ptr<Tulm> model;
  TulmaiMemoizationCache caches;
};

TEST_F(TulmEvaluation, TheKeyCoversOnlyWhatFollowsTheFixedPrefix) {
  const struct {
    PrefixConstraint constraint;
    std::u16string katakana, left, remainder;
    PrefixConstraint keyConstraint;
    std::vector<TulmCandidateSegment> segments;
  } cases[] = {
      // The whole first word is fixed: only か is asked about, after 東京 as left context.
      {fixedAfter(u"東京", 5), u"カ", u"東京", u"か", {}, {{u"か", u"カ", false}}},
      // Only 東 is fixed: 東京 does not fit into it, so both words stay.
      {fixedAfter(u"東", 2), u"キョウカ", u"東", u"京か", {}, {{u"東京", u"トウキョウ", false}, {u"か", u"カ", false}}},
  };
  // The two cases have different left contexts, so neither prompt equals the one recorded before
  // it and the reuse flag in both expected keys is false.
  for (const auto& c : cases) {
    evaluate(tokyoKa(), c.constraint);
    const std::u16string prompt = makeTulmConversionPrompt(c.katakana, std::nullopt, u"", v3WithLeft(c.left));
    TulmEvaluationCacheKey expected{prompt, c.remainder, c.remainder, c.keyConstraint, false, false, c.segments};
    EXPECT_TRUE(caches.evaluationCache.contains(expected)) << toUtf8(c.remainder);
  }
  // A fixed prefix longer than the candidate is ignored: the whole candidate against the whole constraint.
  PrefixConstraint tooLong;
  // Seven characters of 3 bytes make 21 fixed bytes against the candidate's 9, so the range check
  // fails. The expected key therefore keeps this constraint unchanged, fixed prefix included.
  tooLong.constraint = bytesOf(u"東京かなり長い");
  tooLong.fixedPrefix = PrefixConstraint::FixedPrefix{static_cast<int>(tooLong.constraint.size()), 1};
  model->tulmContext()->prevPromptBySeq.clear();
  evaluate(tokyoKa(), tooLong);
  const std::u16string whole = makeTulmConversionPrompt(u"トウキョウカ", std::nullopt, u"", Mode::makeV3({}));
  EXPECT_TRUE(caches.evaluationCache.contains(
      {whole, u"東京か", u"東京か", tooLong, false, false, {{u"東京", u"トウキョウ", false}, {u"か", u"カ", false}}}));
}

TEST_F(TulmEvaluation, UserDictionaryWordsAndLearnedFlagsEnterThePromptAndTheKey) {
  // The prompt shows the ruby in katakana while the key keeps it as given in hiragana. The second
  // element has no text and is there only to carry the learned flag.
  const Candidate c(u"凸凹", -5, ComposingCount::inputCount(4), 501,
                    {element(u"凸凹", u"でこぼこ", DicdataElementMetadata::isFromUserDictionary),
                     element(u"", u"", DicdataElementMetadata::isLearned)},
                    {}, true, true);
  model->evaluateCandidateWithModel(u"でこぼこ", std::nullopt, {c}, false, {}, std::nullopt, Mode::makeV3({}), caches);
  const std::u16string prompt = makeTulmConversionPrompt(u"デコボコ", std::nullopt, u"凸凹(デコボコ)", Mode::makeV3({}));
  EXPECT_TRUE(caches.evaluationCache.contains(
      {prompt, u"凸凹", u"凸凹", {}, false, false, {{u"凸凹", u"でこぼこ", false}, {u"", u"", true}}}));
}

TEST_F(TulmEvaluation, ARepeatedQuestionIsAnsweredFromTheCacheUnlessPersonalised) {
  const auto first = evaluate(tokyoKa(), {});
  const int decodes = fake->decodeCalls;
  // The prompt is now recorded, so the repeated question reuses the addressed prefix: a new key.
  evaluate(tokyoKa(), {});
  const int afterSecond = fake->decodeCalls;
  EXPECT_EQ(afterSecond, decodes + 1);
  // The third question has the same key as the second, reuse flag included, and must get the
  // answer the first one got without reuse.
  EXPECT_EQ(evaluate(tokyoKa(), {}), first);
  EXPECT_EQ(fake->decodeCalls, afterSecond);  // a hit: no model work

  const ConvertRequestOptions::TulmaiMode::PersonalizationMode p{5, 0.75, 0.5f, u"base", u"personal"};
  // An entry for this very question already exists, yet both personalised calls decode: the first
  // does not read it, and the second finds nothing stored by the first.
  evaluate(tokyoKa(), {}, false, p);
  evaluate(tokyoKa(), {}, false, p);
  EXPECT_EQ(fake->decodeCalls, afterSecond + 2);
}

TEST_F(TulmEvaluation, ADisagreementAsksForTheModelsStartAndIsRebasedOntoTheFixedPart) {
  const std::u16string prompt = makeTulmConversionPrompt(u"カ", std::nullopt, u"", v3WithLeft(u"東京"));
  // か is E3 81 8B in UTF-8 and が is E3 81 8C. Going byte by byte, the first two agree and the
  // third does not, so the fix is the two agreed bytes plus 8C, which is が.
  modelWrites(prompt, u"が");
  const auto expected = CandidateEvaluationResult::fixRequired(bytesOf(u"東京が"));
  EXPECT_EQ(evaluate(tokyoKa(), fixedAfter(u"東京", 5)), expected);
  // Stored relative to the evaluated part, answered rebased on a hit.
  const TulmEvaluationCacheKey key{prompt, u"か", u"か", {}, false, false, {{u"か", u"カ", false}}};
  EXPECT_EQ(caches.evaluationCache.lookup(key), CandidateEvaluationResult::fixRequired(bytesOf(u"が")));
  model->tulmContext()->prevPromptBySeq.clear();  // the same key as the first time
  const int decodes = fake->decodeCalls;
  EXPECT_EQ(evaluate(tokyoKa(), fixedAfter(u"東京", 5)), expected);
  EXPECT_EQ(fake->decodeCalls, decodes);
}

TEST_F(TulmEvaluation, AgreementPassesAndTheEndIsJudgedOnlyWhenAsked) {
  const std::u16string prompt = makeTulmConversionPrompt(u"トウキョウカ", std::nullopt, u"", Mode::makeV3({}));
  // The model's text begins with the whole candidate, so no token disagrees, and the extra な
  // matters only once the end is judged.
  modelWrites(prompt, u"東京かな");
  const auto open = evaluate(tokyoKa(), {});
  ASSERT_EQ(open.kind, CandidateEvaluationResult::Kind::pass);
  EXPECT_LT(open.score, 0);
  PrefixConstraint ending;
  ending.hasEOS = true;
  // The model would go on with な: the candidate may not end here.
  const auto closed = evaluate(tokyoKa(), ending);
  ASSERT_EQ(closed.kind, CandidateEvaluationResult::Kind::fixRequired);
  const auto ka = bytesOf(u"東京か");
  // The fix is the agreed 9 bytes plus one piece of the model's next choice, which need not be a
  // whole な, so only the agreed part is compared.
  EXPECT_EQ(std::vector<uint8_t>(closed.prefixConstraint.begin(), closed.prefixConstraint.begin() + ka.size()), ka);
}

TEST_F(TulmEvaluation, RichCandidatesNeverReuseTheAddressedPrefixAndListAlternatives) {
  evaluate(tokyoKa(), {}, true);
  const auto rich = evaluate(tokyoKa(), {}, true);  // same prompt as recorded, still not reused
  const std::u16string prompt = makeTulmConversionPrompt(u"トウキョウカ", std::nullopt, u"", Mode::makeV3({}));
  const std::vector<TulmCandidateSegment> segments{{u"東京", u"トウキョウ", false}, {u"か", u"カ", false}};
  EXPECT_TRUE(caches.evaluationCache.contains({prompt, u"東京か", u"東京か", {}, true, false, segments}));
  EXPECT_FALSE(caches.evaluationCache.contains({prompt, u"東京か", u"東京か", {}, true, true, segments}));
  // A model without a preference finds every token as likely: alternatives at ratio 1, a few only.
  ASSERT_EQ(rich.kind, CandidateEvaluationResult::Kind::pass);
  ASSERT_FALSE(rich.alternativeConstraints.empty());
  // With equal scores each of the 9 candidate tokens offers two alternatives, 18 in all, of which
  // the final cut leaves 8.
  EXPECT_LE(rich.alternativeConstraints.size(), 8u);
  EXPECT_FLOAT_EQ(rich.alternativeConstraints[0].probabilityRatio, 1.0f);
}

TEST_F(TulmEvaluation, TheCachedPromptIsNotDecodedAgain) {
  evaluate(tokyoKa(), {});
  const int before = fake->decodedTokens;
  const Candidate other(u"東京可", -11, ComposingCount::inputCount(6), 501,
                        {element(u"東京", u"トウキョウ"), element(u"可", u"カ")}, {}, true, true);
  // 東京 is shared with the first candidate but decoded again all the same, because the score rows
  // of those tokens are needed too.
  evaluate(other, {});
  // The candidate's 9 bytes, and the prompt's last token again for the row that predicts them.
  EXPECT_EQ(fake->decodedTokens - before, 10);
  EXPECT_EQ(fake->positionMismatches, 0);
}

TEST_F(TulmEvaluation, CallersOnTwoThreadsAreSerialisedByTheInferenceLock) {
  std::vector<Candidate> candidates;
  // The candidates share 東京 and differ in the last character, so `text + 2` skips two UTF-16 units
  // to reach the second word.
  for (const char16_t* text : {u"東京か", u"東京可", u"東京課", u"東京化"}) {
    candidates.emplace_back(text, -10, ComposingCount::inputCount(6), 501,
                            std::vector<DicdataElement>{element(u"東京", u"トウキョウ"), element(text + 2, u"カ")},
                            std::vector<CompleteAction>{}, true, true);
  }
  std::vector<int> passes(2, 0);
  const auto work = [&](int t) {
    for (int i = 0; i < 40; ++i) {
      // The offset by `t` makes the threads start on different candidates, and each thread counts
      // in its own element, so the counters need no lock.
      passes[static_cast<size_t>(t)] +=
          evaluate(candidates[static_cast<size_t>((i + t) % 4)], {}).kind == CandidateEvaluationResult::Kind::pass;
    }
  };
  std::thread a(work, 0), b(work, 1);
  a.join();
  b.join();
  EXPECT_EQ(passes, (std::vector<int>{40, 40}));
  // A mismatch would mean that one thread's decode had been mixed into the sequence state of the
  // other.
  EXPECT_EQ(fake->positionMismatches, 0);
}

TEST_F(TulmEvaluation, NoCandidateIsAnError) {
  EXPECT_EQ(model->evaluateCandidateWithModel(u"か", std::nullopt, {}, false, {}, std::nullopt, Mode::makeV3({}), caches),
            CandidateEvaluationResult::error());
  // The call returns before a key is built, so the error leaves no entry behind.
  EXPECT_EQ(caches.evaluationCache.size(), 0u);
}

TEST(CandidateEvaluationResultValue, EqualityHashingAndRebasing) {
  using R = CandidateEvaluationResult;
  // 0.0f and -0.0f compare equal but differ in their bits, so a hash over the raw bits would break
  // the rule that equal values hash alike.
  EXPECT_EQ(R::pass(0.0f, {}).hash(), R::pass(-0.0f, {}).hash());
  EXPECT_EQ(R::pass(0.0f, {}), R::pass(-0.0f, {}));
  EXPECT_FALSE(R::pass(1, {}) == R::fixRequired({}));
  EXPECT_FALSE(R::error() == R::wholeResult(u""));
  const std::vector<uint8_t> fixed = bytesOf(u"東");
  // Rebasing puts the fixed bytes in front of the text and of each alternative, while the score
  // and the ratios stay as they are; an error has nothing to extend.
  EXPECT_EQ(R::wholeResult(u"京").rebased(fixed), R::wholeResult(u"東京"));
  EXPECT_EQ(R::pass(-2, {{0.5f, bytesOf(u"京")}}).rebased(fixed), R::pass(-2, {{0.5f, bytesOf(u"東京")}}));
  EXPECT_EQ(R::error().rebased(fixed), R::error());
}

}  // namespace
}  // namespace tulm_evaluation_test
}  // namespace kanakanji
