// The console's command language: one line of text is one request. A plain line is typing;
// every command begins with a colon. Decoding, encoding and the help text are pure functions,
// safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kanakanji {

struct BrindoSessionRequest {
  // Arguments of ":tc". The field names follow the typo-correction search's configuration;
  // the session itself never reads them.
  struct TypoCorrection {
    std::string rawCommand;
    int64_t nBest = 5;
    int64_t beamSize = 10;
    int64_t topK = 100;
    std::optional<int64_t> maxSteps;
    float alpha = 2.0F;
    float beta = 3.0F;
    float gamma = 2.0F;
    friend bool operator==(const TypoCorrection&, const TypoCorrection&) = default;
  };

  enum class SpecialInput : uint8_t { endOfText };

  struct HelpItem {
    std::string usage;
    std::string description;
    friend bool operator==(const HelpItem&, const HelpItem&) = default;
  };

  struct PredictInput {
    int64_t count = 1;
    std::optional<float> maxEntropy;
    int64_t minLength = 1;
    friend bool operator==(const PredictInput&, const PredictInput&) = default;
  };
  struct MoveCursor {
    int64_t offset = 0;
    friend bool operator==(const MoveCursor&, const MoveCursor&) = default;
  };
  struct EditSegment {
    int64_t offset = 0;
    friend bool operator==(const EditSegment&, const EditSegment&) = default;
  };
  struct SetConfig {
    std::string key;
    std::string value;
    friend bool operator==(const SetConfig&, const SetConfig&) = default;
  };
  struct SetContext {
    std::string text;
    friend bool operator==(const SetContext&, const SetContext&) = default;
  };
  // No file name means the session's default one.
  struct DumpHistory {
    std::optional<std::string> fileName;
    friend bool operator==(const DumpHistory&, const DumpHistory&) = default;
  };
  struct SelectCandidate {
    int64_t index = 0;
    friend bool operator==(const SelectCandidate&, const SelectCandidate&) = default;
  };
  struct Input {
    std::string text;
    friend bool operator==(const Input&, const Input&) = default;
  };
  struct Quit {
    friend bool operator==(const Quit&, const Quit&) = default;
  };
  struct DeleteBackward {
    friend bool operator==(const DeleteBackward&, const DeleteBackward&) = default;
  };
  struct ClearComposition {
    friend bool operator==(const ClearComposition&, const ClearComposition&) = default;
  };
  struct NextPage {
    friend bool operator==(const NextPage&, const NextPage&) = default;
  };
  struct Save {
    friend bool operator==(const Save&, const Save&) = default;
  };
  struct Help {
    friend bool operator==(const Help&, const Help&) = default;
  };
  struct Special {
    SpecialInput input = SpecialInput::endOfText;
    friend bool operator==(const Special&, const Special&) = default;
  };

  using Value = std::variant<PredictInput, TypoCorrection, MoveCursor, EditSegment, SetConfig, SetContext,
                             DumpHistory, SelectCandidate, Input, Quit, DeleteBackward, ClearComposition,
                             NextPage, Save, Help, Special>;
  Value value;

  BrindoSessionRequest() : value(Quit{}) {}
  template <class Case>
    requires std::is_constructible_v<Value, Case>
  BrindoSessionRequest(Case c) : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }

  // One line without its terminator; nothing when the line is a malformed command.
  static std::optional<BrindoSessionRequest> decode(std::string_view line);
  // The command line that decodes back to this request (for every request the decoder makes).
  std::string encodedCommand() const;

  static const std::vector<HelpItem>& helpItems();
  static std::string helpText();

  friend bool operator==(const BrindoSessionRequest&, const BrindoSessionRequest&) = default;
};

// An optional "+" or "-" and one or more ASCII digits that fit in 64 bits, nothing else.
std::optional<int64_t> parseConsoleInteger(std::string_view text);

// "eot" is the only special input.
std::optional<BrindoSessionRequest::SpecialInput> decodeSpecialInput(std::string_view text);
std::string_view rawValue(BrindoSessionRequest::SpecialInput input);

}  // namespace kanakanji
