/*
 * Checks how word-list text becomes words, how WordList answers lookups, and how DictionarySource
 * reads its text. The user-file test joins the two: bytes are written to a temporary folder,
 * decoded by ReadUserFile and then parsed, so the same two words must come out of each encoding.
 */
#include "core/composition/WordList.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/composition/DictionarySource.h"

namespace vastrel {
namespace {

TEST(WordList, ParseWordsKeepsOnlyLowerCaseLetterWords) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"Hello, World  # greeting", {u"hello", u"world"}},
      {u"don't e-mail x2 café", {}},
      {u"GitHub", {u"github"}},
      {u"# a comment line\nmode", {u"mode"}},
      {u"alpha\r\nbeta\r\n", {u"alpha", u"beta"}},
      {u"ｆｕｌｌ かな a", {u"a"}},
      {u"dup dup", {u"dup", u"dup"}},
  };
  // Repeats survive parsing, as dup dup shows; dropping them is left to Add.
  for (const auto& c : cases) EXPECT_EQ(WordList::ParseWords(c.text), c.words);
}

TEST(WordList, PrefixesAndFirstCharacterIndex) {
  WordList list;
  list.Add(u"mode");
  list.Add(u"mode");
  list.Add(u"map");
  list.Add(u"");
  EXPECT_TRUE(list.HasPrefix(u"mode"));
  EXPECT_TRUE(list.HasPrefix(u"m"));
  EXPECT_TRUE(list.ContainsWord(u"mode"));
  EXPECT_FALSE(list.ContainsWord(u"mod"));
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.WordsStartingWith(u'm'), (std::vector<std::u16string>{u"mode", u"map"}));
  EXPECT_TRUE(list.WordsStartingWith(u'x').empty());
  std::u16string longer = u"xxmodexx";
  // The slice lies inside a longer string with no terminator after it, so the lookup must go by
  // its length.
  EXPECT_TRUE(list.ContainsWord(std::u16string_view(longer).substr(2, 4)));
}

TEST(DictionarySource, MissingResourceNamesTheFile) {
  try {
    DictionarySource::ReadEmbedded("nosuch.txt");
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "組み込み辞書 nosuch.txt が見つかりません。");
  }
  EXPECT_THROW(DictionarySource::Load("nosuch.txt", std::nullopt).ToVector(), std::logic_error);
}

TEST(DictionarySource, UserFilesAreDecodedByByteOrderMark) {
  auto dir = std::filesystem::temp_directory_path() / "vastrel-wordlist-bom";
  std::filesystem::create_directories(dir);
  // The literals are split after the mark because a hex escape would otherwise swallow the f that
  // follows. The UTF-16 text holds zero bytes, so its length is given: 2 for the mark plus 12
  // characters of 2 bytes makes 26.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8.txt", "\xEF\xBB\xBF" "first second"},
      {"utf16.txt", std::string("\xFF\xFE" "f\0i\0r\0s\0t\0 \0s\0e\0c\0o\0n\0d\0", 26)},
      {"plain.txt", "first second"},
  };
  for (const auto& c : cases) {
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the read.
    std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
    auto text = DictionarySource::ReadUserFile(dir / c.name);
    ASSERT_TRUE(text) << c.name;
    EXPECT_EQ(WordList::ParseWords(*text), (std::vector<std::u16string>{u"first", u"second"})) << c.name;
  }
  EXPECT_FALSE(DictionarySource::ReadUserFile(dir / "absent.txt"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vastrel
