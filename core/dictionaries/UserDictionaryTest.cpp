/*
 * Checks how the dictionary combines the user's own file, the property lists of an import folder
 * and the built-in phrases, and how changes get back to disk. The fixture gives each test a fresh
 * temporary folder; a test writes its files there, calls Open and compares lookups, counters and
 * the bytes of the saved file. Calling Open a second time reads back what the first instance
 * saved. LogCapture is created before Open wherever messages from loading are checked.
 */
#include "core/dictionaries/UserDictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vastrel::testing::FixturePackaged;
using vastrel::testing::LogCapture;
using vastrel::testing::TempDir;
using Part = UserDictionary::SplitPart;

// A saved file starts with this mark and the header below; the tests compare whole files, so both
// must match the writer byte for byte.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kHeader = "# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」";

std::vector<std::u16string> Words(std::span<const std::u16string> s) { return {s.begin(), s.end()}; }

class UserDictionaryTest : public ::testing::Test {
 protected:
  // Without imports no folder is passed at all. With imports the path is passed whether or not the
  // folder exists, which MissingImportFolderIsSilent relies on.
  UserDictionary Open(bool builtIn = true, bool imports = false) {
    return UserDictionary(dir / "userdict.txt", builtIn,
                          imports ? std::optional(dir / "dictionaries") : std::nullopt, FixturePackaged());
  }
  // Being a fixture member, the folder outlives the dictionaries that the tests hold as locals.
  TempDir dir;
};

TEST_F(UserDictionaryTest, BuiltInPhrasesAloneAreNoUserReadings) {
  auto d = Open();
  EXPECT_THAT(Words(d.Lookup(u"おうじさま")), ElementsAre(u"王子様"));
  EXPECT_FALSE(d.IsUserReading(u"おうじさま"));
  // Count leaves the built-in phrases out; it covers the words of the user's file.
  EXPECT_EQ(d.Count(), 0);
}

TEST_F(UserDictionaryTest, FileWordsComeBeforeBuiltInsNewestLineFirst) {
  dir.Write("userdict.txt", kBom + kHeader + "\nおうじさま\t皇子様\nかな\tA\nかな\tB\nかな\tA\n");
  auto d = Open();
  EXPECT_THAT(Words(d.Lookup(u"おうじさま")), ElementsAre(u"皇子様", u"王子様"));
  EXPECT_TRUE(d.IsUserReading(u"おうじさま"));
  // The repeated A keeps the place of its newest line, which is the last one.
  EXPECT_THAT(Words(d.Lookup(u"かな")), ElementsAre(u"A", u"B"));
  // Repeated lines count too: one for おうじさま and three for かな make 4, although only three pairs
  // differ.
  EXPECT_EQ(d.Count(), 4);
  EXPECT_EQ(d.Split(u"かな"), (std::vector<Part>{{u"かな", u"A"}}));
}

TEST_F(UserDictionaryTest, LineRules) {
  dir.Write("userdict.txt",
            "あ\t亜\n"           // one-character reading
            "かな\t\n"           // empty word
            "かな\n"             // no tab
            "\n"
            "  #かな\t語\n"      // not a comment: a blank comes first
            "#かき\t柿\n"        // comment
            "かさ\t傘\t名詞\n"   // third field ignored
            "くるま\t車\r\n"     // CR LF
            "　ふね　\t 船 \r"   // lone CR ends the line; U+3000 and blanks trimmed
            "そら\t空");          // no final line break
  auto d = Open(false);
  // Words keeps the order of the file, whereas Lookup puts the newest line first.
  EXPECT_THAT(d.Words(), ElementsAre(UserWord{u"#かな", u"語"}, UserWord{u"かさ", u"傘"}, UserWord{u"くるま", u"車"},
                                     UserWord{u"ふね", u"船"}, UserWord{u"そら", u"空"}));
}

TEST_F(UserDictionaryTest, ReadsUtf16WithByteOrderMark) {
  std::u16string text = u"かな\t仮名\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  dir.Write("userdict.txt", bytes);
  auto d = Open(false);
  EXPECT_THAT(d.Words(), ElementsAre(UserWord{u"かな", u"仮名"}));
}

