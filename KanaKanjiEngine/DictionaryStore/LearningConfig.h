// What the learning memory records and where its files live.
#pragma once

#include <filesystem>
#include <optional>

namespace kanakanji {

enum class LearningType { inputAndOutput, onlyOutput, nothing };

struct LearningConfig {
  LearningType learningType = LearningType::nothing;
  int maxMemoryCount = 0;
  std::optional<std::filesystem::path> memoryURL;

  friend bool operator==(const LearningConfig&, const LearningConfig&) = default;
};

}  // namespace kanakanji
