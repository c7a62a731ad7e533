// The user dictionary tab over a model on a temporary folder: readings as typed become hiragana,
// refused input keeps the fields, deleting asks the core to forget, a stale selection deletes
// nothing, and the import alerts follow each other on the queue's fake clock.
#include "NorvantaIME/Settings/UserDictionaryForm.h"

#include <gtest/gtest.h>

#include <deque>

#include "NorvantaIME/Settings/SettingsBindings.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

// Answers previews from a list in the order given and records what it was asked. preview() takes
// the front entry unchecked, so a test has to script one reply for each preview it causes.
struct ScriptedImport final : UserDictionaryImport {
  std::deque<ImportPreviewResult> previews;
  std::vector<std::pair<ImportSource, std::optional<std::filesystem::path>>> asked;
  std::vector<ImportPreview> imported;
  // Lets a test write userdict.txt as a real import would, since performImport() itself touches no
  // file.
  std::function<void()> onImport;

  ImportPreviewResult preview(ImportSource source, const std::optional<std::filesystem::path>& file) override {
    asked.emplace_back(source, file);
    ImportPreviewResult next = previews.front();
    previews.pop_front();
    return next;
  }
  std::u16string performImport(const ImportPreview& preview) override {
    imported.push_back(preview);
    // Runs before the return, so the file is already changed when confirmImport() reads the words
    // again.
    if (onImport) onImport();
    return u"2 件を追加しました (重複 0 件はスキップ)。\n次に入力欄を切り替えたときから効きます。";
  }
};

class UserDictionaryFormTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  void SetUp() override {
    m = &model();
    UserDictionaryForm::Services services;
    services.import = &import;
    services.mainQueue = &queue;
    // The fake core's own function, so a deletion shows up in core.forgotten.
    services.forget = core.link().autoDictionaryForget;
    // Reads chosen at the time of the call, so a test can change or reset it after the form was
    // built.
    services.chooseFile = [this] { return chosen; };
    form = std::make_unique<UserDictionaryForm>(*m, std::move(services));
  }
  std::string userdict() const { return read("userdict.txt"); }

  SettingsModel* m = nullptr;
  platform::FakeClock clock;
  // Runs on the fake clock declared above it, so delayed work waits until a test moves the time.
  platform::MainQueue queue{clock};
  ScriptedImport import;
  std::optional<std::filesystem::path> chosen;
  // Declared last and so destroyed first, while the import and the queue it points to still exist.
  std::unique_ptr<UserDictionaryForm> form;
};

TEST_F(UserDictionaryFormTest, TheReadingIsStoredInHiraganaAndAShortOneChangesNothing) {
  // stored is compared only when added is true. "ka" is refused for the same reason as に: both end
  // as one hiragana character.
  struct Case {
    std::u16string reading, word;
    bool added;
    std::u16string stored;
  };
  const Case cases[] = {
      {u"  sushi ", u"寿司", true, u"すし"},
      {u"KATSU", u"カツ", true, u"かつ"},
      {u"テンプラ", u"天ぷら", true, u"てんぷら"},
      {u"\u3000すきやき\t", u"すき焼き", true, u"すきやき"},
      {u"に", u"荷", false, u""},
      {u"ka", u"蚊", false, u""},
      {u"すし", u" \u3000 ", false, u""},
  };
  size_t rows = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(rows);
    form->newReading = c.reading;
    form->newWord = c.word;
    EXPECT_EQ(form->addWord(), c.added);
    if (c.added) {
      ++rows;
      // A new word goes to the end of the list.
      EXPECT_EQ(m->userWords->back().reading, c.stored);
      EXPECT_TRUE(form->newReading.empty() && form->newWord.empty());
    } else {
      EXPECT_EQ(form->newReading, c.reading);  // the fields keep their text
      EXPECT_EQ(form->newWord, c.word);
    }
    // A refused case must leave the count where the last accepted one put it.
    EXPECT_EQ(m->userWords->size(), rows);
  }
  // Four of the seven cases are accepted.
  EXPECT_EQ(form->wordsHeader(), "登録した語 (4)");
  EXPECT_NE(userdict().find("すきやき\tすき焼き\n"), std::string::npos);
}

TEST_F(UserDictionaryFormTest, AddIsEnabledOnlyWithBothFieldsBeyondBlanks) {
  // The third case mixes a space, a tab and the ideographic space U+3000, which all count as
  // blanks.
  const std::pair<std::u16string, std::u16string> cases[] = {{u"", u"語"}, {u"ご", u""}, {u"ごご", u" \t\u3000"}};
  for (const auto& [reading, word] : cases) {
    form->newReading = reading;
    form->newWord = word;
    EXPECT_FALSE(form->canAdd());
  }
  form->newReading = u"ごご";
  form->newWord = u"午後";
  EXPECT_TRUE(form->canAdd());
}

