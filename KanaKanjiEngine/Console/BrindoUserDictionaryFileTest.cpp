/*
 * Checks the user dictionary file from both ends: what read() accepts and refuses, what write()
 * leaves on disk, and how the words behave once a session has them. The file tests each work in a
 * temporary folder of their own and compare the bytes or the whole error sentence, so a change of
 * wording in the errors shows up here. The last test goes through a real converter over the
 * fixture dictionary, with several sessions sharing that one converter.
 */
#include "KanaKanjiEngine/Console/BrindoUserDictionaryFile.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/Console/testdata/ConsoleTestSupport.h"

namespace kanakanji {
namespace {

using testing::readBytes;
using testing::TempDir;
using testing::writeBytes;
using WordItem = BrindoUserDictionaryItem;
using WordsFileKind = BrindoSessionError::Kind;

// Items come back in file order with duplicates kept: the three "W" entries stay separate, though
// two of them are equal.
TEST(BrindoUserDictionaryFile, ReadsArraysOfWordsAndIgnoresOtherKeys) {
  TempDir dir;
  EXPECT_TRUE(BrindoUserDictionaryFile::read(std::nullopt).empty());
  const auto file = dir.path() / "words.json";
  // The three leading bytes are a UTF-8 byte order mark, which the JSON parser skips. The literal
  // is split right after it in effect by the bracket, which is no hex digit and so ends the \xBF
  // escape.
  writeBytes(file, "\xEF\xBB\xBF[{\"word\":\"犬山\",\"reading\":\"いぬやま\",\"hint\":null},"
                   "{\"word\":\"W\",\"reading\":\"ダブル\",\"extra\":[1]},"
                   "{\"word\":\"W\",\"reading\":\"ダブル\",\"hint\":\"note\"},"
                   "{\"word\":\"W\",\"reading\":\"ダブル\"}]");
  const std::vector<WordItem> expected = {
      {"犬山", "いぬやま", std::nullopt}, {"W", "ダブル", std::nullopt}, {"W", "ダブル", "note"}, {"W", "ダブル", std::nullopt}};
  EXPECT_EQ(BrindoUserDictionaryFile::read(file), expected);
  writeBytes(file, " [ ] ");
  EXPECT_TRUE(BrindoUserDictionaryFile::read(file).empty());
}

TEST(BrindoUserDictionaryFile, BadFilesFailWholeWithTheirPathAndReasonAndStayUntouched) {
  TempDir dir;
  struct WordsFileBadCase {
    std::string bytes;
    WordsFileKind kind;
    std::string reason;  // part of the description after the path
  };
  const std::vector<WordsFileBadCase> cases = {
      {"{\"word\":\"a\",\"reading\":\"あ\"}", WordsFileKind::userDictionaryDecodeFailed, "not an array"},
      {"[{\"word\":\"a\",\"reading\":\"あ\"},{\"word\":\"b\"}]", WordsFileKind::userDictionaryDecodeFailed,
       "element 1 has no \"reading\""},
      {"[{\"word\":1,\"reading\":\"あ\"}]", WordsFileKind::userDictionaryDecodeFailed, "\"word\" of element 0 is not a string"},
      {"[{\"word\":\"a\",\"reading\":\"あ\",\"hint\":3}]", WordsFileKind::userDictionaryDecodeFailed, "neither a string nor null"},
      {"[\"a\"]", WordsFileKind::userDictionaryDecodeFailed, "element 0 is not an object"},
      {"[\n{\"word\":\"a\",\n\"reading\":\"\xFF\"}]", WordsFileKind::userDictionaryDecodeFailed, "line 3"},
      {"[{\"word\":\"a\",", WordsFileKind::userDictionaryDecodeFailed, "parse error"},
      {"", WordsFileKind::userDictionaryDecodeFailed, "parse error"},
  };
  const auto file = dir.path() / "words.json";
  for (const auto& c : cases) {
    writeBytes(file, c.bytes);
    try {
      BrindoUserDictionaryFile::read(file);
      ADD_FAILURE() << "accepted " << c.bytes;
    } catch (const BrindoSessionFailure& e) {
      EXPECT_EQ(e.error.kind, c.kind) << c.bytes;
      const std::string text = e.error.errorDescription();
      // rfind with position 0 can match only at the very start, so this is a prefix test that does
      // not scan the rest of the text.
      EXPECT_EQ(text.rfind("Failed to decode user dictionary file at " + file.string() + ": ", 0), 0U) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
    // A refused file must keep its bytes, so that the user can still repair it by hand.
    EXPECT_EQ(readBytes(file), c.bytes);
  }
}

// A file that cannot be read says why, in the reader's words, naming the file once.
TEST(BrindoUserDictionaryFile, UnreadableFilesGiveTheReadersReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / "folder.json");
  // The reasons are the system's texts for ENOENT and EISDIR, so they depend on the platform's
  // wording.
  const std::pair<std::string, std::string> cases[] = {
      {"missing.json", "No such file or directory"},
      {"folder.json", "Is a directory"},
  };
  for (const auto& [name, reason] : cases) {
    const auto file = dir.path() / name;
    try {
      BrindoUserDictionaryFile::read(file);
      ADD_FAILURE() << name << " was read";
    } catch (const BrindoSessionFailure& e) {
      EXPECT_EQ(e.error.kind, WordsFileKind::userDictionaryFileReadFailed);
      // The whole sentence is compared, so a path repeated by the reader's own message would fail
      // here.
      EXPECT_EQ(e.error.errorDescription(), "Failed to read user dictionary file at " + file.string() + ": " + reason);
    }
  }
}

TEST(BrindoUserDictionaryFile, WritesAtomicallyWhatItReadsBack) {
  TempDir dir;
  const std::vector<WordItem> items = {{"犬山", "いぬやま", std::nullopt}, {"A\"B", "えー", "a note"}};
  // The "sub" folder is not created by the test, so the write has to make the parent folder as
  // well.
  const auto file = dir.path() / "sub" / "words.json";
  EXPECT_EQ(BrindoUserDictionaryFile::write(file, items), std::nullopt);
  EXPECT_EQ(BrindoUserDictionaryFile::read(file), items);
  // First and last position agree when "hint" occurs once, but also when it is absent; the
  // read-back above rules out the second case, since it needs the hint of the second item.
  EXPECT_EQ(readBytes(file).find("hint"), readBytes(file).rfind("hint"));  // only the item that has one
  // A folder in the file's place: the error names the file and the folder is left alone.
  const auto error = BrindoUserDictionaryFile::write(dir.path() / "sub", items);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->rfind("Failed to write user dictionary file at " + (dir.path() / "sub").string(), 0), 0U);
  // The word file lies inside the folder that was the target, so reading it again proves that the
  // folder was not replaced.
  EXPECT_EQ(BrindoUserDictionaryFile::read(file), items);
}

// All three sessions use the same converter, so words given to one are still there when the next
// is built. The order of construction is therefore part of the test.
TEST(BrindoUserDictionaryFile, SessionWordsBecomeKatakanaEntriesAndAnEmptyListKeepsEarlierOnes) {
  testing::ConsoleFixtureDictionary fixture;
  auto converter = fixture.converter();
  const auto options = testing::consoleFixtureOptions(fixture.folder());
  // The texts are copied out before the composition is cleared, and the clearing is needed so that
  // the next reading is not appended to this one.
  const auto hasWord = [&](BrindoSession& s, const std::string& reading, const std::string& text) {
    const auto list = testing::consoleTexts(s.execute(BrindoSessionRequest::Input{reading}).candidates);
    s.execute(BrindoSessionRequest::ClearComposition{});
    return std::find(list.begin(), list.end(), text) != list.end();
  };
  BrindoSession first(converter, options, InputStyle::direct(), 50, "main", false, {{"犬山", "いぬやま", "hint"}});
  EXPECT_TRUE(hasWord(first, "いぬやま", "犬山"));
  EXPECT_TRUE(hasWord(first, "イヌヤマ", "犬山"));  // the reading is stored in katakana
  // The empty list must not be taken as a request to remove the words that the first session set.
  BrindoSession keeps(converter, options, InputStyle::direct(), 50, "main", false, {});
  EXPECT_TRUE(hasWord(keeps, "いぬやま", "犬山"));
  BrindoSession replaces(converter, options, InputStyle::direct(), 50, "main", false, {{"猫田", "ねこた", std::nullopt}});
  EXPECT_TRUE(hasWord(replaces, "ねこた", "猫田"));
  // A list that is not empty replaces the earlier words as a whole instead of adding to them.
  EXPECT_FALSE(hasWord(replaces, "いぬやま", "犬山"));
}

}  // namespace
}  // namespace kanakanji
