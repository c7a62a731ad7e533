#include "NorvantaIME/Setup/ImportFileReader.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Setup/testdata/ImportFixtures.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

struct FixtureCase {
  const char* file;
  std::vector<ImportedWord> words;
  int skipped;
  ImportFileFormat format;
  const char16_t* encoding;
};

// One file per encoding and export format, each with what it must give.
TEST(ImportFileReaderTest, FixturesGiveTheirWordsSkipsFormatAndEncoding) {
  const FixtureCase cases[] = {
      {"ms_ime_utf16le_bom.txt", {{u"にほんご", u"日本語"}, {u"とうきょう", u"東京"}}, 1, ImportFileFormat::microsoftIME, u"UTF-16"},
      {"utf16be_bom.txt", {{u"さくら", u"桜"}}, 0, ImportFileFormat::plainText, u"UTF-16 BE"},
      {"utf16le_no_bom.txt", {{u"きょう", u"今日"}, {u"そら", u"空"}}, 0, ImportFileFormat::plainText, u"UTF-16"},
      {"utf16be_no_bom.txt", {{u"きょう", u"今日"}}, 0, ImportFileFormat::plainText, u"UTF-16 BE"},
      {"atok_cp932.txt", {{u"から", u"\uFF5E"}, {u"まるいち", u"\u2460"}}, 0, ImportFileFormat::atok, u"Shift_JIS"},
      {"csv_euc_jp.txt", {{u"こたえ", u"応"}, {u"ふじ", u"富士"}}, 0, ImportFileFormat::plainText, u"EUC-JP"},
      {"csv_quoting_utf8.txt",
       {{u"きごう", u"a,b"}, {u"いんよう", u"say \"hi\""}, {u"なかみ", u"a\"b"}, {u"ならび", u"並び"}},
       1, ImportFileFormat::plainText, u"UTF-8"},
      {"utf8_bom.txt", {{u"よみ", u"読み"}}, 0, ImportFileFormat::plainText, u"UTF-8"},
      // Not a dictionary, no phrase, a reading that is no kana ("ok"); the repeat is dropped uncounted.
      {"text_replacements_export.plist", {{u"にほん", u"日本"}, {u"とうきょう", u"東京 & 大阪"}}, 3,
       ImportFileFormat::plistExport, u"plist"},
      {"text_replacements_export.bplist", {{u"にほん", u"日本"}, {u"とうきょう", u"東京 & 大阪"}}, 3,
       ImportFileFormat::plistExport, u"plist"},
      {"plist_without_declaration.txt", {}, 1, ImportFileFormat::plainText, u"UTF-8"},
      {"odd_length_zero.txt", {}, 1, ImportFileFormat::plainText, u"Shift_JIS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ParsedImportFile parsed = parseImportFile(importFixtureBytes(c.file));
    EXPECT_EQ(parsed.words, c.words);
    EXPECT_EQ(parsed.skipped, c.skipped);
    EXPECT_EQ(parsed.format, c.format);
    EXPECT_EQ(parsed.encoding, c.encoding);
  }
}

TEST(ImportFileReaderTest, DamagedFilesFailWithTheirMessage) {
  const std::pair<std::vector<uint8_t>, std::u16string> cases[] = {
      {importFixtureBytes("plist_root_dict.plist"), u"macOS のユーザ辞書を書き出した plist ではありません。"},
      {importFixtureBytes("plist_truncated.plist"), u"plist のファイルを読み取れませんでした。"},
      {bytesOf("bplist00\x01\x02"), u"plist のファイルを読み取れませんでした。"},
      // A dictionary whose key is a number: the system parser accepts it and aborts when it is read.
      {importFixtureBytes("bplist_number_key.bplist"), u"plist のファイルを読み取れませんでした。"},
      {importFixtureBytes("bplist_key_with_zero.bplist"), u"plist のファイルを読み取れませんでした。"},
      {importFixtureBytes("undecodable.txt"),
       u"文字コードを読み取れませんでした。UTF-8・UTF-16・Shift_JIS のどれかで保存したファイルを選んでください。"},
  };
  for (const auto& [bytes, message] : cases) {
    try {
      parseImportFile(bytes);
      ADD_FAILURE() << platform::utf16ToUtf8(message);
    } catch (const ImportError& error) {
      EXPECT_EQ(error, ImportError::invalidFormat(message));
    }
  }
}

TEST(ImportFileReaderTest, OversizedAndDeeplyNestedInputsAreRefused) {
  std::vector<uint8_t> huge(kMaxImportFileBytes + 1, 'a');
  EXPECT_THROW(parseImportFile(huge), ImportError);
  std::string deep = "<?xml version=\"1.0\"?><plist>";
  for (int i = 0; i < kMaxPlistNesting + 1; ++i) deep += "<array>";
  for (int i = 0; i < kMaxPlistNesting + 1; ++i) deep += "</array>";
  deep += "</plist>";
  try {
    parseImportFile(bytesOf(deep));
    ADD_FAILURE();
  } catch (const ImportError& error) {
    EXPECT_EQ(error.message(), u"plist のファイルを読み取れませんでした。");
  }
  // The same nesting in binary form: each array holds the next one.
  std::vector<uint8_t> binary = bytesOf("bplist00");
  const int objects = kMaxPlistNesting + 2;
  std::vector<uint64_t> offsets;
  for (int i = 0; i < objects; ++i) {
    offsets.push_back(binary.size());
    if (i + 1 < objects) {
      binary.push_back(0xA1);
      binary.push_back(static_cast<uint8_t>(i + 1));
    } else {
      binary.push_back(0xA0);
    }
  }
  const uint64_t table = binary.size();
  for (auto o : offsets) binary.push_back(static_cast<uint8_t>(o));
  const uint8_t trailer[32] = {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(objects),
                               0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(table)};
  binary.insert(binary.end(), trailer, trailer + 32);
  EXPECT_THROW(parseImportFile(binary), ImportError);
}

TEST(ImportFileReaderTest, TextDecodingFollowsMarksZerosAndFallbacks) {
  const std::pair<std::string, std::u16string> cases[] = {
      {std::string("\xFF\xFE" "a\0", 4), u"UTF-16"},
      {std::string("\xFE\xFF" "\0a", 4), u"UTF-16 BE"},
      {"\xEF\xBB\xBF" "a", u"UTF-8"},
      {std::string("a\0b\0", 4), u"UTF-16"},
      {std::string("\0a\0b", 4), u"UTF-16 BE"},
      {std::string("a\0\0b", 4), u"Shift_JIS"},  // equal zeros: no UTF-16 guess, and no UTF-8 with a zero
      {"\xE6\x97\xA5", u"UTF-8"},
      {"\x93\xFA", u"Shift_JIS"},
      // A byte-order mark whose text does not decode falls through to the guesses.
      {std::string("\xFF\xFE\x00\xD8", 4), u"UTF-16 BE"},  // a lone surrogate after the mark
  };
  for (const auto& [bytes, encoding] : cases) {
    SCOPED_TRACE(bytes);
    try {
      EXPECT_EQ(decodeImportText(bytesOf(bytes)).second, encoding);
    } catch (const ImportError&) {
      ADD_FAILURE() << "no encoding decoded it";
    }
  }
}

TEST(ImportFileReaderTest, CSVLinesSplitWithQuotes) {
  const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
      {u"", {u""}},
      {u"a,b,", {u"a", u"b", u""}},
      {u"\"a,b\",c", {u"a,b", u"c"}},
      {u"a\"b,c", {u"a\"b", u"c"}},
      {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},
      {u"\"ab\"cd,e", {u"abcd", u"e"}},  // the quote closes; the next character is read as outside quotes
      {u"\"ab\",", {u"ab", u""}},
      {u" a , b ", {u" a ", u" b "}},
      {u"\"\u0301,x", {u"\"\u0301", u"x"}},  // a quote with a combining mark is no quote
  };
  for (const auto& [line, fields] : cases) {
    SCOPED_TRACE(platform::utf16ToUtf8(line));
    EXPECT_EQ(splitCSVLine(line), fields);
  }
}

