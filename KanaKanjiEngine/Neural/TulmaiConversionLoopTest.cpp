#include "KanaKanjiEngine/Neural/TulmaiConversionLoop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace tulmai_conversion_loop_test {
namespace {

using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;
using Verdict = CandidateEvaluationResult;

std::vector<uint8_t> bytesOf(std::u16string_view text) {
  const std::string s = toUtf8(std::u16string(text));
  return {s.begin(), s.end()};
}

ComposingText typedReading(std::u16string_view text) {
  ComposingText t;
  const bool romaji = !text.empty() && text[0] < 0x80;
  t.insertAtCursorPosition(text, romaji ? InputStyle::roman2kana() : InputStyle::direct());
  return t;
}

// Answers the scripted verdicts in order and records what it was asked.
class ScriptedEvaluator : public TulmaiCandidateEvaluator {
 public:
  struct Call {
    std::u16string input;
    std::optional<int> alignment;
    std::u16string candidate;
    std::vector<uint8_t> constraint;
  };
  explicit ScriptedEvaluator(std::vector<Verdict> script) : script_(script.begin(), script.end()) {}
  Verdict evaluate(std::u16string_view input, std::optional<int> alignmentPosition, const Candidate& candidate,
                   const PrefixConstraint& constraint) override {
    calls.push_back({std::u16string(input), alignmentPosition, candidate.text, constraint.constraint});
    if (script_.empty()) return Verdict::error();
    Verdict v = script_.front();
    script_.pop_front();
    return v;
  }
  std::vector<Call> calls;

 private:
  std::deque<Verdict> script_;
};

std::vector<std::u16string> resultTexts(const TulmaiConversionResult& r) {
  std::vector<std::u16string> out;
  for (const auto& p : r.result->prevs) {
    std::u16string text;
    for (const auto* link = p.get(); link && link->prev; link = link->prev.get()) text = link->payload->data.word + text;
    out.push_back(text);
  }
  return out;
}

std::optional<std::u16string> textOf(const std::optional<Candidate>& c) {
  return c ? std::optional<std::u16string>(c->text) : std::nullopt;
}

// Reading あい: the search prefers 愛, then 相; 藍 is only reached under a constraint.
class TulmaiConversionLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFixtureDictionary(dir_.path(),
                           {word(u"愛", u"アイ", 10, -3), word(u"相", u"アイ", 10, -3.5), word(u"藍", u"アイ", 10, -9),
                            word(u"亜", u"ア", 10, -6), word(u"胃", u"イ", 10, -6), word(u"鵜", u"ウ", 10, -4)},
                           {{0, {-1, {}}}, {10, {-1, {}}}});
    store_ = std::make_unique<DicdataStore>(dir_.path());
    state_ = store_->prepareState();
  }
  TulmaiConversionResult convert(const ComposingText& text, ScriptedEvaluator& evaluator, int limit,
                                 const std::optional<TulmaiCache>& cache = std::nullopt,
                                 TulmaiMemoizationCache* memo = nullptr) {
    return convertWithModelConstraint(Kana2Kanji{*store_}, text, evaluator, cache, {limit, false, false, memo, {}},
                                      *state_);
  }
  TempDir dir_;
  std::unique_ptr<DicdataStore> store_;
  std::unique_ptr<DicdataStoreState> state_;
};

