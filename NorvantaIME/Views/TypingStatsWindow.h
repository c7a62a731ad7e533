// The statistics window ("タイピングの記録") in Qt: 680 by 720, a scrolling content over the
// window model, and the bottom bar. Made once and only hidden when closed.
#pragma once

#include <QWidget>

#include "NorvantaIME/Statistics/StatsAppInfo.h"
#include "NorvantaIME/Statistics/StatsCharts.h"
#include "NorvantaIME/Statistics/TypingStatsWindowController.h"
#include "platform/WindowList.h"

class QScrollArea;

namespace norvanta::views {

class TypingStatsWindow final : public QWidget, public TypingStatsWindowSurface {
 public:
  TypingStatsWindow(TypingStatsWindowController& controller, StatsAppInfoLookup& apps,
                    platform::ProcessWindowList* windows);
  ~TypingStatsWindow() override;

  // TypingStatsWindowSurface
  bool isVisible() const override { return QWidget::isVisible(); }
  void center() override;
  void makeKeyAndOrderFront() override;
  void orderFrontRegardless() override { raise(); }
  void close() override { QWidget::close(); }
  uint64_t windowId() const override { return windowId_; }

  QWidget* content() const { return content_; }
  QScrollArea* scrollArea() const { return scroll_; }
  // The content's own view state: the daily chart's range survives every refresh.
  TypingStatsChartRange range() const { return range_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void scheduleRebuild();
  void rebuild();
  QWidget* buildContent();
  QWidget* buildBar();

  TypingStatsWindowController& controller_;
  StatsAppInfoLookup& apps_;
  platform::ProcessWindowList* windows_;
  QScrollArea* scroll_ = nullptr;
  QWidget* content_ = nullptr;
  TypingStatsChartRange range_ = TypingStatsChartRange::week;
  bool rebuildPending_ = false;
  uint64_t windowId_ = 0;
};

}  // namespace norvanta::views
