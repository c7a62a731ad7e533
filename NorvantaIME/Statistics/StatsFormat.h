// The short Japanese texts of the statistics figures, shared by the input menu and the windows.
// Rounding is always to the nearest integer with halves away from zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

// Grouped as "ja_JP" groups digits: "12,345".
std::string formatCount(int64_t value);
std::string formatRounded(double value);
// A relative change: "+25%", "0%", "-10%", or "2.5 倍" from 1 (double) upwards.
std::string formatChange(double change);
// A fraction as a percentage; "—" when there is none.
std::string formatRate(std::optional<double> fraction);
// "1時間 2分", "45分", "30秒".
std::string formatDuration(double seconds);
// "12,345 文字", or "3 万文字" for whole tens of thousands.
std::string formatCharacterCount(int64_t count);
// The Japanese share against the rest: "73 : 27".
std::string formatShare(double share);
// "3月5日 (水)" for "2025-03-05"; nothing when the key names no day.
std::optional<std::string> dayLabel(std::string_view dayKey);

// The names other views of the figures use for the same rules.
inline std::string formatSpeed(double charactersPerMinute) { return formatRounded(charactersPerMinute); }
inline std::string formatMilestone(int64_t count) { return formatCharacterCount(count); }
inline std::string formatPercentChange(double change) { return formatChange(change); }

}  // namespace norvanta
