/*
 * Counts key presses, typed characters and commits into the current day and moves finished days
 * into the history. Each recording method calls rollOver before it counts, so that the figures
 * land in the right day and hour. Typed and committed text then passes through addCharacters,
 * which updates the day, hour, application and burst together and checks for a best speed. The
 * burst's active time grows only in recordKey, while its characters come from the other two
 * methods.
 */
#include "NorvantaIME/Statistics/TypingStatsRecorder.h"

#include <algorithm>

#include "NorvantaIME/Statistics/StatsCalendar.h"

namespace norvanta {

namespace {

constexpr double kActiveGap = 5;   // shorter pauses count as typing time
constexpr double kBurstGap = 30;   // longer pauses end the burst
constexpr double kBestSpeedBurst = 60;  // a burst must last this long to set a best speed

bool in(char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; }

}  // namespace

CharacterClass classifyCharacter(char32_t c) {
  if (in(c, 0x41, 0x5A) || in(c, 0x61, 0x7A) || in(c, 0xFF21, 0xFF3A) || in(c, 0xFF41, 0xFF5A)) {
    return CharacterClass::english;
  }
  if (c == 0x3005 || c == 0x3007 || in(c, 0x3040, 0x30FF) || in(c, 0x31F0, 0x31FF) || in(c, 0x3400, 0x4DBF) ||
      in(c, 0x4E00, 0x9FFF) || in(c, 0xF900, 0xFAFF) || in(c, 0xFF66, 0xFF9F) || in(c, 0x20000, 0x3FFFF)) {
    return CharacterClass::japanese;
  }
  // Blanks, control and invisible characters are ignored. What no range matches, such as digits, 、
  // or emoji, is "other": counted, but without a script.
  if (c <= 0x20 || in(c, 0x7F, 0xA0) || in(c, 0x200B, 0x200F) || c == 0x2028 || c == 0x2029 || c == 0x3000 ||
      in(c, 0xF700, 0xF8FF) || in(c, 0xFE00, 0xFE0F) || c == 0xFEFF) {
    return CharacterClass::ignored;
  }
  return CharacterClass::other;
}

std::string TypingStatsRecorder::dayKey(double date) { return StatsCalendar::dayKey(date); }

void TypingStatsRecorder::rollOver(double t) {
  // Most events end here without calendar work. The intervals are half-open, so the instant of
  // hourEnd already belongs to the next hour.
  if (hourStart <= t && t < hourEnd) return;
  if (!(dayStart <= t && t < dayEnd)) {
    const std::string key = dayKey(t);
    // When the key is unchanged only the bounds are renewed and the counters stay.
    if (key != todayKey) {
      if (!todayKey.empty() && today.hasActivity()) history[todayKey] = today;
      // A day already in the history, as after a clock set back, is continued. It is taken out of
      // the map, so that the current day lives in `today` alone.
      if (auto it = history.find(key); it != history.end()) {
        today = std::move(it->second);
        history.erase(it);
      } else {
        today = TypingDayStats{};
      }
      todayKey = key;
      pruneHistory();
    }
    const auto start = StatsCalendar::startOfDay(t);
    dayStart = start.value_or(t);
    const auto end = StatsCalendar::addingDays(t, 1);
    // Falls back to 24 hours when the calendar gives no later end.
    dayEnd = end && *end > dayStart ? *end : dayStart + 86400;
  }
  const auto f = StatsCalendar::fields(t);
  hour = f ? std::clamp<int64_t>(f->hour, 0, 23) : 0;
  if (f) {
    // Goes back to the full hour: at 12:34:56 that is 34 * 60 + 56 = 2096 s. Clipping to the day
    // keeps the early return above from skipping a change of day.
    const double start = t - (f->minute * 60 + f->second + f->fraction);
    hourStart = std::max(start, dayStart);
    hourEnd = std::min(start + 3600, dayEnd);
  } else {
    hourStart = t;
    hourEnd = t + 60;
  }
}

void TypingStatsRecorder::recordKey(TypingKeyKind kind, double at) {
  rollOver(at);
  // From -infinity the gap is +infinity: the first key starts a new burst.
  const double gap = at - lastKeyTime;
  // A gap of 3 s adds 3 s; one of 10 s adds nothing but keeps the burst; 30 s or more, or a clock
  // going backwards, starts a new burst.
  if (gap >= 0 && gap < kActiveGap) {
    today.activeSeconds += gap;
    burstActive += gap;
  } else if (gap < 0 || gap >= kBurstGap) {
    burstCharacters = 0;
    burstActive = 0;
    lastScript = TypingScript::none;
  }
  lastKeyTime = at;
  today.keystrokes += 1;
  if (kind == TypingKeyKind::backspaceKey) today.backspaces += 1;
  if (kind == TypingKeyKind::conversionKey) today.conversions += 1;
  dirty = true;
}

void TypingStatsRecorder::recordCharacter(char32_t scalar, const std::optional<std::string>& app, double at) {
  const CharacterClass kind = classifyCharacter(scalar);
  // Comes before rollOver, so a blank can neither open a new day nor mark the data as changed.
  if (kind == CharacterClass::ignored) return;
  rollOver(at);
  // lastScript stays as it is, so "a5あ" still counts one switch.
  if (kind == CharacterClass::other) {
    addCharacters(1, app);
    dirty = true;
    return;
  }
  TypingScript script;
  if (kind == CharacterClass::english) {
    today.english += 1;
    script = TypingScript::english;
  } else {
    today.japanese += 1;
    script = TypingScript::japanese;
  }
  if (lastScript != TypingScript::none && lastScript != script) today.switchesSaved += 1;
  lastScript = script;
  addCharacters(1, app);
  dirty = true;
}

void TypingStatsRecorder::recordCommit(std::u16string_view text, int64_t deleteBefore,
                                       const std::optional<std::string>& app, double at) {
  rollOver(at);
  TypingScript current = lastScript;
  int64_t counted = 0, japanese = 0, english = 0, switches = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one character: D840 DC0B gives 0x10000 + (0x40 << 10) + 0x0B =
    // 0x2000B. An unpaired half is classified by itself.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    const CharacterClass kind = classifyCharacter(c);
    if (kind == CharacterClass::ignored) continue;
    ++counted;
    if (kind == CharacterClass::other) continue;
    const TypingScript script = kind == CharacterClass::english ? TypingScript::english : TypingScript::japanese;
    (kind == CharacterClass::english ? english : japanese) += 1;
    if (current != TypingScript::none && current != script) ++switches;
    current = script;
  }
  lastScript = current;
  today.commits += 1;
  today.japanese += japanese;
  today.english += english;
  // A commit that replaces earlier text is a correction, not a saved mode switch.
  if (deleteBefore <= 0) today.switchesSaved += switches;
  // The net count can be negative: three characters replacing five units give -2.
  addCharacters(counted - std::max<int64_t>(deleteBefore, 0), app);
  dirty = true;
}

