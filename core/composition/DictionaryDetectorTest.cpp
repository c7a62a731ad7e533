/*
 * Tests the Japanese and English word detectors, first over small lists built in place, then over
 * the packaged lists with and without a user directory. The last test writes real files to a
 * temporary directory and removes them at its end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/composition/PackagedListsTestSupport.h"
#include "core/composition/DictionaryDetector.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/EnglishDetector.h"
#include "core/composition/ProperNouns.h"
#include "core/composition/RomajiDetector.h"

namespace vastrel {
namespace {

using Words = std::vector<std::u16string>;

TEST(DictionaryDetector, HoldsEverySpellingVariantAndItsPrefixes) {
  RomajiDetector romaji;
  Words words{u"konnichiha", u"gohan", u"ca", u"kocchi"};
  DictionaryDetector detector(words, romaji);
  // Variants combine within a word: "konnnitiha" changes both the "nn" and the "chi" of
  // "konnichiha".
  for (const char16_t* w :
       {u"konnnichiha", u"konnnitiha", u"konnichiha", u"konnitiha", u"gohann", u"gohan", u"kotti", u"kocti"})
    EXPECT_TRUE(detector.Words().ContainsWord(w));
  // A word that is no romaji word is kept as it is.
  EXPECT_TRUE(detector.Words().ContainsWord(u"ca"));
  EXPECT_TRUE(detector.IsPrefix(u"konni"));
  EXPECT_TRUE(detector.IsPrefix(u"gohann"));
  EXPECT_FALSE(detector.IsPrefix(u"gohanz"));
  // "goha" begins "gohan" but is no spelling of its own, so it is a prefix without being a word.
  EXPECT_FALSE(detector.Words().ContainsWord(u"goha"));
}

TEST(DictionaryDetector, StartsWithParticleInListOrder) {
  // A lone "y" is shorter than every particle, so it begins with none, though "ya" is listed.
  struct Case {
    std::u16string letters;
    std::optional<std::u16string> particle;
  } cases[] = {
      {u"wasabi", u"wa"}, {u"hanami", u"ha"},   {u"kuruma", std::nullopt}, {u"noha", u"no"},
      {u"he", u"he"},     {u"y", std::nullopt}, {u"", std::nullopt},       {u"yama", u"ya"},
  };
  for (const auto& c : cases) EXPECT_EQ(DictionaryDetector::StartsWithParticle(c.letters), c.particle);
  // The count is pinned, so adding or dropping a particle means changing this line too.
  EXPECT_EQ(DictionaryDetector::Particles().size(), 11u);
}

TEST(EnglishDetector, WordsAndPrefixesFromTwoLetters) {
  Words words{u"sushi", u"karaoke", u"a"};
  EnglishDetector detector(words);
  EXPECT_TRUE(detector.Words().ContainsWord(u"sushi"));
  EXPECT_TRUE(detector.IsPrefix(u"su"));
  EXPECT_TRUE(detector.IsPrefix(u"karaoke"));
  // "s" begins "sushi" and "a" is itself listed, yet both are refused: a prefix needs two letters
  // whatever the list holds.
  EXPECT_FALSE(detector.IsPrefix(u"s"));
  EXPECT_FALSE(detector.IsPrefix(u"a"));
  EXPECT_FALSE(detector.IsPrefix(u"sus h"));
}

TEST(WordDetectors, LoadFromThePackagedLists) {
  // ASSERT leaves the test at once on failure, before the loads below, which throw when a packaged
  // list is missing.
  ASSERT_TRUE(testing::Packaged({"japanese.txt", "english.txt", "propernouns.txt"}));
  RomajiDetector romaji;
  auto dictionary = DictionaryDetector::Load(romaji, std::nullopt);
  EXPECT_TRUE(dictionary.Words().ContainsWord(u"arigatou"));
  auto nouns = ProperNouns::Load(std::nullopt);
  EXPECT_EQ(nouns.Canonical(u"github"), u"GitHub");
  Words developer{u"kubectl"};
  auto english = EnglishDetector::Load(std::nullopt, nouns, developer);
  EXPECT_TRUE(english.Words().ContainsWord(u"sushi"));
  EXPECT_TRUE(english.Words().ContainsWord(u"github"));
  EXPECT_TRUE(english.Words().ContainsWord(u"kubectl"));

  // The user's files of the same names extend the packaged lists.
  auto dir = std::filesystem::temp_directory_path() / ("detectors-test-" + std::to_string(::getpid()));
  // The process id in the directory name keeps test processes running at the same time out of each
  // other's files.
  std::filesystem::create_directories(dir);
  // Each stream is a temporary, destroyed at the end of its statement, so the file is flushed and
  // closed before Load reads it.
  std::ofstream(dir / "japanese.txt") << "mokumokuzu\n";
  std::ofstream(dir / "propernouns.txt") << "GitHub Zorblax\n";
  auto userDictionary = DictionaryDetector::Load(romaji, dir);
  EXPECT_TRUE(userDictionary.Words().ContainsWord(u"mokumokuzu"));
  EXPECT_TRUE(userDictionary.Words().ContainsWord(u"arigatou"));
  auto userNouns = ProperNouns::Load(dir);
  EXPECT_EQ(userNouns.Canonical(u"zorblax"), u"Zorblax");
  EXPECT_EQ(userNouns.Canonical(u"github"), u"GitHub");
  // A failed EXPECT does not leave the test, so the directory is removed then as well; an
  // exception from a load would skip this.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vastrel