// What each script of verdicts leaves: the judged candidates (newest first), the calls made, and the
// cache the session keeps.
TEST_F(TulmaiConversionLoopTest, VerdictsDecideTheResultListAndTheSessionCache) {
  struct Case {
    const char* name;
    std::vector<Verdict> script;
    int limit;
    std::vector<std::u16string> results;
    std::vector<std::u16string> judged;
    std::u16string keptConstraint;
    bool keptEOS;
    std::optional<std::u16string> satisfying;
    std::optional<std::u16string> evaluated;
  };
  const Case cases[] = {
      {"pass at once", {Verdict::pass(0, {})}, 5, {u"愛"}, {u"愛"}, u"", false, u"愛", u"愛"},
      {"fix met by another candidate retries it",
       {Verdict::fixRequired(bytesOf(u"相")), Verdict::pass(0, {})},
       5, {u"相", u"愛"}, {u"愛", u"相"}, u"相", false, u"相", u"相"},
      {"a fix met far down the list retries that candidate",
       {Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})},
       5, {u"藍", u"愛"}, {u"愛", u"藍"}, u"藍", false, u"藍", u"藍"},
      {"budget spent: the unjudged best is answered",
       {Verdict::fixRequired(bytesOf(u"藍"))},
       1, {u"藍", u"愛"}, {u"愛"}, u"藍", false, u"藍", std::nullopt},
      {"no budget: no call", {}, 0, {u"愛"}, {}, u"", false, u"愛", std::nullopt},
      {"whole result ends the text there",
       {Verdict::wholeResult(u"藍"), Verdict::pass(0, {})},
       5, {u"藍", u"愛"}, {u"愛", u"藍"}, u"藍", true, u"藍", u"藍"},
      {"a fix no path meets drops the constraint",
       {Verdict::fixRequired(bytesOf(u"犬"))},
       5, {u"愛"}, {u"愛"}, u"", false, std::nullopt, std::nullopt},
      {"no judgement keeps the judged candidate", {Verdict::error()}, 5, {u"愛"}, {u"愛"}, u"", false, u"愛", u"愛"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEvaluator evaluator(c.script);
    const auto r = convert(typedReading(u"あい"), evaluator, c.limit);
    EXPECT_EQ(resultTexts(r), c.results);
    std::vector<std::u16string> judged;
    for (const auto& call : evaluator.calls) judged.push_back(call.candidate);
    EXPECT_EQ(judged, c.judged);
    EXPECT_EQ(r.cache.prefixConstraint.constraint, bytesOf(c.keptConstraint));
    EXPECT_EQ(r.cache.prefixConstraint.hasEOS, c.keptEOS);
    EXPECT_EQ(textOf(r.cache.satisfyingCandidate), c.satisfying);
    EXPECT_EQ(textOf(r.cache.evaluatedSatisfyingCandidate), c.evaluated);
    EXPECT_EQ(r.cache.inputData.convertTarget(), u"あい");
    ASSERT_TRUE(r.cache.cachedLattice.has_value());
    EXPECT_FALSE(r.cache.cachedLattice->inputIndexedNodes.empty());
  }
}

// Each candidate judged goes in front of those judged before, whether it came from the same search
// (a retry) or from a search under the fix. On あいう the first search finds 愛鵜 相鵜 愛う 相う 愛ウ
// 相ウ, but nothing starting with 藍.
TEST_F(TulmaiConversionLoopTest, EveryJudgedCandidateStaysInTheResultNewestFirst) {
  const struct {
    const char* name;
    std::vector<Verdict> script;
    std::vector<std::u16string> results;
  } cases[] = {
      {"two retries", {Verdict::fixRequired(bytesOf(u"相")), Verdict::fixRequired(bytesOf(u"相う")), Verdict::pass(0, {})},
       {u"相う", u"相鵜", u"愛鵜"}},
      {"a search under the fix", {Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})}, {u"藍鵜", u"愛鵜"}},
      {"a retry, then a search under a fix replacing the constraint",
       {Verdict::fixRequired(bytesOf(u"相")), Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})},
       {u"藍鵜", u"相鵜", u"愛鵜"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEvaluator evaluator(c.script);
    const auto r = convert(typedReading(u"あいう"), evaluator, 5);
    EXPECT_EQ(resultTexts(r), c.results);
    std::vector<std::u16string> judged;
    for (const auto& call : evaluator.calls) judged.push_back(call.candidate);
    EXPECT_EQ(judged, std::vector<std::u16string>(c.results.rbegin(), c.results.rend()));
    EXPECT_EQ(textOf(r.cache.satisfyingCandidate), std::optional<std::u16string>(c.results.front()));
  }
}

