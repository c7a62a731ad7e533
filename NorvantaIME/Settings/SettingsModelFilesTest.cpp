// The word lists, userdict.txt, snippets.json and the registered words of the settings model.
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/testdata/ScopedEnvironment.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using platform::utf8ToUtf16;

// The UTF-8 byte order mark. A save of the user dictionary puts it in front of the header, while
// the word lists are written without it.
constexpr const char* kBom = "\xEF\xBB\xBF";
// Compared byte for byte as the first line of a saved userdict.txt, so this text has to change
// together with the one the model writes.
constexpr const char* kHeader = "# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」";

// Each call of model() in these tests loads the files as they are at that moment, so a test writes
// its files first and calls model() again to see a fresh load.
class SettingsModelFilesTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  // Leaves the ids out: they are random for each entry, so comparing whole entries with expected
  // ones would not match.
  static std::vector<std::pair<std::u16string, std::u16string>> pairs(const std::vector<UserWordEntry>& entries) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const auto& e : entries) out.emplace_back(e.reading, e.word);
    return out;
  }
  static std::vector<std::pair<std::u16string, std::u16string>> pairs(const std::vector<PhraseEntry>& entries) {
    std::vector<std::pair<std::u16string, std::u16string>> out;
    for (const auto& e : entries) out.emplace_back(e.name, e.text);
    return out;
  }
};

// Without a loaded core the settings window reads and writes where the core would keep its files:
// a run given its own folder (VASTREL_DATA_DIR) never reaches the user's.
TEST(SettingsModelFolderTest, FollowsTheCoresFolderRuleWithoutTheCore) {
  platform::FakeSystemLog log;
  NativeCore unloaded("/nonexistent/libVastrelNative.so", log);
  const testing::ScopedEnvironment xdg("XDG_DATA_HOME", "/nowhere/data");
  {
    // The chosen folder is used as it is, with no "Norvanta" below it, and it wins although
    // XDG_DATA_HOME is set too.
    const testing::ScopedEnvironment chosen("VASTREL_DATA_DIR", "/run/own");
    EXPECT_EQ(SettingsModel::dataDirectoryURL(unloaded), fs::path("/run/own"));
  }
  // Takes the variable away even if the machine running the test has it set; only then does the
  // rule fall back to XDG_DATA_HOME plus "Norvanta".
  const testing::ScopedEnvironment unset("VASTREL_DATA_DIR", nullptr);
  EXPECT_EQ(SettingsModel::dataDirectoryURL(unloaded), fs::path("/nowhere/data/Norvanta"));
}

TEST_F(SettingsModelFilesTest, TheUserDictionaryLoadsItsLinesAndASaveKeepsTheUsersComments) {
  // Only lines with both a reading and a word become entries. Blanks around the two are trimmed
  // and a third column is ignored, so "あ\tb\tc" gives あ and b. "single" has no tab, "\tword" has
  // no reading and "read\t" has no word, so none of these three is an entry.
  write("userdict.txt", std::string(kBom) + kHeader +
                            "\r\n  とうきょう \t 東京 \r\nあ\tb\tc\r\n# my note\r\n  # not a comment\r\nsingle\r\n"
                            "\tword\r\nread\t\r\n\r\nいい\t良い\t名詞\n");
  SettingsModel& m = model();
  EXPECT_EQ(pairs(m.userWords.get()), (std::vector<std::pair<std::u16string, std::u16string>>{
                                          {u"とうきょう", u"東京"}, {u"あ", u"b"}, {u"いい", u"良い"}}));
  // Lines that are not entries are no error; the banner is for files that cannot be read.
  EXPECT_FALSE(m.errorMessage.get());
  EXPECT_NE(m.userWords->at(0).id, m.userWords->at(1).id);

  // Entries come back at the places their lines had, between the lines that were kept. The save
  // also turns CRLF into LF, drops the blank line and does not write the third column 名詞 back.
  ASSERT_TRUE(m.saveUserWords());
  // The one-character reading is left out of the file; every line the model does not read stays.
  EXPECT_EQ(read("userdict.txt"), std::string(kBom) + kHeader +
                                      "\nとうきょう\t東京\n# my note\n  # not a comment\nsingle\n\tword\nread\t\n"
                                      "いい\t良い\n");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(m.userWords->size(), 3u);  // what the file leaves out stays in the list
}

