// The word, phrase and about tabs of the settings window drawn offscreen: typing and clicking
// reach the files the core reads (a word added on the page is a candidate of the core's next
// session), the import alerts follow the fake clock, and each page is photographed into the
// build tree's test output (test-output/settings-window/).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <deque>
#include <filesystem>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/PrivateCore.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "NorvantaIME/Views/AboutPage.h"
#include "NorvantaIME/Views/EnglishWordsPage.h"
#include "NorvantaIME/Views/PhrasesPage.h"
#include "NorvantaIME/Views/SettingsWindow.h"
#include "NorvantaIME/Views/UserDictionaryPage.h"
#include "NorvantaIME/Views/testdata/QtTestSupport.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotificationCenter.h"

namespace norvanta::views {
namespace settings_pages_test {

// Delivers what is pending, then the deletions asked for with `deleteLater`. Those need the second
// call: outside a running event loop `processEvents` leaves deferred deletes queued, and a test
// would still find widgets that a page has already replaced.
void processQt() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Exact match, first in the order `findChildren` gives, null when nothing matches. Hidden children
// are found as well, so a test that cares whether a text shows must also ask `isVisible`.
template <typename T>
T* withText(QWidget* root, const QString& text) {
  for (T* child : root->findChildren<T*>()) {
    if (child->text() == text) return child;
  }
  return nullptr;
}

QString u8(const char* s) { return QString::fromUtf8(s); }

// Typing text a keyboard layout may not have as keys, as an input method commits it.
void typeText(QWidget* field, const QString& text) {
  // The whole string travels in one key event with key code 0, so the field inserts the event's
  // text and no key mapping is involved. Both events are sent, not posted: the field has handled
  // them when this returns.
  field->setFocus();
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
  QApplication::sendEvent(field, &release);
}

struct NoApps final : ApplicationDirectory {
  std::optional<DesktopApplication> find(const std::string&) override { return std::nullopt; }
};

// Answers each dry run from a script and records the imports.
struct ScriptedImporter final : UserDictionaryImport {
  // One entry for each dry run a test triggers, in the order it triggers them; `preview` takes the
  // front without asking whether there is one.
  std::deque<ImportPreviewResult> previews;
  std::vector<ImportPreview> imported;
  ImportPreviewResult preview(ImportSource, const std::optional<std::filesystem::path>&) override {
    ImportPreviewResult next = previews.front();
    previews.pop_front();
    return next;
  }
  // Returns the same sentence whatever was imported, so tests judge the import by `imported` and
  // not by the number in the text.
  std::u16string performImport(const ImportPreview& preview) override {
    imported.push_back(preview);
    return u"1 件を追加しました (重複 0 件はスキップ)。";
  }
};

// One settings window over a model; the forms' follow-ups run on a queue with a fake clock.
class PagesWindow {
 public:
  // Wires a window to fakes that are members of this object, then builds it. Qt has to be started
  // before the first widget, and the controller has to exist before the window, which attaches
  // itself to it. Without an importer the page gets `unscripted`, whose script is empty, so such a
  // test must not start an import.
  explicit PagesWindow(SettingsModel& model, UserDictionaryImport* import = nullptr) {
    testing::startOffscreenQt();
    SettingsWindowController::Services services;
    services.model = &model;
    services.windows = &windows;
    controller = std::make_unique<SettingsWindowController>(std::move(services));
    SettingsWindow::Parts parts;
    parts.controller = controller.get();
    parts.model = &model;
    parts.resetLearning = [] {};
    parts.appInfo = &lookup;
    parts.windows = &windows;
    parts.userDictionary.import = import != nullptr ? import : &unscripted;
    parts.userDictionary.mainQueue = &queue;
    // Records the word before asking the core. `forgetInCore` is read at the time of the call, so
    // a test may set it after the window is built; left unset, forgetting counts as successful.
    parts.userDictionary.forget = [this](const AutoWord& w) {
      forgotten.push_back(w);
      return forgetInCore ? forgetInCore(w) : true;
    };
    parts.builtInPhrases = {{u"よろ", u"よろしくお願いいたします。"}, {u"おつ", u"お疲れさまです。"}};
    bundle.info["CFBundleShortVersionString"] = std::string("0.2.0");
    bundle.info["CFBundleVersion"] = std::string("7");
    parts.about.bundle = &bundle;
    parts.about.defaults = &defaults;
    parts.about.showWhatsNew = [this](const std::vector<WhatsNewEntry>& e) { whatsNewShown.push_back(e.size()); };
    window = std::make_unique<SettingsWindow>(std::move(parts));
  }
  // The window goes while the rest still stands: its destructor calls the controller and the
  // window list and removes its observers from the model.
  ~PagesWindow() { window.reset(); }