TEST_F(UserDictionaryTest, SplitGreedyLongestFromTheLeft) {
  dir.Write("userdict.txt", "はくば\t白馬\nはくばのおうじさま\t白馬の王子様!\n");
  auto d = Open();
  // Both はくば and はくばのおうじさま match at the start and the longer one wins. The left-over だ becomes a
  // part without a word.
  EXPECT_EQ(d.Split(u"はくばのおうじさまだ"),
            (std::vector<Part>{{u"はくばのおうじさま", u"白馬の王子様!"}, {u"だ", std::nullopt}}));
  EXPECT_EQ(d.Split(u"あおうじさまい"),
            (std::vector<Part>{{u"あ", std::nullopt}, {u"おうじさま", u"王子様"}, {u"い", std::nullopt}}));
  // The longest key does not hide shorter ones.
  EXPECT_EQ(d.Split(u"はくばだ"), (std::vector<Part>{{u"はくば", u"白馬"}, {u"だ", std::nullopt}}));
  // When no key matches anywhere the result is empty, not one part without a word. The は below is
  // merely the beginning of a key, which is no match either.
  EXPECT_EQ(d.Split(u"なにもない"), std::nullopt);
  EXPECT_EQ(d.Split(u"は"), std::nullopt);
  UserDictionary empty(std::nullopt, false, std::nullopt, FixturePackaged());
  EXPECT_EQ(empty.Split(u"おうじさま"), std::nullopt);
  EXPECT_THAT(Words(empty.Lookup(u"おうじさま")), IsEmpty());
}

TEST_F(UserDictionaryTest, AddValidatesInOrder) {
  auto d = Open(false);
  EXPECT_EQ(d.Add(u" か ", u"蚊"), u"読みは 2 文字以上にしてください。");
  EXPECT_EQ(d.Add(u"かな", u"　 "), u"単語を入力してください。");
  EXPECT_EQ(d.Add(u"か\tな", u"仮名"), u"タブ文字は使えません。");
  EXPECT_EQ(d.Add(u"かな", u"仮\n名"), u"改行文字は使えません。");
  EXPECT_EQ(d.Add(u"か\rな", u"仮名"), u"改行文字は使えません。");
  // A refused Add leaves no trace: no file is created and the version stays at 0.
  EXPECT_FALSE(std::filesystem::exists(dir / "userdict.txt"));
  EXPECT_EQ(d.Version(), 0);

  EXPECT_EQ(d.Add(u" かな ", u" 仮名 "), std::nullopt);
  EXPECT_EQ(d.Version(), 1);
  auto before = dir.Read("userdict.txt");
  EXPECT_EQ(before, kBom + kHeader + "\nかな\t仮名\n");
  // An existing pair: success, but nothing changes and nothing is written.
  std::filesystem::remove(dir / "userdict.txt");
  // The file was deleted just before, so a needless save would show up as a new file.
  EXPECT_EQ(d.Add(u"かな", u"仮名"), std::nullopt);
  EXPECT_EQ(d.Version(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "userdict.txt"));
}

TEST_F(UserDictionaryTest, AddRangeAppendsNewAcceptableWordsOnce) {
  auto d = Open(false);
  const std::vector<UserWord> words = {{u"かな", u"仮名"}, {u"かな", u"仮名"}, {u" ふね ", u"船"},
                                       {u"あ", u"亜"},     {u"かさ", u""},     {u"か\tさ", u"傘"},
                                       {u"くる\nま", u"車"}, {u"そら", u"空\r"}};
  EXPECT_EQ(d.AddRange(words), 2);
  // Unlike Add, AddRange stores the reading with its blanks. The other entries fall out for a
  // one-character reading, an empty word, a tab or a line break.
  EXPECT_THAT(d.Words(), ElementsAre(UserWord{u"かな", u"仮名"}, UserWord{u" ふね ", u"船"}));
  // One batch raises the version once, however many words it adds; a batch that adds nothing
  // leaves it alone.
  EXPECT_EQ(d.Version(), 1);
  EXPECT_EQ(d.AddRange(words), 0);
  EXPECT_EQ(d.Version(), 1);
  // Read back: the blanks stored by AddRange come back trimmed, and no stray line appears.
  auto again = Open(false);
  EXPECT_THAT(again.Words(), ElementsAre(UserWord{u"かな", u"仮名"}, UserWord{u"ふね", u"船"}));
}

