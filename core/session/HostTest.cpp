/*
 * Checks the host by driving it as a session would: Begin, some edits or view changes, then
 * Result. The tests cover the text a deletion expects to remove, the limit and loss of the commit
 * memory, the view carried between calls, replayed keys, and the surrounding text as it stands
 * after the call's own edits. One Host serves a whole test, so state carried from call to call is
 * part of what is checked.
 */
#include "core/session/Host.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/session/VirtualKeys.h"

namespace vastrel {
namespace {

KeyEvent Down(int vk, int scan = 0) { return KeyEvent(vk, scan, false, false, false, 0); }
KeyEvent Up(int vk) { return KeyEvent(vk, 0, false, true, false, 0); }

class HostTest : public ::testing::Test {
 protected:
  // Starts a call with no character, no Shift and no surrounding text, for tests that look only at
  // edits, views or replays.
  void Call() { host.Begin(std::nullopt, false, std::nullopt, std::nullopt); }
  Host host;
};

TEST_F(HostTest, DeletionCarriesTheTextItRemovesFromTheCommitMemory) {
  Call();
  host.CommitText(u"abc");
  EXPECT_EQ(host.Result(true).Commits, (std::vector<TextEdit>{{0, u"abc", std::nullopt}}));
  // A second call empties the commit list but keeps the memory "abc", which is why the deletion
  // can still expect "bc".
  Call();
  host.DeleteBackward(2);
  host.CommitText(u"X");
  EXPECT_EQ(host.Result(true).Commits, (std::vector<TextEdit>{{2, u"X", u"bc"}}));
  EXPECT_EQ(host.Committed(), u"aX");
}

// Five units are deleted while only three are remembered. The edit still asks for 5 but carries no
// expected text, and the memory restarts with "new".
TEST_F(HostTest, DeletionLongerThanTheMemoryExpectsNothingAndForgets) {
  Call();
  host.CommitText(u"abc");
  host.DeleteBackward(5);
  host.CommitText(u"new");
  const auto commits = host.Result(true).Commits;
  ASSERT_EQ(commits.size(), 2u);
  EXPECT_EQ(commits[1], (TextEdit{5, u"new", std::nullopt}));
  EXPECT_EQ(host.Committed(), u"new");
}

// The two single deletions merge into one of 2 that removes "yz", leaving "wx" and then "wxy". The
// last deletion has no commit after it, so Result sends it as an empty edit expecting "y".
TEST_F(HostTest, DeletionsAddUpAndATrailingOneBecomesAPureDeletion) {
  Call();
  host.CommitText(u"wxyz");
  host.DeleteBackward(1);
  host.DeleteBackward(1);
  host.CommitText(u"y");
  host.DeleteBackward(1);
  EXPECT_EQ(host.Result(true).Commits,
            (std::vector<TextEdit>{{0, u"wxyz", std::nullopt}, {2, u"y", u"yz"}, {1, u"", u"y"}}));
  EXPECT_EQ(host.Committed(), u"wx");
}

// ReplaceBackward comes from the interface's default, a deletion followed by a commit, and the
// host joins the two into one edit.
TEST_F(HostTest, ReplaceBackwardIsOneEdit) {
  Call();
  host.CommitText(u"ka");
  Call();
  host.ReplaceBackward(2, u"か");
  EXPECT_EQ(host.Result(true).Commits, (std::vector<TextEdit>{{2, u"か", u"ka"}}));
}

TEST_F(HostTest, MemoryKeepsTheLast256Units) {
  Call();
  std::u16string all;
  for (int i = 0; i < 300; ++i) {
    const std::u16string piece(1, static_cast<char16_t>(u'A' + i % 26));
    host.CommitText(piece);
    all += piece;
  }
  // Of 300 units the first 44 have been dropped, so the memory starts at index 44.
  EXPECT_EQ(host.Committed(), all.substr(300 - 256));
  // Deleting exactly as much as is remembered is the boundary case: the whole memory is still
  // expected. One unit more would expect nothing.
  host.DeleteBackward(256);
  host.CommitText(u"");
  EXPECT_EQ(host.Result(true).Commits.back().Expect, all.substr(300 - 256));
}

TEST_F(HostTest, ResultNotConsumedForgetsTheMemory) {
  Call();
  host.CommitText(u"abc");
  const auto first = host.Result(false);
  EXPECT_FALSE(first.Consumed);
  // The commit is still delivered with a result that is not consumed; only the memory behind later
  // deletions is lost.
  EXPECT_EQ(first.Commits.size(), 1u);
  Call();
  host.DeleteBackward(1);
  EXPECT_EQ(host.Result(true).Commits, (std::vector<TextEdit>{{1, u"", std::nullopt}}));
}

TEST_F(HostTest, ViewFollowsShowAndHideAcrossCalls) {
  CompositionView a;
  a.Text = u"a";
  CompositionView b;
  b.Text = u"b";

  Call();
  host.Show(a);
  ASSERT_TRUE(host.Result(true).View);

  Call();  // the controller does not touch the view: the earlier one stays
  auto kept = host.Result(true).View;
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Text, u"a");

