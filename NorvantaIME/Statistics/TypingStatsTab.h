// The statistics tab of the settings window without its toolkit: the nine cards, the header, the
// chart's range, the two recording switches and the clearing confirmation. It refreshes from the
// statistics service on every tick of its two-second timer while it is on screen.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "NorvantaIME/Statistics/StatsCharts.h"
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

namespace norvanta {

class TypingStats;

struct StatCardModel {
  std::string title;
  std::string symbol;
  StatsTint tint = StatsTint::blue;
  std::string value;
  std::optional<std::string> unit;
  std::string footnote;
  std::optional<double> share;
  bool operator==(const StatCardModel&) const = default;
};

// The grid's cards in their order, filled row by row in three columns.
std::array<StatCardModel, 9> statCards(const TypingStatsSummary& summary);
// "🔥 N 日連続" while a streak runs (the tab's badge, the window's pill); none without one.
std::optional<std::string> streakBadge(const TypingStatsSummary& summary);

class TypingStatsTabModel final {
 public:
  static constexpr const char* kTitle = "タイピングの記録";
  static constexpr const char* kDetailsButton = "くわしく見る…";
  static constexpr const char* kPausedNotice =
      "記録は止まっています。下の「タイピングの記録を残す」を ON にすると、また数え始めます。";
  static constexpr const char* kTopAppsHeading = "よく使うアプリ (この 30 日)";
  static constexpr const char* kRecordToggle = "タイピングの記録を残す";
  static constexpr const char* kRecordDetail =
      "打った文字・単語は残しません。残すのは文字数・時間・回数などの数だけで、このコンピューターの中 (データフォルダの "
      "stats.json) にだけ保存し、どこにも送りません。パスワードの欄と、アプリ別設定で「無効」にしたアプリでは数えません。";
  static constexpr const char* kPerAppToggle = "アプリごとに数える";
  static constexpr const char* kPerAppDetail =
      "どのアプリで何文字打ったかを数えます (アプリの bundle ID と文字数だけ)。OFF にすると、これからはアプリを残しません。";
  static constexpr const char* kRetention = "1 年分 (366 日) の記録を残し、それより古い日は自動で消します。";
  static constexpr const char* kClearButton = "記録を消す…";
  static constexpr const char* kClearTitle = "タイピングの記録を消しますか?";
  static constexpr const char* kClearMessage =
      "今日までの文字数・スピード・自己ベスト・アプリごとの数をすべて消します。元に戻せません。";
  static constexpr const char* kClearConfirm = "消す";
  static constexpr const char* kClearCancel = "キャンセル";
  static constexpr int kChartHeight = 150;
  static constexpr int kTopAppsNameWidth = 150;
  static constexpr int kPageHeight = 640;
  // Between two refreshes while the page shows.
  static constexpr int kRefreshMilliseconds = 2000;

  struct Services {
    TypingStats* stats = nullptr;
    // The statistics window's opener (its own window, beside the settings window).
    std::function<void()> openStatisticsWindow;
  };
  // The switches are read from the service here only: a change made elsewhere does not move them.
  explicit TypingStatsTabModel(Services services);
  TypingStatsTabModel(const TypingStatsTabModel&) = delete;
  TypingStatsTabModel& operator=(const TypingStatsTabModel&) = delete;

  // Called after every change that rebuilds the page.
  void onChange(std::function<void()> observer) { observer_ = std::move(observer); }

  const TypingStatsSummary& summary() const { return summary_; }
  bool enabled() const { return enabled_; }
  bool perApp() const { return perApp_; }
  bool visible() const { return visible_; }
  bool confirmClear() const { return confirmClear_; }
  TypingStatsChartRange range() const { return range_; }

  // "今日 3月5日 (水)", for the moment of the call.
  std::string dateLine() const;
  std::optional<std::string> streakBadge() const;
  bool showsPausedNotice() const { return !enabled_; }
  bool showsTopApps() const { return perApp_ && !summary_.topApps.empty(); }
  bool perAppToggleEnabled() const { return enabled_; }
  std::array<StatCardModel, 9> cards() const { return statCards(summary_); }
  DailyChartModel chart() const { return DailyChartModel::make(summary_, range_, false); }

  void refresh();
  void appeared();
  void disappeared() { visible_ = false; }
  // The page's timer: refreshes only while the page shows.
  void timerTick();

  void setRange(TypingStatsChartRange range);
  void setEnabled(bool on);
  void setPerApp(bool on);
  void openStatisticsWindow();
  // "記録を消す…" asks; the answer clears everything (true) or changes nothing.
  void askClear();
  void answerClear(bool erase);

 private:
  void changed();

  Services services_;
  TypingStatsSummary summary_;
  bool enabled_ = true;
  bool perApp_ = true;
  TypingStatsChartRange range_ = TypingStatsChartRange::week;
  bool confirmClear_ = false;
  bool visible_ = false;
  std::function<void()> observer_;
};

}  // namespace norvanta
