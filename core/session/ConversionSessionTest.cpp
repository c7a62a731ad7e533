#include "core/session/ConversionSession.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "core/composition/CompositionText.h"
#include "core/learning/LanguageMemory.h"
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
};

// Clause splits by reading, whole conversions by reading, and the batches it was taught.
class FakeConverter final : public IKanjiConverter, public ILearningConverter {
 public:
  std::map<std::u16string, std::vector<ConversionClause>> Splits;
  std::map<std::u16string, std::u16string> Whole;
  std::vector<std::vector<ConversionClause>> Learned;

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

  void Make(CompositionOptions options) {
    controller.reset();
    controller = MakeCompositionController(gate, *detector, converter, host, std::move(options),
                                           [this] { return now; }, queue);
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
  Texts Clauses() const { return host.view && host.view->Clauses ? *host.view->Clauses : Texts{}; }
  int SelectedClause() const { return host.view ? host.view->SelectedClause : -2; }

  std::unique_ptr<CompositionDetector> detector = CompositionDetector::FromLists(
      {u"kyou", u"tenki", u"sushi", u"nihon", u"katta", u"watashi", u"desu"},
      {u"hello", u"world", u"push", u"file", u"code", u"test"}, u"iPhone GitHub Tokyo");
  std::shared_ptr<FakeConverter> converter = std::make_shared<FakeConverter>();
  std::shared_ptr<ManualQueue> queue = std::make_shared<ManualQueue>();
  FakeHost host;
  CaptureGate gate{[] {}};
  int64_t now = 100000;
  std::unique_ptr<CompositionController> controller;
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
  Key(vk::Space);  // expands with the host's candidates after the first
  const auto& candidates = host.view->Candidates;
  ASSERT_GE(candidates.size(), 13u);
  EXPECT_EQ(candidates[0], u"今日は");
  EXPECT_EQ(candidates[1], u"候補0");
  EXPECT_EQ(candidates[11], u"候補１２");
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

}  // namespace
}  // namespace vastrel
