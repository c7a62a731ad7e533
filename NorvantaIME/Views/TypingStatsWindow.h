// The statistics window ("タイピングの記録") in Qt: 680 by 720, a scrolling content over the
// window model, and the bottom bar. Made once and only hidden when closed.
#pragma once

#include <QWidget>

#include "NorvantaIME/Statistics/StatsAppInfo.h"
#include "NorvantaIME/Statistics/StatsCharts.h"
#include "NorvantaIME/Statistics/TypingStatsWindowController.h"
#include "platform/WindowList.h"

namespace norvanta::views {

class StatsScrollView;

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

  QWidget* content() const;
  // The content's own view state: the daily chart's range survives every refresh.
  TypingStatsChartRange range() const { return range_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* buildContent();
  QWidget* buildBar();

  TypingStatsWindowController& controller_;
  StatsAppInfoLookup& apps_;
  platform::ProcessWindowList* windows_;
  StatsScrollView* scroll_ = nullptr;
  TypingStatsChartRange range_ = TypingStatsChartRange::week;
  uint64_t windowId_ = 0;
};

}  // namespace norvanta::views
