// The enumerations of the settings record and their file names. Each holds any
// 32-bit value, so a number the file gives that names no member survives a save.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vastrel {

enum class InputMode : int32_t { Keyboard = 0, AutoSwitch = 1, Tsf = 2 };
enum class PunctuationStyle : int32_t {
  Japanese = 0,
  FullWidthCommaPeriod = 1,
  FullWidthCommaKuten = 2,
  ToutenFullWidthPeriod = 3
};
enum class ConversionEngine : int32_t { Hybrid = 0, Mozc = 1, System = 2 };
enum class CompositionPlacement : int32_t { Overlay = 0, BelowCaret = 1, AboveCaret = 2 };
enum class CompositionSize : int32_t { Auto = 0, Small = 1, Medium = 2, Large = 3, ExtraLarge = 4, Huge = 5 };
enum class CompositionTheme : int32_t { Dark = 0, Light = 1, System = 2 };
enum class CompositionOpacity : int32_t { Opaque = 0, Percent90 = 1, Percent80 = 2, Percent70 = 3 };
enum class InputStyle : int32_t { Romaji = 0, Kana = 1, Both = 2 };
enum class DetectionLevel : int32_t { Aggressive = 0, Balanced = 1, Conservative = 2, Manual = 3 };
// The session profile shared with the rest of the core.
enum class AppProfile : int32_t { General = 0, Code = 1, Game = 2 };

template <typename E>
struct EnumNames;

#define VASTREL_ENUM_NAMES(E, ...)                                             \
  template <>                                                                  \
  struct EnumNames<E> {                                                        \
    static constexpr std::string_view kNames[] = {__VA_ARGS__};               \
  };

VASTREL_ENUM_NAMES(InputMode, "Keyboard", "AutoSwitch", "Tsf")
VASTREL_ENUM_NAMES(PunctuationStyle, "Japanese", "FullWidthCommaPeriod", "FullWidthCommaKuten",
                   "ToutenFullWidthPeriod")
VASTREL_ENUM_NAMES(ConversionEngine, "Hybrid", "Mozc", "System")
VASTREL_ENUM_NAMES(CompositionPlacement, "Overlay", "BelowCaret", "AboveCaret")
VASTREL_ENUM_NAMES(CompositionSize, "Auto", "Small", "Medium", "Large", "ExtraLarge", "Huge")
VASTREL_ENUM_NAMES(CompositionTheme, "Dark", "Light", "System")
VASTREL_ENUM_NAMES(CompositionOpacity, "Opaque", "Percent90", "Percent80", "Percent70")
VASTREL_ENUM_NAMES(InputStyle, "Romaji", "Kana", "Both")
VASTREL_ENUM_NAMES(DetectionLevel, "Aggressive", "Balanced", "Conservative", "Manual")
VASTREL_ENUM_NAMES(AppProfile, "General", "Code", "Game")
#undef VASTREL_ENUM_NAMES

// The member's name, or the number as text when the value names no member.
std::string EnumNameOf(std::span<const std::string_view> names, int32_t value);
// A member name (letter case and surrounding white space ignored) or an integer text.
std::optional<int32_t> ParseEnumText(std::span<const std::string_view> names, std::string_view text);

template <typename E>
std::string EnumName(E value) {
  return EnumNameOf(EnumNames<E>::kNames, static_cast<int32_t>(value));
}

template <typename E>
std::optional<E> ParseEnum(std::string_view text) {
  auto v = ParseEnumText(EnumNames<E>::kNames, text);
  if (!v) return std::nullopt;
  return static_cast<E>(*v);
}

}  // namespace vastrel