TEST_F(UserDictionaryFormTest, LineBreaksAndTabsAreRefusedWithTheBannerAndNeverReachTheFile) {
  // The breaks sit inside the text, except U+2029 at the end of a reading: it is not trimmed as a
  // blank and so is refused too.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"す\nし", u"寿司"}, {u"すし", u"寿\r司"}, {u"すし", u"寿\u2028司"}, {u"すし\u2029", u"寿司"}, {u"すし", u"寿\t司"}};
  for (const auto& [reading, word] : cases) {
    // Cleared for each case, so a banner left by the one before cannot satisfy the check.
    m->errorMessage = std::nullopt;
    form->newReading = reading;
    form->newWord = word;
    EXPECT_FALSE(form->addWord());
    // The tab case gets this text as well, as one message serves both kinds of refusal.
    EXPECT_TRUE(m->errorMessage.get().value_or("").find("改行") != std::string::npos);
    EXPECT_EQ(form->newWord, word);
  }
  EXPECT_TRUE(m->userWords->empty());
  // A refusal returns before saveUserWords(), so the file is not even created.
  EXPECT_FALSE(std::filesystem::exists(file("userdict.txt")));
}

TEST_F(UserDictionaryFormTest, DuplicatesAreAnotherRow) {
  for (int i = 0; i < 2; ++i) {
    form->newReading = u"すし";
    form->newWord = u"寿司";
    EXPECT_TRUE(form->addWord());
  }
  EXPECT_EQ(m->userWords->size(), 2u);
  // Different ids are what lets one of two equal rows be selected and deleted alone.
  EXPECT_NE(m->userWords.get()[0].id, m->userWords.get()[1].id);
}

TEST_F(UserDictionaryFormTest, DeletingABadgedRowMakesTheCoreForgetItAndTheSecondNoteGoes) {
  write("userdict.txt", "すし\t寿司\nかつ\tカツ\n");
  // What the fake core reports as registered by itself; load() brings it into autoWords. Only the
  // first of the two rows matches it.
  core.entries = {{AutoWordKind::word, u"すし", u"寿司"}};
  m->load();
  ASSERT_EQ(m->userWords->size(), 2u);
  EXPECT_TRUE(form->isAutoRegistered(m->userWords.get()[0]));
  EXPECT_FALSE(form->isAutoRegistered(m->userWords.get()[1]));
  EXPECT_EQ(form->wordsFooter().size(), 2u);

  EXPECT_FALSE(form->canDelete());
  form->selection = m->userWords.get()[0].id;
  form->deleteSelectedWord();
  EXPECT_EQ(core.forgotten, (std::vector<AutoWord>{{AutoWordKind::word, u"すし", u"寿司"}}));
  // Empty because deleteSelectedWord() reads the core's list again after asking it to forget.
  EXPECT_TRUE(m->autoWords->empty());
  EXPECT_EQ(form->wordsFooter().size(), 1u);
  EXPECT_FALSE(form->selection);
  EXPECT_EQ(userdict().find("寿司"), std::string::npos);

  // A row without the badge is asked about too; the core changes nothing.
  form->selection = m->userWords.get()[0].id;
  form->deleteSelectedWord();
  // The second request is for カツ, which the core never registered.
  EXPECT_EQ(core.forgotten.size(), 2u);
  EXPECT_TRUE(m->userWords->empty());
}

TEST_F(UserDictionaryFormTest, AStaleSelectionDeletesNothingButStillSavesAndClears) {
  write("userdict.txt", "すし\t寿司\n");
  m->load();
  form->selection = m->userWords.get()[0].id;
  m->load();  // the window shown again: every row has a new id
  // canDelete() only looks for a selection and does not check that its row still exists.
  EXPECT_TRUE(form->canDelete());
  // Reset here so that only what the deletion causes is counted.
  changes = 0;
  form->deleteSelectedWord();
  EXPECT_EQ(m->userWords->size(), 1u);
  // With no row found there is no reading or word to pass on, so the core is not asked.
  EXPECT_TRUE(core.forgotten.empty());
  EXPECT_FALSE(form->selection);
  EXPECT_EQ(changes, 1);  // written again, and the input controllers told
}

