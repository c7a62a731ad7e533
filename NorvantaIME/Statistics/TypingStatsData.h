// The stored typing history: one day's counters, the whole history and its JSON form ("stats.json").
// Counts only: nothing here can hold typed text.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

// The script of the last counted letter; kept in memory only, never written.
enum class TypingScript : uint8_t { none = 0, japanese = 1, english = 2, other = 3 };
std::optional<TypingScript> typingScriptFromRaw(uint8_t raw);

struct TypingDayStats {
  int64_t characters = 0;
  int64_t japanese = 0;
  int64_t english = 0;
  int64_t keystrokes = 0;
  int64_t backspaces = 0;
  int64_t commits = 0;
  int64_t conversions = 0;
  int64_t switchesSaved = 0;
  double activeSeconds = 0;
  std::array<int64_t, 24> hours{};
  std::map<std::string, int64_t> apps;

  // A day counts as recorded once it has characters, key presses or commits.
  bool hasActivity() const { return characters != 0 || keystrokes != 0 || commits != 0; }
  bool operator==(const TypingDayStats&) const = default;
};

struct TypingStatsData {
  int64_t version = 1;
  std::map<std::string, TypingDayStats> days;
  double bestSpeed = 0;
  std::optional<std::string> bestSpeedDay;

  bool operator==(const TypingStatsData&) const = default;

  // Compact JSON with every object's keys in ascending order, so equal histories give equal
  // bytes. Nothing (and `error` set) when a figure cannot be written as JSON (not finite).
  std::optional<std::string> encoded(std::string* error = nullptr) const;
  // The whole document or nothing: malformed JSON or one value of the wrong type fails it.
  static std::optional<TypingStatsData> decode(std::string_view json, std::string* error = nullptr);
};

}  // namespace norvanta