TEST_F(SettingsModelFilesTest, AnEmptyUserDictionaryIsTheMarkAndTheHeader) {
  SettingsModel& m = model();
  EXPECT_TRUE(m.userWords->empty());
  // There is no file yet, so this save creates it.
  ASSERT_TRUE(m.saveUserWords());
  EXPECT_EQ(read("userdict.txt"), std::string(kBom) + kHeader + "\n");
}

TEST_F(SettingsModelFilesTest, TabsAndLineBreaksAreRefusedWhenAWordIsAdded) {
  SettingsModel& m = model();
  // A tab separates the columns and a line break ends an entry, so either one inside a text would
  // change what the next load reads. U+2028 and U+2029 count as line breaks too. The "\r" in 東京\r
  // is refused although it stands at the end: line breaks are not trimmed away like blanks.
  const std::pair<std::u16string_view, std::u16string_view> refused[] = {
      {u"とう\tきょう", u"東京"}, {u"とうきょう", u"東\t京"}, {u"とう\nきょう", u"東京"}, {u"とうきょう", u"東京\r"},
      {u"とうきょう", u"東\u2028京"}, {u"とう\u2029きょう", u"東京"}};
  for (const auto& [reading, word] : refused) {
    EXPECT_FALSE(m.addUserWord(reading, word)) << platform::utf16ToUtf8(reading) << "/" << platform::utf16ToUtf8(word);
    ASSERT_TRUE(m.errorMessage.get());
    EXPECT_EQ(*m.errorMessage.get(), "読みと単語にタブや改行は使えません。");
  }
  EXPECT_TRUE(m.userWords->empty());
  // Only blanks, so nothing is left of the word after trimming.
  EXPECT_FALSE(m.addUserWord(u"とうきょう", u" \t"));
  EXPECT_TRUE(m.addUserWord(u" とうきょう\u3000", u"\t東京 "));  // blanks around are only trimmed
  EXPECT_EQ(pairs(m.userWords.get()), (std::vector<std::pair<std::u16string, std::u16string>>{{u"とうきょう", u"東京"}}));

  // An entry that reached the list some other way is still kept out of the file.
  std::vector<UserWordEntry> entries = m.userWords.get();
  // Assigning the list directly goes around the check in addUserWord, so the save has to check
  // again by itself.
  entries.push_back(UserWordEntry{makeEntryId(), u"おおさか", u"大\n阪"});
  entries.push_back(UserWordEntry{makeEntryId(), u"きょうと", u"京\t都"});
  m.userWords = entries;
  // Skipping entries does not make the save fail: it returns true, and the banner carries the
  // count, here 2 of the 3 entries.
  ASSERT_TRUE(m.saveUserWords());
  EXPECT_EQ(read("userdict.txt"), std::string(kBom) + kHeader + "\nとうきょう\t東京\n");
  // ... and the banner says what was left out.
  ASSERT_TRUE(m.errorMessage.get());
  EXPECT_EQ(*m.errorMessage.get(), "userdict.txt に書けない語 (読みか単語にタブや改行があるもの) を 2 件飛ばしました。");
}

