// The older contribution-sum language decision: every detector adds scored findings
// about a run of typed keys, and the sums against a threshold give a verdict.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/Contribution.h"
#include "core/composition/Verdict.h"

namespace vastrel {

class RomajiDetector;
class KanaDetector;
class EnglishDetector;
class DictionaryDetector;
class TypoDetector;

struct DetectionInput {
  std::u16string Letters;
  std::vector<int32_t> Keys;  // virtual-key codes of the typed keys
  bool IsFinal = false;       // the input has ended

  bool operator==(const DetectionInput&) const = default;
};

struct DetectionResult {
  vastrel::Verdict Verdict = vastrel::Verdict::Undecided;
  std::u16string Text;  // the letters judged
  int32_t JapaneseScore = 0;
  int32_t EnglishScore = 0;
  std::vector<Contribution> Contributions;
  std::u16string Summary;

  bool operator==(const DetectionResult&) const = default;
  // One log line; contributions in full only when the log records typed text.
  std::u16string Describe() const;
};

// What the scorer reads of the settings, with the settings' defaults.
struct DetectionSettings {
  int32_t EffectiveJapaneseThreshold = 4;
  int32_t InputStyle = 0;  // Romaji 0, Kana 1, Both 2
  bool TypoEnabled = true;
  bool LearningEnabled = true;
  int32_t MaxPendingKeys = 6;
};

// The learned-language model's finding about the letters, when one is present.
using UserEvaluator = std::function<void(std::u16string_view letters, std::vector<Contribution>& output)>;

class ScoreEngine final {
 public:
  ScoreEngine(std::shared_ptr<const RomajiDetector> romaji, std::shared_ptr<const KanaDetector> kana,
              std::shared_ptr<const EnglishDetector> english, std::shared_ptr<const DictionaryDetector> dictionary,
              std::shared_ptr<const TypoDetector> typo, UserEvaluator user,
              std::function<DetectionSettings()> settings);

  // Every detector over the packaged lists and the user's files in `userDictionaryDirectory`;
  // `developerWords` are the AI and developer vocabulary's words.
  static ScoreEngine CreateDefault(UserEvaluator user, std::function<DetectionSettings()> settings,
                                   const std::optional<std::filesystem::path>& userDictionaryDirectory,
                                   std::span<const std::u16string> developerWords);

  const RomajiDetector& Romaji() const { return *romaji_; }

  DetectionResult Evaluate(const DetectionInput& input) const { return Evaluate(input, settings_()); }
  DetectionResult Evaluate(const DetectionInput& input, const DetectionSettings& settings) const;

 private:
  std::shared_ptr<const RomajiDetector> romaji_;
  std::shared_ptr<const KanaDetector> kana_;
  std::shared_ptr<const EnglishDetector> english_;
  std::shared_ptr<const DictionaryDetector> dictionary_;
  std::shared_ptr<const TypoDetector> typo_;
  UserEvaluator user_;
  std::function<DetectionSettings()> settings_;
};

}  // namespace vastrel