// The model's other likely starts follow the accepted candidate: a path already found when one fits
// (any confidence above a quarter), a search of its own only when the model is fairly sure. On あいう
// the first search reaches 鵜 only from 愛 and 相, so 藍鵜 needs a search of its own.
TEST_F(TulmaiConversionLoopTest, RichCandidatesAddTheModelsAlternativesAfterTheAcceptedOne) {
  using Alternative = CandidateEvaluationResult::AlternativeConstraint;
  const auto untilEnd = [](std::u16string_view text) {
    std::vector<uint8_t> b = bytesOf(text);
    const std::vector<uint8_t> separator = bytesOf(u"\uEE08");
    b.insert(b.end(), separator.begin(), separator.end());
    return b;
  };
  const struct {
    const char* name;
    std::vector<Alternative> alternatives;
    std::vector<std::u16string> results;
  } cases[] = {
      {"a found path starts with it", {{0.3f, bytesOf(u"相")}}, {u"愛鵜", u"相鵜"}},
      {"too unlikely", {{0.25f, bytesOf(u"相")}}, {u"愛鵜"}},
      {"nothing found and not sure enough", {{0.3f, bytesOf(u"藍")}}, {u"愛鵜"}},
      {"nothing found but sure: searched", {{0.6f, bytesOf(u"藍")}}, {u"愛鵜", u"藍鵜"}},
      {"the separator asks for the whole text", {{0.3f, untilEnd(u"相鵜")}}, {u"愛鵜", u"相鵜"}},
      {"a found path only starting with a whole text", {{0.3f, untilEnd(u"相")}}, {u"愛鵜"}},
      {"kept in the model's order", {{0.6f, bytesOf(u"藍")}, {0.3f, bytesOf(u"相")}}, {u"愛鵜", u"藍鵜", u"相鵜"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedEvaluator evaluator({Verdict::pass(0, c.alternatives)});
    const auto r = convertWithModelConstraint(Kana2Kanji{*store_}, typedReading(u"あいう"), evaluator, std::nullopt,
                                              {5, true, false, nullptr, {}}, *state_);
    EXPECT_EQ(resultTexts(r), c.results);
    EXPECT_EQ(textOf(r.cache.satisfyingCandidate), std::optional<std::u16string>(u"愛鵜"));
  }
}

TEST_F(TulmaiConversionLoopTest, TheSecondJudgementSeesTheGrownConstraint) {
  ScriptedEvaluator evaluator({Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})});
  convert(typedReading(u"あい"), evaluator, 5);
  ASSERT_EQ(evaluator.calls.size(), 2u);
  EXPECT_TRUE(evaluator.calls[0].constraint.empty());
  EXPECT_EQ(evaluator.calls[1].constraint, bytesOf(u"藍"));
}

TEST_F(TulmaiConversionLoopTest, PendingRomajiIsAnsweredWithoutTheModel) {
  ScriptedEvaluator evaluator({Verdict::fixRequired(bytesOf(u"藍"))});
  const auto r = convert(typedReading(u"aik"), evaluator, 5);
  EXPECT_TRUE(evaluator.calls.empty());
  ASSERT_EQ(r.result->prevs.size(), 1u);
  EXPECT_FALSE(r.cache.satisfyingCandidate.has_value());
  EXPECT_FALSE(r.cache.evaluatedSatisfyingCandidate.has_value());
}

// The text up to the cursor is converted; the model reads the whole text with the cursor marked.
TEST_F(TulmaiConversionLoopTest, TheCursorCutsTheConversionButNotTheJudgedText) {
  ComposingText text = typedReading(u"あいう");
  text.moveCursorFromCursorPosition(-1);
  ScriptedEvaluator evaluator({Verdict::pass(0, {})});
  const auto r = convert(text, evaluator, 5);
  ASSERT_EQ(evaluator.calls.size(), 1u);
  EXPECT_EQ(evaluator.calls[0].input, u"あいう");
  EXPECT_EQ(evaluator.calls[0].alignment, std::optional<int>(2));
  EXPECT_EQ(evaluator.calls[0].candidate, u"愛");
  EXPECT_EQ(r.cache.inputData.convertTarget(), u"あい");
}

