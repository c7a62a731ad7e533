// The statistics views' building blocks in Qt: cards, tiles, meters, the daily and hour charts
// (Qt Charts) and the applications list. Each draws a view-model of Statistics/ and keeps no
// figures of its own.
#pragma once

#include <QColor>
#include <QFrame>
#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

#include "NorvantaIME/Statistics/StatsCharts.h"
#include "NorvantaIME/Statistics/TypingStatsTab.h"
#include "NorvantaIME/Statistics/TypingStatsWindowContent.h"

class QLabel;
class QVBoxLayout;
class QButtonGroup;
class QChart;
class QChartView;

namespace norvanta::views {

QColor statsColor(StatsTint tint, double opacity = 1.0);
// The picture standing in for a symbol name.
QString statsSymbol(const std::string& name);

// Text styles of the statistics views, in pixels.
enum class StatsFont { caption2, caption, callout, headline, title2 };
QFont statsFont(StatsFont style, bool bold = false);
QLabel* statsLabel(const QString& text, StatsFont style, bool secondary = false, bool bold = false);
// The large bold figures (today's count, the all-time count), `pixels` high.
QFont statsFigureFont(int pixels);

// The rounded card behind every statistic: control background, a faint outline, radius 12.
class StatsCardFrame : public QFrame {
 public:
  explicit StatsCardFrame(int padding, int spacing, QWidget* parent = nullptr);
  QVBoxLayout* column() const { return column_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* column_;
};

// A scroll view whose content `build` makes afresh on every change of what it shows, keeping the
// scroll position. A change asks for it after the event in hand: the control that changed the
// model may be one of those replaced.
class StatsScrollView final : public QScrollArea {
 public:
  explicit StatsScrollView(std::function<QWidget*()> build, QWidget* parent = nullptr);
  void scheduleRebuild();
  void rebuild();

 private:
  std::function<QWidget*()> build_;
  bool pending_ = false;
};

// A capsule bar: `rest` across the width and `tint` over its leading `fraction`.
class StatsMeter : public QWidget {
 public:
  StatsMeter(double fraction, QColor tint, QColor rest, int height, QWidget* parent = nullptr);
  double fraction() const { return fraction_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double fraction_;
  QColor tint_, rest_;
};

// The orange notice that recording is paused (object name "pausedNotice").
QWidget* pausedNotice(const char* text, bool secondaryText, int padding, int radius);

QWidget* statCardWidget(const StatCardModel& card);
QWidget* tileWidget(const TileModel& tile);

// The daily chart with its range switch; `onRange` is called with the range the user picked.
class DailyChartWidget : public QWidget {
 public:
  DailyChartWidget(const DailyChartModel& model, int plotHeight, std::function<void(TypingStatsChartRange)> onRange,
                   QWidget* parent = nullptr);
  QChartView* chartView() const { return view_; }

 private:
  QChartView* view_;
};

QWidget* hourlyChartWidget(const HourlyChartModel& model, int plotHeight);
QWidget* topAppsList(const std::vector<TopAppRow>& rows, int nameWidth);

}  // namespace norvanta::views
