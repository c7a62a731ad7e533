/*
 * Turns detection levels into their names and back, makes random entry ids and checks phrase
 * names.
 */
#include "NorvantaIME/Settings/SettingsRecords.h"

#include <random>

namespace norvanta {

std::string_view rawValue(DetectionLevelSetting level) {
  switch (level) {
    case DetectionLevelSetting::aggressive: return "Aggressive";
    case DetectionLevelSetting::balanced: return "Balanced";
    case DetectionLevelSetting::conservative: return "Conservative";
    case DetectionLevelSetting::manual: return "Manual";
  }
  // Reached only by a value outside the enum, such as one made by a cast.
  return "Balanced";
}

// Searches by way of rawValue, so the names are spelled in one place.
std::optional<DetectionLevelSetting> detectionLevelFromRawValue(std::string_view raw) {
  for (DetectionLevelSetting level : kAllDetectionLevels) {
    if (rawValue(level) == raw) return level;
  }
  return std::nullopt;
}

std::string makeEntryId() {
  // One generator for each thread, so no lock is needed.
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string id;
  for (int i = 0; i < 32; ++i) {
    unsigned nibble = static_cast<unsigned>(random() & 0xF);
    if (i == 12) nibble = 4;                    // version 4
    // Keeps two random bits: 8, 9, A or B.
    if (i == 16) nibble = 8 | (nibble & 0x3);   // the RFC 4122 variant
    if (i == 8 || i == 12 || i == 16 || i == 20) id.push_back('-');
    id.push_back(kHex[nibble]);
  }
  return id;
}

bool isValidPhraseName(std::u16string_view name) {
  for (char16_t c : name) {
    // 0x21 is the first character after the space, 0x7E the last before DEL.
    if (c < 0x21 || c > 0x7E || c == u';') return false;
  }
  return true;
}

}  // namespace norvanta
