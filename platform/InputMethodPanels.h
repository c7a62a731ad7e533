// The candidate panel every input controller shares and the floating suggestion panel.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputMethodClient.h"

namespace platform {

// Where the candidate panel appears: below the composition.
inline constexpr int kCandidatesBelowComposition = 2;
// The one panel style used: a single scrolling column.
inline constexpr int kSingleColumnScrollingCandidatePanel = 1;

// The candidate panel. It has no way to select a row directly, only to step the highlight.
class CandidatePanel {
 public:
  virtual ~CandidatePanel() = default;
  // Takes the candidates afresh (the panel asks the controller that shows it).
  virtual void update(const std::vector<std::u16string>& candidates) = 0;
  virtual void show(int locationHint) = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  // False for a panel that cannot step its highlight.
  virtual bool respondsToStepping() const { return true; }
  virtual void moveDown() = 0;
  virtual void moveUp() = 0;
  virtual void showAnnotation(const std::u16string& text) = 0;
};

// A panel that remembers what it was told; tests read it.
class FakeCandidatePanel final : public CandidatePanel {
 public:
  void update(const std::vector<std::u16string>& candidates) override {
    candidates_ = candidates;
    highlighted_ = 0;
    ++reloads_;
  }
  void show(int locationHint) override { visible_ = true; lastHint_ = locationHint; }
  void hide() override { visible_ = false; }
  bool isVisible() const override { return visible_; }
  bool respondsToStepping() const override { return stepping_; }
  void moveDown() override {
    ++steps_;
    if (highlighted_ + 1 < static_cast<int>(candidates_.size())) ++highlighted_;
  }
  void moveUp() override {
    ++steps_;
    if (highlighted_ > 0) --highlighted_;
  }
  void showAnnotation(const std::u16string& text) override { annotations_.push_back(text); }

  void setRespondsToStepping(bool on) { stepping_ = on; }
  const std::vector<std::u16string>& candidates() const { return candidates_; }
  int highlighted() const { return highlighted_; }
  int reloads() const { return reloads_; }
  int steps() const { return steps_; }
  int lastHint() const { return lastHint_; }
  const std::vector<std::u16string>& annotations() const { return annotations_; }

 private:
  std::vector<std::u16string> candidates_;
  bool visible_ = false;
  bool stepping_ = true;
  int highlighted_ = 0;
  int reloads_ = 0;
  int steps_ = 0;
  int lastHint_ = -1;
  std::vector<std::u16string> annotations_;
};

// A borderless, non-activating floating panel holding one text label.
class SuggestionPanel {
 public:
  virtual ~SuggestionPanel() = default;
  // Floating level, shadow, standard background, ignoring the mouse: set every time it shows.
  virtual void setContent(const std::u16string& label, Size contentSize) = 0;
  virtual void setFrameOrigin(double x, double y) = 0;
  // Brings it to the front without activating the application.
  virtual void orderFront() = 0;
  virtual void orderOut() = 0;
  virtual bool isVisible() const = 0;
};

struct Screen {
  Rect frame;
  Rect visibleFrame;
};

// What the suggestion panel needs of the window system: screens, text size, the panel itself.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The size a label of `text` in the system font of `points` needs.
  virtual Size labelSize(const std::u16string& text, double points) const = 0;
  virtual std::vector<Screen> screens() const = 0;
  virtual std::optional<Screen> mainScreen() const = 0;
  virtual std::unique_ptr<SuggestionPanel> makeSuggestionPanel(Size contentSize) = 0;
};

// The window system of a front end whose panels are drawn elsewhere (by the client, or by the
// framework next to the caret): one nominal screen, labels 7 points wide per UTF-16 unit and 16
// high at 13 points, and suggestion panels from the front end's maker.
class NominalWindowSystem final : public WindowSystem {
 public:
  using PanelMaker = std::function<std::unique_ptr<SuggestionPanel>()>;
  NominalWindowSystem(Size screenSize, PanelMaker makePanel)
      : screen_{{0, 0, screenSize.width, screenSize.height}, {0, 0, screenSize.width, screenSize.height}},
        makePanel_(std::move(makePanel)) {}
  Size labelSize(const std::u16string& text, double points) const override {
    return {7.0 * static_cast<double>(text.size()) * points / 13.0, 16.0 * points / 13.0};
  }
  std::vector<Screen> screens() const override { return {screen_}; }
  std::optional<Screen> mainScreen() const override { return screen_; }
  std::unique_ptr<SuggestionPanel> makeSuggestionPanel(Size) override { return makePanel_(); }

 private:
  Screen screen_;
  PanelMaker makePanel_;
};

class FakeSuggestionPanel final : public SuggestionPanel {
 public:
  void setContent(const std::u16string& label, Size contentSize) override { label_ = label; size_ = contentSize; }
  void setFrameOrigin(double x, double y) override { x_ = x; y_ = y; }
  void orderFront() override { visible_ = true; }
  void orderOut() override { visible_ = false; }
  bool isVisible() const override { return visible_; }

  const std::u16string& label() const { return label_; }
  Size size() const { return size_; }
  double x() const { return x_; }
  double y() const { return y_; }

 private:
  std::u16string label_;
  Size size_;
  double x_ = 0, y_ = 0;
  bool visible_ = false;
};

// One screen of 1440 by 900 with a menu bar; labels 7 points wide per UTF-16 unit and 16 high.
class FakeWindowSystem final : public WindowSystem {
 public:
  Size labelSize(const std::u16string& text, double points) const override {
    return {7.0 * static_cast<double>(text.size()) * points / 13.0, 16.0 * points / 13.0};
  }
  std::vector<Screen> screens() const override { return screens_; }
  std::optional<Screen> mainScreen() const override {
    if (screens_.empty()) return std::nullopt;
    return screens_.front();
  }
  std::unique_ptr<SuggestionPanel> makeSuggestionPanel(Size) override {
    ++panelsMade_;
    auto panel = std::make_unique<ForwardingPanel>(lastPanel_);
    return panel;
  }

  std::vector<Screen> screens_ = {{{0, 0, 1440, 900}, {0, 0, 1440, 875}}};
  // The state of the most recently made panel.
  std::shared_ptr<FakeSuggestionPanel> lastPanel_ = std::make_shared<FakeSuggestionPanel>();
  int panelsMade_ = 0;

 private:
  class ForwardingPanel final : public SuggestionPanel {
   public:
    explicit ForwardingPanel(std::shared_ptr<FakeSuggestionPanel> target) : target_(std::move(target)) {}
    void setContent(const std::u16string& label, Size size) override { target_->setContent(label, size); }
    void setFrameOrigin(double x, double y) override { target_->setFrameOrigin(x, y); }
    void orderFront() override { target_->orderFront(); }
    void orderOut() override { target_->orderOut(); }
    bool isVisible() const override { return target_->isVisible(); }

   private:
    std::shared_ptr<FakeSuggestionPanel> target_;
  };
};

}  // namespace platform