// The next keystroke starts from what the session settled on: the agreed prefix is the new start.
TEST_F(TulmaiConversionLoopTest, TheNextConversionStartsFromTheSettledConstraint) {
  ScriptedEvaluator first({Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})});
  const auto settled = convert(typedReading(u"あい"), first, 5);
  ScriptedEvaluator second({Verdict::pass(0, {})});
  const auto r = convert(typedReading(u"あいう"), second, 5, settled.cache);
  ASSERT_EQ(second.calls.size(), 1u);
  EXPECT_EQ(second.calls[0].constraint, bytesOf(u"藍"));
  EXPECT_EQ(resultTexts(r), std::vector<std::u16string>{u"藍鵜"});
}

// A candidate the user accepted stays the start of the conversions that follow while the input
// still begins with its reading.
TEST_F(TulmaiConversionLoopTest, AnAcceptedCandidateStartsTheNextConversion) {
  ScriptedEvaluator chooser({Verdict::fixRequired(bytesOf(u"相")), Verdict::pass(0, {})});
  const std::optional<Candidate> taken = convert(typedReading(u"あい"), chooser, 5).cache.satisfyingCandidate;
  ASSERT_TRUE(taken.has_value());
  const TulmaiCache accepted = TulmaiCache::afterFirstAcceptance(*taken, typedReading(u"あい"));
  ScriptedEvaluator evaluator({Verdict::pass(0, {})});
  const auto r = convert(typedReading(u"あいう"), evaluator, 5, accepted);
  ASSERT_EQ(evaluator.calls.size(), 1u);
  EXPECT_EQ(evaluator.calls[0].constraint, bytesOf(u"相"));
  EXPECT_EQ(resultTexts(r), std::vector<std::u16string>{u"相鵜"});
  EXPECT_EQ(textOf(r.cache.prefixCandidate), std::optional<std::u16string>(u"相"));
}

// A text typed with the cursor moved back `back` characters.
ComposingText typedWithCursorBack(std::u16string_view text, int back) {
  ComposingText t = typedReading(text);
  t.moveCursorFromCursorPosition(-back);
  return t;
}

size_t latticeNodeCount(const Lattice& lattice) {
  size_t n = 0;
  for (const auto& slot : lattice.inputIndexedNodes) n += slot.size();
  for (const auto& slot : lattice.surfaceIndexedNodes) n += slot.size();
  return n;
}

// An accepted answer is the answer to the same question again: no judgement, the same list and the
// same settled candidate, with or without a session cache.
TEST_F(TulmaiConversionLoopTest, AResolvedAnswerIsGivenAgainWithoutTheModel) {
  TulmaiMemoizationCache memo;
  ScriptedEvaluator first({Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})});
  const auto judged = convert(typedReading(u"あい"), first, 5, std::nullopt, &memo);
  ASSERT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(memo.resolvedConversionCache.size(), 1u);

  ScriptedEvaluator again({Verdict::fixRequired(bytesOf(u"相"))});
  const auto r = convert(typedReading(u"あい"), again, 5, std::nullopt, &memo);
  EXPECT_TRUE(again.calls.empty());
  EXPECT_EQ(resultTexts(r), resultTexts(judged));
  EXPECT_EQ(r.cache.prefixConstraint, judged.cache.prefixConstraint);
  EXPECT_EQ(textOf(r.cache.satisfyingCandidate), std::optional<std::u16string>(u"藍"));
  EXPECT_EQ(textOf(r.cache.evaluatedSatisfyingCandidate), std::optional<std::u16string>(u"藍"));
  EXPECT_FALSE(r.cache.cachedLattice.has_value());
  // The lattice answered holds the words at the start of the text, unsearched.
  EXPECT_EQ(r.lattice.inputIndexedNodes.size(), 2u);
  EXPECT_GT(latticeNodeCount(r.lattice), 0u);
  EXPECT_LT(latticeNodeCount(r.lattice), latticeNodeCount(*judged.cache.cachedLattice));
  for (const auto& slot : r.lattice.surfaceIndexedNodes) {
    for (const auto& n : slot) EXPECT_TRUE(n->prevs.empty() && n->range.from == 0);
  }
  for (const auto& slot : r.lattice.inputIndexedNodes) {
    for (const auto& n : slot) EXPECT_TRUE(n->prevs.empty() && n->range.from == 0);
  }

  // With a session cache the session keeps its lattice and takes the cached result.
  TulmaiCache session;
  session.inputData = typedReading(u"あ");
  session.cachedLattice = judged.cache.cachedLattice;
  session.cachedLatticeInputData = session.inputData;
  ScriptedEvaluator withSession({Verdict::error()});
  const auto kept = convert(typedReading(u"あい"), withSession, 5, session, &memo);
  EXPECT_TRUE(withSession.calls.empty());
  EXPECT_EQ(resultTexts(kept), resultTexts(judged));
  EXPECT_EQ(textOf(kept.cache.satisfyingCandidate), std::optional<std::u16string>(u"藍"));
  EXPECT_EQ(kept.cache.inputData.convertTarget(), u"あい");
  ASSERT_TRUE(kept.cache.cachedLatticeInputData.has_value());
  EXPECT_EQ(kept.cache.cachedLatticeInputData->convertTarget(), u"あ");
}