void TypingStatsRecorder::addCharacters(int64_t count, const std::optional<std::string>& app) {
  // Also keeps an application from getting an entry for nothing.
  if (count == 0) return;
  today.characters = std::max<int64_t>(0, today.characters + count);
  auto& slot = today.hours[static_cast<size_t>(std::clamp<int64_t>(hour, 0, 23))];
  slot = std::max<int64_t>(0, slot + count);
  if (app && !app->empty()) {
    auto& entry = today.apps[*app];
    entry = std::max<int64_t>(0, entry + count);
  }
  burstCharacters = std::max<int64_t>(0, burstCharacters + count);
  // The minimum also rules out a division by zero. 300 characters in 60 active seconds give a
  // speed of 300.
  if (burstActive >= kBestSpeedBurst) {
    const double speed = static_cast<double>(burstCharacters) / burstActive * 60;
    if (speed > bestSpeed) {
      bestSpeed = speed;
      bestSpeedDay = todayKey;
    }
  }
}

void TypingStatsRecorder::pruneHistory() {
  const auto todayDate = StatsCalendar::date(todayKey);
  if (!todayDate) return;
  const auto cutoff = StatsCalendar::addingDays(*todayDate, -365);
  if (!cutoff) return;
  const std::string cutoffKey = dayKey(*cutoff);
  // Day keys sort as text in date order. The cutoff day itself is kept, and keys that are no date
  // go.
  std::erase_if(history, [&](const auto& entry) {
    return entry.first < cutoffKey || !StatsCalendar::date(entry.first);
  });
}

void TypingStatsRecorder::reset(double at) {
  history.clear();
  today = TypingDayStats{};
  bestSpeed = 0;
  bestSpeedDay.reset();
  burstCharacters = 0;
  burstActive = 0;
  lastScript = TypingScript::none;
  lastKeyTime = -kInfinity;
  dirty = true;
  // `today` is already blank here, so a change of day cannot put the old counts back into the
  // history. Within the same hour nothing is recomputed.
  rollOver(at);
}

TypingStatsData TypingStatsRecorder::snapshot() const {
  TypingStatsData data;
  data.days = history;
  // Adds the current day to the copy only; the recorder itself does not change.
  if (!todayKey.empty() && today.hasActivity()) data.days[todayKey] = today;
  data.bestSpeed = bestSpeed;
  data.bestSpeedDay = bestSpeedDay;
  return data;
}

}  // namespace norvanta