TEST_F(SettingsModelFilesTest, AFileThatIsThereButUnreadableIsShownAndNeverSavedOver) {
  struct Case {
    std::string name;
    bool folder;
  };
  // The folder case stands for a path that exists but cannot be read as a file at all; the others
  // have bytes that do not decode, or do not parse.
  for (const Case& c : {Case{"userdict.txt", false}, Case{"userdict.txt", true}, Case{"dictionaries/english.txt", false},
                        Case{"snippets.json", false}}) {
    const std::string bad = "caf\xE9\tcafe\n";  // Latin-1, not UTF-8
    // The cases share one data folder, and a bad file left by the case before would put its own
    // name in the banner.
    fs::remove_all(data());
    fs::create_directories(data());
    if (c.folder) {
      fs::create_directories(file(c.name));
    } else {
      write(c.name, bad);
    }
    SettingsModel& m = model();
    // The banner names the file without its subfolder: "english.txt" for dictionaries/english.txt.
    const std::string shown = fs::path(c.name).filename().string();
    ASSERT_TRUE(m.errorMessage.get()) << c.name;
    EXPECT_TRUE(m.errorMessage.get()->starts_with(shown + " を読めませんでした")) << *m.errorMessage.get();
    // The chain stops at the first save that refuses, so the banner checked next comes from that
    // one. For english.txt the user words are saved first and then the English list refuses; for
    // snippets.json both earlier saves succeed.
    EXPECT_FALSE(m.saveUserWords() && m.saveEnglishWords() && m.savePhrases()) << c.name;
    EXPECT_TRUE(m.errorMessage.get()->starts_with(shown + " を読めなかったため保存しません")) << *m.errorMessage.get();
    if (!c.folder) {
      EXPECT_EQ(read(c.name), bad) << c.name;
    }
    EXPECT_TRUE(m.saveJapaneseWords());  // the other files still save
  }
}

TEST_F(SettingsModelFilesTest, WordListsAreWrittenExactlyAsEdited) {
  write("dictionaries/english.txt", std::string(kBom) + "sushi\r\n" + kBom + "ramen # noodles");
  SettingsModel& m = model();
  EXPECT_EQ(m.englishWords.get(), u"sushi\r\nramen # noodles");  // every byte-order mark goes
  // The loaded text is what the model compares against: the two being equal means there are no
  // unsaved edits.
  EXPECT_EQ(m.loadedEnglishWords, m.englishWords.get());
  m.englishWords = u"sushi\r\nudon";
  EXPECT_NE(m.loadedEnglishWords, m.englishWords.get());  // unsaved edits
  ASSERT_TRUE(m.saveEnglishWords());
  // Unlike userdict.txt, a list gets no mark, keeps its CRLF and is given no line break at the
  // end.
  EXPECT_EQ(read("dictionaries/english.txt"), "sushi\r\nudon");
  EXPECT_EQ(m.loadedEnglishWords, u"sushi\r\nudon");
  m.japaneseWords = u"ikura";
  ASSERT_TRUE(m.saveJapaneseWords());
  EXPECT_EQ(read("dictionaries/japanese.txt"), "ikura");
  // One for each successful save, English and Japanese.
  EXPECT_EQ(changes, 2);
}

TEST_F(SettingsModelFilesTest, ARegisteredWordTheUserRemovedIsForgottenInTheCore) {
  write("dictionaries/english.txt", "Sushi  # 自動で登録 (2026-01-01)\nramen\n");
  write("userdict.txt", std::string(kBom) + kHeader + "\nかな\t仮名\n");
  // The words the core registered by itself. On a load the model looks each one up in the file of
  // its kind and has the core forget those that are gone, unless that file does not exist.
  core.entries = {{AutoWordKind::english, u"", u"ramen"},
                  {AutoWordKind::english, u"", u"Sushi"},  // lists are read lower-cased
                  {AutoWordKind::japanese, u"", u"ikura"},  // japanese.txt does not exist
                  {AutoWordKind::word, u"かな", u"仮名"},
                  {AutoWordKind::word, u"ゆめ", u"夢"}};
  SettingsModel& m = model();
  // Only ゆめ is forgotten: userdict.txt exists and lacks it. The ikura entry survives because a
  // file that is not there proves no removal, so 4 of the 5 stay.
  EXPECT_EQ(core.forgotten, (std::vector<AutoWord>{{AutoWordKind::word, u"ゆめ", u"夢"}}));
  EXPECT_EQ(m.autoWords->size(), 4u);

  // The edit drops ramen, and saving the list forgets it at once, without another load.
  m.englishWords = u"Sushi\n";
  ASSERT_TRUE(m.saveEnglishWords());
  EXPECT_EQ(core.forgotten.back(), (AutoWord{AutoWordKind::english, u"", u"ramen"}));
  EXPECT_EQ(m.autoWords->count({AutoWordKind::english, u"", u"ramen"}), 0u);
  EXPECT_EQ(m.autoWords->count({AutoWordKind::japanese, u"", u"ikura"}), 1u);

  // Removing a word from the user dictionary alone does not forget it; the next load does.
  m.userWords = std::vector<UserWordEntry>{};
  ASSERT_TRUE(m.saveUserWords());
  // Still ゆめ and ramen only.
  EXPECT_EQ(core.forgotten.size(), 2u);
  SettingsModel& again = model();
  EXPECT_EQ(core.forgotten.back(), (AutoWord{AutoWordKind::word, u"かな", u"仮名"}));
  // Of the five entries ゆめ, ramen and かな are now forgotten, which leaves Sushi and ikura.
  EXPECT_EQ(again.autoWords->size(), 2u);
}

