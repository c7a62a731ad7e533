// The import notice as the window layer shows it, offscreen: the coordinator's lines reach a
// message box with its two buttons, the second opens the user dictionary, and the box is
// photographed into the build tree's test output (test-output/import-notice/).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <filesystem>

#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Views/QtWindowSystem.h"
#include "NorvantaIME/Views/testdata/QtTestSupport.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"

namespace norvanta::views {
namespace {

// The window system does not hand out its message box, so it is looked up among the application's
// top-level widgets. Null means that no box is visible.
QMessageBox* shownNotice() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
  }
  return nullptr;
}

TEST(ImportNoticeTest, CoordinatorNoticeIsAMessageBoxWhoseSecondButtonOpensTheUserDictionary) {
  testing::startOffscreenQt();
  platform::FakeClock clock;
  platform::MainQueue queue(clock);
  platform::FakeSystemLog log;
  // Declared before the coordinator, which keeps a pointer to it as its notice presenter.
  QtWindowSystem windows(log, queue);
  int opened = 0;
  ImportCoordinator::Services services;
  services.log = &log;
  services.notice = &windows;
  services.openUserDictionary = [&opened] { ++opened; };
  ImportCoordinator coordinator(std::move(services));
  coordinator.showImportNotice({u"Vastrel: ユーザー辞書 3 語、変換の学習 7 件", u"Google 日本語入力: ユーザー辞書に 12 語"});
  QApplication::processEvents();

  QMessageBox* box = shownNotice();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdU16String(), kImportNoticeTitle);
  // The informative text puts "・" before the line. The check stops before the comma, so just the
  // start of the first line counts.
  EXPECT_TRUE(box->informativeText().startsWith(QString::fromUtf8("・Vastrel: ユーザー辞書 3 語")));
  const auto buttons = box->buttons();
  ASSERT_EQ(buttons.size(), 2);
  // The box could be shown, so nothing was written to the log.
  EXPECT_TRUE(log.lines().empty());

  const auto folder = std::filesystem::path(NORVANTA_TEST_OUTPUT_DIR).parent_path() / "import-notice";
  std::filesystem::create_directories(folder);
  const auto path = folder / "import-notice.png";
  EXPECT_TRUE(box->grab().save(QString::fromStdString(path.string()))) << path;

  // Looked up by text, so the test does not depend on the order in which buttons() returns the
  // two.
  QAbstractButton* open = nullptr;
  for (auto* b : buttons) {
    if (b->text() == QString::fromUtf8("ユーザー辞書の設定を開く")) open = b;
  }
  ASSERT_NE(open, nullptr);
  open->click();
  QApplication::processEvents();
  EXPECT_EQ(opened, 1);
  // The box deletes itself on closing through a deferred delete, which processEvents() does not
  // carry out here. Sending it by hand destroys the box before the last check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shownNotice(), nullptr);
}

}  // namespace
}  // namespace norvanta::views
