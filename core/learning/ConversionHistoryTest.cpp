/*
 * Checks the conversion store through its public calls and through the exact text it leaves on
 * disk. The fixture supplies a temporary folder and a clock that the tests move by hand, so the
 * stored times and the order of age are known in advance. Stores built with std::nullopt stay in
 * memory and serve as merge partners or as large stores that should not write files. Several tests
 * open a second store on the same file to see what a reload or another writer would find.
 */
#include "core/learning/ConversionHistory.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"
#include "core/learning/SharedStore.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Listed = ConversionHistory::Listed;

class ConversionHistoryTest : public testing::TempDirTest {
 protected:
  std::filesystem::path File() const { return dir_ / "conversions.json"; }
  ManualClock clock_;
};

// Gives a distinct reading for each number, long enough to pass the two-unit minimum that loading
// applies.
std::u16string Reading(int i) { return u"よみ" + ToUtf16(std::to_string(i)); }

TEST_F(ConversionHistoryTest, RememberWritesOneCompactAsciiMember) {
  ConversionHistory h(File(), clock_);
  h.Remember(u"へんかん", u"変換");
  EXPECT_EQ(h.Version(), 1);
  EXPECT_EQ(h.Get(u"へんかん"), u"変換");
  // The comparison is on the whole text, so it fixes the field order, the lack of spaces, the
  // upper-case hex digits of the escapes and the time format in whole seconds.
  EXPECT_EQ(Read(File()), R"({"\u3078\u3093\u304B\u3093":{"Text":"\u5909\u63DB","Used":"2025-01-31T08:15:42Z"}})");

  // The same pair again only moves the time forward, and still counts and saves.
  clock_.AdvanceSeconds(1);
  h.Remember(u"へんかん", u"変換");
  EXPECT_EQ(h.Version(), 2);
  EXPECT_EQ(h.Entries().front().Used, clock_.UtcNow());
  EXPECT_NE(Read(File()).find("08:15:43Z"), std::string::npos);
}