TEST_F(SettingsModelFilesTest, ReloadingAfterARegistrationKeepsUnsavedListEdits) {
  write("dictionaries/english.txt", "one\n");
  write("dictionaries/japanese.txt", "ichi\n");
  SettingsModel& m = model();
  // An edit not yet saved, which the reload below must not overwrite.
  m.japaneseWords = u"ichi\nni\n";
  // From here the files change behind the model's back, as when the core registers words while the
  // window is open.
  write("dictionaries/english.txt", "one\ntwo\n");
  write("dictionaries/japanese.txt", "ichi\nsan\n");
  write("userdict.txt", std::string(kBom) + kHeader + "\nさん\t三\n");
  core.entries = {{AutoWordKind::word, u"さん", u"三"}};
  int redrawn = 0;
  // Observed after the load, so only the reload is counted.
  m.autoWords.observe([&redrawn](const auto&) { ++redrawn; });
  m.reloadAutoWords(true);
  EXPECT_EQ(redrawn, 1);
  EXPECT_EQ(m.autoWords->size(), 1u);
  EXPECT_EQ(m.englishWords.get(), u"one\ntwo\n");
  EXPECT_EQ(m.loadedEnglishWords, u"one\ntwo\n");
  EXPECT_EQ(m.japaneseWords.get(), u"ichi\nni\n");
  // The loaded text stays as old as the edit it belongs to. Had it moved to "ichi\nsan\n", the
  // model would no longer know which text the edit started from.
  EXPECT_EQ(m.loadedJapaneseWords, u"ichi\n");
  EXPECT_EQ(pairs(m.userWords.get()), (std::vector<std::pair<std::u16string, std::u16string>>{{u"さん", u"三"}}));
}

TEST_F(SettingsModelFilesTest, PhrasesLoadLikeTheCoreReadsThemAndSaveSorted) {
  // Two of the seven members become phrases. "a b" and "a;b" are not valid names, 3 and null are
  // not strings, and an empty text is no phrase.
  write("snippets.json", R"({
    // the core accepts comments and trailing commas
    "yoro": "よろしく\r\nお願いします",
    "a b": "space in the name", "a;b": "semicolon", "num": 3, "empty": "", "Addr": "東京都",
    "nul": null,
  })");
  SettingsModel& m = model();
  EXPECT_FALSE(m.errorMessage.get());
  EXPECT_EQ(pairs(m.phrases.get()), (std::vector<std::pair<std::u16string, std::u16string>>{
                                        {u"Addr", u"東京都"}, {u"yoro", u"よろしく\r\nお願いします"}}));

  std::vector<PhraseEntry> edited = m.phrases.get();
  // The same name twice: the later entry wins in the file, so Addr is saved as 大阪府.
  edited.push_back(PhraseEntry{makeEntryId(), u"Addr", u"大阪府"});
  edited.push_back(PhraseEntry{makeEntryId(), u"bad name", u"left out"});
  edited.push_back(PhraseEntry{makeEntryId(), u"AAA", u"x/y"});
  m.phrases = edited;
  ASSERT_TRUE(m.savePhrases());
  // An ordered_json compares its members in order, so this also checks the sorting. The CRLF
  // inside a text is saved as LF.
  EXPECT_EQ(nlohmann::ordered_json::parse(read("snippets.json")),
            nlohmann::ordered_json::parse(R"({"AAA": "x/y", "Addr": "大阪府", "yoro": "よろしく\nお願いします"})"));
  // Parsing would hide an escaped slash, so the raw text is searched.
  EXPECT_NE(read("snippets.json").find("x/y"), std::string::npos);
  EXPECT_EQ(m.phrases->size(), 5u);  // both Addr entries and the bad name stay in the list
  // The save sorts the list in the model as well: AAA, Addr, Addr, "bad name", yoro. The text of
  // yoro at index 4 still has its CRLF, as only the file gets the LF.
  EXPECT_EQ(m.phrases->front().name, u"AAA");
  EXPECT_EQ(m.phrases->at(4).text, u"よろしく\r\nお願いします");
  EXPECT_EQ(changes, 1);
}

