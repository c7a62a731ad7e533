// Automatic registration into the user dictionary and the word lists, and its notices.
#include "NorvantaIME/Runtime/AutoDictionaryRegistrar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "platform/MainQueue.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::writeFile;

// The UTF-8 bytes of U+FEFF. The user dictionary is expected to begin with this mark even when an
// existing file lacked it, while a word list loses it on the next append.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kHeader = "# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」";

// 14 December 2026, noon local time.
std::chrono::system_clock::time_point december14() {
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so the fields hold 126 and 11 for December 2026.
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 14;
  tm.tm_hour = 12;
  // A negative value lets mktime work out daylight saving for the local zone. Noon keeps a shift
  // of an hour well away from midnight, so the local date stays the 14th.
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// The first call creates the file with mark, header and entry. The second finds the same reading
// and word, returns false and has to leave the bytes as they were.
TEST(AppendUserWordTest, NewFileGetsMarkHeaderAndLineAndADuplicateChangesNothing) {
  testing::TestFolder folder;
  const fs::path file = folder.path() / "userdict.txt";
  EXPECT_TRUE(appendUserWord(u"すし", u"寿司", file));
  const std::string expected = kBom + kHeader + "\nすし\t寿司\n";
  EXPECT_EQ(readFile(file), expected);
  EXPECT_FALSE(appendUserWord(u"すし", u"寿司", file));
  EXPECT_EQ(readFile(file), expected);
}

TEST(AppendUserWordTest, DuplicateRules) {
  struct Case {
    const char* existing;
    bool appended;
  };
  // Two entries are the same when reading and word match after the blanks around them are trimmed.
  // A line takes part only if it has a tab and is no comment, so the pair split over two lines in
  // the fourth row does not count.
  const Case cases[] = {
      {"よみ \t 読み \n", false},       // blanks around both sides
      {"#よみ\t読み\n", true},          // a comment line is no entry
      {"よみ\t読み\tメモ\n", false},    // only the first two parts count
      {"よみ\r\n読み\n", true},         // no tab in either line
      {"よみ\t読み\r\n", false},        // a CR LF file
      {"よみ\t読みかた\n", true},       // a different word
  };
  for (const auto& c : cases) {
    // A new folder for each row keeps a line appended by one row from becoming an existing entry
    // in the next.
    testing::TestFolder folder;
    const fs::path file = folder.path() / "userdict.txt";
    writeFile(file, c.existing);
    // The file's text is printed on failure because the rows share one line of code and could not
    // be told apart otherwise.
    EXPECT_EQ(appendUserWord(u"よみ", u"読み", file), c.appended) << c.existing;
  }
}

TEST(AppendUserWordTest, ExistingFileGetsMarkAndFinalLineFeedAndKeepsItsLines) {
  testing::TestFolder folder;
  const fs::path file = folder.path() / "userdict.txt";
  // The text has neither the mark nor a final line feed. Without an added line feed the new entry
  // would run into the last one, as "かな\t仮名すし\t寿司". The standard header is not expected here,
  // since it belongs to newly made files.
  writeFile(file, "# 私の辞書\nかな\t仮名");
  EXPECT_TRUE(appendUserWord(u"すし", u"寿司", file));
  EXPECT_EQ(readFile(file), kBom + "# 私の辞書\nかな\t仮名\nすし\t寿司\n");
}

TEST(AppendUserWordTest, AnUnreadableOrUndecodableFileIsNeverReplaced) {
  testing::TestFolder folder;
  const fs::path file = folder.path() / "userdict.txt";
  // 0xE9 opens a three-byte sequence in UTF-8, but a tab follows, so the text cannot be decoded.
  // Rewriting it from a partial decoding would lose the user's entries, hence the exception and
  // the byte comparison afterwards.
  const std::string latin1 = "caf\xE9\tcafe\n";
  writeFile(file, latin1);
  EXPECT_THROW(appendUserWord(u"すし", u"寿司", file), RegistrationError);
  EXPECT_EQ(readFile(file), latin1);

  // Root reads files whatever their permission bits say, so the unreadable case can only be set up
  // for an ordinary user.
  if (geteuid() != 0) {
    writeFile(file, "かな\t仮名\n");
    fs::permissions(file, fs::perms::none);
    EXPECT_THROW(appendUserWord(u"すし", u"寿司", file), RegistrationError);
    // Reading has to be allowed again before the test itself can compare the content.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(file), "かな\t仮名\n");
  }
}

TEST(AppendListWordTest, WordsWithDatedNoteAndListedWords) {
  testing::TestFolder folder;
  // The "dictionaries" folder does not exist yet, so the first append has to create it along with
  // the file.
  const fs::path file = folder.path() / "dictionaries" / "english.txt";
  EXPECT_TRUE(appendListWord(u"sushi", file, december14()));
  EXPECT_EQ(readFile(file), "sushi  # 自動で登録 (2026-12-14)\n");
  EXPECT_FALSE(appendListWord(u"sushi", file, december14()));

  // This list has the mark, an upper-case letter, two words on one line, a comment and no final
  // line feed.
  writeFile(file, kBom + "Sushi\nfoo bar # baz");
  EXPECT_FALSE(appendListWord(u"sushi", file, december14()));  // the list is lower-cased
  EXPECT_FALSE(appendListWord(u"bar", file, december14()));
  // "baz" stands only behind the '#', so it is not a listed word and is appended, whereas "bar"
  // before it was found.
  EXPECT_TRUE(appendListWord(u"baz", file, december14()));
  // The mark is dropped, a line feed comes before the new line.
  EXPECT_EQ(readFile(file), "Sushi\nfoo bar # baz\nbaz  # 自動で登録 (2026-12-14)\n");
}

TEST(ParseWordListTest, LinesCommentsAndWhiteSpace) {
  EXPECT_EQ(parseWordList(u"game sake # 既存\n"), (std::set<std::u16string>{u"game", u"sake"}));
  // CR LF, U+2028, the ideographic space U+3000 and a tab all separate words. A '#' cuts the line
  // even when it touches a word, so "E#F" yields just "e" and "#G" yields nothing.
  EXPECT_EQ(parseWordList(u"A\r\nB\u2028C\u3000D\tE#F\n#G"),
            (std::set<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
  EXPECT_TRUE(parseWordList(u"").empty());
}

TEST(AutoWordTest, WordsThatWouldBreakTheFilesAreRefused) {
  struct Case {
    AutoWord word;
    bool writable;
  };
  // A tab or line break inside a field would change how the file is read back: the fourth row
  // would add a second entry, かな\t仮名. The list kinds are stricter, because a list is split at
  // white space and cut at '#': "git hub" would come back as two words and "c#" as "c".
  const Case cases[] = {
      {{AutoWordKind::word, u"すし", u"寿司"}, true},
      {{AutoWordKind::word, u"すし", u"寿 司"}, true},  // a user-dictionary word may hold a space
      {{AutoWordKind::word, u"す\tし", u"寿司"}, false},
      {{AutoWordKind::word, u"すし", u"寿司\nかな\t仮名"}, false},
      {{AutoWordKind::word, u"すし\r", u"寿司"}, false},
      {{AutoWordKind::word, u"", u"寿司"}, false},
      {{AutoWordKind::english, u"git", u"git"}, true},
      {{AutoWordKind::english, u"git hub", u"git hub"}, false},
      {{AutoWordKind::english, u"c#", u"c#"}, false},
      {{AutoWordKind::japanese, u"すし", u"すし\u3000"}, false},
      {{AutoWordKind::japanese, u"", u""}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isWritableAutoWord(c.word), c.writable) << platform::utf16ToUtf8(c.word.word);
  }
}

// Makes registrars over fakes that the tests can switch and inspect. The setup holds pointers to
// the members, so a registrar must not outlive the fixture; those made here are locals or
// temporaries of a test body.
class RegistrarTest : public ::testing::Test {
 protected:
  // An empty optional plays the case in which no data folder can be found.
  AutoDictionaryRegistrar make(std::optional<std::string> directory) {
    AutoDictionaryRegistrar::Setup setup;
    setup.dataDirectory = [directory] { return directory; };
    setup.secureInput = &secure;
    setup.mainQueue = &queue;
    setup.bus = &bus;
    setup.log = &log;
    // The fixed date makes the note in the word lists predictable.
    setup.now = [] { return december14(); };
    setup.listeners.reloadSettings = [this] { ++reloads; };
    setup.listeners.announce = [this](const AutoWord& w) { announced.push_back(w); };
    return AutoDictionaryRegistrar(std::move(setup));
  }

  testing::TestFolder folder;
  platform::FakeClock clock;
  // The queue is built on the clock, so the clock has to be declared before it.
  platform::MainQueue queue{clock};
  platform::InProcessNotificationBus bus;
  platform::FakeSystemLog log;
  platform::SecureInputFlag secure;
  int reloads = 0;
  std::vector<AutoWord> announced;
};

TEST_F(RegistrarTest, RegistersEachKindIntoItsFileAndAnnouncesAfterwards) {
  int changes = 0;
  // Counts the posts on the bus, apart from the two listeners, so that a missing one of the three
  // signals shows up.
  bus.addObserver(platform::kUserDictionaryChanged, nullptr, [&] { ++changes; });
  auto registrar = make(folder.path().string());
  const AutoWord user{AutoWordKind::word, u"すし", u"寿司"};
  const AutoWord english{AutoWordKind::english, u"git", u"git"};
  const AutoWord japanese{AutoWordKind::japanese, u"すし", u"すし"};
  EXPECT_EQ(registrar.registerWord(user), kRegistered);
  EXPECT_EQ(registrar.registerWord(english), kRegistered);
  EXPECT_EQ(registrar.registerWord(japanese), kRegistered);
  // The word is in the list by now, so this fourth call succeeds without a signal of its own: the
  // counts below are 3, not 4.
  EXPECT_EQ(registrar.registerWord(english), kAlreadyPresent);
  EXPECT_EQ(changes, 0) << "announced before the key was handled";
  // The signals wait on the main queue until it is run, and they arrive in the order of
  // registration.
  queue.runDue();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(reloads, 3);
  EXPECT_EQ(announced, (std::vector<AutoWord>{user, english, japanese}));
  // A search is enough here, as the mark and header in front of the entry are checked in the tests
  // of appendUserWord.
  EXPECT_NE(readFile(folder.path() / "userdict.txt").find("すし\t寿司\n"), std::string::npos);
  EXPECT_EQ(readFile(folder.path() / "dictionaries" / "english.txt"), "git  # 自動で登録 (2026-12-14)\n");
  EXPECT_EQ(readFile(folder.path() / "dictionaries" / "japanese.txt"), "すし  # 自動で登録 (2026-12-14)\n");
}

// Three separate reasons to refuse a word, tried one at a time. Secure input is switched off again
// before the other two, so that it cannot hide them.
TEST_F(RegistrarTest, NothingIsWrittenUnderSecureInputWithoutAFolderOrForABadWord) {
  secure.setEnabled(true);
  EXPECT_EQ(make(folder.path().string()).registerWord({AutoWordKind::word, u"すし", u"寿司"}), kNotRegistered);
  secure.setEnabled(false);
  EXPECT_EQ(make(std::nullopt).registerWord({AutoWordKind::word, u"すし", u"寿司"}), kNotRegistered);
  EXPECT_EQ(make(folder.path().string()).registerWord({AutoWordKind::english, u"a b", u"a b"}), kNotRegistered);
  // Not even an empty "dictionaries" folder may be left behind.
  EXPECT_TRUE(fs::is_empty(folder.path()));
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(RegistrarTest, AWriteFailureIsLoggedAndAnnouncesNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  // Without the write bit the folder can be entered and listed, but no file can be created in it.
  fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_EQ(make(folder.path().string()).registerWord({AutoWordKind::word, u"すし", u"寿司"}), kNotRegistered);
  // Restored before the assertions, because a failing ASSERT leaves the test at once and the
  // folder would stay read-only.
  fs::permissions(folder.path(), fs::perms::owner_all);
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 matches at the very start only, so this is a prefix test. The reason
  // after the prefix is left open.
  EXPECT_EQ(log.lines()[0].rfind("Norvanta: 自動でユーザー辞書に登録できませんでした: ", 0), 0u) << log.lines()[0];
  EXPECT_EQ(queue.pendingCount(), 0u);
}

// Records which settings tab was asked for, and in what order, instead of opening a window.
class FakeTabs final : public SettingsTabs {
 public:
  std::vector<std::string> opened;
  void showEnglishWords() override { opened.push_back("英単語"); }
  void showUserDictionary() override { opened.push_back("ユーザー辞書"); }
};

class NotifierTest : public ::testing::Test {
 protected:
  NotifierTest() {
    AutoDictionaryNotifier::Setup setup;
    setup.mainQueue = &queue;
    setup.center = &center;
    setup.log = &log;
    // Reads the member at the moment of the call, so a test can flip the switch while words are
    // waiting.
    setup.notifyEnabled = [this] { return enabled; };
    setup.tabs = &tabs;
    notifier = std::make_unique<AutoDictionaryNotifier>(std::move(setup));
    // Clicks on a notice reach the notifier through this delegate.
    center.setDelegate(notifier.get());
  }

  platform::FakeClock clock;
  platform::MainQueue queue{clock};
  platform::FakeUserNotificationCenter center;
  platform::FakeSystemLog log;
  FakeTabs tabs;
  bool enabled = true;
  // Declared last and so destroyed first, while the queue, center, log and tabs it points to still
  // exist.
  std::unique_ptr<AutoDictionaryNotifier> notifier;
};

// The wording depends on number and kind. One word names its own list, and a user-dictionary word
// also shows its reading. Several words of one kind give a count and that list's name, mixed kinds
// give a general name, and no words give an empty body.
TEST_F(NotifierTest, Texts) {
  const AutoWord sushi{AutoWordKind::word, u"すし", u"寿司"};
  const AutoWord git{AutoWordKind::english, u"git", u"git"};
  const AutoWord npm{AutoWordKind::english, u"npm", u"npm"};
  const AutoWord yaml{AutoWordKind::english, u"yaml", u"yaml"};
  const AutoWord kana{AutoWordKind::japanese, u"かな", u"かな"};
  using V = std::vector<AutoWord>;
  EXPECT_EQ(AutoDictionaryNotifier::notificationText(V{sushi}),
            std::make_pair(std::u16string(u"Norvanta"), std::u16string(u"“寿司”（すし）をユーザー辞書に登録しました")));
  EXPECT_EQ(AutoDictionaryNotifier::notificationText(V{git, npm, yaml}).second,
            u"よく使う言葉を 3 語、「いつも英語にする語」に登録しました: “git”、“npm”、“yaml”");
  EXPECT_EQ(AutoDictionaryNotifier::notificationText(V{git, kana}).second,
            u"よく使う言葉を 2 語、ユーザー辞書などに登録しました: “git”、“かな”");
  EXPECT_EQ(AutoDictionaryNotifier::notificationText(V{kana}).second, u"“かな”を「いつも日本語にする語」に登録しました");
  EXPECT_EQ(AutoDictionaryNotifier::notificationText(V{}).second, u"");
}

// The window starts with its first word and is not extended by later ones. "git" comes at 0 s,
// "かな" and "npm" at 1 s, so the notice at 3 s holds three words; "すし" at 3.5 s opens a second
// window.
TEST_F(NotifierTest, WordsWithinThreeSecondsShareOneNoticeAfterLeaveIsGiven) {
  notifier->enqueue({AutoWordKind::english, u"git", u"git"});
  queue.runFor(std::chrono::seconds(1));
  notifier->enqueue({AutoWordKind::japanese, u"かな", u"かな"});
  notifier->enqueue({AutoWordKind::english, u"npm", u"npm"});
  queue.runFor(std::chrono::milliseconds(2500));
  notifier->enqueue({AutoWordKind::word, u"すし", u"寿司"});  // 3.5 s after the first
  queue.runFor(std::chrono::seconds(10));
  // Two notices, but the user is asked for leave just once.
  EXPECT_EQ(center.authorizationRequests, 1);
  ASSERT_EQ(center.added.size(), 2u);
  EXPECT_EQ(center.added[0].title, "Norvanta");
  EXPECT_EQ(center.added[0].body.rfind("よく使う言葉を 3 語、ユーザー辞書などに登録しました: ", 0), 0u);
  // The tab travels in the notice itself, so that a later click knows where to go. This mixed
  // group of list words leads to the English tab, the user-dictionary word to its own.
  EXPECT_EQ(center.added[0].userInfo.at("tab"), "englishWords");
  EXPECT_EQ(center.added[0].identifier.rfind("autodict-", 0), 0u);
  // The prefix "autodict-" has 9 characters, and 36 more follow it.
  EXPECT_EQ(center.added[0].identifier.size(), 9u + 36u);
  EXPECT_EQ(center.added[1].userInfo.at("tab"), "userDict");
  EXPECT_NE(center.added[0].identifier, center.added[1].identifier);

  center.click(0);
  center.click(1);
  EXPECT_TRUE(tabs.opened.empty()) << "the window opens on the main queue";
  queue.runDue();
  EXPECT_EQ(tabs.opened, (std::vector<std::string>{"英単語", "ユーザー辞書"}));
}

TEST_F(NotifierTest, SwitchedOffOrRefusedMeansNoNotice) {
  notifier->enqueue({AutoWordKind::english, u"git", u"git"});
  // The word was accepted while the switch was on, so the setting has to be read again when the
  // window ends.
  enabled = false;  // switched off before the window ends
  queue.runFor(std::chrono::seconds(4));
  EXPECT_TRUE(center.added.empty());
  notifier->enqueue({AutoWordKind::english, u"npm", u"npm"});
  // With the switch already off, a word is dropped on arrival and does not wait for a later
  // notice.
  EXPECT_EQ(notifier->pendingCount(), 0u);

  enabled = true;
  // The switch is on again, so the refusal alone has to hold the notice back.
  center.answer = platform::NotificationAuthorization::denied;
  notifier->enqueue({AutoWordKind::english, u"npm", u"npm"});
  queue.runFor(std::chrono::seconds(4));
  EXPECT_TRUE(center.added.empty());
}

}  // namespace
}  // namespace norvanta