TEST_F(UserDictionaryFormTest, TheAutomaticRegistrationSwitchesFollowLearning) {
  // Kept through the changes below: its switches read the model at each question, so the same
  // objects show the new state.
  FormSection section = form->autoRegistrationSection();
  ASSERT_EQ(section.items.size(), 2u);
  const auto& registering = std::get<SettingToggle>(section.items[0]);
  const auto& notifying = std::get<SettingToggle>(section.items[1]);
  EXPECT_EQ(registering.title, "よく使う言葉を自動でユーザー辞書に登録する");
  EXPECT_FALSE(section.footer);
  m->learningEnabled = false;
  EXPECT_FALSE(registering.isEnabled());
  EXPECT_FALSE(notifying.isEnabled());
  // The note is fixed when a section is built, so a new section is asked for here.
  EXPECT_TRUE(form->autoRegistrationSection().footer);
  EXPECT_TRUE(registering.isOn());  // a disabled switch shows its stored value
  m->learningEnabled = true;
  registering.setOn(false);
  EXPECT_TRUE(registering.isEnabled());
  // Learning is on again, but the notice also depends on the registration switch, which was just
  // turned off.
  EXPECT_FALSE(notifying.isEnabled());
  EXPECT_EQ(config()["AutoUserDictionary"], false);
}

TEST_F(UserDictionaryFormTest, TheFileButtonsOpenUserdictCreatedEmptyAndReread) {
  FormSection section = form->fileSection();
  const auto& row = std::get<ButtonRow>(section.items[0]);
  ASSERT_EQ(row.buttons.size(), 2u);
  row.buttons[0].action();
  // The file did not exist before; opening it creates it first, so the editor has something to
  // show.
  EXPECT_TRUE(std::filesystem::exists(file("userdict.txt")));
  EXPECT_EQ(read("userdict.txt"), "");
  ASSERT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(workspace.opened[0].url, platform::fileURL(file("userdict.txt").string()));
  write("userdict.txt", "てすと\tテスト\n");
  // The words were written past the model, so they appear only through this button's load().
  row.buttons[1].action();
  ASSERT_EQ(m->userWords->size(), 1u);
  EXPECT_EQ(m->userWords.get()[0].word, u"テスト");
}

TEST_F(UserDictionaryFormTest, TheImportAlertsFollowEachOtherOnTheQueue) {
  // The replies are used up in the order of the startImport() calls below: found, nothing,
  // vastrelNothing, a failure that offers a file, and one that does not.
  ImportPreview found{ImportSource::google, u"Google 日本語入力 から 2 語が見つかりました。", 2, 0,
                      {{u"すし", u"寿司"}, {u"かつ", u"カツ"}}};
  ImportPreview nothing{ImportSource::macOS, u"", 0, 3, {}};
  ImportPreview vastrelNothing{ImportSource::vastrel, u"引き継ぐものはありません (Vastrel の内容はすべて Norvanta に入っています)。", 0, 0, {}};
  import.previews = {found, nothing, vastrelNothing, ImportFailure{u"見つかりませんでした。", true},
                     ImportFailure{u"ファイルが読めません", false}};
  import.onImport = [this] { write("userdict.txt", "すし\t寿司\nかつ\tカツ\n"); };

  // Something to add: asked first; "追加する" imports, the table shows the file, the result follows 0.3 s later.
  form->startImport(ImportSource::google);
  ASSERT_TRUE(form->importAlert.get());
  EXPECT_EQ(form->importAlert.get()->title(), "Google 日本語入力から読み込む");
  EXPECT_EQ(form->importAlert.get()->buttons(), (std::vector<std::string>{"追加する", "キャンセル"}));
  form->answerAlert(0);
  // Gone as soon as the answer is given, while the result is still waiting on the queue.
  EXPECT_FALSE(form->importAlert.get());
  ASSERT_EQ(import.imported.size(), 1u);
  // The import ran inside answerAlert(), so the table is up to date before any time has passed.
  EXPECT_EQ(m->userWords->size(), 2u);
  // 299 ms is one short of kFollowUpDelay; the single millisecond added below completes the 300.
  clock.advance(std::chrono::milliseconds(299));
  queue.runDue();
  EXPECT_FALSE(form->importAlert.get());
  clock.advance(std::chrono::milliseconds(1));
  queue.runDue();
  ASSERT_TRUE(form->importAlert.get());
  EXPECT_EQ(form->importAlert.get()->title(), "読み込みました");
  // substr() counts bytes: "2" and the space take one each, 件 and を three each in UTF-8, which
  // makes 8.
  EXPECT_EQ(form->importAlert.get()->message().substr(0, 8), "2 件を");
  form->answerAlert(0);

  // Nothing new: the result at once, with the duplicates; from the predecessor its own message.
  form->startImport(ImportSource::macOS);
  EXPECT_EQ(form->importAlert.get()->message(), "追加できる語はありませんでした (0 件を追加、重複 3 件はスキップ)。");
  form->answerAlert(0);
  form->startImport(ImportSource::vastrel);
  EXPECT_EQ(form->importAlert.get()->message(), platform::utf16ToUtf8(vastrelNothing.message));
  form->answerAlert(0);

  // A failure that offers a file: its button closes the alert and opens the panel 0.3 s later.
  form->startImport(ImportSource::macOS);
  EXPECT_EQ(form->importAlert.get()->title(), "読み込めませんでした");
  EXPECT_EQ(form->importAlert.get()->buttons(), (std::vector<std::string>{"ファイルから読み込む…", "OK"}));
  // Set before the delay runs out, as the panel is asked only when the queued action runs.
  chosen = "/tmp/words.txt";
  form->answerAlert(0);
  EXPECT_FALSE(form->importAlert.get());
  const size_t askedBefore = import.asked.size();
  queue.runFor(std::chrono::milliseconds(300));
  // The delayed action asked for exactly one more preview, this time with the chosen file.
  ASSERT_EQ(import.asked.size(), askedBefore + 1);
  EXPECT_EQ(import.asked.back().first, ImportSource::file);
  EXPECT_EQ(import.asked.back().second, chosen);
  // This failure offers no file, so the file button is missing and OK is at position 0.
  EXPECT_EQ(form->importAlert.get()->buttons(), (std::vector<std::string>{"OK"}));

  // A cancelled panel ends the import without asking or showing anything.
  form->answerAlert(0);
  chosen.reset();
  form->startImport(ImportSource::file);
  EXPECT_FALSE(form->importAlert.get());
  // The count still includes only the file import from before, so the cancelled panel reached no
  // preview.
  EXPECT_EQ(import.asked.size(), askedBefore + 1);
}

