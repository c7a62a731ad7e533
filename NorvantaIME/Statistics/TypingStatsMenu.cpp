/*
 * Turns a summary of the typing figures into menu lines: today's count, streak and speed, switches
 * saved, and a single goal. lines only formats, building each line from plain and bold parts and
 * dropping those with nothing to say. The items functions take the recorder from the service,
 * summarize it for the present moment and flatten each line into the title of a platform menu
 * item.
 */
#include "NorvantaIME/Statistics/TypingStatsMenu.h"

#include <algorithm>

#include "NorvantaIME/Statistics/StatsFormat.h"
#include "NorvantaIME/Statistics/TypingStats.h"

namespace norvanta {

std::string TypingStatsMenu::Line::title() const {
  std::string out;
  for (const auto& part : parts) out += part.text;
  return out;
}

std::vector<TypingStatsMenu::Line> TypingStatsMenu::lines(const TypingStatsSummary& s) {
  std::vector<Line> out;
  const int64_t typed = s.today.characters;

  Line today{"character.cursor.ibeam", {}};
  if (typed < 1) {
    today.parts.push_back({"今日はまだ打っていません", false});
  } else {
    today.parts = {{"今日 ", false}, {formatCount(typed), true}, {" 文字", false}};
    if (const auto c = s.todayComparison()) {
      today.parts.push_back({"・" + c->label + " ", false});
      today.parts.push_back({c->value, true});
    }
  }
  out.push_back(std::move(today));

  // The speedometer symbol survives only when there is a speed but no streak.
  Line streak{"speedometer", {}};
  if (s.streak >= 1) {
    streak.symbol = "flame";
    if (typed < 1) {
      // Typing today would make the streak counted up to yesterday one day longer.
      streak.parts = {{"今日打つと ", false}, {formatCount(s.streak + 1), true}, {" 日連続", false}};
    } else {
      streak.parts = {{formatCount(s.streak), true}, {" 日連続", false}};
    }
  }
  if (s.todaySpeed > 0) {
    // The dot separates the speed from a streak before it, so it is left out when the speed opens
    // the line.
    streak.parts.push_back({streak.parts.empty() ? "平均 " : "・平均 ", false});
    streak.parts.push_back({formatSpeed(s.todaySpeed), true});
    streak.parts.push_back({" 文字/分", false});
  }
  if (!streak.parts.empty()) out.push_back(std::move(streak));

  if (s.today.switchesSaved >= 1) {
    Line switches{"arrow.left.arrow.right",
                  {{"英数/かなの切り替えを ", false}, {formatCount(s.today.switchesSaved), true}, {" 回省略", false}}};
    // Below one full second the saved time is left out: 0.9 s shows the switches alone.
    if (s.todaySecondsSaved >= 1) {
      switches.parts.push_back({"・約 ", false});
      switches.parts.push_back({formatDuration(s.todaySecondsSaved), true});
      switches.parts.push_back({" の節約", false});
    }
    out.push_back(std::move(switches));
  }

  // The goals are tried in order and the first that fits is the only one shown: a record, a record
  // within reach, then the next milestone.
  if (s.currentSpeed && s.bestSpeed > 0) {
    const double c = *s.currentSpeed, b = s.bestSpeed;
    // Half a unit of tolerance: with a best of 100, a speed of 99.6 already displays as 100 and
    // counts as a record.
    if (c >= b - 0.5) {
      out.push_back({"trophy", {{"自己ベスト更新中 ", false}, {formatSpeed(c), true}, {" 文字/分", false}}});
      return out;
    }
    // Within reach means 20% of the best, but at least 10. A best of 100 allows a gap of 20, a
    // best of 30 allows 10 and not 6. The gap shown is never below 1.
    if (b - c <= std::max(0.2 * b, 10.0)) {
      out.push_back({"trophy",
                     {{"自己ベストまであと ", false}, {formatSpeed(std::max(b - c, 1.0)), true}, {" 文字/分", false}}});
      return out;
    }
  }
  if (s.totalCharacters >= 1) {
    out.push_back({"flag.checkered",
                   {{"累計 ", false},
                    {formatMilestone(s.nextMilestone), true},
                    {"まであと ", false},
                    {formatCount(s.nextMilestone - s.totalCharacters), true},
                    {" 文字", false}}});
  }
  return out;
}

std::vector<platform::MenuItem> TypingStatsMenu::items(const TypingStats& stats, const std::string& action) {
  std::vector<platform::MenuItem> items;
  if (!stats.isEnabled()) return items;
  const TypingStatsRecorder copy = stats.recorder;
  for (const Line& line : lines(copy.summary(stats.now()))) {
    platform::MenuItem item;
    // The title is plain text, so the bold marks of the parts are lost here.
    item.title = line.title();
    item.action = action;
    item.imageName = line.symbol;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<platform::MenuItem> TypingStatsMenu::items(const std::string& action) {
  return items(TypingStats::shared(), action);
}

}  // namespace norvanta
