// The console session's settings: what ":cfg key=value" changes, the errors a session reports,
// and the settings written at the head of a history dump so that a replay starts alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/Composition/InputStyle.h"
#include "KanaKanjiEngine/Console/BrindoSessionRequest.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"

namespace kanakanji {

enum class BrindoCandidateView : uint8_t { main, prediction };

// Only the exact text "prediction" selects the prediction list; any other text gives the main one.
BrindoCandidateView candidateViewForSession(std::string_view text);

struct BrindoSessionError {
  enum class Kind : uint8_t {
    invalidCandidateIndex,
    invalidConfigKey,
    invalidConfigValue,
    historyDumpFailed,
    userDictionaryFileReadFailed,
    userDictionaryDecodeFailed,
    // ":s" could not write the learned words to the learning memory's folder.
    learningMemorySaveFailed,
  };
  Kind kind = Kind::invalidConfigKey;
  int64_t index = 0;
  std::string key;
  std::string value;
  std::filesystem::path file;
  std::string underlying;  // the failing call's own description

  static BrindoSessionError invalidCandidateIndex(int64_t index);
  static BrindoSessionError invalidConfigKey(std::string key);
  static BrindoSessionError invalidConfigValue(std::string key, std::string value);
  static BrindoSessionError fileFailure(Kind kind, std::filesystem::path file, std::string underlying);

  std::string errorDescription() const;
  friend bool operator==(const BrindoSessionError&, const BrindoSessionError&) = default;
};

// Truth words, case-insensitive: true/1/yes/on and false/0/no/off.
std::optional<bool> parseConsoleBool(std::string_view text);
// Case-insensitive automix, manualmix, disabled.
std::optional<ConvertRequestOptions::PredictionMode> parseConsolePredictionMode(std::string_view text);

struct BrindoSessionSettings {
  BrindoSessionSettings(ConvertRequestOptions requestOptions, InputStyle inputStyle, int64_t displayTopN,
                        std::string_view view);

  ConvertRequestOptions requestOptions;
  InputStyle inputStyle;
  int64_t displayTopN;
  BrindoCandidateView view;
  // The session's right context, which the options' right context seeds and one key replaces.
  std::u16string rightSideContext;

  // As given at creation and never changed by a key; only the head of a history dump reads them.
  ConvertRequestOptions initialRequestOptions;
  InputStyle initialInputStyle;
  int64_t initialDisplayTopN;
  BrindoCandidateView initialView;

  // Changes one setting; an error leaves every setting as it was.
  std::optional<BrindoSessionError> applyConfig(std::string_view key, std::string_view value);
  // The creation settings as ":cfg" requests, each accepted by applyConfig.
  std::vector<BrindoSessionRequest> makeConfigurationRequests() const;
};

}  // namespace kanakanji