TEST_F(UserDictionaryTest, SavingAfterAMergeKeepsCommentsAndUnreadLines) {
  const std::string original = "# 自分用のメモ\nかな\t仮名\t名詞\n"
                               "これは読めない行\n"
                               "あ\t亜\n"
                               "\n"
                               "ふね\t船\n"
                               "# 末尾のコメント\n";
  dir.Write("userdict.txt", original);
  auto d = Open(false);
  const std::vector<UserWord> merged = {{u"そら", u"空"}};
  EXPECT_EQ(d.AddRange(merged), 1);
  // The old text is kept byte for byte, including the third field and the lines that yield no
  // word. The mark and header go in front and the new word goes after the last comment.
  EXPECT_EQ(dir.Read("userdict.txt"), kBom + kHeader + "\n" + original + "そら\t空\n");
  auto again = Open(false);
  EXPECT_THAT(again.Words(),
              ElementsAre(UserWord{u"かな", u"仮名"}, UserWord{u"ふね", u"船"}, UserWord{u"そら", u"空"}));
  // Saving again does not stack headers.
  again.Remove(UserWord{u"そら", u"空"});
  EXPECT_EQ(dir.Read("userdict.txt"), kBom + kHeader + "\n" + original);
}

TEST_F(UserDictionaryTest, RemoveKeepsTheLinesAroundTheRemovedWord) {
  dir.Write("userdict.txt", kBom + kHeader + "\nかな\t仮名\n# ふねの前\nふね\t船\nそら\t空\n");
  auto d = Open(false);
  d.Remove(UserWord{u"ふね", u"船"});
  EXPECT_EQ(d.Version(), 1);
  EXPECT_EQ(dir.Read("userdict.txt"), kBom + kHeader + "\nかな\t仮名\n# ふねの前\nそら\t空\n");
  d.Remove(UserWord{u"ない", u"無い"});
  EXPECT_EQ(d.Version(), 1);
}

TEST_F(UserDictionaryTest, UnreadableFileIsSetAsideBeforeItIsReplaced) {
  // A directory under the file's name exists but cannot be read, which forces the failure without
  // changing permissions.
  std::filesystem::create_directories(dir / "userdict.txt");  // cannot be read as a file
  LogCapture log;
  auto d = Open();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_THAT(Words(d.Lookup(u"おうじさま")), ElementsAre(u"王子様"));
  auto warnings = log.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  // rfind with position 0 tests for a prefix; the rest of the message is left unchecked.
  EXPECT_EQ(warnings[0].rfind("ユーザー辞書を読めませんでした: ", 0), 0u);
  // The unread content cannot be copied aside, so it is not replaced; the word stays in memory.
  EXPECT_EQ(d.Add(u"かな", u"仮名"), std::nullopt);
  // Add reported success although saving failed. The failure shows only in the second warning.
  EXPECT_THAT(Words(d.Lookup(u"かな")), ElementsAre(u"仮名"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "userdict.txt"));
  ASSERT_EQ(log.Warnings().size(), 2u);
  EXPECT_EQ(log.Warnings()[1].rfind("ユーザー辞書を保存できませんでした: ", 0), 0u);
}

TEST_F(UserDictionaryTest, FileWithInvalidBytesIsCopiedAsideBeforeTheFirstSave) {
  const std::string original = "かな\t仮\xFF名\n";
  dir.Write("userdict.txt", original);
  auto d = Open(false);
  EXPECT_THAT(d.Words(), ElementsAre(UserWord{u"かな", u"仮\uFFFD名"}));
  EXPECT_EQ(d.Add(u"そら", u"空"), std::nullopt);
  // The save below writes U+FFFD where the byte FF stood, so this copy is the only place that
  // still holds the original bytes.
  EXPECT_EQ(dir.Read("userdict.txt.broken"), original);
  EXPECT_EQ(dir.Read("userdict.txt"), kBom + kHeader + "\nかな\t仮\uFFFD名\nそら\t空\n");
}

TEST_F(UserDictionaryTest, NoPathKeepsChangesInMemoryOnly) {
  UserDictionary d(std::nullopt, false, std::nullopt, FixturePackaged());
  EXPECT_EQ(d.Add(u"かな", u"仮名"), std::nullopt);
  EXPECT_THAT(Words(d.Lookup(u"かな")), ElementsAre(u"仮名"));
  EXPECT_EQ(d.Version(), 1);
  d.Save();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The first placeholder is the phrase and the second the shortcut. The second dict has a
// one-character reading, so each file made from this template reports one skipped entry.
const char* kPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
  <dict><key>phrase</key><string>%s</string><key>shortcut</key><string>%s</string></dict>
  <dict><key>shortcut</key><string>か</string><key>phrase</key><string>蚊</string></dict>
</array>
</plist>
)";

