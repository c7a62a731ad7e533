// The records the settings model keeps: the detection level, user-dictionary entries and phrases.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "NorvantaIME/Runtime/AutoWord.h"

namespace norvanta {

// The core's detection levels; the order is also their number in the settings file.
enum class DetectionLevelSetting { aggressive, balanced, conservative, manual };

inline constexpr std::array<DetectionLevelSetting, 4> kAllDetectionLevels = {
    DetectionLevelSetting::aggressive, DetectionLevelSetting::balanced, DetectionLevelSetting::conservative,
    DetectionLevelSetting::manual};

std::string_view rawValue(DetectionLevelSetting level);
// Exact and case-sensitive.
std::optional<DetectionLevelSetting> detectionLevelFromRawValue(std::string_view raw);

// A fresh random identifier (a version-4 UUID in upper case) for an entry of a list.
std::string makeEntryId();

// One line of userdict.txt. The id only tells entries apart until the next load.
struct UserWordEntry {
  std::string id = makeEntryId();
  std::u16string reading;
  std::u16string word;
  bool operator==(const UserWordEntry&) const = default;
};

// One user phrase: the ASCII name that calls it up and its text (which may span lines).
struct PhraseEntry {
  std::string id = makeEntryId();
  std::u16string name;
  std::u16string text;
  bool operator==(const PhraseEntry&) const = default;
};

struct AutoWordOrder {
  bool operator()(const AutoWord& a, const AutoWord& b) const {
    return std::tie(a.kind, a.reading, a.word) < std::tie(b.kind, b.reading, b.word);
  }
};

// Printable ASCII without the space and without ";"; true for the empty text.
bool isValidPhraseName(std::u16string_view name);

}  // namespace norvanta
