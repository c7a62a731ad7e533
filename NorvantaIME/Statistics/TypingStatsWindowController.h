// The statistics window without its toolkit: its model (the summary and the two switches,
// refreshed every 2 s while the window is open) and its controller (showing, closing, the
// activation policy). The rendering is a TypingStatsWindowSurface that reports its own closing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "NorvantaIME/Statistics/TypingStatsSummary.h"
#include "platform/TaskQueue.h"
#include "platform/WindowList.h"

namespace norvanta {

class TypingStats;

class TypingStatsWindowModel final {
 public:
  static constexpr std::chrono::milliseconds kRefreshInterval{2000};

  // Ticks run on `queue` (the main queue).
  TypingStatsWindowModel(TypingStats& stats, platform::TaskQueue& queue);
  ~TypingStatsWindowModel();
  TypingStatsWindowModel(const TypingStatsWindowModel&) = delete;
  TypingStatsWindowModel& operator=(const TypingStatsWindowModel&) = delete;

  // Called after every refresh, for the views to redraw.
  void onChange(std::function<void()> observer) { observer_ = std::move(observer); }

  const TypingStatsSummary& summary() const { return summary_; }
  bool enabled() const { return enabled_; }
  bool perApp() const { return perApp_; }
  bool timerRunning() const { return timer_ != nullptr; }
  int refreshCount() const { return refreshes_; }

  // A fresh summary of a copy of the recorder, and the service's switches now.
  void refresh();
  // refresh(), then the repeating timer unless one runs.
  void start();
  void stop();

 private:
  void scheduleTick();

  TypingStats& stats_;
  platform::TaskQueue& queue_;
  TypingStatsSummary summary_;
  bool enabled_ = true;
  bool perApp_ = true;
  int refreshes_ = 0;
  // The running timer's token: a tick whose token is no longer this one does nothing, so a
  // stopped timer (or a gone model) never refreshes again.
  std::shared_ptr<int> timer_;
  std::function<void()> observer_;
};

class TypingStatsWindowSurface {
 public:
  virtual ~TypingStatsWindowSurface() = default;
  virtual bool isVisible() const = 0;
  virtual void center() = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderFrontRegardless() = 0;
  // Closes the window as its close button would (the surface then reports windowWillClose).
  virtual void close() = 0;
  virtual uint64_t windowId() const = 0;
};

class TypingStatsWindowController final {
 public:
  struct Services {
    TypingStats* stats = nullptr;
    platform::TaskQueue* queue = nullptr;
    platform::WindowList* windows = nullptr;
    // Tells the input-source keeper that an own window comes to the front now.
    std::function<void()> noteOwnWindowShown;
    // The bar's "記録の設定…": the settings window at its statistics tab.
    std::function<void()> showSettingsStatistics;
  };
  explicit TypingStatsWindowController(Services services);
  TypingStatsWindowController(const TypingStatsWindowController&) = delete;
  TypingStatsWindowController& operator=(const TypingStatsWindowController&) = delete;

  void attach(TypingStatsWindowSurface* surface) { surface_ = surface; }
  TypingStatsWindowSurface* surface() const { return surface_; }
  TypingStatsWindowModel& model() { return model_; }

  // Up to date and to the front; a window already open keeps its place and its one timer.
  void show();
  void close();
  // The window is closing: the refresh stops, and without another visible titled window of ours
  // the application returns to the prohibited policy.
  void windowWillClose();
  void showSettingsStatistics();
  // The statistics' current absolute time, for the date line.
  double now() const;

 private:
  Services services_;
  TypingStatsWindowModel model_;
  TypingStatsWindowSurface* surface_ = nullptr;
};

}  // namespace norvanta