TEST_F(UserDictionaryFormTest, CancellingTheConfirmationImportsNothing) {
  import.previews = {ImportPreview{ImportSource::file, u"ファイル から 1 語", 1, 0, {{u"すし", u"寿司"}}}};
  chosen = "/tmp/a.csv";
  form->startImport(ImportSource::file);
  EXPECT_EQ(form->importAlert.get()->title(), "ファイルから読み込む");
  // Position 1 is キャンセル.
  form->answerAlert(1);
  EXPECT_FALSE(form->importAlert.get());
  // Well past the 300 ms, so a result alert that was queued by mistake would have appeared by now.
  queue.runFor(std::chrono::seconds(1));
  EXPECT_TRUE(import.imported.empty());
  EXPECT_FALSE(form->importAlert.get());
}

// Through the real coordinator: a chosen word list is previewed, confirmed and lands in userdict.txt,
// and asking again finds only what is already there.
TEST_F(UserDictionaryFormTest, AWordListImportedThroughTheCoordinatorIsInTheDictionary) {
  platform::FakeUserDefaults defaults;
  platform::FakeSystemLog log;
  ImportCoordinator::Services links;
  links.model = m;
  links.defaults = &defaults;
  links.mainQueue = &queue;
  links.log = &log;
  links.home = file("home");
  // Declared before the form that keeps a pointer to it, so it is destroyed after that form.
  ImportCoordinator coordinator(std::move(links));
  UserDictionaryForm::Services services;
  services.import = &coordinator;
  services.mainQueue = &queue;
  services.chooseFile = [this] { return chosen; };
  UserDictionaryForm real(*m, std::move(services));
  write("words.txt", "すし\t寿司\nかつ\tカツ\n");
  chosen = file("words.txt");

  real.startImport(ImportSource::file);
  ASSERT_TRUE(real.importAlert.get());
  ASSERT_EQ(real.importAlert.get()->kind, ImportAlert::Kind::confirm) << real.importAlert.get()->message();
  EXPECT_NE(real.importAlert.get()->message().find("2 語が見つかりました"), std::string::npos);
  real.answerAlert(0);
  // Checked before the queue runs: the file is written while the answer is handled, and only the
  // result alert is delayed.
  EXPECT_NE(userdict().find("すし\t寿司"), std::string::npos) << userdict();
  EXPECT_NE(userdict().find("かつ\tカツ"), std::string::npos) << userdict();
  // Brings up the result alert and also uses up the queued callback, which holds a pointer to the
  // local form.
  queue.runFor(std::chrono::seconds(1));
  ASSERT_TRUE(real.importAlert.get());
  real.answerAlert(0);

  real.startImport(ImportSource::file);
  ASSERT_TRUE(real.importAlert.get());
  // Both words are in the dictionary now, so there are 0 new and 2 duplicates, and the result
  // comes without a question.
  EXPECT_EQ(real.importAlert.get()->kind, ImportAlert::Kind::done);
  EXPECT_NE(real.importAlert.get()->message().find("重複 2 件"), std::string::npos) << real.importAlert.get()->message();
}

}  // namespace
}  // namespace norvanta
