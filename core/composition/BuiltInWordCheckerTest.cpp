/*
 * Checks how the checker reads its text, when it counts as available, and that look-ups are exact
 * in case. The packaged list is asked through Shared, also for a slice of a longer string and
 * through the interface. The last two tests cover the shared instance: one address for all
 * threads, and a handle that leaves the checker alive when dropped.
 */
#include "core/composition/BuiltInWordChecker.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vastrel {
namespace {

TEST(BuiltInWordChecker, ReadsOneTrimmedWordPerLine) {
  BuiltInWordChecker c(u"# header\n  apple \r\n\nbanana\n#pear\nCherry");
  EXPECT_TRUE(c.IsAvailable());
  // "apple", "banana" and "Cherry" remain: the blank line and both "#" lines add nothing, and the
  // "\r" after "apple" is trimmed.
  EXPECT_EQ(c.Count(), 3u);
  EXPECT_TRUE(c.IsWord(u"apple"));
  EXPECT_TRUE(c.IsWord(u"Cherry"));  // kept unchanged: the packaged list is already lower-case
  EXPECT_FALSE(c.IsWord(u"pear"));
  EXPECT_FALSE(c.AutoCorrection(u"aple").has_value());
}

TEST(BuiltInWordChecker, CommentsOnlyIsUnavailable) {
  // Availability follows from the number of words kept, so a text of comments alone is the same as
  // an empty one.
  EXPECT_FALSE(BuiltInWordChecker(u"# one\n# two\n").IsAvailable());
  EXPECT_FALSE(BuiltInWordChecker(u"").IsAvailable());
}

TEST(BuiltInWordChecker, PackagedListIsCaseSensitive) {
  const auto& c = BuiltInWordChecker::Shared();
  EXPECT_TRUE(c.IsAvailable());
  EXPECT_TRUE(c.IsWord(u"the"));
  EXPECT_FALSE(c.IsWord(u"The"));
  std::u16string text = u"xxhousexx";
  // The slice is "house", followed directly by more letters, so the look-up must respect the
  // view's length and not search for a terminator.
  EXPECT_TRUE(c.IsWord(std::u16string_view(text).substr(2, 5)));
  const IWordChecker& asInterface = c;
  EXPECT_TRUE(asInterface.IsWord(u"house"));
}

TEST(BuiltInWordChecker, SharedIsOneInstanceAcrossThreads) {
  // One slot per thread, written once and compared after the joins.
  std::vector<const BuiltInWordChecker*> seen(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &BuiltInWordChecker::Shared(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(BuiltInWordChecker, SharedHandleIsTheSharedCheckerAndOwnsNothing) {
  std::shared_ptr<const IWordChecker> handle = BuiltInWordChecker::SharedHandle();
  EXPECT_EQ(handle.get(), &BuiltInWordChecker::Shared());
  EXPECT_EQ(handle.use_count(), 0);  // dropping every handle must never free the process-wide list
  handle.reset();
  EXPECT_TRUE(BuiltInWordChecker::Shared().IsWord(u"the"));
}

}  // namespace
}  // namespace vastrel
