// Takes the predecessor's data over into the current data directory: user dictionary,
// word lists, learned conversions, translations and languages, the prefix model and ten
// settings. Never changes the source folder. The user dictionary is reached through a seam.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/TranslationHistory.h"
#include "core/learning/UserWordSource.h"
#include "core/learning/VastrelImportResult.h"

namespace vastrel {

class VastrelMigration final {
 public:
  static constexpr std::string_view MarkerFileName = "vastrel-import.json";
  static constexpr std::array<std::string_view, 10> ConfigKeys = {
      "LiveConversion", "AutoCorrectAfterCommit", "SpaceAroundEnglish", "TranslationCandidates", "ShowCandidateMeanings",
      "CorrectTypos",   "DetectionLevel",         "InputStyle",         "LearningEnabled",       "AppProfiles"};
  static constexpr std::string_view WordListHeader = "# Vastrel から引き継いだ語\n";

  explicit VastrelMigration(IUserDictionaryFiles& userDictionaries) : userDictionaries_(userDictionaries) {}

  // The automatic import at session creation: at most once per data directory (the
  // marker), and a failing import is attempted only once per process.
  std::optional<VastrelImportResult> RunOnce(const std::filesystem::path& source, const std::filesystem::path& target);

  // Counts only (apply false) or merges and writes (apply true). The shared stores of the
  // running sessions receive the learning when given; otherwise the target's files do.
  // Throws on I/O failures and unreadable settings files; earlier steps keep their effect.
  VastrelImportResult Import(const std::filesystem::path& source, const std::filesystem::path& target, bool apply,
                             ConversionHistory* history = nullptr, LanguageMemory* languages = nullptr,
                             TranslationHistory* translations = nullptr);

  std::pair<int, int> MergeUserDictionary(const std::filesystem::path& source, const std::filesystem::path& target,
                                          bool apply);
  static int MergeWordList(const std::filesystem::path& source, const std::filesystem::path& target, bool apply);
  static std::vector<std::u16string> Words(std::u16string_view text);
  static int MergeConfig(const std::filesystem::path& source, const std::filesystem::path& target, bool apply);
  // The first member whose name equals `key` ignoring case.
  static nlohmann::ordered_json::iterator Find(nlohmann::ordered_json& object, std::string_view key);
  static bool SamePath(const std::filesystem::path& a, const std::filesystem::path& b);

 private:
  IUserDictionaryFiles& userDictionaries_;
};

}  // namespace vastrel
