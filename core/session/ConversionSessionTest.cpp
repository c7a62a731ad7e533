#include "core/session/ConversionSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <vector>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionText.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/composition/WordJudge.h"
#include "core/learning/AutoDictionary.h"
#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/TabCompletionSource.h"
#include "core/session/ControllerKeys.h"
#include "core/session/ILearningConverter.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;
using Texts = std::vector<std::u16string>;

// A client that records what reaches it: its text, and every edit in order.
class FakeHost final : public ICompositionHost {
 public:
  void CommitText(std::u16string_view text) override {
    document += text;
    edits.push_back(u"+" + std::u16string(text));
  }
  void Replay(const KeyEvent& e) override { replayed.push_back(e); }
  void DeleteBackward(int count) override {
    document.erase(document.size() - std::min<size_t>(document.size(), static_cast<size_t>(count)));
    edits.push_back(u"-" + ToUtf16(std::to_string(count)));
  }
  void ReplaceBackward(int count, std::u16string_view text) override {
    document.erase(document.size() - std::min<size_t>(document.size(), static_cast<size_t>(count)));
    document += text;
    edits.push_back(u"-" + ToUtf16(std::to_string(count)) + u"+" + std::u16string(text));
  }
  void Replay(const MouseButtonEvent&) override {}
  std::optional<char16_t> CharFromKey(const KeyEvent& e, bool) override {
    if (e.Scan > 0) return static_cast<char16_t>(e.Scan);
    return std::nullopt;
  }
  bool IsShiftDown() override { return false; }
  std::optional<ReconversionSelection> GetReconversionSelection() override { return selection; }
  bool TryReplaceSelection(const ReconversionSelection&, std::u16string_view text) override {
    replaced = text;
    return true;
  }
  bool SurroundingTextIsCurrent() const override { return true; }
  void RequestSurroundingText(SurroundingTextCallback callback) override {
    callback(before ? *before : document, after);
  }
  void Show(const CompositionView& v) override { view = v; }
  void Hide() override { view.reset(); }

  std::u16string document;
  std::vector<std::u16string> edits;
  std::vector<KeyEvent> replayed;
  std::optional<std::u16string> before;  // absent: the document
  std::optional<std::u16string> after;
  std::optional<CompositionView> view;
  std::optional<ReconversionSelection> selection;
  std::u16string replaced;
};

// Clause splits by reading, whole conversions by reading, and the batches it was taught.
class FakeConverter final : public IKanjiConverter, public ILearningConverter {
 public:
  std::map<std::u16string, std::vector<ConversionClause>> Splits;
  std::map<std::u16string, std::u16string> Whole;
  std::vector<std::vector<ConversionClause>> Learned;
  int ClauseCalls = 0;

  std::optional<std::u16string> Convert(std::u16string_view kana) override {
    if (auto it = Whole.find(std::u16string(kana)); it != Whole.end()) return it->second;
    if (auto it = Splits.find(std::u16string(kana)); it != Splits.end()) {
      std::u16string text;
      for (const auto& c : it->second) text += c.Text;
      return text;
    }
    return std::nullopt;
  }
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view kana,
                                                              const std::optional<std::u16string>&) override {
    ++ClauseCalls;
    if (auto it = Splits.find(std::u16string(kana)); it != Splits.end()) return it->second;
    return std::nullopt;
  }
  void Learn(const std::optional<std::u16string>&, const std::vector<ConversionClause>& clauses) override {
    Learned.push_back(clauses);
  }
};

// Holds the learning work until the test runs it, so order is checked without threads.
class ManualQueue final : public LearningQueue {
 public:
  void Post(std::function<void()> work) override { items.push_back(std::move(work)); }
  void RunAll() {
    while (!items.empty()) {
      auto work = std::move(items.front());
      items.pop_front();
      work();
    }
  }
  std::deque<std::function<void()>> items;
};

class ConversionSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    converter->Splits[u"きょうはいいてんき"] = {{u"きょうは", u"今日は"}, {u"いい", u"いい"}, {u"てんき", u"天気"}};
    converter->Whole[u"きょうは"] = u"今日は";
    converter->Whole[u"てんき"] = u"天気";
    converter->Whole[u"きょうはい"] = u"今日は胃";
    converter->Whole[u"いいてんき"] = u"いい天気";
    Make(CompositionOptions());
  }

  // Built by hand, as MakeCompositionController does, to keep a view of the conversion state.
  void Make(CompositionOptions options) {
    controller.reset();
    auto conversion = std::make_shared<ConversionSession>(converter, queue);
    session = conversion.get();
    controller = std::make_unique<CompositionController>(gate, *detector, converter, host, std::move(options),
                                                         ConversionSession::MakeSteps(conversion),
                                                         [this] { return now; });
    conversion->Attach(*controller);
  }

  void Key(int code, char16_t ch = 0) {
    const KeyEvent down(code, ch, false, false, false, now);
    gate.OnKey(down, [&](const KeyEvent& e) {
      return ch != 0 && ((vk::IsLetter(e.Vk) && IsAsciiLetter(ch)) || ControllerKeys::StartsWithSymbol(ch));
    });
    controller->Pump();
    gate.OnKey(KeyEvent(code, ch, false, true, false, now), [](const KeyEvent&) { return false; });
    controller->Pump();
  }
  // A key with Shift held: the Shift press is swallowed first, as the controller sees it.
  void ShiftKey(int code) {
    gate.OnKey(KeyEvent(vk::Shift, 0, false, false, false, now), [](const KeyEvent&) { return false; });
    controller->Pump();
    Key(code);
    gate.OnKey(KeyEvent(vk::Shift, 0, false, true, false, now), [](const KeyEvent&) { return false; });
    controller->Pump();
  }
  void Type(std::u16string_view letters) {
    for (char16_t c : letters) {
      if (IsAsciiLetter(c)) {
        Key(AsciiToUpper(c), c);
      } else {
        Key(0xBA, c);
      }
    }
  }

  // Each word typed and ended by Space, the last by Return, into a fresh document; the line
  // as the judge replays it.
  std::u16string TypeLine(const std::vector<const char16_t*>& words) {
    host.document.clear();
    std::u16string line;
    for (size_t k = 0; k < words.size(); ++k) {
      Type(words[k]);
      Key(k + 1 < words.size() ? vk::Space : vk::Return);
      line += (k ? u" " : u"") + std::u16string(words[k]);
    }
    return line;
  }

  // Words typed as a line into a fresh session over `detector`, against what the session
  // commits and what the judge's line replay gives.
  struct LineCase {
    std::vector<const char16_t*> Words;
    const char16_t* Session;
    const char16_t* Judge;
  };
  void ExpectLinesAsTheJudge(const std::vector<LineCase>& cases) {
    for (const auto& c : cases) {
      Make(CompositionOptions{});
      const std::u16string line = TypeLine(c.Words);
      EXPECT_EQ(host.document, c.Session) << ToUtf8(line);
      EXPECT_EQ(WordJudge::JudgeLine(*detector, line, JudgeContext{}), c.Judge) << ToUtf8(line);
    }
  }

  // A detector of these lists with the built-in spell checker, for lines the session and the
  // judge's replay must give alike.
  void UseListDetector(const std::vector<std::u16string>& japanese, const std::vector<std::u16string>& english) {
    controller.reset();
    detector = CompositionDetector::FromLists(japanese, english, u"");
    detector->SpellChecker = BuiltInWordChecker::SharedHandle();
  }

  // The packaged lists with the built-in spell checker and the readings' word test, as the
  // judge tool binds them.
  void UsePackagedDetector() {
    controller.reset();
    detector = CompositionDetector::CreateDefault(std::nullopt);
    detector->SpellChecker = BuiltInWordChecker::SharedHandle();
    auto words = std::make_shared<RomajiTypoCorrector>(RomajiTypoCorrector::Load(detector->SharedRomaji()));
    detector->IsJapaneseWord = [words](std::u16string_view s) { return words->IsOneWord(s); };
  }

  // A detector of these lists whose word test knows the Japanese list's words alone.
  void UseListsWithJapaneseWords(const std::vector<std::u16string>& japanese, const std::vector<std::u16string>& english,
                                 std::u16string_view proper) {
    controller.reset();
    detector = CompositionDetector::FromLists(japanese, english, proper);
    detector->IsJapaneseWord = [japanese](std::u16string_view s) {
      return std::find(japanese.begin(), japanese.end(), s) != japanese.end();
    };
  }

  Texts Clauses() const { return host.view && host.view->Clauses ? *host.view->Clauses : Texts{}; }
  int SelectedClause() const { return host.view ? host.view->SelectedClause : -2; }

  std::unique_ptr<CompositionDetector> detector = CompositionDetector::FromLists(
      {u"kyou", u"tenki", u"sushi", u"nihon", u"katta", u"watashi", u"desu"},
      {u"hello", u"world", u"push", u"file", u"code", u"test", u"make", u"kite", u"sake"}, u"iPhone GitHub Tokyo");
  std::shared_ptr<FakeConverter> converter = std::make_shared<FakeConverter>();
  std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
  FakeHost host;
  CaptureGate gate{[] {}};
  int64_t now = 100000;
  std::unique_ptr<CompositionController> controller;
  ConversionSession* session = nullptr;
};

TEST_F(ConversionSessionTest, SpaceShowsTheClausesAndReturnCommitsThem) {
  Type(u"kyouhaiitenki");
  EXPECT_EQ(host.view->Text, u"きょうはいいてんき");
  Key(vk::Space);
  ASSERT_TRUE(controller->IsConverting());
  EXPECT_EQ(Clauses(), (Texts{u"今日は", u"いい", u"天気"}));
  EXPECT_EQ(SelectedClause(), 0);
  EXPECT_EQ(host.view->Candidates.front(), u"今日は");
  EXPECT_TRUE(host.view->Converting);
  Key(vk::Return);
  EXPECT_EQ(host.document, u"今日はいい天気");
  EXPECT_FALSE(controller->IsComposing());
  EXPECT_FALSE(host.view);
  EXPECT_EQ(controller->LastCommitText(), u"今日はいい天気");
}

