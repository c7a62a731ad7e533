/*
 * Builds the texts of the statistics cards and holds the state of the tab that shows them.
 * refresh() copies the service's recorder, computes a summary from the copy at the service's time,
 * and tells the observer; cards and badge are then made from a summary alone. The switches and the
 * clear question change the model's own flag, pass the choice to the service where there is one,
 * and tell the observer too. Without a service the model still works and keeps the summary it has.
 */
#include "NorvantaIME/Statistics/TypingStatsTab.h"

#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/StatsFormat.h"
#include "NorvantaIME/Statistics/TypingStats.h"

namespace norvanta {

// A speed of 0 means too little was measured, so it is shown as a dash and not as a number. The
// last value of a card is the Japanese share, which only the language card sets.
std::array<StatCardModel, 9> statCards(const TypingStatsSummary& s) {
  const TypingDayStats& t = s.today;
  const std::string dash = "\u2014";
  std::string speedFootnote = "打つと測り始めます";
  // The speed of the current burst comes first, then the overall speed, and the hint that
  // measuring starts with typing when there is neither.
  if (s.currentSpeed) {
    speedFootnote = "今は " + formatRounded(*s.currentSpeed) + " 文字/分";
  } else if (s.overallSpeed > 0) {
    speedFootnote = "全期間 " + formatRounded(s.overallSpeed) + " 文字/分";
  }
  // dayLabel() can also return nothing, in which case the card falls back to its hint just as it
  // does with no best day.
  std::optional<std::string> bestDay = s.bestSpeedDay ? dayLabel(*s.bestSpeedDay) : std::nullopt;
  return {{
      {"今日の文字数", "character.cursor.ibeam", StatsTint::blue, formatCount(t.characters), "文字",
       "これまでで " + formatCount(s.totalCharacters) + " 文字", std::nullopt},
      {"平均スピード", "speedometer", StatsTint::green, s.todaySpeed > 0 ? formatRounded(s.todaySpeed) : dash, "文字/分",
       speedFootnote, std::nullopt},
      {"打っていた時間", "clock", StatsTint::purple, formatDuration(t.activeSeconds), std::nullopt,
       s.todayKeystrokeSpeed > 0 ? formatRounded(s.todayKeystrokeSpeed) + " 打鍵/分"
                                 : std::string("5 秒以上止まった間は数えません"),
       std::nullopt},
      {"日本語 : 英語", "globe", StatsTint::pink, s.japaneseShare ? formatShare(*s.japaneseShare) : dash, std::nullopt,
       "日本語 " + formatCount(t.japanese) + "・英字 " + formatCount(t.english), s.japaneseShare},
      {"切り替えを省いた回数", "arrow.left.arrow.right", StatsTint::teal, formatCount(t.switchesSaved), "回",
       "英数・かなキーを押さずに済んだ回数 (合計 " + formatCount(s.totalSwitchesSaved) + ")", std::nullopt},
      {"続けて使った日", "flame", StatsTint::orange, formatCount(s.streak), "日",
       "記録のある日 " + formatCount(s.recordedDays) + " 日", std::nullopt},
      {"自己ベスト", "trophy", StatsTint::yellow, s.bestSpeed > 0 ? formatRounded(s.bestSpeed) : dash, "文字/分",
       bestDay.value_or("1 分以上続けて打つと記録します"), std::nullopt},
      {"打ち直し", "delete.left", StatsTint::red, formatRate(s.backspaceRate), std::nullopt,
       "Backspace " + formatCount(t.backspaces) + " 回 / 打鍵 " + formatCount(t.keystrokes) + " 回", std::nullopt},
      {"確定した回数", "return", StatsTint::indigo, formatCount(t.commits), "回",
       "変換 " + formatCount(t.conversions) + " 回", std::nullopt},
  }};
}

TypingStatsTabModel::TypingStatsTabModel(Services services) : services_(std::move(services)) {
  // The switches are read before refresh(), which calls changed(), so they already hold the
  // service's settings by then.
  if (services_.stats != nullptr) {
    enabled_ = services_.stats->isEnabled();
    perApp_ = services_.stats->isPerAppEnabled();
  }
  refresh();
}

std::string TypingStatsTabModel::dateLine() const {
  // The service's clock is the one the summary uses, so the date line and the figures agree on the
  // day.
  const double now = services_.stats != nullptr ? services_.stats->now() : StatsCalendar::nowAbsolute();
  return "今日 " + dayLabel(StatsCalendar::dayKey(now)).value_or("");
}

std::optional<std::string> streakBadge(const TypingStatsSummary& s) {
  if (s.streak < 1) return std::nullopt;
  return "🔥 " + formatCount(s.streak) + " 日連続";
}

// The qualified name is needed: inside the class, the member of the same name would hide the free
// function.
std::optional<std::string> TypingStatsTabModel::streakBadge() const { return norvanta::streakBadge(summary_); }

void TypingStatsTabModel::refresh() {
  // On a copy: nothing in the service changes by being looked at.
  if (services_.stats != nullptr) {
    const TypingStatsRecorder copy = services_.stats->recorder;
    summary_ = copy.summary(services_.stats->now());
  }
  changed();
}

void TypingStatsTabModel::appeared() {
  visible_ = true;
  refresh();
}

void TypingStatsTabModel::timerTick() {
  // While the tab is not visible, a tick neither copies the recorder nor calls the observer.
  if (visible_) refresh();
}

void TypingStatsTabModel::setRange(TypingStatsChartRange range) {
  // No new summary is needed, because it already holds both the 7-day and the 30-day series.
  range_ = range;
  changed();
}

void TypingStatsTabModel::setEnabled(bool on) {
  enabled_ = on;
  // The service also stores it and forgets the last script, so resuming counts no switch.
  if (services_.stats != nullptr) services_.stats->setEnabled(on);
  changed();
}

void TypingStatsTabModel::setPerApp(bool on) {
  perApp_ = on;
  if (services_.stats != nullptr) services_.stats->setPerAppEnabled(on);
  changed();
}

void TypingStatsTabModel::openStatisticsWindow() {
  if (services_.openStatisticsWindow) services_.openStatisticsWindow();
}

void TypingStatsTabModel::askClear() {
  // Nothing is erased here; the data goes only when answerClear() is called with true.
  confirmClear_ = true;
  changed();
}

void TypingStatsTabModel::answerClear(bool erase) {
  // Lowered before anything else, so the observer finds the question closed whichever way it was
  // answered.
  confirmClear_ = false;
  if (erase && services_.stats != nullptr) {
    services_.stats->clear();
    // refresh() reads the emptied recorder and calls changed() itself; the return avoids a second
    // notification.
    refresh();
    return;
  }
  changed();
}

void TypingStatsTabModel::changed() {
  if (observer_) observer_();
}

}  // namespace norvanta