  // Show after Hide in the same call wins, so the client gets the new view.
  Call();
  host.Hide();
  host.Show(b);
  auto shown = host.Result(true).View;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->Text, u"b");

  // In the opposite order the view is gone, and the call after it shows that hiding also carries
  // over.
  Call();
  host.Show(a);
  host.Hide();
  EXPECT_FALSE(host.Result(true).View);

  Call();
  EXPECT_FALSE(host.Result(true).View);
}

TEST_F(HostTest, OnlyAReplayedNonModifierPressCounts) {
  const struct {
    KeyEvent key;
    bool replayed;
  } cases[] = {
      {Down(VirtualKeys::A, u'a'), true},
      {Up(VirtualKeys::A), false},
      {Down(VirtualKeys::Shift), false},
      {Down(VirtualKeys::LControl), false},
      {Down(VirtualKeys::Return), true},
  };
  for (const auto& c : cases) {
    Call();
    host.Replay(c.key);
    EXPECT_EQ(host.ReplayedCurrent, c.replayed) << c.key.Vk;
  }
  // Begin resets the flag, so the replayed Return of the last case does not leak into this call.
  Call();
  EXPECT_FALSE(host.ReplayedCurrent);
}

TEST_F(HostTest, CallInputs) {
  host.Begin(u'q', true, u"before", std::nullopt);
  EXPECT_TRUE(host.IsShiftDown());
  EXPECT_EQ(host.CurrentChar(), u'q');
  // The character is read from the scan field. Zero means the key has none, and 0x10000 does not
  // fit into one UTF-16 unit, so both give nothing.
  EXPECT_EQ(host.CharFromKey(Down(VirtualKeys::A, u'a'), true), u'a');
  EXPECT_EQ(host.CharFromKey(Down(VirtualKeys::Left, 0), false), std::nullopt);
  EXPECT_EQ(host.CharFromKey(Down(VirtualKeys::A, 0x10000), false), std::nullopt);
  EXPECT_TRUE(host.SurroundingTextIsCurrent());
  bool called = false;
  host.RequestSurroundingText([&](const auto& before, const auto& after) {
    called = true;
    EXPECT_EQ(before, u"before");
    EXPECT_EQ(after, std::nullopt);
  });
  EXPECT_TRUE(called);
  // The host does not override the reconversion methods, so the interface's defaults answer: no
  // selection, and no replacement.
  EXPECT_FALSE(host.GetReconversionSelection());
  EXPECT_FALSE(host.TryReplaceSelection({u"漢字", u"かんじ"}, u"x"));
  EXPECT_TRUE(host.CanDeleteBackward());
  host.CanDelete = false;
  EXPECT_FALSE(host.CanDeleteBackward());
}

// The text given with a call is from before the call; the client applies the call's edits
// first, so a reply later in the same call includes them.
TEST_F(HostTest, SurroundingTextIncludesTheCallsOwnEdits) {
  // The edits are stored as functions because they must run after Begin, which clears earlier
  // commits and pending deletions.
  struct Case {
    const char* name;
    std::optional<std::u16string> given;
    std::function<void()> edits;
    std::optional<std::u16string> before;
  };
  const Case cases[] = {
      {"nothing edited", u"前", [] {}, u"前"},
      {"a commit", u"前", [this] { host.CommitText(u"まけ"); }, u"前まけ"},
      {"an empty text is known", u"", [this] { host.CommitText(u"まけ"); }, u"まけ"},
      {"a replacement", u"I like sake ", [this] { host.ReplaceBackward(5, u"さけ"); }, u"I like さけ"},
      {"a deletion not yet sent", u"abc", [this] { host.DeleteBackward(1); }, u"ab"},
      {"deleting past the known text", u"ab", [this] { host.DeleteBackward(3); }, std::nullopt},
      {"no text given", std::nullopt, [this] { host.CommitText(u"まけ"); }, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.Begin(std::nullopt, false, c.given, u"後");
    c.edits();
    std::optional<std::u16string> before, after;
    host.RequestSurroundingText([&](const auto& b, const auto& a) {
      before = b;
      after = a;
    });
    EXPECT_EQ(before, c.before);
    EXPECT_EQ(after, u"後");
    host.Result(true);
  }
}

}  // namespace
}  // namespace vastrel