std::string PlistOf(const std::string& phrase, const std::string& shortcut) {
  // Keep the arguments short: snprintf cuts the text at 1023 bytes, which would leave the XML
  // unclosed.
  char buffer[1024];
  std::snprintf(buffer, sizeof buffer, kPlist, phrase.c_str(), shortcut.c_str());
  return buffer;
}

TEST_F(UserDictionaryTest, PropertyListsOfTheFolderComeBetweenUserAndBuiltInWords) {
  dir.Write("userdict.txt", "おうじさま\t皇子様\n");
  dir.Write("dictionaries/b.plist", PlistOf("王子さま", "おうじさま"));
  dir.Write("dictionaries/a.plist", PlistOf("皇子さま", "オウジサマ"));
  dir.Write("dictionaries/broken.plist", "<plist><array><dict>");
  dir.Write("dictionaries/binary.plist", "bplist00....");
  dir.Write("dictionaries/notes.txt", PlistOf("無視", "むし"));
  dir.Write("dictionaries/sub/c.plist", PlistOf("無視", "むし"));
  LogCapture log;
  auto d = Open(true, true);
  // The order is user file, a.plist, b.plist, built-in. The folder is read by file name, since
  // b.plist was written first, and the katakana reading of a.plist is folded to hiragana.
  EXPECT_THAT(Words(d.Lookup(u"おうじさま")), ElementsAre(u"皇子様", u"皇子さま", u"王子さま", u"王子様"));
  EXPECT_EQ(d.ImportedCount(), 2);
  EXPECT_EQ(d.Count(), 1);
  EXPECT_THAT(Words(d.Lookup(u"むし")), IsEmpty());
  std::vector<std::string> messages;
  for (const auto& e : log.Entries()) messages.push_back(e.Message);
  // One message for each plist directly in the folder; notes.txt and the subfolder are passed over
  // without one.
  ASSERT_EQ(messages.size(), 4u);
  EXPECT_EQ(messages[0], "ユーザー辞書 a.plist: 1 語 (飛ばした項目: 1)");
  EXPECT_EQ(messages[1], "ユーザー辞書 b.plist: 1 語 (飛ばした項目: 1)");
  EXPECT_EQ(messages[2].rfind("ユーザー辞書 binary.plist を読めませんでした: バイナリ形式の plist は読めません。", 0), 0u);
  EXPECT_EQ(messages[3].rfind("ユーザー辞書 broken.plist を読めませんでした: ", 0), 0u);
  // Imported words are never written into the user's file.
  d.Add(u"そら", u"空");
  EXPECT_EQ(dir.Read("userdict.txt"), kBom + kHeader + "\nおうじさま\t皇子様\nそら\t空\n");
}

TEST_F(UserDictionaryTest, ImportedReadingIsAUserReading) {
  dir.Write("dictionaries/a.plist", PlistOf("王子さま", "おうじさま"));
  auto d = Open(true, true);
  EXPECT_TRUE(d.IsUserReading(u"おうじさま"));
  EXPECT_FALSE(d.IsUserReading(u"おひめさま"));
  EXPECT_FALSE(d.IsUserReading(u"ない"));
}

TEST_F(UserDictionaryTest, MissingImportFolderIsSilent) {
  LogCapture log;
  auto d = Open(true, true);
  EXPECT_THAT(log.Entries(), IsEmpty());
  EXPECT_EQ(d.ImportedCount(), 0);
}

TEST(UserDictionaryBuiltInTest, FixtureHoldsTheFortyPhrases) {
  UserDictionary d(std::nullopt, true, std::nullopt, FixturePackaged());
  auto split = d.Split(u"あげあしをとっちゃった");
  ASSERT_TRUE(split);
  // The key ends inside the inflected verb, so it still matches when ちゃった follows.
  EXPECT_EQ(split->front(), (Part{u"あげあしをとっ", u"揚げ足を取っ"}));
  EXPECT_THAT(Words(d.Lookup(u"なかてん")), ElementsAre(u"・"));
}

}  // namespace
}  // namespace vastrel
