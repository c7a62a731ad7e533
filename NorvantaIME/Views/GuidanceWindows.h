// The first-run guide, the what's-new prompt and the what's-new tutorial in Qt Widgets, drawn from
// the view-models of Guidance/. Each window is made once and only hidden when closed; closing
// reports back to its controller.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NorvantaIME/Guidance/OnboardingGuide.h"
#include "NorvantaIME/Guidance/OnboardingPages.h"
#include "NorvantaIME/Guidance/WhatsNewGuide.h"
#include "platform/TaskQueue.h"
#include "platform/WindowList.h"

class QLabel;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;
class QPlainTextEdit;

namespace platform {
class UserDefaults;
}

namespace norvanta::views {

// Delayed work on Qt's own timers, for the pages' animation and poll.
class QtTimerQueue final : public platform::TaskQueue {
 public:
  void post(Task task) override { postAfter(std::chrono::milliseconds(0), std::move(task)); }
  void postAfter(std::chrono::milliseconds delay, Task task) override;
};

// What a guidance window shares with the rest of the program.
struct GuideWindowParts {
  platform::ProcessWindowList* windows = nullptr;
};

// Registers a guidance window in the window list and reports its visibility.
class GuideWindowBase : public QWidget, public GuideSurface {
 public:
  GuideWindowBase(const GuideWindowParts& parts, const char* title);
  ~GuideWindowBase() override;
  bool isVisible() const override { return QWidget::isVisible(); }
  void center() override;
  void bringToFront() override;
  void closeWindow() override { close(); }
  uint64_t windowId() const override { return windowId_; }

 protected:
  // Draws the window anew from its view-model.
  virtual void render() = 0;
  // The window is closing (close button or an answer); the controller is told.
  virtual void reportClosing() = 0;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  GuideWindowParts parts_;

 private:
  uint64_t windowId_ = 0;
};

class OnboardingWindow final : public GuideWindowBase {
 public:
  struct Actions {
    std::function<std::vector<std::u16string>()> importLines;
    std::function<bool()> inputSourceEnabled;
    std::function<void()> openUserDictionary;
    std::function<void()> openAppSettings;
    std::function<void()> openKeyboardSettings;
    platform::UserDefaults* defaults = nullptr;
    platform::TaskQueue* timers = nullptr;  // the demo and the poll
  };
  OnboardingWindow(OnboardingGuide& guide, const GuideWindowParts& parts, Actions actions);
  ~OnboardingWindow() override;

  QWidget* page() const { return page_; }
  QPushButton* backButton() const { return back_; }
  QPushButton* primaryButton() const { return primary_; }
  const std::vector<QPushButton*>& dots() const { return dots_; }
  WelcomeDemo* demo() const { return demo_.get(); }
  QLabel* inputSourceStatusLabel() const { return status_; }
  QPlainTextEdit* practiceField() const { return practice_; }
  // Draws the current step again (after the navigator moved).
  void render() override;

 protected:
  void reportClosing() override { guide_.windowWillClose(); }

 private:
  QWidget* buildPage(OnboardingStep step);
  void refreshDemo();
  void refreshStatus();
  OnboardingGuide& guide_;
  Actions actions_;
  QVBoxLayout* pageArea_ = nullptr;
  QWidget* page_ = nullptr;
  int renderedChanges_ = -1;
  QPushButton* back_ = nullptr;
  QPushButton* primary_ = nullptr;
  std::vector<QPushButton*> dots_;
  std::unique_ptr<WelcomeDemo> demo_;
  QLabel* demoTyped_ = nullptr;
  QLabel* demoConverted_ = nullptr;
  std::unique_ptr<InputSourceStatus> inputSource_;
  QLabel* status_ = nullptr;
  QPlainTextEdit* practice_ = nullptr;
};

class WhatsNewPromptWindow final : public GuideWindowBase {
 public:
  WhatsNewPromptWindow(WhatsNewGuide& guide, const GuideWindowParts& parts);
  QPushButton* button(const char* title) const;
  void render() override;

 protected:
  void reportClosing() override { guide_.promptWillClose(); }

 private:
  WhatsNewGuide& guide_;
  QWidget* content_ = nullptr;
};

class WhatsNewTutorialWindow final : public GuideWindowBase {
 public:
  WhatsNewTutorialWindow(WhatsNewGuide& guide, const GuideWindowParts& parts);
  QPushButton* backButton() const { return back_; }
  QPushButton* primaryButton() const { return primary_; }
  const std::vector<QPushButton*>& dots() const { return dots_; }
  QLabel* counter() const { return counter_; }
  QWidget* page() const { return page_; }
  void render() override;

 protected:
  void reportClosing() override { guide_.tutorialWillClose(); }

 private:
  WhatsNewGuide& guide_;
  QVBoxLayout* pageArea_ = nullptr;
  QWidget* page_ = nullptr;
  QHBoxLayout* indicator_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* primary_ = nullptr;
  std::vector<QPushButton*> dots_;
  QLabel* counter_ = nullptr;
};

// Gives the process's guides their windows, made on first show when a display answers.
struct GuidanceWiring {
  // A window was made: the windows' loop takes over.
  std::function<void()> windowOpened;
  std::function<void()> openUserDictionary;
  std::function<void()> openAppSettings;
  std::function<void()> openSettings;
};
void installGuidanceWindows(GuidanceWiring wiring);

}  // namespace norvanta::views
