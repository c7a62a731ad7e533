// What the learning memory records and where its files live.
#pragma once

#include <filesystem>
#include <optional>

namespace kanakanji {

enum class LearningType : int {
  inputAndOutput = 0,  // learned words are looked up and new choices are learned
  onlyOutput = 1,      // learned words are looked up; nothing new is learned, committed or forgotten
  nothing = 2,         // the memory is neither used nor changed (a reset still empties it)
};

// None for a raw value that names no case.
constexpr std::optional<LearningType> learningTypeFromRawValue(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<LearningType>(raw);
}
constexpr int rawValue(LearningType type) { return static_cast<int>(type); }
constexpr bool needUpdateMemory(LearningType type) { return type == LearningType::inputAndOutput; }

struct LearningConfig {
  LearningType learningType = LearningType::nothing;
  int maxMemoryCount = 0;
  std::optional<std::filesystem::path> memoryURL;

  friend bool operator==(const LearningConfig&, const LearningConfig&) = default;
};

}  // namespace kanakanji