TEST_F(ConversionHistoryTest, EmptyReadingOrTextChangesNothing) {
  ConversionHistory h(File(), clock_);
  h.Remember(u"", u"変換");
  h.Remember(u"へんかん", u"");
  EXPECT_EQ(h.Version(), 0);
  EXPECT_EQ(h.Count(), 0);
  // Saving is what creates the file, so its absence shows that the refused calls returned before
  // Save.
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(ConversionHistoryTest, LimitsTrimTheLeastRecentlyUsed) {
  struct Case {
    const char* name;
    bool byMerge;
    int start, added;
    int expected;
  } cases[] = {
      {"remember past 5000 trims to 4500", false, 5000, 1, 4500},
      {"merge to 5003 trims to exactly 5000", true, 5000, 3, 5000},
  };
  for (const auto& c : cases) {
    // Without a path Save returns at once, which spares thousands of file writes while the store
    // fills up.
    ConversionHistory h(std::nullopt, clock_);
    for (int i = 0; i < c.start; ++i) {
      // One second between entries gives each its own Used time, so a lower number means an older
      // entry and the dropped ones can be named exactly.
      clock_.AdvanceSeconds(1);
      h.Remember(Reading(i), u"x");
    }
    ConversionHistory other(std::nullopt, clock_);
    for (int i = 0; i < c.added; ++i) {
      clock_.AdvanceSeconds(1);
      if (c.byMerge) other.Remember(u"あたらしい" + Reading(i), u"y");
      else h.Remember(u"あたらしい" + Reading(i), u"y");
    }
    if (c.byMerge) {
      EXPECT_EQ(h.MergeFrom(other, true), c.added) << c.name;
    }
    EXPECT_EQ(h.Count(), c.expected) << c.name;
    // The first case drops 5000 + 1 - 4500 = 501 entries and the second 5000 + 3 - 5000 = 3. Since
    // the oldest go first, Reading(0) up to Reading(dropped - 1) must be gone and Reading(dropped)
    // must be the oldest one left.
    const int dropped = c.start + c.added - c.expected;
    for (int i = 0; i < dropped; ++i) EXPECT_FALSE(h.Get(Reading(i))) << c.name << " " << i;
    EXPECT_TRUE(h.Get(Reading(dropped))) << c.name;
    for (int i = 0; i < c.added; ++i) EXPECT_TRUE(h.Get(u"あたらしい" + Reading(i))) << c.name;
  }
}

TEST_F(ConversionHistoryTest, MergeTakesOnlyNewerDifferentTexts) {
  const Timestamp t0 = clock_.UtcNow();
  // One tick either way is the smallest possible difference, so the cases test the comparison
  // right at its edge.
  const Timestamp older{t0.Ticks - 1}, newer{t0.Ticks + 1};
  struct Case {
    const char* name;
    const char16_t* theirText;
    Timestamp theirUsed;
    int count;
    const char16_t* resultText;
    Timestamp resultUsed;
  } cases[] = {
      {"newer, same text", u"変換", newer, 0, u"変換", t0},
      {"older, other text", u"返還", older, 0, u"変換", t0},
      {"same time, other text", u"返還", t0, 0, u"変換", t0},
      {"newer, other text", u"返還", newer, 1, u"返還", newer},
  };
  for (const auto& c : cases) {
    ConversionHistory mine(File(), clock_);
    // The cases share one file, so the entry saved by the case before is loaded here and must go
    // first.
    mine.Clear();
    mine.Remember(u"へんかん", u"変換");
    // The other store stamps its entry from this clock, which is how the case's time gets into it.
    ManualClock theirClock(c.theirUsed);
    ConversionHistory theirs(std::nullopt, theirClock);
    theirs.Remember(u"へんかん", c.theirText);
    const std::string before = Read(File());
    const int version = mine.Version();
    // The call without save must report the same count as the real merge while leaving the version
    // and the file as they were. It has to run first, because after the real merge there would be
    // nothing left to take.
    EXPECT_EQ(mine.MergeFrom(theirs, false), c.count) << c.name;
    EXPECT_EQ(mine.Version(), version) << c.name;
    EXPECT_EQ(Read(File()), before) << c.name;
    EXPECT_EQ(mine.MergeFrom(theirs, true), c.count) << c.name;
    EXPECT_EQ(mine.Get(u"へんかん"), c.resultText) << c.name;
    EXPECT_EQ(mine.Entries().front().Used, c.resultUsed) << c.name;
    // Adding the count works because it is 0 or 1 here; a merge raises the version once however
    // many entries it takes.
    EXPECT_EQ(mine.Version(), version + c.count) << c.name;
  }
}

TEST_F(ConversionHistoryTest, LoadingDropsShortReadingsAndNormalisesTimesToUtc) {
  // The text starts with a UTF-8 byte order mark, which loading must accept. Two of the five
  // members survive: one name has a single character, one value is null and one text is null. The
  // field order and the unknown "Extra" do not matter.
  Write(File(),
        "\xEF\xBB\xBF"
        R"({"あ":{"Text":"亜","Used":"2025-01-01T00:00:00Z"},)"
        R"("かん":{"Used":"2025-01-31T17:15:42+09:00","Text":"漢","Extra":[1]},)"
        R"("なし":null,"から":{"Text":null},"ひづけ":{"Text":"日付","Used":"2025-01-31"}})");
  ConversionHistory h(File(), clock_);
  EXPECT_EQ(h.Count(), 2);
  EXPECT_FALSE(h.Get(u"あ"));
  const auto entries = h.Entries();
  ASSERT_EQ(entries.size(), 2u);
  // 17:15:42 at +09:00 is 08:15:42 UTC. The next entry has a date alone, which is read as midnight
  // UTC.
  EXPECT_EQ(entries[0], (Listed{u"かん", u"漢", Timestamp::FromCivil(2025, 1, 31, 8, 15, 42)}));
  EXPECT_EQ(entries[1], (Listed{u"ひづけ", u"日付", Timestamp::FromCivil(2025, 1, 31)}));
  EXPECT_TRUE(NewWarnings().empty());

  // A local-time stamp from another writer compares as the instant it is.
  ManualClock later(Timestamp::FromCivil(2025, 1, 31, 8, 15, 43));
  ConversionHistory theirs(std::nullopt, later);
  theirs.Remember(u"かん", u"缶");
  EXPECT_EQ(h.MergeFrom(theirs, false), 1);
  ManualClock earlier(Timestamp::FromCivil(2025, 1, 31, 8, 15, 41));
  ConversionHistory old(std::nullopt, earlier);
  old.Remember(u"かん", u"缶");
  EXPECT_EQ(h.MergeFrom(old, false), 0);

  h.Remember(u"へんかん", u"変換");
  EXPECT_EQ(Read(File()).find("\\u3042\""), std::string::npos);  // あ is gone from the file
}

TEST_F(ConversionHistoryTest, UnreadableFileIsSetAsideBeforeItIsReplaced) {
  const char* damaged[] = {
      R"({"かん":{"Text":"漢"},})",                 // trailing comma
      "// note\n{}",                                // comment
      R"({"かん":{"Text":5}})",                     // wrong type
      R"({"かん":{"Text":"漢","Used":"yesterday"}})",
      R"(["かん"])",
  };
  for (const char* text : damaged) {
    Write(File(), text);
    // The copy left by the previous round is removed, so the comparison below can only match a
    // copy made in this round.
    std::filesystem::remove(WithSuffix(File(), ".broken"));
    const size_t warnings = NewWarnings().size();
    ConversionHistory h(File(), clock_);
    EXPECT_EQ(h.Count(), 0) << text;
    ASSERT_EQ(NewWarnings().size(), warnings + 1) << text;
    EXPECT_TRUE(NewWarnings().back().starts_with("変換の学習データを読めませんでした: ")) << text;
    EXPECT_EQ(Read(WithSuffix(File(), ".broken")), text);
    h.Remember(u"へんかん", u"変換");
    // Saving over the damaged file must not touch the copy set aside, and the reload below shows
    // that the new file is readable.
    EXPECT_EQ(Read(WithSuffix(File(), ".broken")), text);
    EXPECT_EQ(ConversionHistory(File(), clock_).Count(), 1) << text;
  }
}

TEST_F(ConversionHistoryTest, FailedSaveWarnsAndKeepsMemory) {
  std::filesystem::create_directories(File());  // a folder where the file should be
  ConversionHistory h(File(), clock_);
  h.Remember(u"へんかん", u"変換");
  EXPECT_EQ(h.Get(u"へんかん"), u"変換");
  ASSERT_FALSE(NewWarnings().empty());
  EXPECT_TRUE(NewWarnings().back().starts_with("変換の学習データを保存できませんでした: "));
}

TEST_F(ConversionHistoryTest, ForgetSinceIncludesTheBoundAndEntriesAreNewestFirst) {
  ConversionHistory h(File(), clock_);
  h.Remember(u"いち", u"一");
  clock_.AdvanceSeconds(10);
  const Timestamp bound = clock_.UtcNow();
  h.Remember(u"に", u"二");  // one-character readings can be remembered, only loading drops them
  clock_.AdvanceSeconds(10);
  h.Remember(u"さん", u"三");
  EXPECT_EQ(h.Entries().front().Reading, u"さん");
  // A bound one tick past the second entry takes the third alone. The bound itself then takes the
  // second, and a repeat finds nothing.
  EXPECT_EQ(h.ForgetSince(Timestamp{bound.Ticks + 1}), 1);
  EXPECT_EQ(h.ForgetSince(bound), 1);
  EXPECT_EQ(h.ForgetSince(bound), 0);
  EXPECT_EQ(h.Count(), 1);
  h.Forget(u"いち");
  // Forgetting the last entry still saves, which leaves an empty object and not a missing file.
  EXPECT_EQ(Read(File()), "{}");
}

TEST_F(ConversionHistoryTest, SharedStoreMergesWhatAnotherWriterSaved) {
  SharedStore<ConversionHistory> shared(
      [&](const std::filesystem::path& p) { return std::make_unique<ConversionHistory>(p, clock_); });
  ConversionHistory& first = shared.Get(File());
  first.Remember(u"へんかん", u"変換");
  EXPECT_EQ(&shared.Get(File()), &first);  // its own save is not an outside change
  EXPECT_EQ(first.Version(), 1);

  // A second process (here: a second store object over the same file) learns more.
  clock_.AdvanceSeconds(5);
  // This store loads the first entry before it adds its own, so its saves contain both readings.
  ConversionHistory other(File(), clock_);
  other.Remember(u"きかい", u"機械");
  other.Remember(u"へんかん", u"返還");
  // The write time is pushed ahead so that the change shows even when both saves fall within the
  // resolution of file times.
  std::filesystem::last_write_time(File(), std::filesystem::last_write_time(File()) + std::chrono::seconds(1));

  ConversionHistory& again = shared.Get(File());
  EXPECT_EQ(&again, &first);
  EXPECT_EQ(again.Get(u"きかい"), u"機械");
  EXPECT_EQ(again.Get(u"へんかん"), u"返還");
  // Two readings changed, one new and one replaced, yet the version goes from 1 to 2 because they
  // arrive in a single merge.
  EXPECT_EQ(again.Version(), 2);  // one merge applied

  // Unchanged file: no reload, no merge.
  shared.Get(File());
  EXPECT_EQ(again.Version(), 2);
}

}  // namespace
}  // namespace vastrel
