#include "core/session/InputSession.h"

#include <gtest/gtest.h>

#include "core/session/VirtualKeys.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

// A host that records what the session asks of it.
struct FakeEnvironment final : ISessionEnvironment {
  bool IsModifierDown() override { return modifierDown; }
  CollectPermission CanCollect() override { return permission; }
  void RequestFlush(const FlushRequest& request) override { flushes.push_back(request); }
  void SessionEnded(const SessionSummary& summary) override { ended.push_back(summary); }

  bool modifierDown = false;
  CollectPermission permission = CollectPermission::Allow();
  std::vector<FlushRequest> flushes;
  std::vector<SessionSummary> ended;
};

KeyEvent Down(int key, int64_t t, bool injected = false) { return KeyEvent(key, 0, false, false, injected, t); }
KeyEvent Up(int key, int64_t t) { return KeyEvent(key, 0, false, true, false, t); }

class InputSessionTest : public ::testing::Test {
 protected:
  // The scorer: "ka…" reads as Japanese at three letters, "t…" as English, the rest undecided.
  static DetectionResult Score(const DetectionInput& input) {
    DetectionResult r;
    r.Text = input.Letters;
    if (input.Letters.starts_with(u"t")) r.Verdict = Verdict::English;
    else if (input.Letters.starts_with(u"ka") && input.Letters.size() >= 3) r.Verdict = Verdict::Japanese;
    return r;
  }

  InputSessionTest() : session(&Score, [this] { return std::make_shared<const Settings>(settings); }, env) {}

  Settings settings;
  FakeEnvironment env;
  InputSession session;
};

TEST_F(InputSessionTest, ReleasesAndInjectedKeysPassWithoutASession) {
  EXPECT_FALSE(session.OnKey(Up('K', 0)));
  EXPECT_FALSE(session.OnKey(Down('K', 0, true)));
  EXPECT_EQ(session.State(), SessionState::Idle);
}

TEST_F(InputSessionTest, HeldLettersFlushWithTheDecisionAndTheWordIsReported) {
  EXPECT_TRUE(session.OnKey(Down('K', 0)));
  EXPECT_TRUE(session.OnKey(Up('K', 10)));
  EXPECT_TRUE(session.OnKey(Down('A', 20)));
  EXPECT_EQ(session.State(), SessionState::Collecting);
  EXPECT_TRUE(session.OnKey(Down('N', 30)));
  ASSERT_EQ(env.flushes.size(), 1u);
  EXPECT_EQ(env.flushes[0].Result.Verdict, Verdict::Japanese);
  EXPECT_TRUE(session.OnKey(Down('A', 40))) << "keys typed during the flush are held too";
  auto keys = session.TakePendingForFlush();
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->size(), 5u);
  EXPECT_FALSE(session.TakePendingForFlush());
  EXPECT_EQ(session.State(), SessionState::Committed);
  EXPECT_FALSE(session.OnKey(Down(vk::Space, 50)));
  ASSERT_EQ(env.ended.size(), 1u);
  EXPECT_EQ(env.ended[0].Letters, u"kan");
  EXPECT_EQ(env.ended[0].Outcome(), SessionOutcome::JapaneseAccepted);
  EXPECT_FALSE(session.TakePendingForFlush()) << "outside a flush nothing changes";
  EXPECT_EQ(session.State(), SessionState::Idle);
}

TEST_F(InputSessionTest, CommittedAtOnceTexts) {
  env.modifierDown = true;
  EXPECT_FALSE(session.OnKey(Down('K', 0)));
  EXPECT_EQ(session.LastDecision()->Summary, u"修飾キーと同時押し (ショートカットか大文字)");
  EXPECT_FALSE(session.OnKey(Down(vk::Return, 10)));
  EXPECT_TRUE(env.ended.empty()) << "not learnable";

  env.modifierDown = false;
  env.permission = CollectPermission::Deny(u"パスワード欄");
  EXPECT_FALSE(session.OnKey(Down('K', 20)));
  EXPECT_EQ(session.LastDecision()->Summary, u"パスワード欄");
}

TEST_F(InputSessionTest, EnglishContinuesAfterSpaceUntilAnotherKey) {
  settings.ContinueEnglishAfterSpace = true;
  EXPECT_FALSE(session.OnKey(Down('T', 0)));
  EXPECT_FALSE(session.OnKey(Down('H', 10)));
  EXPECT_FALSE(session.OnKey(Down(vk::Space, 20)));
  EXPECT_FALSE(session.OnKey(Down('K', 30)));
  EXPECT_EQ(session.LastDecision()->Summary, u"英語入力の続き");
  EXPECT_FALSE(session.OnKey(Down(vk::Space, 40)));
  // The continuation word was not English, so the next word is judged again.
  EXPECT_TRUE(session.OnKey(Down('K', 50)));
  session.Abort();
  EXPECT_FALSE(session.OnKey(Down('T', 60)));
  EXPECT_FALSE(session.OnKey(Down(vk::Space, 70)));
  EXPECT_FALSE(session.OnKey(Down('1', 80))) << "a non-text key cancels the continuation";
  EXPECT_TRUE(session.OnKey(Down('K', 90)));
}

