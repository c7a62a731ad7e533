// The settings window in Qt Widgets: the eight tabs, each drawn from its view-model (a page that
// says what it will hold where a tab has none yet). The window is
// made once and only hidden when closed.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NorvantaIME/Settings/AboutForm.h"
#include "NorvantaIME/Settings/AppProfilesForm.h"
#include "NorvantaIME/Settings/EnglishWordsForm.h"
#include "NorvantaIME/Settings/PhrasesForm.h"
#include "NorvantaIME/Settings/SettingsForms.h"
#include "NorvantaIME/Settings/UserDictionaryForm.h"
#include "NorvantaIME/Settings/SettingsWindowController.h"
#include "platform/WindowList.h"

class QStackedWidget;
class QToolBar;
class QActionGroup;
class QVBoxLayout;
class QMessageBox;

namespace norvanta::views {

class AboutPage;
class EnglishWordsPage;
class PhrasesPage;
class UserDictionaryPage;

class SettingsWindow final : public QWidget, public SettingsWindowSurface {
 public:
  struct Parts {
    SettingsWindowController* controller = nullptr;
    SettingsModel* model = nullptr;
    std::function<void()> resetLearning;
    AppInfoLookup* appInfo = nullptr;
    RunningApplications* running = nullptr;
    std::string ownIdentifier;
    platform::ProcessWindowList* windows = nullptr;
    // The statistics tab's page, made once with the window; none: the tab says what it holds.
    std::function<QWidget*()> statisticsPage;
    // The word, phrase and about tabs.
    UserDictionaryForm::Services userDictionary;
    std::vector<PhrasesForm::BuiltIn> builtInPhrases;
    AboutForm::Services about;
  };
  explicit SettingsWindow(Parts parts);
  ~SettingsWindow() override;

  // SettingsWindowSurface
  bool isVisible() const override { return QWidget::isVisible(); }
  void center() override;
  void makeKeyAndOrderFront() override;
  void orderFrontRegardless() override { raise(); }
  void selectTab(int index) override;
  uint64_t windowId() const override { return windowId_; }

  // The tabs' pages, one per tab in order, and the toolbar that switches between them.
  QStackedWidget* tabs() const { return tabs_; }
  QToolBar* toolbar() const { return toolbar_; }
  // The learning reset's confirmation while it shows.
  QMessageBox* resetConfirmation() const { return confirmation_; }
  UserDictionaryPage* userDictionaryPage() const { return userDictionaryPage_; }
  EnglishWordsPage* englishWordsPage() const { return englishWordsPage_; }
  PhrasesPage* phrasesPage() const { return phrasesPage_; }
  AboutPage* aboutPage() const { return aboutPage_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* formPage(const std::vector<FormSection>& sections);
  QWidget* placeholderPage(const SettingsTab& tab);
  void rebuildAppsPage();
  void refresh();
  void askReset();
  void fitToTab();

  Parts parts_;
  QStackedWidget* tabs_ = nullptr;
  QToolBar* toolbar_ = nullptr;
  QActionGroup* tabActions_ = nullptr;
  std::unique_ptr<ConversionSettingsForm> conversion_;
  std::unique_ptr<AppProfilesForm> apps_;
  std::unique_ptr<UserDictionaryForm> userDictionary_;
  std::unique_ptr<EnglishWordsForm> englishWords_;
  std::unique_ptr<PhrasesForm> phrases_;
  std::unique_ptr<AboutForm> about_;
  UserDictionaryPage* userDictionaryPage_ = nullptr;
  EnglishWordsPage* englishWordsPage_ = nullptr;
  PhrasesPage* phrasesPage_ = nullptr;
  AboutPage* aboutPage_ = nullptr;
  QVBoxLayout* appsLayout_ = nullptr;
  QWidget* appsContent_ = nullptr;
  QMessageBox* confirmation_ = nullptr;
  std::vector<std::function<void()>> refreshers_;
  std::vector<std::function<void()>> unobserve_;
  uint64_t windowId_ = 0;
};

}  // namespace norvanta::views