// The first conversion of a question already converted comes from the draft cache; the judgement
// still runs. Its lattice (the head alone) is never the session's lattice, and a conversion after a
// rejection looks the words up again.
TEST_F(TulmaiConversionLoopTest, ADraftConversionSkipsTheFirstSearchButNotTheJudgement) {
  TulmaiMemoizationCache memo;
  ScriptedEvaluator unjudged({});
  const auto first = convert(typedReading(u"あいう"), unjudged, 0, std::nullopt, &memo);  // nothing resolved
  EXPECT_EQ(memo.draftConversionCache.size(), 1u);
  EXPECT_EQ(memo.resolvedConversionCache.size(), 0u);
  ASSERT_TRUE(first.cache.cachedLattice.has_value());
  const size_t fullLattice = latticeNodeCount(*first.cache.cachedLattice);

  ScriptedEvaluator passing({Verdict::pass(0, {})});
  const auto drafted = convert(typedReading(u"あいう"), passing, 5, std::nullopt, &memo);
  ASSERT_EQ(passing.calls.size(), 1u);
  EXPECT_EQ(passing.calls[0].candidate, u"愛鵜");
  EXPECT_EQ(resultTexts(drafted), std::vector<std::u16string>{u"愛鵜"});
  EXPECT_FALSE(drafted.cache.cachedLattice.has_value());
  EXPECT_LT(latticeNodeCount(drafted.lattice), fullLattice);  // the head only

  // No path of the draft starts with 藍: the second conversion searches a looked-up lattice.
  ScriptedEvaluator rejecting({Verdict::fixRequired(bytesOf(u"藍")), Verdict::pass(0, {})});
  const auto searched = convert(typedReading(u"あいう"), rejecting, 4, std::nullopt, &memo);
  ASSERT_EQ(rejecting.calls.size(), 2u);
  EXPECT_EQ(resultTexts(searched), (std::vector<std::u16string>{u"藍鵜", u"愛鵜"}));
  ASSERT_TRUE(searched.cache.cachedLattice.has_value());
  EXPECT_EQ(latticeNodeCount(*searched.cache.cachedLattice), fullLattice);
}

