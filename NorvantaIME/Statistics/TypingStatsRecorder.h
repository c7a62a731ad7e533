// The typing statistics in memory and the counting rules: key presses, characters typed straight
// into an application, commits; days, hours, bursts and the best speed. A plain value; no I/O.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "NorvantaIME/Statistics/TypingStatsData.h"
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

namespace norvanta {

enum class TypingKeyKind : uint8_t { plainKey = 0, backspaceKey = 1, conversionKey = 2 };

enum class CharacterClass : uint8_t { english, japanese, ignored, other };
CharacterClass classifyCharacter(char32_t scalar);

// Times are absolute times: seconds since 2001-01-01 00:00 UTC.
struct TypingStatsRecorder {
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  std::map<std::string, TypingDayStats> history;
  TypingDayStats today;
  std::string todayKey;
  double bestSpeed = 0;
  std::optional<std::string> bestSpeedDay;
  bool dirty = false;
  // Empty intervals, so the first event always rolls over.
  double dayStart = kInfinity, dayEnd = -kInfinity;
  double hourStart = kInfinity, hourEnd = -kInfinity;
  int64_t hour = 0;
  double lastKeyTime = -kInfinity;
  TypingScript lastScript = TypingScript::none;
  int64_t burstCharacters = 0;
  double burstActive = 0;

  void recordKey(TypingKeyKind kind, double at);
  void recordCharacter(char32_t scalar, const std::optional<std::string>& app, double at);
  // `deleteBefore` is in UTF-16 units, as the core reports it.
  void recordCommit(std::u16string_view text, int64_t deleteBefore, const std::optional<std::string>& app, double at);
  void reset(double at);
  TypingStatsData snapshot() const;
  TypingStatsSummary summary(double now) const;

  void rollOver(double t);

  static std::string dayKey(double date);

 private:
  void addCharacters(int64_t count, const std::optional<std::string>& app);
  void pruneHistory();
};

}  // namespace norvanta