TEST_F(SettingsModelFilesTest, PhrasesTheCoreCannotReadEitherAreShownAndKept) {
  const std::string text = R"({"yoro": "よろしく" "missing comma"})";
  write("snippets.json", text);
  SettingsModel& m = model();
  ASSERT_TRUE(m.errorMessage.get());
  EXPECT_TRUE(m.errorMessage.get()->starts_with("snippets.json を読めませんでした")) << *m.errorMessage.get();
  // The refusal protects the text on disk: the model could not read any phrases from it, so a save
  // would replace it with an empty set.
  EXPECT_FALSE(m.savePhrases());
  EXPECT_EQ(read("snippets.json"), text);
  EXPECT_EQ(changes, 0);

  write("snippets.json", " \n");  // empty: nothing to lose
  SettingsModel& empty = model();
  EXPECT_FALSE(empty.errorMessage.get());
  EXPECT_TRUE(empty.savePhrases());
}

TEST_F(SettingsModelFilesTest, FilesAndTheDataFolderOpenAsFileURLsThroughTheWorkspace) {
  SettingsModel& m = model();
  // Neither the folder nor the file exists; opening creates both, the file empty, so that the
  // editor has something to open.
  const fs::path missing = file("new folder/config.json");
  m.openInEditor(missing);
  EXPECT_TRUE(fs::exists(missing));
  EXPECT_EQ(fs::file_size(missing), 0u);
  ASSERT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(workspace.opened[0].url, platform::fileURL(missing.string()));
  EXPECT_NE(workspace.opened[0].url.find("new%20folder"), std::string::npos);
  // With neither a default application nor an editor set, the choice is left to the workspace.
  EXPECT_EQ(workspace.opened[0].application, std::nullopt);

  workspace.editor = "/usr/bin/plain-editor";
  m.openInEditor(missing);
  EXPECT_EQ(workspace.opened.back().application, "/usr/bin/plain-editor");
  // The default application goes before the plain editor, which is still set here.
  workspace.defaultApplication = "/usr/bin/chosen";
  m.openInEditor(missing);
  EXPECT_EQ(workspace.opened.back().application, "/usr/bin/chosen");

  // openDataFolder makes the folder again before it opens it.
  fs::remove_all(data());
  m.openDataFolder();
  EXPECT_TRUE(fs::is_directory(data()));
  EXPECT_EQ(workspace.opened.back().url, platform::fileURL(data().string()));
}

TEST(WorkspaceTest, TheDesktopOpenerGetsTheFileURLAsOneArgument) {
  const testing::TestFolder folder;
  const fs::path opener = folder.path() / "opener";
  const fs::path out = folder.path() / "arguments";
  testing::writeFile(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + out.string() + "'\n");
  fs::permissions(opener, fs::perms::owner_all);
  platform::DesktopWorkspace workspace(opener.string(), true);
  // The path has characters that mean something to a shell. They are percent-encoded in the URL,
  // for example ";" as %3B and "$" as %24.
  const std::string url = platform::fileURL("/tmp/a b;$(touch x)/c.txt");
  EXPECT_EQ(url, "file:///tmp/a%20b%3B%24%28touch%20x%29/c.txt");
  ASSERT_TRUE(workspace.open(url, std::nullopt));
  EXPECT_EQ(testing::readFile(out), "1|" + url + "|");
  // Refused are a plain path, something that looks like an option, another scheme, a line break
  // inside the URL and a file URL without an absolute path.
  for (const char* refused : {"/tmp/x", "-n", "http://example.com/", "file:///a\nb", "file://relative"}) {
    EXPECT_FALSE(workspace.open(refused, std::nullopt)) << refused;
  }
}

}  // namespace
}  // namespace norvanta
