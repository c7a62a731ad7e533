/*
 * Checks how word lists and macOS property lists are read into UserWord pairs and how the export
 * is written. Fixture files and inline byte strings go in through Parse, ParsePlist, IsPlist or
 * Decode, and the tests compare the words, the number of skipped entries and the reported
 * encoding. Refused input surfaces as an exception, whose text ErrorOf turns into a plain value.
 * The export test feeds its own output back to Parse, which ties writer and reader together.
 */
#include "core/dictionaries/UserDictionaryFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using vastrel::testing::TestData;

std::string Fixture(const std::string& name) { return ReadFileBytes(TestData() / name).value(); }

// Emits each code unit low byte first, so か (U+304B) becomes 4B 30 and a surrogate pair becomes
// two such units.
std::string Utf16Le(std::u16string_view text, bool bom) {
  std::string out = bom ? "\xFF\xFE" : "";
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// Returns a fixed marker when Parse accepts the bytes, so a case that should fail but does not
// shows up as an ordinary mismatch.
std::string ErrorOf(std::string_view bytes) {
  try {
    UserDictionaryFile::Parse(bytes);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

const std::string kEncodingError =
    "文字コードを読めませんでした。UTF-8 か UTF-16 で保存したファイルを選んでください "
    "(Shift_JIS のファイルは、メモ帳などで UTF-8 で保存し直すと取り込めます)。";
const std::string kNoArray = "macOS のユーザ辞書の plist ではありません (plist の中に array がありません)。";

TEST(UserDictionaryFileTest, PlistEntryRules) {
  auto r = UserDictionaryFile::ParsePlist(Fixture("edge.plist"));
  EXPECT_EQ(r.Encoding, "plist");
  EXPECT_THAT(r.Words, ElementsAre(UserWord{u"かな", u"仮名"}, UserWord{u"かたかな", u"片仮名"},
                                   UserWord{u"いぬ", u"狗"}, UserWord{u"ゔぁ", u"ヴァ"}));
  // shortcut only, "Shortcut", full-width letters, inner blank, line break, bare string, non-string value.
  EXPECT_EQ(r.Skipped, 7);
}

TEST(UserDictionaryFileTest, PlistNeverResolvesDeclaredEntities) {
  auto r = UserDictionaryFile::Parse(Fixture("entity.plist"));
  ASSERT_EQ(r.Words.size(), 3u);
  // Neither the outside file nor the internal expansion is read: the references stay as text.
  EXPECT_EQ(r.Words[0].Word, u"&secret;");
  EXPECT_EQ(r.Words[1].Word, u"&lol2;");
  // Predefined entities, character references and CDATA are part of the text.
  EXPECT_EQ(r.Words[2].Word, u"A&B\u263A<c>");
}

TEST(UserDictionaryFileTest, PlistTextOfNestedAndDeeplyNestedElements) {
  // A reader that recursed once per element would need 200000 nested calls here. Text is joined in
  // document order, so a, b, c, d and the innermost x give abcdx.
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<b>";
  deep += "x";
  for (int i = 0; i < 200000; ++i) deep += "</b>";
  auto r = UserDictionaryFile::ParsePlist(
      "<plist><array><dict><key>shortcut</key><string>か<i>な</i></string><key>phrase</key><string>a<b>b<c/>c</b>d" +
      deep + "</string></dict></array></plist>");
  ASSERT_EQ(r.Words.size(), 1u);
  EXPECT_EQ(r.Words[0].Reading, u"かな");
  EXPECT_EQ(r.Words[0].Word, u"abcdx");
}

TEST(UserDictionaryFileTest, PlistErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {"<?xml version=\"1.0\"?><root><array/></root>", kNoArray},
      {"<plist><dict/></plist>", kNoArray},
      {"bplist00\x01\x02",
       "バイナリ形式の plist は読めません。ターミナルで plutil -convert xml1 ファイル名 を実行して XML にしてください。"},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_EQ(ErrorOf(bytes), message) << bytes;  // through Parse too
    EXPECT_THROW(UserDictionaryFile::ParsePlist(bytes), std::runtime_error);
  }
  EXPECT_THAT(ErrorOf("<plist><array><dict></array>"), HasSubstr("XML"));
}

TEST(UserDictionaryFileTest, PlistInUtf16) {
  auto bytes = Utf16Le(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><array><dict><key>shortcut</key>"
                       u"<string>かな</string><key>phrase</key><string>仮名</string></dict></array></plist>",
                       true);
  EXPECT_THAT(UserDictionaryFile::ParsePlist(bytes).Words, ElementsAre(UserWord{u"かな", u"仮名"}));
}

TEST(UserDictionaryFileTest, IsPlist) {
  // Only the start counts: a UTF-8 mark and blanks before the tag are passed over, and the case of
  // DOCTYPE matters. The binary signature answers true as well, although such a file is then
  // refused with the plutil advice tested above.
  const std::pair<std::string, bool> cases[] = {
      {"bplist00", true},
      {"\xEF\xBB\xBF \r\n\t<?xml version", true},
      {"<!DOCTYPE plist PUBLIC", true},
      {"<plist>", true},
      {"<!doctype plist", false},
      {"  ", false},
      {"", false},
      {"かな\t仮名", false},
  };
  for (const auto& [bytes, expected] : cases) EXPECT_EQ(UserDictionaryFile::IsPlist(bytes), expected) << bytes;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
  std::string encoding;
};

TEST(UserDictionaryFileTest, Decode) {
  // The split literal keeps the letter a out of the hex escape before it, and the explicit length
  // 4 keeps the NUL bytes. After a UTF-8 mark an invalid byte becomes U+FFFD, while the unmarked
  // bytes of the next test raise an error.
  const DecodeCase cases[] = {
      {"UTF-16 LE mark", Utf16Le(u"かな", true), u"かな", "UTF-16"},
      {"UTF-16 BE mark", Fixture("wordlist-utf16be.txt"), u"かな\t仮名\n", "UTF-16 BE"},
      {"UTF-8 mark, bad bytes replaced", "\xEF\xBB\xBF" "a\xFF", u"a\uFFFD", "UTF-8"},
      {"plain UTF-8", "かな", u"かな", "UTF-8"},
      {"empty", "", u"", "UTF-8"},
      {"valid UTF-8 holding NUL is UTF-16", std::string("a\0b\0", 4), u"ab", "UTF-16"},
      {"UTF-16 LE without mark", Fixture("wordlist-utf16le-nobom.txt"), u"かな\t仮名\r\nab\tAB\r\n", "UTF-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [text, encoding] = UserDictionaryFile::Decode(c.bytes);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(encoding, c.encoding);
  }
}

TEST(UserDictionaryFileTest, UndecodableBytesRaiseTheEncodingError) {
  EXPECT_EQ(ErrorOf("\x82\xA9\x82"), kEncodingError);  // odd length, a lead byte cut off
  EXPECT_EQ(ErrorOf("\xFF\xFF\xFF\xFF"), kEncodingError);
  // Shift_JIS and EUC-JP exports are refused with the advice to re-save them as UTF-8.
  EXPECT_EQ(ErrorOf(Fixture("wordlist-sjis.txt")), kEncodingError);
  EXPECT_EQ(ErrorOf(Fixture("wordlist-eucjp.txt")), kEncodingError);
}

TEST(UserDictionaryFileTest, ParseWordListLines) {
  auto r = UserDictionaryFile::Parse(
      "!Format:WORDLIST\n"
      "# comment\n"
      "\n"
      "   \n"                 // blanks only: skipped and counted
      "カナ\t仮名\t名詞\r\n"  // katakana reading folded
      "か\t蚊\n"              // too short
      "かな\t \n"             // empty word
      "ａｂ\t全角\n"          // not reading characters
      "abc123\tABC\n"
      "かな 仮名\n"           // no tab
      " ねこ \t 猫 \n");
  EXPECT_EQ(r.Encoding, "UTF-8");
  EXPECT_THAT(r.Words, ElementsAre(UserWord{u"かな", u"仮名"}, UserWord{u"abc123", u"ABC"}, UserWord{u"ねこ", u"猫"}));
  // The five are the blanks-only line, the one-character reading, the empty word, the full-width
  // letters and the line without a tab. The header, the comment and the empty line do not count.
  EXPECT_EQ(r.Skipped, 5);
}

TEST(UserDictionaryFileTest, ExportReadsBack) {
  // The DateTime line holds local time, so the zone is fixed to get the same text on each machine.
  // TZ must be set before tzset reads it, and it stays set for the rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  const auto when = std::chrono::system_clock::from_time_t(1704164645);  // 2024-01-02 03:04:05 UTC
  const std::vector<UserWord> words = {{u"かな", u"仮名"}, {u"abc", u"ABC DEF"}};
  auto bytes = UserDictionaryFile::Export(words, when);
  EXPECT_EQ(bytes, Utf16Le(u"!Microsoft IME Dictionary Tool\r\n!Version:\r\n!Format:WORDLIST\r\n"
                           u"!User Dictionary Name: Vastrel\r\n!Output File Name:\r\n!DateTime:2024/01/02 03:04:05\r\n"
                           u"\r\nかな\t仮名\t名詞\r\nabc\tABC DEF\t名詞\r\n",
                           true));
  auto back = UserDictionaryFile::Parse(bytes);
  EXPECT_EQ(back.Words, words);
  EXPECT_EQ(back.Skipped, 0);
  EXPECT_EQ(back.Encoding, "UTF-16");

  auto none = UserDictionaryFile::Export({}, when);
  EXPECT_TRUE(UserDictionaryFile::Parse(none).Words.empty());
  // Eight bytes are four UTF-16 units, CR LF CR LF: the end of the DateTime line and the empty
  // line after it. An empty list therefore exports the header alone.
  EXPECT_EQ(none.substr(none.size() - 8), Utf16Le(u"\r\n\r\n", false));
}

TEST(UserDictionaryFileTest, KanaFoldingAndReadingCharacters) {
  // ァ (U+30A1) and ヶ (U+30F6) move down by 0x60 to ぁ and ゖ, while ヷ, ヽ, ー and ASCII stay as they
  // are.
  EXPECT_EQ(UserDictionaryFile::ToHiragana(u"ァヶヷヽーa"), u"ぁゖヷヽーa");
  for (char16_t c : std::u16string(u"09AZazぁゖ・ー")) EXPECT_TRUE(UserDictionaryFile::IsReadingChar(c));
  // Katakana is refused here, so a reading has to go through ToHiragana before this check, as カナ
  // does in the word list above.
  for (char16_t c : std::u16string(u" ァ゛ゝ々ａ")) EXPECT_FALSE(UserDictionaryFile::IsReadingChar(c));
}

}  // namespace
}  // namespace vastrel
