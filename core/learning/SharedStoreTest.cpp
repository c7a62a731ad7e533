#include "core/learning/SharedStore.h"

#include <gtest/gtest.h>

#include "core/learning/LanguageMemory.h"
#include "core/learning/LearningTestSupport.h"
#include "core/learning/TranslationHistory.h"

namespace vastrel {
namespace {

class SharedStoreTest : public testing::TempDirTest {
 protected:
  // Marks the file as written later than before, as a second process's save would.
  void Touch(const std::filesystem::path& p) {
    std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) + std::chrono::seconds(1));
  }
  ManualClock clock_;
};

TEST_F(SharedStoreTest, LanguageMemoryTakesWhatAnotherProcessLearned) {
  const auto file = dir_ / "languages.json";
  SharedStore<LanguageMemory> shared([&](const auto& p) { return std::make_unique<LanguageMemory>(p, clock_); });
  LanguageMemory& mine = shared.Get(file);
  mine.Remember(u"deploy", true, true);
  clock_.AdvanceSeconds(1);
  {
    LanguageMemory other(file, clock_);
    other.Remember(u"sushi", false, true);
    other.Remember(u"deploy", false, true);  // newer, other language
  }
  Touch(file);
  EXPECT_EQ(&shared.Get(file), &mine);
  EXPECT_EQ(mine.Get(u"sushi"), false);
  EXPECT_EQ(mine.Get(u"deploy"), false);
  // The merged state was saved, and that save is not taken for another outside change.
  const int version = mine.Version();
  shared.Get(file);
  EXPECT_EQ(mine.Version(), version);
  EXPECT_EQ(LanguageMemory(file, clock_).Count(), 2);
}

TEST_F(SharedStoreTest, TranslationHistoryKeepsTheLargerCounts) {
  const auto file = dir_ / "translations.json";
  SharedStore<TranslationHistory> shared([](const auto& p) { return std::make_unique<TranslationHistory>(p); });
  TranslationHistory& mine = shared.Get(file);
  mine.Remember(u"しゅうり", u"repair");
  {
    TranslationHistory other(file);
    other.Remember(u"しゅうり", u"repair");
    other.Remember(u"しゅうり", u"fix");
  }
  Touch(file);
  shared.Get(file);
  const std::vector<std::pair<std::u16string, int32_t>> expected = {{u"repair", 2}, {u"fix", 1}};
  EXPECT_EQ(mine.Get(u"しゅうり"), expected);

  // A file deleted from outside: nothing to merge, the store keeps what it has.
  std::filesystem::remove(file);
  shared.Get(file);
  EXPECT_EQ(mine.Get(u"しゅうり"), expected);
}

}  // namespace
}  // namespace vastrel