  void show(const char* tab) {
    controller->showTab(tab);
    processQt();
  }
  // The page's picture beside the other tabs'.
  void photograph(const std::string& name, QWidget* what = nullptr) {
    processQt();
    const std::filesystem::path folder = NORVANTA_TEST_OUTPUT_DIR;
    std::filesystem::create_directories(folder);
    // `grab` renders the widget into a pixmap itself, so the offscreen platform is enough. A
    // failed ASSERT leaves just this helper; the calling test goes on.
    const QPixmap picture = (what != nullptr ? what : window.get())->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
  }

  // Order matters here: `lookup` is built from `directory` and `queue` from `clock`, and members
  // are destroyed in reverse, which puts `window` and `controller` ahead of the fakes they point
  // to.
  platform::ProcessWindowList windows;
  NoApps directory;
  AppInfoLookup lookup{directory};
  platform::FakeClock clock;
  platform::MainQueue queue{clock};
  ScriptedImporter unscripted;  // pages that never import
  platform::FakeBundle bundle;
  platform::FakeUserDefaults defaults;
  std::vector<AutoWord> forgotten;
  std::function<bool(const AutoWord&)> forgetInCore;
  std::vector<size_t> whatsNewShown;
  std::unique_ptr<SettingsWindowController> controller;
  std::unique_ptr<SettingsWindow> window;
};

class SettingsPagesTest : public ::testing::Test, public testing::SettingsBench {};

// Follows one word from the keyboard to the core: typed on the page, written to the file, then
// offered by a session opened afterwards. The model is built on the core's own data directory, so
// page and core share one file.
TEST_F(SettingsPagesTest, AWordAddedOnThePageIsInUserdictWithItsHeaderAndACandidateOfTheNextCoreSession) {
  testing::PrivateCore bundled;
  ASSERT_TRUE(bundled.core().isLoaded());
  SettingsModel::Setup setup;
  setup.dataDirectory = SettingsModel::dataDirectoryURL(bundled.core());
  setup.core = SettingsCoreLink::of(bundled.core());
  setup.bus = &bus;
  setup.workspace = &workspace;
  SettingsModel coreModel(std::move(setup));
  PagesWindow pages(coreModel);
  pages.show("ユーザー辞書");
  UserDictionaryPage* page = pages.window->userDictionaryPage();
  ASSERT_NE(page, nullptr);
  const std::u16string word = u"喵布屋";
  const auto before = testing::candidatesOfNewSession(bundled.core(), "nyanpuya");
  // Without this check the last expectation could pass on a word the core already knew.
  ASSERT_EQ(std::find(before.begin(), before.end(), word), before.end());

  EXPECT_FALSE(page->addButton()->isEnabled());
  QTest::keyClicks(page->readingField(), "nyanpuya");
  typeText(page->wordField(), u8("喵布屋"));
  ASSERT_TRUE(page->addButton()->isEnabled());
  QTest::mouseClick(page->addButton(), Qt::LeftButton);
  processQt();

  EXPECT_TRUE(page->readingField()->text().isEmpty());
  ASSERT_EQ(page->table()->rowCount(), 1);
  // The reading is typed in romaji and stored in kana: "nyanpuya" becomes にゃんぷや in the table and
  // in the file.
  EXPECT_EQ(page->table()->item(0, 0)->text(), u8("にゃんぷや"));
  const std::string bytes = testing::readFile(coreModel.userDictionaryPath());
  // Compared byte for byte: the UTF-8 byte order mark, the header line, then reading, tab, word
  // and newline.
  EXPECT_EQ(bytes, "\xEF\xBB\xBF# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」\nにゃんぷや\t喵布屋\n");
  const auto after = testing::candidatesOfNewSession(bundled.core(), "nyanpuya");
  EXPECT_NE(std::find(after.begin(), after.end(), word), after.end());
}

TEST_F(SettingsPagesTest, TheUserDictionaryPageMarksAutomaticWordsDeletesAndRunsTheImportAlerts) {
  write("userdict.txt", "すし\t寿司\nかつ\tカツ\nてんぷら\t天ぷら\n");
  // Of the three words in the file just this one is known to the core as registered automatically,
  // so row 0 gets a badge and row 1 has no widget in that column.
  core.entries = {{AutoWordKind::word, u"すし", u"寿司"}};
  ScriptedImporter importer;
  // Taken in turn: the Google entry below uses up the preview with one word, the macOS entry gets
  // the failure.
  importer.previews = {ImportPreview{ImportSource::google, u"Google 日本語入力 から 1 語が見つかりました。", 1, 0, {{u"そば", u"蕎麦"}}},
                       ImportFailure{u"macOS のユーザ辞書が見つかりませんでした。", true}};
  SettingsModel& m = model();
  PagesWindow pages(m, &importer);
  pages.forgetInCore = core.link().autoDictionaryForget;
  pages.show("ユーザー辞書");
  UserDictionaryPage* page = pages.window->userDictionaryPage();
  QWidget* badge = page->table()->cellWidget(0, 2);
  ASSERT_NE(badge, nullptr);
  QLabel* mark = badge->findChild<QLabel*>();
  EXPECT_EQ(mark->text(), u8("自動"));
  EXPECT_EQ(mark->toolTip(), u8("よく使う言葉として自動で登録した語"));
  EXPECT_EQ(page->table()->cellWidget(1, 2), nullptr);
  EXPECT_NE(withText<QLabel>(page, u8("「自動」はよく使う言葉として自動で登録した語です。削除すると、その語はもう自動では登録しません。")), nullptr);
  pages.photograph("user-dictionary.png");

  // Learning off disables both registration switches.
  auto* registering = withText<QCheckBox>(page, u8("よく使う言葉を自動でユーザー辞書に登録する"));
  ASSERT_NE(registering, nullptr);
  // Checked without `processQt`, so the switch has to follow the model within the assignment
  // itself.
  m.learningEnabled = false;
  EXPECT_FALSE(registering->isEnabled());
  m.learningEnabled = true;
  EXPECT_TRUE(registering->isEnabled());

  EXPECT_FALSE(page->deleteButton()->isEnabled());
  page->table()->selectRow(0);
  ASSERT_TRUE(page->deleteButton()->isEnabled());
  QTest::mouseClick(page->deleteButton(), Qt::LeftButton);
  processQt();
  // Deleting an automatic word also has to tell the core to forget it. The row goes from the table
  // (3 to 2) and the word from the file. With the last automatic word gone the note that explains
  // the badge stays in the page but is hidden.
  EXPECT_EQ(pages.forgotten, (std::vector<AutoWord>{{AutoWordKind::word, u"すし", u"寿司"}}));
  EXPECT_EQ(page->table()->rowCount(), 2);
  EXPECT_FALSE(withText<QLabel>(page, u8("「自動」はよく使う言葉として自動で登録した語です。削除すると、その語はもう自動では登録しません。"))->isVisible());
  EXPECT_EQ(read("userdict.txt").find("寿司"), std::string::npos);

  // The import menu: asked first, the result 0.3 s after "追加する".
  QMenu* menu = page->importMenu()->menu();
  QAction* google = nullptr;
  QAction* mac = nullptr;
  for (QAction* a : menu->actions()) {
    if (a->text() == u8("Google 日本語入力")) google = a;
    if (a->text() == u8("macOS ユーザ辞書 (テキスト置換)")) mac = a;
  }
  ASSERT_TRUE(google && mac);
  // Triggering the entry makes the dry run and opens the question; nothing is imported until
  // "追加する" is clicked.
  google->trigger();
  processQt();
  QMessageBox* alert = page->importAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(alert->text(), u8("Google 日本語入力から読み込む"));
  pages.photograph("user-dictionary-import-confirm.png", alert);
  QTest::mouseClick(withText<QAbstractButton>(alert, u8("追加する")), Qt::LeftButton);
  processQt();
  EXPECT_EQ(importer.imported.size(), 1u);
  // The import has run by now but its result waits on the fake clock. Running the queue for 300 ms
  // brings the second alert, and no real time passes.
  EXPECT_FALSE(page->importAlert()->isVisible());
  pages.queue.runFor(std::chrono::milliseconds(300));
  processQt();
  ASSERT_TRUE(page->importAlert()->isVisible());
  EXPECT_EQ(page->importAlert()->text(), u8("読み込みました"));
  QTest::mouseClick(withText<QAbstractButton>(page->importAlert(), u8("OK")), Qt::LeftButton);
  processQt();

  mac->trigger();
  processQt();
  // The scripted failure carries `true`, and its alert offers reading from a file instead.
  ASSERT_TRUE(page->importAlert()->isVisible());
  EXPECT_NE(withText<QAbstractButton>(page->importAlert(), u8("ファイルから読み込む…")), nullptr);
}

// Covers the detection level and the word list editor. The file changes on the save shortcut,
// which Qt reports as Control+S here, and just the list on show is written.
TEST_F(SettingsPagesTest, TheEnglishWordsPageSavesTheListShownWithCommandS) {
  write("dictionaries/english.txt", "game\nsake\n");
  SettingsModel& m = model();
  PagesWindow pages(m);
  pages.show("英単語");
  EnglishWordsPage* page = pages.window->englishWordsPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->editor()->toPlainText(), "game\nsake\n");
  // The button with id 3 stores "Manual" in the config at once and swaps the note below; id 1
  // leaves that level again before the editing starts.
  page->levels()->button(3)->click();
  EXPECT_EQ(config()["DetectionLevel"], "Manual");
  EXPECT_NE(withText<QLabel>(page, u8("自動では切り替えず、提案だけ出します (変換中に Tab で英字に)。")), nullptr);
  page->levels()->button(1)->click();
  page->editor()->setFocus();
  // The text ends in a newline, so the end position is the start of an empty third line and "yaml"
  // does not join "sake". The Return after it gives the saved file its closing newline.
  page->editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(page->editor(), "yaml");
  QTest::keyClick(page->editor(), Qt::Key_Return);
  QTest::keyClick(page->editor(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(read("dictionaries/english.txt"), "game\nsake\nyaml\n");
  // The other list was neither shown nor edited, so saving must not create its file; switching to
  // it below then shows an empty editor.
  EXPECT_FALSE(std::filesystem::exists(file("dictionaries/japanese.txt")));
  pages.photograph("english-words.png");
  page->lists()->button(1)->click();
  EXPECT_TRUE(page->editor()->toPlainText().isEmpty());
}

TEST_F(SettingsPagesTest, ThePhrasesPageAddsAPhraseAndListsTheBuiltIns) {
  write("snippets.json", "{\"otsu\": \"お疲れさまです\", \"Sig\": \"山田\\n営業部\"}");
  SettingsModel& m = model();
  PagesWindow pages(m);
  pages.show("定型文");
  PhrasesPage* page = pages.window->phrasesPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->table()->rowCount(), 2);
  // Row 0 holds "Sig" although the file names "otsu" first. A line break inside a phrase is drawn
  // as ⏎ so that it stays on one row.
  EXPECT_EQ(page->table()->item(0, 1)->text(), u8("山田 ⏎ 営業部"));
  // The space makes the name invalid: the note shows and the button stays disabled until the field
  // holds a usable name.
  QTest::keyClicks(page->nameField(), "yo ro");
  EXPECT_NE(withText<QLabel>(page, u8(PhrasesForm::kInvalidNameNote))->isVisible(), false);
  EXPECT_FALSE(page->addOrUpdateButton()->isEnabled());
  page->nameField()->clear();
  QTest::keyClicks(page->nameField(), "yoro");
  typeText(page->textField(), u8("よろしく"));
  // "yoro" is not among the stored names, so the button offers to add and not to update.
  EXPECT_EQ(page->addOrUpdateButton()->text(), u8("追加"));
  QTest::mouseClick(page->addOrUpdateButton(), Qt::LeftButton);
  processQt();
  EXPECT_EQ(nlohmann::json::parse(read("snippets.json"))["yoro"], "よろしく");
  EXPECT_EQ(page->table()->rowCount(), 3);
  page->builtInsToggle()->click();
  processQt();
  // This phrase comes from `builtInPhrases` in the `PagesWindow` constructor, not from
  // snippets.json.
  EXPECT_NE(withText<QLabel>(page, u8("よろしくお願いいたします。")), nullptr);
  EXPECT_TRUE(withText<QLabel>(page, u8("よろしくお願いいたします。"))->isVisible());
  pages.photograph("phrases.png");
}

TEST_F(SettingsPagesTest, TheAboutPageShowsTheVersionAndStoresTheWhatsNewSwitch) {
  SettingsModel& m = model();
  PagesWindow pages(m);
  pages.show("このアプリについて");
  AboutPage* page = pages.window->aboutPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->versionLabel()->text(), u8("バージョン 0.2.0 (7)"));
  // The switch is the inverse of what is stored: on by default, and switching it off writes
  // `WhatsNewPromptDisabled` as true.
  EXPECT_TRUE(page->whatsNewToggle()->isChecked());
  page->whatsNewToggle()->click();
  EXPECT_EQ(pages.defaults.values.at("WhatsNewPromptDisabled"), true);
  page->whatsNewToggle()->click();
  QTest::mouseClick(page->whatsNewButton(), Qt::LeftButton);
  // One element means one call; the element's value is how many entries were passed.
  EXPECT_EQ(pages.whatsNewShown.size(), 1u);
  pages.photograph("about.png");
}

// Walks the whole way of a notice: a queued word, the batch delay, the posted notice, the click,
// and the window on the right tab. The controller stands in as the notifier's `SettingsTabs`.
TEST_F(SettingsPagesTest, ClickingARegistrationNoticeOpensTheWindowAtTheTabThatListsTheWords) {
  SettingsModel& m = model();
  PagesWindow pages(m);
  platform::FakeUserNotificationCenter center;
  center.status = platform::NotificationAuthorization::authorized;
  platform::FakeSystemLog log;
  AutoDictionaryNotifier::Setup setup;
  setup.mainQueue = &pages.queue;
  setup.center = &center;
  setup.log = &log;
  setup.tabs = pages.controller.get();
  AutoDictionaryNotifier notifier(setup);
  center.setDelegate(&notifier);
  struct Case {
    AutoWord word;
    const char* tab;
  };
  // Two kinds share a tab: english and japanese words both lead to "英単語", while a plain word leads
  // to "ユーザー辞書".
  const Case cases[] = {{{AutoWordKind::english, u"git", u"git"}, "英単語"},
                        {{AutoWordKind::word, u"すし", u"寿司"}, "ユーザー辞書"},
                        {{AutoWordKind::japanese, u"sake", u"sake"}, "英単語"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    // Starting from another tab with the window hidden makes both expectations mean something: the
    // click has to show the window and change the tab.
    pages.show("一般");
    pages.window->hide();
    const size_t before = center.added.size();
    notifier.enqueue(c.word);
    // Each case lets its batch run out before the next word, so exactly one notice is added and
    // its index is `before`.
    pages.queue.runFor(AutoDictionaryNotifier::kBatchWindow);
    ASSERT_EQ(center.added.size(), before + 1);
    center.click(before);
    // Runs what the click left on the main queue before the window is looked at.
    pages.queue.runDue();
    processQt();
    EXPECT_TRUE(pages.window->isVisible());
    EXPECT_EQ(pages.window->tabs()->currentIndex(), settingsTabIndex(c.tab));
  }
}

}  // namespace settings_pages_test
}  // namespace norvanta::views