TEST_F(ConversionSessionTest, ArrowsMoveBetweenClausesAndStopAtTheEnds) {
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Left);
  EXPECT_EQ(SelectedClause(), 0);
  Key(vk::Right);
  Key(vk::Right);
  Key(vk::Right);
  EXPECT_EQ(SelectedClause(), 2);
  EXPECT_EQ(host.view->Candidates.front(), u"天気");
}

TEST_F(ConversionSessionTest, ShiftArrowsResizeTheSelectedClause) {
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  ShiftKey(vk::Right);
  EXPECT_EQ(Clauses(), (Texts{u"今日は胃", u"い", u"天気"}));
  ShiftKey(vk::Right);  // the one-character next clause is swallowed
  ASSERT_EQ(Clauses().size(), 2u);
  EXPECT_EQ(Clauses()[0], u"きょうはいい");
  ShiftKey(vk::Left);
  ShiftKey(vk::Left);
  EXPECT_EQ(Clauses(), (Texts{u"今日は", u"いい天気"}))
      << "shrinking moves the last characters to the front of the next clause";
  Key(vk::Right);
  Key(vk::Right);
  ShiftKey(vk::Right);  // the last clause cannot grow
  ShiftKey(vk::Left);   // shrinking the last clause makes a new one
  EXPECT_EQ(Clauses(), (Texts{u"今日は", u"いいてん", u"き"}));
}

TEST_F(ConversionSessionTest, SpacePagesThroughCandidatesAndDigitsPickOnThePage) {
  CompositionOptions options;
  options.MoreCandidates = [](std::u16string_view reading) {
    Texts more;
    if (reading != u"きょうは") return more;
    for (int i = 0; i < 10; ++i) more.push_back(u"候補" + ToUtf16(std::to_string(i)));
    more.push_back(u"候補１２");  // full width digits are kept: the reading has none
    return more;
  };
  Make(options);
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  const auto& candidates = host.view->Candidates;
  ASSERT_GE(candidates.size(), 13u) << "the first view already holds the host's candidates";
  EXPECT_EQ(candidates[0], u"今日は");
  EXPECT_EQ(candidates[1], u"候補0");
  EXPECT_EQ(candidates[11], u"候補１２");
  EXPECT_EQ(host.view->SelectedIndex, 0);
  Key(vk::Space);
  EXPECT_EQ(host.view->SelectedIndex, 1);
  for (int i = 0; i < 9; ++i) Key(vk::Space);
  EXPECT_EQ(host.view->SelectedIndex, 10);
  Key('3', u'3');  // second page: index 9 + 2
  EXPECT_EQ(SelectedClause(), 1) << "picking moves on to the next clause";
  Key(vk::Left);
  EXPECT_EQ(host.view->SelectedIndex, 11);
  Key(vk::Up);
  EXPECT_EQ(host.view->SelectedIndex, 10);
  const int count = static_cast<int>(host.view->Candidates.size());
  ASSERT_LT(count, 18);
  const int row = std::max(count - 9, 0);  // the first row past the list on the second page
  Key('1' + row, static_cast<char16_t>(u'1' + row));
  EXPECT_FALSE(controller->IsConverting()) << "not taken: the digit is typed after the conversion";
  EXPECT_EQ(host.document, u"候補9いい天気");
  EXPECT_EQ(controller->Text().Raw(), std::u16string(1, static_cast<char16_t>(u'1' + row)));
}

// Every clause the view selects shows its whole list, so a digit picks the row the user sees.
TEST_F(ConversionSessionTest, ADigitPicksTheCandidateTheViewShows) {
  CompositionOptions options;
  options.MoreCandidates = [](std::u16string_view reading) {
    if (reading == u"きょうは") return Texts{u"京は", u"強は"};
    if (reading == u"てんき") return Texts{u"転機", u"天気", u"転記"};
    return Texts{};
  };
  Make(options);
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  const Texts first = host.view->Candidates;
  ASSERT_GE(first.size(), 3u);
  EXPECT_EQ(Texts(first.begin(), first.begin() + 3), (Texts{u"今日は", u"京は", u"強は"}));
  Key('2', u'2');
  EXPECT_EQ(Clauses()[0], first[1]);
  Key(vk::Right);  // the last clause, shown with the host's list before any key reaches it
  const Texts last = host.view->Candidates;
  ASSERT_GE(last.size(), 3u);
  EXPECT_EQ(Texts(last.begin(), last.begin() + 3), (Texts{u"天気", u"転機", u"転記"}));
  EXPECT_EQ(host.view->SelectedIndex, 0) << "the selection stays on the converted text";
  Key('3', u'3');
  EXPECT_EQ(host.document, first[1] + u"いい" + last[2]);
}

TEST_F(ConversionSessionTest, PickingByNumberOnTheLastClauseCommitsEverything) {
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Right);
  Key(vk::Right);
  Key('1', u'1');
  EXPECT_EQ(host.document, u"今日はいい天気");
  EXPECT_FALSE(controller->IsComposing());
}

TEST_F(ConversionSessionTest, EscapeReturnsToComposing) {
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Escape);
  EXPECT_FALSE(controller->IsConverting());
  EXPECT_EQ(host.view->Text, u"きょうはいいてんき");
  EXPECT_TRUE(host.document.empty());
}

TEST_F(ConversionSessionTest, ArrowWhileComposingEntersClauseSelection) {
  Type(u"kyouhaiitenki");
  Key(vk::Left);
  ASSERT_TRUE(controller->IsConverting());
  EXPECT_EQ(SelectedClause(), 2);
}

TEST_F(ConversionSessionTest, EngineDigitsForTypedDigitsShowInAscii) {
  converter->Splits[u"12じ"] = {{u"12じ", u"１２時"}};
  Type(u"12ji");
  Key(vk::Space);
  EXPECT_EQ(Clauses(), (Texts{u"12時"}));
}

TEST_F(ConversionSessionTest, TabStepsOnlyInAConversionTabStarted) {
  CompositionOptions options;
  options.TabConversion = [] { return true; };
  options.MoreCandidates = [](std::u16string_view reading) {
    return reading == u"きょうは" ? Texts{u"京は"} : Texts{};
  };
  Make(options);
  Type(u"kyouhaiitenki");
  Key(vk::Tab);
  ASSERT_TRUE(controller->IsConverting());
  EXPECT_TRUE(controller->TabStartedConversion());
  Key(vk::Tab);
  EXPECT_EQ(host.view->Text, u"京はいい天気");
  Key(vk::Escape);
  EXPECT_FALSE(controller->TabStartedConversion()) << "leaving the conversion forgets how it started";
}

TEST_F(ConversionSessionTest, TypingOnKeepsTheChoicesForTheNextConversion) {
  CompositionOptions options;
  options.ContinueAfterConversion = [] { return true; };
  Make(options);
  converter->Splits[u"きょうはいいてんきね"] = {{u"きょうは", u"今日は"}, {u"いい", u"いい"}, {u"てんきね", u"天気ね"}};
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Down);
  const std::u16string chosen = Clauses()[0];
  ASSERT_NE(chosen, u"今日は");
  Type(u"ne");
  EXPECT_FALSE(controller->IsConverting());
  EXPECT_TRUE(host.document.empty()) << "nothing is committed while typing goes on";
  Key(vk::Space);
  EXPECT_EQ(Clauses(), (Texts{chosen, u"いい", u"天気ね"}));
  Key(vk::Return);
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  EXPECT_EQ(Clauses()[0], u"今日は") << "a new composition starts without kept choices";
}

TEST_F(ConversionSessionTest, TabCompletionWithChoicesOpensAClauseTabStepsThrough) {
  CompositionOptions options;
  options.TabCompletions = std::make_shared<TabCompletionSource>(nullptr, nullptr);
  options.Now = [] {
    return LocalTime(std::chrono::local_days(std::chrono::year(2026) / 12 / 15).time_since_epoch() +
                     std::chrono::hours(9));
  };
  Make(options);
  Type(u"kyou");
  ASSERT_TRUE(host.view);
  ASSERT_NE(host.view->Hint.find(u"Tab →"), std::u16string::npos) << ToUtf8(host.view->Hint);
  Key(vk::Tab);
  ASSERT_TRUE(controller->IsConverting());
  const Texts choices = host.view->Candidates;
  ASSERT_GE(choices.size(), 2u);
  EXPECT_NE(choices[0].find(u"12"), std::u16string::npos) << ToUtf8(choices[0]);
  Key(vk::Tab);
  EXPECT_EQ(host.view->SelectedIndex, 1);
  Key(vk::Return);
  EXPECT_EQ(host.document, choices[1]);
  EXPECT_TRUE(queue->items.empty()) << "a completion teaches nothing";
}

TEST_F(ConversionSessionTest, HalfWidthNormalisation) {
  EXPECT_EQ(ConversionSession::NormalizeHalfWidth(u"１２時", u"12じ"), u"12時");
  EXPECT_EQ(ConversionSession::NormalizeHalfWidth(u"ＡＢ１", u"ab"), u"AB１");
  EXPECT_EQ(ConversionSession::NormalizeHalfWidth(u"ＡＢ１", u"あ"), u"ＡＢ１");
}

TEST_F(ConversionSessionTest, SpacesGoBetweenEnglishAndJapaneseOnCommit) {
  CompositionOptions options;
  options.SpaceAroundEnglish = [] { return true; };
  Make(options);
  host.document = u"日本";
  Type(u"iPhone");
  Key(vk::Return);
  EXPECT_EQ(host.document, u"日本 iPhone");
}