TEST_F(InputSessionTest, ForcedDecisionTexts) {
  EXPECT_TRUE(session.OnKey(Down('S', 0)));
  EXPECT_TRUE(session.OnKey(Down('1', 10)));
  ASSERT_EQ(env.flushes.size(), 1u);
  EXPECT_EQ(env.flushes[0].Result.Verdict, Verdict::Unknown);
  EXPECT_EQ(env.flushes[0].Result.Summary, u"キー 31 で判定を打ち切り");
  session.Abort();

  EXPECT_TRUE(session.OnKey(Down('S', 1000)));
  session.OnTimer(1699);
  EXPECT_EQ(env.flushes.size(), 1u);
  session.OnTimer(1700);
  ASSERT_EQ(env.flushes.size(), 2u);
  EXPECT_EQ(env.flushes[1].Result.Summary, u"判断できないまま700ms 入力がなかった");
  session.Abort();

  settings.MaxHoldMs = 50;
  EXPECT_TRUE(session.OnKey(Down('S', 2000)));
  EXPECT_TRUE(session.OnKey(Down('S', 2040)));
  session.OnTimer(2050);
  EXPECT_EQ(env.flushes.back().Result.Summary, u"判断できないまま最大保留時間 50ms に達した");
  session.Abort();

  EXPECT_TRUE(session.OnKey(Down('S', 3000)));
  session.OnContextChanged(3010);
  EXPECT_EQ(env.flushes.back().Result.Summary, u"フォーカスが変わった");
  EXPECT_TRUE(session.TakePendingForFlush());
  EXPECT_FALSE(session.TakePendingForFlush());
  EXPECT_EQ(session.State(), SessionState::Idle) << "the word ended with the focus";
}

TEST_F(InputSessionTest, CorrectionWindowAfterTheDecision) {
  int toggle = 0;
  for (int k = 1; k < 256 && toggle == 0; ++k)
    if (vk::IsImeToggle(k)) toggle = k;
  ASSERT_NE(toggle, 0);
  settings.SessionIdleMs = 100000;
  for (const auto& [after, corrected] : {std::pair{4000, true}, std::pair{4001, false}}) {
    SCOPED_TRACE(after);
    env.ended.clear();
    const int64_t t0 = after * 10;
    EXPECT_TRUE(session.OnKey(Down('K', t0)));
    EXPECT_TRUE(session.OnKey(Down('A', t0 + 1)));
    EXPECT_TRUE(session.OnKey(Down('N', t0 + 2)));  // the decision
    while (session.TakePendingForFlush()) {
    }
    ASSERT_EQ(session.State(), SessionState::Committed);
    EXPECT_FALSE(session.OnKey(Down(toggle, t0 + 2 + after)));
    EXPECT_FALSE(session.OnKey(Down(vk::Return, t0 + 2 + after)));
    ASSERT_EQ(env.ended.size(), 1u);
    EXPECT_EQ(env.ended[0].UserCorrected, corrected);
  }
  // During the flush every toggle key counts.
  env.ended.clear();
  EXPECT_TRUE(session.OnKey(Down('K', 0)));
  EXPECT_TRUE(session.OnKey(Down('A', 1)));
  EXPECT_TRUE(session.OnKey(Down('N', 2)));
  EXPECT_TRUE(session.OnKey(Down(toggle, 9000)));
  EXPECT_TRUE(session.OnKey(Down(vk::Space, 9001)));
  while (session.TakePendingForFlush()) {
  }
  ASSERT_EQ(env.ended.size(), 1u);
  EXPECT_EQ(env.ended[0].Outcome(), SessionOutcome::JapaneseRejected);
  EXPECT_EQ(session.State(), SessionState::Idle);
}

TEST(AltTapDetectorTest, ALoneTapOfAlt) {
  AltTapDetector alt;
  EXPECT_EQ(alt.OnKey(Down(vk::LMenu, 0), false), AltTap::Pressed);
  EXPECT_EQ(alt.OnKey(Down(vk::LMenu, 1), false), AltTap::None) << "auto-repeat";
  EXPECT_EQ(alt.OnKey(Up(vk::LMenu, 2), false), AltTap::Tapped);

  EXPECT_EQ(alt.OnKey(Down(vk::LMenu, 3), false), AltTap::Pressed);
  EXPECT_EQ(alt.OnKey(Down('A', 4), false), AltTap::None);
  EXPECT_EQ(alt.OnKey(Up(vk::LMenu, 5), false), AltTap::None);

  EXPECT_EQ(alt.OnKey(Down(vk::RMenu, 6), true), AltTap::None) << "another key held";
  EXPECT_EQ(alt.OnKey(Up(vk::RMenu, 7), false), AltTap::None);
}

}  // namespace
}  // namespace vastrel
