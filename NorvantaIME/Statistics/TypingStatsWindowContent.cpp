/*
 * Turns one summary into the finished texts, symbols, tints and meter values that the statistics
 * window draws. The functions keep no state and change nothing, so each refresh can simply build
 * the models anew. Numbers pass through the shared formatters, and ratios are formed only after
 * their divisor is known to be above zero. Values that do not exist yet become a dash, a different
 * footnote or an absent optional, so the views need no such decisions of their own.
 */
#include "NorvantaIME/Statistics/TypingStatsWindowContent.h"

#include <cmath>

#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/StatsFormat.h"
#include "NorvantaIME/Statistics/TypingStatsTab.h"

namespace norvanta {

namespace {

const char* const kNone = "\u2014";

std::string speedText(double speed) { return formatSpeed(speed) + " 文字/分"; }

}  // namespace

// Keeps a ratio drawable: a current speed of 330 against a best of 300 gives 1.1 and is shown as a
// full meter.
double MeterModel::clamped(double value) {
  if (!(value > 0)) return 0;  // negative and not-a-number alike
  return value >= 1 ? 1 : value;
}

TileModel speedTile(const TypingStatsSummary& s) {
  TileModel tile;
  tile.title = "スピード (今日の平均)";
  tile.symbol = "speedometer";
  tile.tint = StatsTint::green;
  tile.value = s.todaySpeed > 0 ? formatSpeed(s.todaySpeed) : kNone;
  tile.unit = "文字/分";
  // Without a best there is nothing to divide by, so the tile has no meter. Otherwise the current
  // speed is measured, or today's average while there is none: 200 against 300 fills about two
  // thirds.
  if (s.bestSpeed > 0) {
    tile.meter = MeterModel{MeterModel::clamped(s.currentSpeed.value_or(s.todaySpeed) / s.bestSpeed), StatsTint::green,
                            StatsTint::primary, 0.08};
  }
  tile.facts = {{{"今", s.currentSpeed ? speedText(*s.currentSpeed) : kNone},
                 {"自己ベスト", s.bestSpeed > 0 ? speedText(s.bestSpeed) : kNone}}};
  // The order matters: the later branches dereference currentSpeed and compare it with a best,
  // which the first two have ruled out as missing.
  if (!(s.bestSpeed > 0)) {
    tile.footnote = "1 分以上続けて打つと、自己ベストを記録します";
  } else if (!s.currentSpeed) {
    const auto day = s.bestSpeedDay ? dayLabel(*s.bestSpeedDay) : std::nullopt;
    tile.footnote = day ? "自己ベストは " + *day : std::string("打ち始めると今のスピードを出します");
  } else if (*s.currentSpeed >= s.bestSpeed - 0.5) {
    tile.footnote = "今、自己ベストを更新中です";
  } else {
    // With a best of 300, a current speed of 299.6 already counts as a new best above, while 299.4
    // lands here and its gap of 0.6 is raised to 1, so the text never promises less than 1.
    tile.footnote = "自己ベストまであと " + speedText(std::max(s.bestSpeed - *s.currentSpeed, 1.0));
  }
  return tile;
}

TileModel switchTile(const TypingStatsSummary& s) {
  TileModel tile;
  tile.title = "切り替えを省略";
  tile.symbol = "arrow.left.arrow.right";
  tile.tint = StatsTint::teal;
  tile.value = formatCount(s.today.switchesSaved);
  tile.unit = "回";
  tile.footnoteFirst = true;
  tile.footnote = s.todaySecondsSaved >= 1
                      ? "英数・かなキーを押さずに済み、約 " + formatDuration(s.todaySecondsSaved) + " の節約"
                      : std::string("英数・かなキーを押さずに済んだ回数");
  tile.facts = {{{"これまで", formatCount(s.totalSwitchesSaved) + " 回"},
                 {"省けた時間", s.totalSecondsSaved >= 1 ? "約 " + formatDuration(s.totalSecondsSaved) : kNone}}};
  return tile;
}

TileModel mixTile(const TypingStatsSummary& s) {
  TileModel tile;
  tile.title = "日本語 : 英語";
  tile.symbol = "globe";
  tile.tint = StatsTint::pink;
  tile.value = s.japaneseShare ? formatShare(*s.japaneseShare) : kNone;
  // With a share, the rest of the bar stands for English and gets its own strong colour: 0.7 is
  // 70% pink and 30% blue. Without one the bar is empty and faint, so it does not read as all
  // English.
  tile.meter = s.japaneseShare ? MeterModel{MeterModel::clamped(*s.japaneseShare), StatsTint::pink, StatsTint::blue, 0.5}
                               : MeterModel{0, StatsTint::pink, StatsTint::primary, 0.08};
  tile.facts = {{{"日本語", formatCount(s.today.japanese) + " 文字"}, {"英字", formatCount(s.today.english) + " 文字"}}};
  tile.footnote = "混ぜて打っても切り替えはいりません";
  return tile;
}

StatsHeroModel StatsHeroModel::make(const TypingStatsSummary& s, double now) {
  StatsHeroModel hero;
  hero.dateLine = "今日のタイピング・" + dayLabel(StatsCalendar::dayKey(now)).value_or("");
  const int64_t t = s.today.characters;
  hero.todayCount = formatCount(t);
  const auto c = s.todayComparison();
  if (c) {
    // An unchanged count (delta 0) is shown as up.
    const bool up = c->delta >= 0;
    hero.comparison = PillModel{c->label + " " + c->value, up ? "arrow.up.right" : "arrow.down.right",
                                up ? StatsTint::green : StatsTint::secondary};
  }
  if (s.streak >= 1) {
    // A streak can run before anything is typed today; a streak of 4 then announces 5 days if the
    // user types. The dereference relies on streakBadge giving a text for a streak of 1 or more.
    hero.streak = PillModel{t >= 1 ? *streakBadge(s) : "🔥 今日打つと " + formatCount(s.streak + 1) + " 日連続",
                            std::nullopt, StatsTint::orange};
  }
  // The hint appears only when no pill does and today's count is zero.
  if (s.streak == 0 && t == 0 && !c) {
    hero.hint = s.totalCharacters != 0 ? "打ち始めると、ここで数が増えていきます。"
                                       : "Norvanta で打つと、ここに記録がたまっていきます。";
  }
  return hero;
}

// Finds the step below `next` and measures between the two: for 30,000 that is 10,000, so a total
// of 15,000 gives 5,000 / 20,000 = 0.25. Above 1,000,000 the steps are 500,000 apart. The result
// is not clamped, so it lies in 0 to 1 only if `total` is between both steps.
double MilestoneCardModel::progressTowards(int64_t total, int64_t next) {
  if (next <= 0) return 0;
  static const int64_t kSteps[] = {1000, 5000, 10000, 30000, 50000, 100000, 200000, 300000, 500000, 1000000};
  int64_t previous = 0;
  if (next > 1000000) {
    previous = next - 500000;
  } else {
    for (int64_t step : kSteps) {
      // The steps ascend, so the last smaller one wins; the strict comparison makes a `next` that
      // is itself a step start from the one before.
      if (step < next) previous = step;
    }
  }
  if (next <= previous) return 0;
  return static_cast<double>(total - previous) / static_cast<double>(next - previous);
}

MilestoneCardModel MilestoneCardModel::make(const TypingStatsSummary& s) {
  MilestoneCardModel card;
  const int64_t total = s.totalCharacters;
  const int64_t next = s.nextMilestone;
  card.recordedDays = "記録のある日 " + formatCount(s.recordedDays) + " 日";
  card.total = formatCount(total);
  card.remaining = formatMilestone(next) + "まであと " + formatCount(next - total) + " 文字";
  card.progress = progressTowards(total, next);
  std::string bestDay = kNone;
  if (s.bestDayCharacters >= 1) {
    bestDay = formatCount(s.bestDayCharacters) + " 文字";
    // The date is added only if the day is known and its key yields a label.
    if (auto day = s.bestDayKey ? dayLabel(*s.bestDayKey) : std::nullopt) bestDay += " (" + *day + ")";
  }
  card.records = {{
      {"1 日の最高", bestDay},
      {"打っていた時間", formatDuration(s.totalActiveSeconds)},
      {"全期間の平均", s.overallSpeed > 0 ? speedText(s.overallSpeed) : kNone},
      {"続けて使った日", s.streak >= 1 ? std::to_string(s.streak) + " 日連続" : kNone},
  }};
  return card;
}

std::vector<WindowSection> windowSections(const TypingStatsSummary& summary, bool enabled, bool perApp) {
  std::vector<WindowSection> sections;
  // A pause adds the notice on top but hides nothing: the recorded figures stay visible.
  if (!enabled) sections.push_back(WindowSection::pausedNotice);
  sections.insert(sections.end(), {WindowSection::tiles, WindowSection::dailyChart, WindowSection::hourlyChart});
  if (perApp && !summary.topApps.empty()) sections.push_back(WindowSection::topApps);
  sections.push_back(WindowSection::milestone);
  return sections;
}

std::optional<std::string> weekComparisonLine(const TypingStatsSummary& s) {
  // Also keeps the division below from a zero divisor; 1,200 after 1,000 gives a change of 0.2.
  if (s.previousWeekCharacters < 1) return std::nullopt;
  const double change =
      static_cast<double>(s.weekCharacters) / static_cast<double>(s.previousWeekCharacters) - 1;
  return "この 7 日は、その前の 7 日 (" + formatCount(s.previousWeekCharacters) + " 文字) より " +
         formatPercentChange(change);
}

}  // namespace norvanta