TEST(ImportFileReaderTest, LineRulesForHeadersCommentsTabsAndRepeats) {
  const auto parsed = parseImportFile(bytesOf(
      "!Microsoft IME\n!!ATOK\n"  // a later header wins
      "a\tb\tc\n"                // reading "a" is too short: refused
      "にほん\t日本\t名詞\n"
      "にほん,日本\n"            // the same word again: dropped, not counted
      "かん\t\n"                 // an empty word: refused
      "\xEF\xBB\xBF" "そと\t外\n"  // a stray mark inside the text is removed
      "ひとつ\n"));
  EXPECT_EQ(parsed.format, ImportFileFormat::atok);
  EXPECT_EQ(parsed.words, (std::vector<ImportedWord>{{u"にほん", u"日本"}, {u"そと", u"外"}}));
  EXPECT_EQ(parsed.skipped, 3);
}

TEST(ImportFileReaderTest, StringValueUsesTheFirstKeyMatchingIgnoringCase) {
  const PlistDictionaryEntries dictionary = {
      {u"Shortcut", std::nullopt}, {u"shortcut", u"later"}, {u"PHRASE", u"p"}};
  EXPECT_EQ(stringValueForKeyIgnoringCase(u"shortcut", dictionary), std::nullopt);
  EXPECT_EQ(stringValueForKeyIgnoringCase(u"phrase", dictionary), u"p");
  EXPECT_EQ(stringValueForKeyIgnoringCase(u"missing", dictionary), std::nullopt);
}

}  // namespace
}  // namespace norvanta
