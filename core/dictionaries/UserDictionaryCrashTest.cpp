// "userdict.txt" survives a save interrupted at any system call: a fresh load sees the
// words from before the change or after it, never a torn file or no words.
#include <gtest/gtest.h>

#include <fstream>

#include "core/dictionaries/DictionaryTestSupport.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/support/CrashTestSupport.h"

namespace vastrel {
namespace {

using vastrel::testing::TempDir;

// Turns what a fresh load finds into one comparable string, such as "まつもと=松本;あい=愛;". The ".broken"
// check comes before the load and marks the result, so a file that was moved or copied aside
// differs from an ordinary old or new state.
std::string Seen(const std::filesystem::path& path) {
  std::error_code ec;
  std::string out = std::filesystem::exists(WithSuffix(path, ".broken"), ec) ? "(set aside) " : "";
  UserDictionary dictionary(path, false, std::nullopt);
  for (const auto& w : dictionary.Words()) out += ToUtf8(w.Reading) + "=" + ToUtf8(w.Word) + ";";
  return out;
}

TEST(UserDictionaryCrash, AddAndRemoveAreOldOrNewAtEveryStep) {
  TempDir dir;
  const auto path = dir / "userdict.txt";
  const std::string old = "\xEF\xBB\xBF# mine\nまつもと\t松本\nあい\t愛\n";
  // Empties the directory and writes the old bytes again, so leftovers of one interrupted run
  // cannot affect the next.
  const auto prepare = [&] {
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    std::ofstream(path, std::ios::binary) << old;
  };
  struct Change {
    const char* name;
    std::function<void(UserDictionary&)> apply;
  };
  const Change changes[] = {
      {"add", [](UserDictionary& d) { ASSERT_EQ(d.Add(u"かんじ", u"漢字"), std::nullopt); }},
      {"remove", [](UserDictionary& d) { d.Remove(UserWord{u"あい", u"愛"}); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    int steps = 0;
    const auto faults = vastrel::testing::RunCrashMatrix(
        {prepare,
         [&] {
           // The change already saves through Changed; the explicit Save then rewrites the same
           // content, so interruptions over an already updated file are covered too.
           UserDictionary dictionary(path, false, std::nullopt);
           change.apply(dictionary);
           dictionary.Save();
         },
         [&] { return Seen(path); }},
        &steps);
    // Guards against a matrix that passes because hardly a step was exercised.
    EXPECT_GE(steps, 5);
    for (const auto& f : faults) ADD_FAILURE() << f;
  }
}

}  // namespace
}  // namespace vastrel