TEST_F(ConversionSessionTest, EnglishClauseGetsSpacesAndSplitsTheLearningBatches) {
  CompositionOptions options;
  options.SpaceAroundEnglish = [] { return true; };
  Make(options);
  converter->Splits[u"きょうは"] = {{u"きょうは", u"今日は"}};
  converter->Splits[u"てんき"] = {{u"てんき", u"天気"}};
  Type(u"kyouhaiPhonetenki");
  Key(vk::Space);
  EXPECT_EQ(Clauses(), (Texts{u"今日は", u"iPhone", u"天気"}));
  Key(vk::Return);
  EXPECT_EQ(host.document, u"今日は iPhone 天気");
  queue->RunAll();
  EXPECT_EQ(converter->Learned, (std::vector<std::vector<ConversionClause>>{{{u"きょうは", u"今日は"}},
                                                                          {{u"てんき", u"天気"}}}));
}

TEST_F(ConversionSessionTest, LearningBatchesReachTheLearnerInCommitOrder) {
  converter->Splits[u"てんき"] = {{u"てんき", u"天気"}};
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Return);
  Type(u"tenki");
  Key(vk::Space);
  Key(vk::Return);
  EXPECT_TRUE(converter->Learned.empty()) << "nothing runs on the typing thread";
  queue->RunAll();
  ASSERT_EQ(converter->Learned.size(), 2u);
  EXPECT_EQ(converter->Learned[0],
            (std::vector<ConversionClause>{{u"きょうは", u"今日は"}, {u"いい", u"いい"}, {u"てんき", u"天気"}}));
  EXPECT_EQ(converter->Learned[1], (std::vector<ConversionClause>{{u"てんき", u"天気"}}));
}

TEST_F(ConversionSessionTest, ASecondCandidateIsRememberedAndCountedExplicitly) {
  CompositionOptions options;
  options.History = std::make_shared<ConversionHistory>(std::nullopt);
  options.AutoDictionary = std::make_shared<AutoDictionary>(std::nullopt);
  options.AutoDictionary->Register = [](const AutoWord&) { return AutoRegisterResult::Later; };
  options.MoreCandidates = [](std::u16string_view reading) {
    return reading == u"てんき" ? Texts{u"転機"} : Texts{};
  };
  Make(options);
  converter->Splits[u"てんき"] = {{u"てんき", u"天気"}};
  Type(u"tenki");
  Key(vk::Space);
  Key(vk::Space);
  ASSERT_EQ(host.view->Text, u"転機");
  Key(vk::Return);
  EXPECT_EQ(options.History->Get(u"てんき"), u"転機");
  const auto* counter =
      options.AutoDictionary->FindCounter(AutoDictionary::Key(AutoWordKind::Word, u"てんき", u"転機"));
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Explicit, 1);
}

TEST_F(ConversionSessionTest, LearningOffSendsNothing) {
  CompositionOptions options;
  options.Learning = [] { return false; };
  Make(options);
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Return);
  EXPECT_TRUE(queue->items.empty());
}