// A cached answer is only given to the question it answered; what a user's own dictionaries may
// change is never answered from the caches.
TEST_F(TulmaiConversionLoopTest, TheCachesAnswerOnlyTheSameQuestion) {
  PrefixConstraint started;
  started.constraint = bytesOf(u"相");
  TulmaiCache startsWithAi;
  startsWithAi.prefixConstraint = started;
  startsWithAi.inputData = typedReading(u"あ");
  const struct {
    const char* name;
    ComposingText text;
    int limit;
    std::optional<TulmaiCache> session;
    KeyboardLanguage language;
    bool userWords;
    bool consulted;
  } cases[] = {
      {"the same question", typedReading(u"あい"), 5, std::nullopt, KeyboardLanguage::ja_JP, false, true},
      {"another budget", typedReading(u"あい"), 4, std::nullopt, KeyboardLanguage::ja_JP, false, false},
      {"another start", typedReading(u"あい"), 5, startsWithAi, KeyboardLanguage::ja_JP, false, false},
      {"another keyboard", typedReading(u"あい"), 5, std::nullopt, KeyboardLanguage::en_US, false, false},
      {"a user word registered", typedReading(u"あい"), 5, std::nullopt, KeyboardLanguage::ja_JP, true, false},
      {"the cursor moved", typedWithCursorBack(u"あい", 1), 5, std::nullopt, KeyboardLanguage::ja_JP, false, false},
      // The model reads the text past the cursor too.
      {"other text after the cursor", typedWithCursorBack(u"あいい", 1), 5, std::nullopt, KeyboardLanguage::ja_JP,
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TulmaiMemoizationCache memo;
    ScriptedEvaluator first({Verdict::pass(0, {})});
    convert(typedReading(u"あい"), first, 5, std::nullopt, &memo);
    ScriptedEvaluator stored({Verdict::pass(0, {})});
    convert(typedWithCursorBack(u"あいう", 1), stored, 5, std::nullopt, &memo);
    ASSERT_EQ(memo.resolvedConversionCache.size(), 2u);

    state_->keyboardLanguage = c.language;
    if (c.userWords) state_->importDynamicUserDictionary({word(u"鵜", u"ウ", 10, -4)}, {});
    ScriptedEvaluator again({Verdict::pass(0, {})});
    convert(c.text, again, c.limit, c.session, &memo);
    EXPECT_EQ(again.calls.size(), c.consulted ? 0u : 1u);
    state_->keyboardLanguage = KeyboardLanguage::ja_JP;
    state_->importDynamicUserDictionary({}, {});
  }
}

// Answers built with a learned or user word belong to one user: they are not kept, neither the
// accepted result nor the first conversion.
TEST_F(TulmaiConversionLoopTest, AnswersWithOwnWordsAreNotKept) {
  ScriptedEvaluator plain({Verdict::pass(0, {})});
  const auto before = convert(typedReading(u"あい"), plain, 5);
  ASSERT_TRUE(before.cache.cachedLattice.has_value());
  for (const auto mark : {DicdataElementMetadata::isLearned, DicdataElementMetadata::isFromUserDictionary,
                          DicdataElementMetadata::empty}) {
    SCOPED_TRACE(mark.rawValue);
    // A session lattice from before learning was switched off still holds a learned word.
    TulmaiCache session = before.cache;
    Lattice lattice;
    lattice.inputIndexedNodes = before.cache.cachedLattice->inputIndexedNodes;
    lattice.surfaceIndexedNodes = before.cache.cachedLattice->surfaceIndexedNodes;
    lattice.inputIndexedNodes[0].push_back(std::make_shared<LatticeNode>(
        DicdataElement(u"哀", u"アイ", 10, 10, 501, -1, 0, mark), LatticeRange::input(0, 2)));
    session.cachedLattice = lattice;
    session.satisfyingCandidate.reset();
    session.prefixConstraint = {};
    TulmaiMemoizationCache memo;
    ScriptedEvaluator evaluator({Verdict::pass(0, {})});
    const auto r = convert(typedReading(u"あい"), evaluator, 5, session, &memo);
    ASSERT_EQ(resultTexts(r), std::vector<std::u16string>{u"哀"});
    const size_t kept = mark.rawValue == 0 ? 1u : 0u;
    EXPECT_EQ(memo.resolvedConversionCache.size(), kept);
    EXPECT_EQ(memo.draftConversionCache.size(), kept);
  }
}

}  // namespace
}  // namespace tulmai_conversion_loop_test
}  // namespace kanakanji