TEST_F(ConversionSessionTest, SerialQueueRunsInOrder) {
  SerialLearningQueue serial;
  std::vector<int> seen;
  for (int i = 0; i < 50; ++i) serial.Post([&seen, i] { seen.push_back(i); });
  serial.Drain();
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(ConversionSessionTest, TwoSpaceCommitsAreRewrittenAsEnglishInOneEdit) {
  Type(u"make");
  Key(vk::Space);
  Type(u"kite");  // settles まけ, started with Space
  Key(vk::Space);
  Type(u"hello");  // settles きて
  ASSERT_EQ(host.document, u"まけきて");
  ASSERT_EQ(controller->Text().Raw(), u"hello");
  host.edits.clear();
  Key(vk::Space, u' ');
  EXPECT_EQ(host.edits, (Texts{u"-4+make kite hello "}));
  EXPECT_EQ(host.document, u"make kite hello ");
}

TEST_F(ConversionSessionTest, AnEnglishWordOfJapaneseOriginIsRewrittenAsKanaBeforeJapanese) {
  host.document = u"I like ";
  Type(u"sake");
  Key(vk::Space, u' ');
  ASSERT_EQ(host.document, u"I like sake ");
  Type(u"watashi");
  host.edits.clear();
  Key(vk::Return);
  EXPECT_EQ(host.edits, (Texts{u"-5+さけわたし"}));
  EXPECT_EQ(host.document, u"I like さけわたし");
}

TEST_F(ConversionSessionTest, AParticleAfterATermIsNotRewrittenByTheEnglishWordAfterIt) {
  // "no" after an identifier joins it to Japanese; the name typed next is no reason to
  // make the particle English. With nothing before it the rewrite stays.
  const struct {
    const char16_t* Before;
    const char16_t* Want;
  } cases[] = {
      {u"zap_fp ", u"zap_fp のhello "},
      {u"これ ", u"これ のhello "},
      {u"RGB ", u"RGB のhello "},
      {u"", u"no hello "},
  };
  controller.reset();
  detector = CompositionDetector::FromLists({u"watashi"}, {u"hello", u"no"}, u"");
  for (const auto& c : cases) {
    Make(CompositionOptions{});
    host.document = c.Before;
    Type(u"no");
    Key(vk::Space);
    Type(u"hello");
    Key(vk::Space, u' ');
    EXPECT_EQ(host.document, c.Want) << ToUtf8(c.Before);
  }
}

TEST_F(ConversionSessionTest, AWordAfterANumberBeforeTheCaretIsWhatItCounts) {
  // The text before the caret tells the composition it follows a number: a counter spelled
  // like an English word keeps its kana, an English unit stays as typed.
  const struct {
    const char16_t* Before;
    const char16_t* Word;
    const char16_t* Want;
  } cases[] = {
      {u"やく30 ", u"man", u"やく30 まん"},
      {u"やく30 ", u"min", u"やく30 min"},
      {u"x86 ", u"man", u"x86 man"},
  };
  controller.reset();
  detector = CompositionDetector::FromLists({u"hyouji"}, {u"man", u"hello"}, u"");
  for (const auto& c : cases) {
    Make(CompositionOptions{});
    host.document = c.Before;
    Type(c.Word);
    Key(vk::Return);
    EXPECT_EQ(host.document, c.Want) << ToUtf8(c.Word) << " after " << ToUtf8(c.Before);
  }
}

TEST_F(ConversionSessionTest, ACommandOpeningTheLineOrBeforeAnOptionGoesBackToItsLetters) {
  // A command whose name reads as Japanese, or a lone letter, first on its line and followed
  // by a Japanese description is the command or the key, and so is a command before its
  // option anywhere, and a letter before what is done with it; after other text, or before a
  // lone particle, it keeps its kana.
  const struct {
    const char16_t* Before;
    const char16_t* First;
    const char16_t* Next;
    const char16_t* Want;
  } cases[] = {
      {u"", u"man", u"hyouji", u"man ひょうじ"},
      {u"メモ\n", u"su", u"hyouji", u"メモ\nsu ひょうじ"},
      {u"", u"n", u"hyouji", u"n ひょうじ"},
      {u"", u"su", u"wo", u"すを"},
      {u"これ ", u"su", u"hyouji", u"これ すひょうじ"},
      {u"これ ", u"man", u"-k", u"これ man -k"},
      {u"これ ", u"man", u"1", u"これ man 1"},
      // A command listed with another one; after a word that is no command's name it is kana.
      {u"vim か ", u"nano", u"hyouji", u"vim か nano ひょうじ"},
      {u"これ か ", u"nano", u"hyouji", u"これ か なのひょうじ"},
      // A key legend: the letter, a dash, what the key does.
      {u"", u"u", u"-", u"u -"},
      {u"", u"i", u"-", u"i -"},
      {u"これ ", u"u", u"-", u"これ う-"},
      // A key before what is done with it, typed as one part that opens with its particle;
      // a letter before its particle alone is the Japanese word.
      {u"みるには、 ", u"e", u"wooshite", u"みるには、 e をおして"},
      {u"", u"i", u"no-dobangou", u"i のーどばんごう"},
      {u"", u"e", u"wo", u"えを"},
      // A letter after an English word or a name is a letter.
      {u"", u"ESC", u"n", u"ESC n"},
  };
  controller.reset();
  detector = CompositionDetector::FromLists({u"hyouji", u"wo"}, {u"man", u"hello"}, u"");
  for (const auto& c : cases) {
    Make(CompositionOptions{});
    host.document = c.Before;
    Type(c.First);
    Key(vk::Space);
    Type(c.Next);
    Key(vk::Return);
    EXPECT_EQ(host.document, c.Want) << ToUtf8(c.First) << " after " << ToUtf8(c.Before);
  }
}

TEST_F(ConversionSessionTest, AnEnglishWordRewritesTheShortWordsBeforeItAsTheLineShows) {
  // The next word shows an English line also with a comma after it, a bracket before it, or
  // joined by a hyphen; the word before it may carry a bracket too. A kana word opening the
  // line or following English turns English with the English words after it. A particle
  // after Japanese stays, so does one before a capitalised name or a hyphenated one, and a
  // short word after Japanese before a name.
  const struct {
    const char16_t* Before;
    std::vector<const char16_t*> Words;
    const char16_t* Want;
  } cases[] = {
      {u"", {u"no", u"brief,"}, u"no brief, "},
      {u"", {u"use", u"well-grounded"}, u"use well-grounded "},
      {u"", {u"(do", u"brief)"}, u"(do brief) "},
      {u"", {u"a", u"negate", u"brief"}, u"a negate brief "},
      {u"try ", {u"to", u"negate", u"it"}, u"try to negate it "},
      {u"read ", {u"an", u"RCS"}, u"read an RCS "},
      {u"これ ", {u"no", u"brief,"}, u"これ のbrief, "},
      {u"Linux ", {u"to", u"Windows"}, u"Linux とWindows "},
      {u"dpkg ", {u"to", u"apt-get"}, u"dpkg とapt-get "},
      {u"この ", {u"hi", u"Ubuntu"}, u"この ひUbuntu "},
  };
  controller.reset();
  detector = CompositionDetector::FromLists({u"watashi"}, {u"no", u"use", u"do", u"to", u"an", u"hi", u"negate"}, u"");
  // The host's checker knows "negate", so it shows as English after "to" and "a".
  detector->SpellChecker = BuiltInWordChecker::SharedHandle();
  for (const auto& c : cases) {
    Make(CompositionOptions{});
    host.document = c.Before;
    for (size_t k = 0; k < c.Words.size(); ++k) {
      Type(c.Words[k]);
      if (k + 1 < c.Words.size())
        Key(vk::Space);
      else
        Key(vk::Space, u' ');
    }
    EXPECT_EQ(host.document, c.Want) << ToUtf8(c.Before) << ToUtf8(c.Words.front());
  }
}

TEST_F(ConversionSessionTest, ACutWordOpeningTheLineAndAnUnreadCodeTurnEnglishAsTheJudgeSays) {
  // A word shown as kana and letters first on its line, and a code after English that reads
  // as no Japanese word, go back to their letters once an English word follows; before
  // Japanese, and after Japanese, they stay. The judge's line replay gives the same, with a
  // space after every word where the session puts none after kana.
  const std::vector<LineCase> cases = {
      {{u"manpage", u"for", u"brief"}, u"manpage for brief", u"manpage for brief"},
      {{u"ex", u"Brief"}, u"ex Brief", u"ex Brief"},
      {{u"like", u"di,", u"brief"}, u"like di, brief", u"like di, brief"},
      {{u"genl", u"wo"}, u"げんlを", u"げんl を"},
      {{u"manpage", u"wo"}, u"manpage を", u"manpage を"},
      {{u"watashi", u"di", u"brief"}, u"わたしぢbrief", u"わたし ぢ brief"},
  };
  UseListDetector({u"watashi", u"wo"}, {u"for", u"like"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"wo"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, ASpaceThatLeftLettersAsTypedIsCommittedWhenTypingGoesOn) {
  // Space on letters that read as nothing (a lone consonant, "bc") starts a conversion that
  // leaves them as typed; the next key commits them with that space, the space between two
  // words, as the judge's line replay keeps it. Letters read as kana lose the Space that
  // converted them, and so does the letter the line ends with.
  const std::vector<LineCase> cases = {
      {{u"x", u"b", u"c"}, u"x b c", u"x b c"},
      {{u"bc", u"d"}, u"bc d", u"bc d"},
      {{u"x", u"b", u"c", u"d"}, u"x b c d", u"x b c d"},
      {{u"watashi", u"b", u"desu"}, u"わたしb です", u"わたし b です"},
      {{u"watashi", u"n", u"desu"}, u"わたしんです", u"わたし ん です"},
      {{u"x", u"y"}, u"x y", u"x y"},
  };
  UseListDetector({u"watashi", u"desu"}, {u"hello"});
  ExpectLinesAsTheJudge(cases);

  // A second Space chose another form of the letter: the Spaces picked a candidate.
  Make(CompositionOptions{});
  host.document.clear();
  Type(u"b");
  Key(vk::Space);
  Key(vk::Space);
  ASSERT_EQ(Clauses(), Texts{u"ｂ"});
  Type(u"c");
  Key(vk::Return);
  EXPECT_EQ(host.document, u"ｂc");

  // Enter after the Space ends the line: no space is left at its end.
  Make(CompositionOptions{});
  host.document.clear();
  Type(u"x");
  Key(vk::Space);
  Key(vk::Return);
  EXPECT_EQ(host.document, u"x");
}

TEST_F(ConversionSessionTest, AnEnglishWordEndingAnEnglishSentenceTurnsEnglishOnEnterAsTheJudgeSays) {
  // Enter commits the line's last word with nothing after it to correct it: after an English
  // sentence a known English word shown as kana is English; a particle or sentence ending, a
  // word after Japanese or after a name, and a word converted with Space first keep the kana.
  const std::vector<LineCase> cases = {
      {{u"we", u"open", u"the", u"site"}, u"we open the site", u"we open the site"},
      {{u"we", u"open", u"the", u"site."}, u"we open the site.", u"we open the site."},
      {{u"it", u"works", u"ne"}, u"it works ね", u"it works ね"},
      {{u"kore", u"ha", u"site"}, u"これはして", u"これ は して"},
      {{u"kore", u"ha", u"Linux", u"no"}, u"これはLinux の", u"これ は Linux の"},
      {{u"GNU", u"no"}, u"GNU の", u"GNU の"},
      {{u"watashi", u"ha", u"u"}, u"わたしはう", u"わたし は う"},
  };
  UseListDetector({u"site", u"kore", u"ha", u"no", u"ne", u"watashi", u"u"},
                  {u"we", u"open", u"the", u"site", u"it", u"works"});
  ExpectLinesAsTheJudge(cases);

  Make(CompositionOptions{});
  host.document.clear();
  for (const char16_t* word : {u"we", u"open", u"the"}) {
    Type(word);
    Key(vk::Space, u' ');
  }
  Type(u"site");
  Key(vk::Convert);
  Key(vk::Return);
  EXPECT_EQ(host.document, u"we open the して");
}

TEST_F(ConversionSessionTest, ALoneLetterOpeningALineOfEnglishWordsIsTypedAsSuchOnEnterAsTheJudgeSays) {
  // Enter ends a line whose every word after a lone letter opening it is English: the letter
  // named a field and is rewritten as typed, and so is the article before a name and an English
  // word ending the line. A name alone after it, a Japanese word or the letter after a line's
  // start keep the kana.
  const std::vector<LineCase> cases = {
      {{u"u", u"Obsolete."}, u"u Obsolete.", u"u Obsolete."},
      {{u"a", u"union", u"name"}, u"a union name", u"a union name"},
      {{u"u", u"Linux"}, u"うLinux", u"う Linux"},
      {{u"a", u"European", u"keyboard"}, u"a European keyboard", u"a European keyboard"},
      {{u"u", u"no", u"baai"}, u"うのばあい", u"う の ばあい"},
      {{u"watashi", u"u", u"union", u"name"}, u"わたしうunion name", u"わたし う union name"},
  };
  UseListDetector({u"watashi", u"no", u"baai", u"name"}, {u"union", u"name", u"obsolete", u"keyboard"});
  detector->IsJapaneseWord = [](std::u16string_view s) {
    return s == u"watashi" || s == u"no" || s == u"baai" || s == u"a" || s == u"u";
  };
  ExpectLinesAsTheJudge(cases);

  // Text before the letter: a line break lets it open its line, Japanese text does not.
  const std::pair<const char16_t*, const char16_t*> before[] = {{u"わたし\n", u"わたし\nu union name"},
                                                               {u"わたし", u"わたしうunion name"}};
  for (const auto& [text, want] : before) {
    Make(CompositionOptions{});
    host.document = text;
    for (const char16_t* word : {u"u", u"union"}) {
      Type(word);
      Key(vk::Space, u' ');
    }
    Type(u"name");
    Key(vk::Return);
    EXPECT_EQ(host.document, want);
  }
}

TEST_F(ConversionSessionTest, TheArticleOpeningALineBeforeANameTurnsEnglishOnTheWordAfterAsTheJudgeSays) {
  // "a" first on its line stays kana before a capitalised word and an English term, which follow
  // Japanese too; one more English word, or the line ending there, shows the article was
  // English. A Japanese word after the name or the term, a particle between, or the article
  // later in the line keep the kana.
  const std::vector<LineCase> cases = {
      {{u"a", u"European", u"keyboard", u"for"}, u"a European keyboard for", u"a European keyboard for"},
      {{u"a", u"GNU", u"tool", u"for", u"keyboard"}, u"a GNU tool for keyboard", u"a GNU tool for keyboard"},
      {{u"a", u"European", u"keyboard"}, u"a European keyboard", u"a European keyboard"},
      {{u"a", u"GNU", u"tool", u"san"}, u"あGNU tool さん", u"あ GNU tool さん"},
      {{u"a", u"Tanaka", u"san"}, u"あTanaka さん", u"あ Tanaka さん"},
      {{u"a", u"European"}, u"あEuropean", u"あ European"},
      {{u"a", u"Linux", u"to", u"Windows"}, u"あLinux とWindows", u"あ Linux と Windows"},
      {{u"watashi", u"a", u"European", u"keyboard", u"for"}, u"わたしあEuropean keyboard for",
       u"わたし あ European keyboard for"},
  };
  UseListDetector({u"watashi", u"san"}, {u"keyboard", u"tool", u"for"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"san" || s == u"a"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AFieldLetterOrShortWordOpeningALineBeforeANameTurnsEnglishAsTheJudgeSays) {
  // A letter naming a field of a table row, or a short English word, first on its line waits
  // across a capitalised word as the article does and turns English on the words after it;
  // Japanese after the name, or the word later in the line, keep the kana.
  const std::vector<LineCase> cases = {
      {{u"u", u"Deprecated", u"keyboard", u"for"}, u"u Deprecated keyboard for", u"u Deprecated keyboard for"},
      {{u"on", u"The", u"keyboard", u"for"}, u"on The keyboard for", u"on The keyboard for"},
      {{u"in", u"Python", u"keyboard", u"to", u"tool"}, u"in Python keyboard to tool",
       u"in Python keyboard to tool"},
      {{u"on", u"Tanaka", u"san"}, u"おんTanaka さん", u"おん Tanaka さん"},
      {{u"u", u"Deprecated"}, u"うDeprecated", u"う Deprecated"},
      {{u"watashi", u"on", u"The", u"keyboard", u"for"}, u"わたしおんThe keyboard for",
       u"わたし おん The keyboard for"},
  };
  UseListDetector({u"watashi", u"san"}, {u"keyboard", u"tool", u"for", u"on", u"in"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"san"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, LettersAndShortWordsOpeningALineOfLettersOrEnglishStayAsTypedAsTheJudgeSays) {
  // A letter of a list ("a b", "t, T"), a label before its colon and English ("po: Part of"), a
  // command before its placeholder ("du PATH"), a field letter before a possessive name and
  // English ("n File's keyboard for") go back to what was typed; "i" before a capital
  // stays the letter and before a small word is the pronoun. A vowel, Japanese after them, or
  // the letter later in the line keep the kana.
  const std::vector<LineCase> cases = {
      {{u"a", u"b"}, u"a b", u"a b"},
      {{u"a", u"A", u"file", u"for"}, u"a A file for", u"a A file for"},
      {{u"t,", u"T"}, u"t, T", u"t, T"},
      {{u"x,", u"y,", u"z"}, u"x, y, z", u"x, y, z"},
      {{u"po:", u"Part", u"of"}, u"po: Part of", u"po: Part of"},
      {{u"du", u"PATH"}, u"du PATH", u"du PATH"},
      {{u"n", u"File's", u"keyboard", u"for"}, u"n File's keyboard for", u"n File's keyboard for"},
      {{u"i", u"Tells", u"the", u"file"}, u"i Tells the file", u"i Tells the file"},
      {{u"i", u"think", u"so"}, u"I think so", u"I think so"},
      {{u"a,", u"e"}, u"あ、え", u"あ、 え"},
      {{u"po:", u"watashi"}, u"ぽ:わたし", u"ぽ: わたし"},
      {{u"watashi", u"a", u"b"}, u"わたしあb", u"わたし あ b"},
  };
  UseListDetector({u"watashi"}, {u"file", u"for", u"the", u"of", u"think", u"so"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AWordOpeningALineStaysOpenAcrossAQuotedLiteralAsTheJudgeSays) {
  // A quoted literal says nothing of the line's language: the kana word opening the line turns
  // English on the English words after it, and keeps its kana before Japanese; later in the
  // line, or after a word that is not open, nothing changes.
  const std::vector<LineCase> cases = {
      {{u"use", u"\"foo\"", u"for", u"keyboard"}, u"use \"foo\" for keyboard", u"use \"foo\" for keyboard"},
      {{u"use", u"\"foo", u"bar\"", u"for", u"keyboard"}, u"use \"foo bar\" for keyboard",
       u"use \"foo bar\" for keyboard"},
      {{u"use", u"\"foo\"", u"wo"}, u"うせ\"foo\" を", u"うせ \"foo\" を"},
      {{u"watashi", u"use", u"\"foo\"", u"for"}, u"わたしうせ\"foo\" for", u"わたし うせ \"foo\" for"},
  };
  UseListDetector({u"watashi", u"wo"}, {u"keyboard", u"for", u"use"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"wo"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AnEnglishWordReadAsKanaOpeningALineTurnsBackOnAnEnglishWordAsTheJudgeSays) {
  // A known English word first on its line whose whole reading is no Japanese word goes back to
  // its letters once an English word follows; before Japanese, later in the line, or when its
  // reading is a word, it keeps its kana.
  const std::vector<LineCase> cases = {
      {{u"minimise", u"the", u"window"}, u"minimise the window", u"minimise the window"},
      {{u"minimise", u"wo"}, u"みにみせを", u"みにみせ を"},
      {{u"mise", u"the"}, u"みせthe", u"みせ the"},
      {{u"watashi", u"minimise", u"the"}, u"わたしみにみせthe", u"わたし みにみせ the"},
  };
  UseListDetector({u"watashi", u"wo", u"mise"}, {u"the", u"window"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"wo" || s == u"mise"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AWordOfAnEnglishSentenceThatReadsAsNoJapaneseCommitsAsTheJudgeSays) {
  // Inside an English sentence a word whose reading is no Japanese word or phrase commits as
  // typed; a Japanese word there commits as kana. The judge's line replay gives the same.
  const std::vector<LineCase> cases = {
      {{u"Check", u"the", u"bonito"}, u"Check the bonito", u"Check the bonito"},
      {{u"Check", u"the", u"watashi"}, u"Check the わたし", u"Check the わたし"},
  };
  UseListDetector({u"watashi", u"wo"}, {u"check", u"the"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"wo"; };
  detector->IsCommonJapanese = [](std::u16string_view s) { return s == u"watashi"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, ARunOfShortWordsOrAPairOfLettersInAnEnglishSentenceTurnsBackAsTheJudgeSays) {
  // A word of an English sentence read as short Japanese words with no particle between them,
  // or a pair of letters, goes back to its letters once an English word follows, and commits as
  // typed right after an article; with a particle inside, a particle, or after a number, it
  // stays kana. The judge's line replay gives the same.
  const std::vector<LineCase> cases = {
      {{u"It", u"reads", u"archived", u"cubin", u"files"}, u"It reads archived cubin files",
       u"It reads archived cubin files"},
      {{u"It", u"reads", u"archived", u"korewomiru", u"files"}, u"It reads archived これをみるfiles",
       u"It reads archived これをみる files"},
      {{u"32", u"kubin", u"files"}, u"32くびんfiles", u"32 くびん files"},
      {{u"It", u"reads", u"archived", u"ri", u"files"}, u"It reads archived ri files",
       u"It reads archived ri files"},
      {{u"It", u"reads", u"archived", u"wo", u"files"}, u"It reads archived をfiles", u"It reads archived を files"},
      // right after an article nothing needs to follow
      {{u"It", u"reads", u"the", u"cubin"}, u"It reads the cubin", u"It reads the cubin"},
      {{u"It", u"reads", u"the", u"korewomiru"}, u"It reads the これをみる", u"It reads the これをみる"},
  };
  UseListDetector({u"kore", u"wo"}, {u"it", u"reads", u"archived", u"files", u"the"});
  detector->IsJapaneseWord = [](std::u16string_view s) {
    return s == u"cu" || s == u"ku" || s == u"bin" || s == u"kore" || s == u"wo" || s == u"miru" || s == u"ri";
  };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, NamesNoRomajiReadsAndARomajiRunWithAnEnglishWordCommitAsTheJudgeSays) {
  // A name of two English words run together, a name spelled with a "v" and a code with no
  // vowel commit as typed before Japanese; Japanese typed as one part commits as kana even
  // where an English word sits between its kana. The judge's line replay gives the same.
  const std::vector<LineCase> cases = {
      {{u"sono", u"modeline", u"wo"}, u"そのmodeline を", u"その modeline を"},
      {{u"ivoke", u"wo"}, u"ivoke を", u"ivoke を"},
      {{u"nk", u"wo"}, u"nk を", u"nk を"},
      {{u"sofutoweakyouka"}, u"そふとうぇあきょうか", u"そふとうぇあきょうか"},
  };
  UseListDetector({u"sono", u"wo", u"sofutowea", u"kyouka"}, {u"mode", u"line", u"weak"});
  detector->IsJapaneseWord = [](std::u16string_view s) {
    return s == u"sono" || s == u"wo" || s == u"sofutowea" || s == u"kyouka";
  };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, EnglishFunctionWordsParticlesAndApostrophesCommitAsTheJudgeSays) {
  // "in" after a word of letters, and "no" after "for", commit as typed; after kana, and "no"
  // after another word, commit as kana; a name with an apostrophe after a letter other than
  // "n" commits as typed. The judge's line replay gives the same.
  const std::vector<LineCase> cases = {
      {{u"Scroll", u"in"}, u"Scroll in", u"Scroll in"},
      {{u"Render", u"an", u"image"}, u"Render an image", u"Render an image"},
      {{u"watashi", u"in"}, u"わたしいん", u"わたし いん"},
      {{u"for", u"no", u"reason"}, u"for no reason", u"for no reason"},
      {{u"render", u"no", u"reason"}, u"render のreason", u"render の reason"},
      {{u"Pick'n'Mix"}, u"Pick'n'Mix", u"Pick'n'Mix"},
  };
  UseListDetector({u"watashi", u"wo"}, {u"render", u"scroll"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi" || s == u"in" || s == u"an"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, HaAfterAnEnglishTermCommitsAsTheTopicParticleAsTheJudgeSays) {
  // "ha" after a term commits as は, after words that make an English sentence too; after
  // "the" inside a sentence it stays as typed. The judge's line replay gives the same.
  const std::vector<LineCase> cases = {
      {{u"the", u"file", u"ha", u"kowareteimasu"}, u"the file はこわれています", u"the file は こわれています"},
      {{u"radio", u"ha", u"name"}, u"radio はname", u"radio は name"},
      {{u"for", u"the", u"ha"}, u"for the ha", u"for the ha"},
  };
  UseListDetector({u"kowareteimasu", u"kore"}, {u"the", u"file", u"radio", u"name", u"ha"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"kowareteimasu" || s == u"kore"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, NoAfterALineOpeningNameGoesBackToKanaOnceJapaneseFollowsAsTheJudgeSays) {
  // "no" committed as English after the names opening a line is の once a Japanese word
  // follows; an English word after it keeps it English. The judge's line replay gives the same.
  const std::vector<LineCase> cases = {
      {{u"GNU", u"Emacs", u"no", u"settei"}, u"GNU Emacs のせってい", u"GNU Emacs の せってい"},
      {{u"GNU", u"Emacs", u"no", u"mode"}, u"GNU Emacs no mode", u"GNU Emacs no mode"},
  };
  UseListDetector({u"settei", u"kore"}, {u"emacs", u"mode", u"no"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"settei" || s == u"kore"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AParticleCommittedAsEnglishBetweenTwoTermsGoesBackToKana) {
  // "demo" committed as English after an acronym is でも once another acronym follows (the
  // particle then joins the next term, as a kana commit does); an English word after it
  // keeps it English.
  const struct {
    std::vector<const char16_t*> Words;
    const char16_t* Want;
  } cases[] = {
      {{u"RGB", u"demo", u"RGBA"}, u"RGB でもRGBA "},
      {{u"RGB", u"demo", u"program"}, u"RGB demo program "},
      {{u"10MB", u"made", u"20MB"}, u"10MB まで20MB "},
      {{u"RGB", u"made", u"RGBA"}, u"RGB までRGBA "},
      {{u"10MB", u"made", u"sense"}, u"10MB made sense "},
  };
  controller.reset();
  detector = CompositionDetector::FromLists({u"watashi"}, {u"demo", u"program", u"made", u"sense"}, u"");
  for (const auto& c : cases) {
    Make(CompositionOptions{});
    host.document.clear();
    for (size_t k = 0; k < c.Words.size(); ++k) {
      Type(c.Words[k]);
      Key(vk::Space, u' ');
    }
    EXPECT_EQ(host.document, c.Want) << ToUtf8(c.Words.back());
  }
}

TEST_F(ConversionSessionTest, AParticleBetweenTwoTermsGoesBackToKanaOnceJapaneseFollowsAsTheJudgeSays) {
  // Two words back: "no" shown as English between terms (committed so, or turned English by
  // the term after it) is の once a Japanese word follows the second term; an English sentence
  // before it or an English word after the second term keeps it English.
  const std::vector<LineCase> cases = {
      {{u"X", u"display", u"no", u"socket", u"ni", u"shippai"}, u"X display のsocket にしっぱい",
       u"X display の socket に しっぱい"},
      {{u"kore", u"USB", u"memory", u"no", u"mount", u"de", u"tsukau"}, u"これUSB memory のmount でつかう",
       u"これ USB memory の mount で つかう"},
      {{u"MIME", u"deno", u"charset", u"shippai"}, u"MIME でのcharset しっぱい", u"MIME での charset しっぱい"},
      {{u"there", u"is", u"no", u"socket", u"ni", u"shippai"}, u"there is no socket にしっぱい",
       u"there is no socket に しっぱい"},
      {{u"X", u"display", u"no", u"socket", u"file"}, u"X display no socket file", u"X display no socket file"},
  };
  UseListsWithJapaneseWords({u"kore", u"ni", u"de", u"shippai", u"tsukau", u"no"},
                            {u"display", u"no", u"socket", u"file", u"memory", u"mount", u"charset", u"there", u"is"},
                            u"");
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AParticleCommittedAsEnglishAfterALiteralGoesBackToKanaBeforeJapanese) {
  // "made" committed as English after a path, a host name or an option is まで once a
  // Japanese word follows, as the judge's line replay gives; an English word after it keeps it.
  const std::vector<LineCase> cases = {
      {{u"/etc/hosts", u"made", u"watashi"}, u"/etc/hosts までわたし", u"/etc/hosts まで わたし"},
      {{u"--help", u"demo", u"watashi"}, u"--help でもわたし", u"--help でも わたし"},
      {{u"/etc/hosts", u"made", u"sense"}, u"/etc/hosts made sense", u"/etc/hosts made sense"},
      {{u"hello", u"made", u"watashi"}, u"hello made わたし", u"hello made わたし"},
  };
  controller.reset();
  detector = CompositionDetector::FromLists({u"watashi"}, {u"hello", u"demo", u"made", u"sense"}, u"");
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, ToCommittedAsItsParticleBetweenCapitalisedCommonWordsTurnsEnglishAsTheJudgeSays) {
  // "to" between two capitalised common words names a menu item or a title; a listed name on
  // either side keeps the particle, in the session as in the judge's line replay.
  const std::vector<LineCase> cases = {
      {{u"Tabs", u"to", u"Spaces"}, u"Tabs to Spaces", u"Tabs to Spaces"},
      {{u"Save", u"to", u"Disk"}, u"Save to Disk", u"Save to Disk"},
      {{u"Linux", u"to", u"Windows"}, u"Linux とWindows", u"Linux と Windows"},
      {{u"Save", u"to", u"Windows"}, u"Save とWindows", u"Save と Windows"},
  };
  UseListsWithJapaneseWords({u"watashi"}, {u"tabs", u"spaces", u"save", u"disk"}, u"Linux Windows");
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, ALiteralInsideAnEnglishSentenceKeepsTheWordsAfterItEnglishAsTheJudgeSays) {
  // Words of prose, then an e-mail address: the sentence goes on, so "to" after the address is
  // English; with fewer words before it the address may be a term of a Japanese line.
  const std::vector<LineCase> cases = {
      {{u"send", u"it", u"to", u"user@example.com", u"to", u"make"}, u"send it to user@example.com to make",
       u"send it to user@example.com to make"},
      {{u"send", u"it", u"to", u"user@example.com", u"to", u"watashi"}, u"send it to user@example.com to わたし",
       u"send it to user@example.com to わたし"},
      {{u"user@example.com", u"to", u"watashi"}, u"user@example.com とわたし", u"user@example.com と わたし"},
  };
  UseListsWithJapaneseWords({u"watashi"}, {u"send", u"it", u"to", u"make"}, u"");
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AWordCommittedAsKanaAfterTheArticleTurnsEnglishOnAnEnglishWordAsTheJudgeSays) {
  // A Japanese word after the "a" of an English sentence is the article's noun once an English
  // word follows; before Japanese it stays kana, in the session as in the judge's line replay.
  const std::vector<LineCase> cases = {
      {{u"it", u"creates", u"a", u"mono", u"window"}, u"it creates a mono window", u"it creates a mono window"},
      {{u"it", u"creates", u"a", u"mono", u"ga"}, u"it creates a ものが", u"it creates a もの が"},
  };
  UseListDetector({u"mono", u"ga"}, {u"it", u"creates", u"window"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"mono" || s == u"ga"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AWordReadAsNoJapaneseCommittedAsKanaInsideAnEnglishSentenceTurnsEnglishAsTheJudgeSays) {
  // Over the packaged lists, a time stamp's name inside an English sentence commits as kana
  // ("atime" as あちめ); the plainly English word after it shows it was a term of the
  // sentence. Before Japanese it stays kana, in the session as in the judge's line replay.
  const std::vector<LineCase> cases = {
      {{u"It", u"sets", u"times", u"(atime,", u"mtime)"}, u"It sets times (atime, mtime)",
       u"It sets times (atime, mtime)"},
      {{u"Update", u"times", u"(atime", u"field"}, u"Update times (atime field", u"Update times (atime field"},
      {{u"It", u"sets", u"times", u"(atime,", u"ga"}, u"It sets times (あちめ、が", u"It sets times (あちめ、 が"},
  };
  UsePackagedDetector();
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AThreeLetterWordOfNoJapaneseListInsideAnEnglishSentenceTurnsEnglishAsTheJudgeSays) {
  // Over the packaged lists, a short name inside an English sentence commits as kana ("ini" as
  // いに); the plainly English word after it shows it was a term of the sentence. Before
  // Japanese, and in a Japanese line, it stays kana, in the session as in the judge's replay.
  const std::vector<LineCase> cases = {
      {{u"Images", u"in", u"ini", u"layout", u"are", u"read"}, u"Images in ini layout are read",
       u"Images in ini layout are read"},
      {{u"It", u"keeps", u"two", u"ini", u"files."}, u"It keeps two ini files.", u"It keeps two ini files."},
      {{u"It", u"reads", u"the", u"ini", u"ga", u"aru"}, u"It reads the いにがある", u"It reads the いに が ある"},
      {{u"kore", u"ha", u"ini", u"desu"}, u"これはいにです", u"これ は いに です"},
  };
  UsePackagedDetector();
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, ALessCommonEnglishWordCommittedAsKanaInsideAnEnglishSentenceTurnsEnglishAsTheJudgeSays) {
  // Over the packaged lists, a word of the less common English tier inside an English sentence
  // stays English ("marinade", not まりなで), also where a particle's letters follow it; in a
  // Japanese line it keeps its kana, in the session as in the judge's line replay.
  const std::vector<LineCase> cases = {
      {{u"Add", u"the", u"marinade", u"to", u"the", u"pan"}, u"Add the marinade to the pan",
       u"Add the marinade to the pan"},
      {{u"kore", u"ha", u"marinade", u"desu"}, u"これはまりなでです", u"これ は まりなで です"},
  };
  UsePackagedDetector();
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, EnglishFunctionWordsOfEnglishLinesStayOrTurnEnglishAsTheJudgeSays) {
  // Over the packaged lists: after English prose a word before a colon, a possessive, or a
  // verb after the name that followed the particle shows the particle was English; "be" after
  // a modal, "no" opening an aside after English and "to" between numbers of English are
  // English too; after a name or Japanese the particle stays, in the session as in the judge.
  const std::vector<LineCase> cases = {
      {{u"Key", u"to", u"press:"}, u"Key to press:", u"Key to press:"},
      {{u"Similarly", u"to", u"git's", u"own"}, u"Similarly to git's own", u"Similarly to git's own"},
      {{u"Choosing", u"no", u"PID", u"is"}, u"Choosing no PID is", u"Choosing no PID is"},
      {{u"vim", u"no", u"config."}, u"vim のconfig.", u"vim の config."},
      {{u"Linux", u"to", u"Windows", u"wo"}, u"Linux とWindows を", u"Linux と Windows を"},
      {{u"can", u"be", u"zero"}, u"can be zero", u"can be zero"},
      {{u"Nothing", u"found", u"(no", u"td", u"cells)"}, u"Nothing found (no td cells)", u"Nothing found (no td cells)"},
      {{u"kore", u"ha", u"(no", u"settei)"}, u"これは(のせってい)", u"これ は (の せってい)"},
      {{u"Lines", u"from", u"1", u"to", u"10"}, u"Lines from 1 to 10", u"Lines from 1 to 10"},
      {{u"It", u"uses", u"\",\"", u"to", u"join", u"the"}, u"It uses \",\" to join the", u"It uses \",\" to join the"},
      {{u"Server", u"no", u"IP", u"address", u"wo"}, u"Server のIP address を", u"Server の IP address を"},
      {{u"Key", u"no"}, u"Key no", u"Key no"},
      {{u"Linux", u"no"}, u"Linux の", u"Linux の"},
      {{u"Python", u"3", u"to", u"4", u"no"}, u"Python 3 と4の", u"Python 3 と 4 の"},
  };
  UsePackagedDetector();
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, ToOfAnInfinitiveOrADecimalRangeTurnsEnglishAsTheJudgeSays) {
  // Over the packaged lists: "to" after one capitalised word opening the line, then a verb and
  // a function word, is an infinitive, and so is "to" with only English after it up to the
  // line's end; "to" between decimal bounds after English is a range. Terms joined after an
  // opening word, and numbers of a Japanese line, keep と.
  const std::vector<LineCase> cases = {
      {{u"Useful", u"to", u"ensure", u"the", u"result"}, u"Useful to ensure the result", u"Useful to ensure the result"},
      {{u"Time", u"to", u"pause", u"before", u"sending"}, u"Time to pause before sending",
       u"Time to pause before sending"},
      {{u"Range", u"of", u"4.0", u"to", u"32.0,", u"default"}, u"Range of 4.0 to 32.0, default",
       u"Range of 4.0 to 32.0, default"},
      {{u"Values", u"from", u"0.5", u"to", u"1.5"}, u"Values from 0.5 to 1.5", u"Values from 0.5 to 1.5"},
      {{u"Server", u"to", u"IP", u"address", u"wo"}, u"Server とIP address を", u"Server と IP address を"},
      {{u"Useful", u"to", u"ensure", u"before", u"sending"}, u"Useful to ensure before sending",
       u"Useful to ensure before sending"},
      {{u"kore", u"ha", u"1.5", u"to", u"2.5", u"desu"}, u"これは1.5 と2.5 です", u"これ は 1.5 と 2.5 です"},
      // At the line's end only English after "to" shows it was English.
      {{u"Path", u"to", u"OCI", u"config", u"file"}, u"Path to OCI config file", u"Path to OCI config file"},
      {{u"File", u"to", u"open:"}, u"File to open:", u"File to open:"},
      {{u"Server", u"to", u"IP", u"address", u"wo"}, u"Server とIP address を", u"Server と IP address を"},
  };
  UsePackagedDetector();
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AHyphenatedWordOfDictionaryWordsCommittedAsKanaTurnsEnglishAsTheJudgeSays) {
  // After an English word that opens no sentence, "use-case" commits as kana; the next English
  // word shows it was English. Before Japanese it stays kana, in the session as in the judge.
  const std::vector<LineCase> cases = {
      {{u"A", u"use-case", u"which"}, u"A use-case which", u"A use-case which"},
      {{u"A", u"use-case", u"desu"}, u"A うせーかせです", u"A うせーかせ です"},
  };
  UseListDetector({u"desu"}, {u"which"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"desu"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AParticleBeforeAPrefixedEnglishWordTurnsEnglishAsTheJudgeSays) {
  // "to" after an English word, then "re-scan": the particle was English; before a hyphenated
  // name it stays, in the session as in the judge's line replay.
  const std::vector<LineCase> cases = {
      {{u"force", u"to", u"re-scan"}, u"force to re-scan", u"force to re-scan"},
      {{u"force", u"to", u"apt-get"}, u"force とapt-get", u"force と apt-get"},
  };
  UseListDetector({u"watashi"}, {u"force", u"scan"});
  detector->IsJapaneseWord = [](std::u16string_view s) { return s == u"watashi"; };
  ExpectLinesAsTheJudge(cases);
}

TEST_F(ConversionSessionTest, AnEnglishWordSpelledWithCIsNotRewrittenAsKanaBeforeJapanese) {
  // "nice" reads にせ, but romaji has no "c": Japanese after it does not make it kana.
  controller.reset();
  detector = CompositionDetector::FromLists({u"watashi"}, {u"nice", u"sake"}, u"");
  Make(CompositionOptions{});
  Type(u"nice");
  Key(vk::Space, u' ');
  ASSERT_EQ(host.document, u"nice ");
  Type(u"watashi");
  Key(vk::Return);
  EXPECT_EQ(host.document, u"nice わたし");
}

TEST_F(ConversionSessionTest, TaughtLanguageBlocksTheRewrite) {
  CompositionOptions options;
  options.Languages = std::make_shared<LanguageMemory>(std::nullopt);
  options.Languages->Remember(u"kite", false, true);
  Make(options);
  Type(u"make");
  Key(vk::Space);
  Type(u"kite");
  Key(vk::Space);
  Type(u"hello");
  Key(vk::Space, u' ');
  EXPECT_EQ(host.document, u"まけきてhello ");
}

TEST_F(ConversionSessionTest, CaretMovedBlocksTheRewrite) {
  Type(u"make");
  Key(vk::Space);
  Type(u"kite");
  Key(vk::Space);
  host.before = u"somewhere else";
  Type(u"hello");
  Key(vk::Space, u' ');
  EXPECT_EQ(host.document, u"まけきてhello ");
}

TEST_F(ConversionSessionTest, ModeForcedAgainstTheDetectorIsExplicitAgreementOnlyCounts) {
  CompositionOptions options;
  options.Languages = std::make_shared<LanguageMemory>(std::nullopt);
  options.AutoDictionary = std::make_shared<AutoDictionary>(std::nullopt);
  options.AutoDictionary->Register = [](const AutoWord&) { return AutoRegisterResult::Later; };
  Make(options);
  Type(u"sushi");
  Key(vk::F10);
  Key(vk::Return);
  ASSERT_EQ(host.document, u"sushi");
  const auto* entry = options.Languages->Find(u"sushi");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->English);
  EXPECT_TRUE(entry->Explicit);
  const auto* counted = options.AutoDictionary->FindCounter(AutoDictionary::Key(AutoWordKind::English, u"sushi", u"sushi"));
  EXPECT_FALSE(counted) << "readable romaji is not counted as an English word";

  options.Languages->Remember(u"tenki", false, true);
  const int before = options.Languages->Find(u"tenki")->Count;
  Type(u"tenki");
  Key(vk::Return);
  EXPECT_EQ(options.Languages->Find(u"tenki")->Count, before) << "agreement is not stored again";
  const auto* reinforced =
      options.AutoDictionary->FindCounter(AutoDictionary::Key(AutoWordKind::Japanese, u"tenki", u"tenki"));
  ASSERT_TRUE(reinforced);
  EXPECT_EQ(reinforced->Count, 1);
  EXPECT_EQ(reinforced->Explicit, 0);
}

TEST_F(ConversionSessionTest, LanguageMemoryGetsTheReadableRomajiTest) {
  CompositionOptions options;
  options.Languages = std::make_shared<LanguageMemory>(std::nullopt);
  Make(options);
  ASSERT_TRUE(options.Languages->IsReadableRomaji);
  EXPECT_TRUE(options.Languages->IsReadableRomaji(u"sushi"));
  EXPECT_FALSE(options.Languages->IsReadableRomaji(u"push"));
  controller.reset();
  EXPECT_TRUE(options.Languages->IsReadableRomaji(u"tenki")) << "the test outlives the controller";
}

TEST_F(ConversionSessionTest, ConvertKeyReconvertsASelectedRomajiText) {
  host.selection = ReconversionSelection{u"watashi desu", u""};
  converter->Whole[u"わたしです"] = u"私です";
  gate.Capture();  // the session hands the Convert key to the controller as a role key
  Key(vk::Convert);
  ASSERT_TRUE(controller->IsConverting());
  EXPECT_EQ(host.view->Candidates, (Texts{u"私です", u"watashi desu"}));
  Key(vk::Return);
  EXPECT_EQ(host.replaced, u"私です");
  EXPECT_TRUE(host.document.empty()) << "the selection is replaced, nothing is inserted";
}

TEST_F(ConversionSessionTest, TheFactoryWiresTheWholeRoad) {
  auto made = MakeCompositionController(gate, *detector, converter, host, std::nullopt, [this] { return now; }, queue);
  controller = std::move(made);
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Down);
  EXPECT_EQ(Clauses().size(), 3u);
  Key(vk::Return);
  EXPECT_FALSE(host.document.empty());
  queue->RunAll();
  EXPECT_EQ(converter->Learned.size(), 1u);
}

TEST_F(ConversionSessionTest, TabInASpaceConversionCommitsAndPassesTabOn) {
  Type(u"kyouhaiitenki");
  Key(vk::Space);
  Key(vk::Tab);
  EXPECT_EQ(host.document, u"今日はいい天気");
  ASSERT_FALSE(host.replayed.empty());
  EXPECT_EQ(host.replayed.back().Vk, vk::Tab);
}

TEST_F(ConversionSessionTest, PickingTheTypedLettersIsReportedAndLearnedAsEnglish) {
  CompositionOptions options;
  options.Languages = std::make_shared<LanguageMemory>(std::nullopt);
  Make(options);
  std::vector<Correction> reports;
  controller->Corrected = [&](const Correction& c) { reports.push_back(c); };
  Type(u"sushi");
  Key(vk::Space);
  const auto& candidates = host.view->Candidates;
  const auto typed = std::find(candidates.begin(), candidates.end(), u"sushi");
  ASSERT_NE(typed, candidates.end());
  controller->SelectCandidate(static_cast<int>(typed - candidates.begin()));
  EXPECT_EQ(host.view->Text, u"sushi");
  Key(vk::Return);
  EXPECT_EQ(host.document, u"sushi");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Typed, u"sushi");
  EXPECT_EQ(reports[0].Shown, u"すし");
  EXPECT_EQ(reports[0].Corrected, u"sushi");
  EXPECT_EQ(reports[0].LastKey, u"Enter (確定)");
  const auto* entry = options.Languages->Find(u"sushi");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->English);
  EXPECT_FALSE(entry->Explicit);
  queue->RunAll();
  EXPECT_TRUE(converter->Learned.empty()) << "the typed letters are no conversion to learn";
}

// The letter case picked for an English word comes first the next time, however it is typed;
// picking the typed letters again takes that back.
TEST_F(ConversionSessionTest, TheLetterCaseChosenForAnEnglishWordComesFirstNextTime) {
  CompositionOptions options;
  options.History = std::make_shared<ConversionHistory>(std::nullopt);
  Make(options);
  converter->Splits[u"に"] = {{u"に", u"に"}};
  const auto convertAndPick = [&](std::u16string_view typed, std::u16string_view pick) {
    Type(typed);
    Key(vk::Space);
    const auto& candidates = host.view->Candidates;
    const auto at = std::find(candidates.begin(), candidates.end(), pick);
    ASSERT_NE(at, candidates.end()) << ToUtf8(pick);
    controller->SelectCandidate(static_cast<int>(at - candidates.begin()));
    Key(vk::Return);
  };
  const auto firstCandidate = [&](std::u16string_view typed) {
    Type(typed);
    Key(vk::Space);
    const std::u16string first = host.view->Candidates.at(0);
    Key(vk::Return);
    return first;
  };
  ASSERT_EQ(firstCandidate(u"githubni"), u"github");
  convertAndPick(u"githubni", u"GitHub");
  EXPECT_TRUE(host.document.ends_with(u"GitHubに"));
  EXPECT_EQ(firstCandidate(u"githubni"), u"GitHub");
  EXPECT_EQ(firstCandidate(u"GITHUBni"), u"GitHub");
  convertAndPick(u"githubni", u"github");
  EXPECT_EQ(firstCandidate(u"githubni"), u"github");
}

TEST_F(ConversionSessionTest, LiveConversionCachesByContextAndHistoryVersion) {
  CompositionOptions options;
  options.LiveConversion = [] { return true; };
  options.History = std::make_shared<ConversionHistory>(std::nullopt);
  Make(options);
  Type(u"kyou");
  EXPECT_EQ(host.view->Text, u"きょう") << "three kana are not live-converted";
  Type(u"haiitenki");
  EXPECT_EQ(host.view->Text, u"今日はいい天気");
  const int calls = converter->ClauseCalls;
  controller->UpdateView();
  EXPECT_EQ(converter->ClauseCalls, calls);
  options.History->Remember(u"てんき", u"転機");
  controller->UpdateView();
  EXPECT_GT(converter->ClauseCalls, calls) << "a new history version converts again";
}

TEST_F(ConversionSessionTest, AmbiguousCommitsKeepTheFourNewest) {
  const std::u16string words[] = {u"make", u"kite", u"make", u"kite", u"make", u"kite"};
  for (const auto& word : words) {
    Type(word);
    Key(vk::Space);
  }
  Type(u"make");  // settles the sixth
  ASSERT_EQ(session->Correctable().size(), 4u);
  EXPECT_EQ(session->Correctable().front().Raw, u"make") << "the third commit is the oldest kept";
  EXPECT_TRUE(session->Correctable().back().SpaceIntended);
}

TEST_F(ConversionSessionTest, ACommitWithoutSpaceStartsTheListAfresh) {
  Type(u"make");
  Key(vk::Return);  // no Space: not intended as a word of its own
  Type(u"kite");
  Key(vk::Return);
  ASSERT_EQ(session->Correctable().size(), 1u);
  EXPECT_EQ(session->Correctable().front().Raw, u"kite");
  Type(u"push");  // not ambiguous: nothing stays correctable
  Key(vk::Return);
  EXPECT_TRUE(session->Correctable().empty());
}

TEST_F(ConversionSessionTest, CommitPendingKeepsPlainLettersAsTyped) {
  Type(u"sushi");
  controller->CommitPending(true, false);
  EXPECT_EQ(host.document, u"sushi");
  Type(u"sushi");
  controller->CommitPending();
  EXPECT_EQ(host.document, u"sushiすし");
}

TEST_F(ConversionSessionTest, FlipWhileComposingFlipsTheLastWord) {
  Type(u"sushi");
  ASSERT_EQ(host.view->Text, u"すし");
  EXPECT_TRUE(controller->FlipLanguage());
  EXPECT_EQ(host.view->Text, u"sushi");
  EXPECT_TRUE(host.edits.empty());
}

// A last word the detector already reads as English turns Japanese (it is not kept as English),
// and a second flip without typing puts the first reading back.
TEST_F(ConversionSessionTest, FlipWhileComposingTurnsAnEnglishLastWordJapanese) {
  Type(u"watashihahello");
  ASSERT_TRUE(host.view);
  const std::u16string before = host.view->Text;
  ASSERT_EQ(before, u"わたしはhello");
  ASSERT_TRUE(controller->FlipLanguage());
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.view->Text, u"わたしはへっぉ");
  EXPECT_TRUE(host.edits.empty()) << "a flip while composing sends nothing to the client";
  ASSERT_TRUE(controller->FlipLanguage());
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.view->Text, before);
}

// A spell checker that knows only its typos.
struct TypoChecker final : IWordChecker {
  bool IsAvailable() const override { return false; }
  bool IsWord(std::u16string_view) const override { return false; }
  std::optional<std::u16string> AutoCorrection(std::u16string_view lower) const override {
    if (lower == u"teh") return std::u16string(u"the");
    if (lower == u"conf") return std::u16string(u"cone");
    return std::nullopt;
  }
};

TEST_F(ConversionSessionTest, SpaceFixesAnEnglishTypoAtTheEnd) {
  detector->SpellChecker = std::make_shared<TypoChecker>();
  Type(u"Teh");
  Key(vk::Space, u' ');
  EXPECT_EQ(host.document, u"The ");
  CompositionOptions options;
  options.CorrectTypos = [] { return false; };
  Make(options);
  Type(u"Teh");
  Key(vk::Space, u' ');
  EXPECT_EQ(host.document, u"The Teh ");
}

// The last word of a name, a path or an address is as typed, though alone it would be a typo.
TEST_F(ConversionSessionTest, TheEnglishTypoFixLeavesTheWordsOfALiteral) {
  const struct {
    const char16_t* typed;
    const char16_t* committed;
  } cases[] = {
      {u"teh", u"the "},           {u"Teh", u"The "},           {u"namd.conf", u"namd.conf "},
      {u"teamd.conf", u"teamd.conf "}, {u"config.teh", u"config.teh "}, {u"src/teh", u"src/teh "},
      {u"me@teh", u"me@teh "},     {u"my_teh", u"my_teh "},     {u"v2teh", u"v2teh "},
  };
  for (const auto& c : cases) {
    Make(CompositionOptions{});
    host.document.clear();
    detector->SpellChecker = std::make_shared<TypoChecker>();
    Type(c.typed);
    Key(vk::Space, u' ');
    EXPECT_EQ(ToUtf8(host.document), ToUtf8(c.committed)) << ToUtf8(c.typed);
  }
}

TEST_F(ConversionSessionTest, FlipPutsTheLastCommitBackInTheOtherLanguage) {
  Type(u"sushi");
  Key(vk::Return);
  ASSERT_EQ(host.document, u"すし");
  ASSERT_TRUE(controller->FlipLanguage());
  EXPECT_TRUE(host.document.empty());
  EXPECT_EQ(host.view->Text, u"sushi");
  EXPECT_TRUE(gate.IsCaptured());
  Key(vk::Return);
  EXPECT_EQ(host.document, u"sushi");
}

TEST_F(ConversionSessionTest, FlipRefusesWhenTheCaretMoved) {
  Type(u"sushi");
  Key(vk::Return);
  host.before = u"elsewhere";
  EXPECT_FALSE(controller->FlipLanguage());
  EXPECT_EQ(host.document, u"すし");
  EXPECT_FALSE(controller->FlipLanguage()) << "the record is used up";
}

TEST_F(ConversionSessionTest, FlipWithNothingCommittedDoesNothing) {
  EXPECT_FALSE(controller->FlipLanguage());
  EXPECT_TRUE(host.edits.empty());
}

TEST_F(ConversionSessionTest, MarksAfterAClosingBracketOrQuoteOfEnglishCommitAsTheJudgeSays) {
  // A comma or full stop after a closing bracket or quote stays ASCII in a line that is English
  // so far and inside an English sentence;
  // Japanese before it in the line or in the brackets keeps the Japanese marks.
  const std::vector<LineCase> cases = {
      {{u"pkcon", u"(1)."}, u"pkcon (1).", u"pkcon (1)."},
      {{u"As", u"of", u"version", u"2", u"(May", u"2002),", u"it", u"works"},
       u"As of version 2 (May 2002), it works", u"As of version 2 (May 2002), it works"},
      {{u"It", u"means", u"the", u"\"kore\".)"}, u"It means the \"kore\".)", u"It means the \"kore\".)"},
      {{u"kore", u"ha", u"(1).", u"sore"}, u"これは(1)。それ", u"これ は (1)。 それ"},
      {{u"(kore),", u"sore"}, u"(これ)、それ", u"(これ)、 それ"},
      {{u"kore", u"ha", u"ls", u"(1),", u"sore"}, u"これはls (1)、それ", u"これ は ls (1)、 それ"},
  };
  UseListDetector({u"kore", u"ha", u"sore"}, {u"as", u"of", u"version", u"may", u"it", u"works", u"means", u"the"});
  ExpectLinesAsTheJudge(cases);
}

}  // namespace
}  // namespace vastrel
