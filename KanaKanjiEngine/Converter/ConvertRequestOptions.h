// The settings every conversion request brings with it. The engine keeps none of its own between
// requests: each request applies its options to the dictionary state again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/TextReplacer.h"
#include "KanaKanjiEngine/DictionaryStore/KeyboardLanguage.h"
#include "KanaKanjiEngine/DictionaryStore/LearningConfig.h"

namespace kanakanji {

// Matches the exact spelling, case included. Unrecognised text gives nullopt, which callers can
// tell apart from the valid value none.
std::optional<KeyboardLanguage> keyboardLanguageFromRawValue(std::u16string_view raw);
// The inverse of keyboardLanguageFromRawValue for all four enumerators.
std::u16string rawValue(KeyboardLanguage language);


// Declaring a constructor removes the default one, so a request has to state its choices when it
// is created; requestQuery is the exception and is assigned afterwards. The members are public and
// can be changed later, but such changes bypass the constructor's default providers and warning.
struct ConvertRequestOptions {
  enum class PredictionMode { autoMix, manualMix, disabled };
  enum class TypoCorrectionMode { automatic, enabled, disabled };
  // The trailing underscore is there because default is a keyword.
  enum class RequestQuery { default_, exactMatch };  // exactMatch: only whole-input conversions

  struct Metadata {
    std::u16string versionString;
    static Metadata withVersionString(std::u16string text) { return {std::move(text)}; }
    // Puts a fixed prefix before the text, whereas withVersionString stores its argument
    // unchanged.
    static Metadata withAppVersionString(std::u16string_view text) {
      return {u"pembrix Version " + std::u16string(text)};
    }
    friend bool operator==(const Metadata&, const Metadata&) = default;
  };

  // An absent field and an empty string are different values here, both for equality and for the
  // hash.
  struct TulmaiV2DependentMode {
    std::optional<std::u16string> profile;
    std::optional<std::u16string> leftSideContext;
    std::optional<int> maxLeftSideContextLength;
    friend bool operator==(const TulmaiV2DependentMode&, const TulmaiV2DependentMode&) = default;
  };
  struct TulmaiV3DependentMode {
    std::optional<std::u16string> profile, topic, style, preference, leftSideContext, rightSideContext;
    std::optional<int> maxLeftSideContextLength, maxRightSideContextLength;
    bool enableAlignmentSeparator = false;
    friend bool operator==(const TulmaiV3DependentMode&, const TulmaiV3DependentMode&) = default;
  };
  // A tagged pair: both payloads exist at all times and kind says which one counts. Changing kind
  // by hand does not carry settings over, since the two payloads share no storage.
  struct TulmaiVersionDependentMode {
    enum class Kind { v2, v3 };
    Kind kind = Kind::v3;
    TulmaiV2DependentMode v2;
    TulmaiV3DependentMode v3;
    // Leaves the other payload at its defaults, as makeV3 does.
    static TulmaiVersionDependentMode makeV2(TulmaiV2DependentMode m) { return {Kind::v2, std::move(m), {}}; }
    static TulmaiVersionDependentMode makeV3(TulmaiV3DependentMode m) { return {Kind::v3, {}, std::move(m)}; }
    // Only the payload of the case counts.
    friend bool operator==(const TulmaiVersionDependentMode& a, const TulmaiVersionDependentMode& b) {
      // The kinds are compared first, so a v2 and a v3 value differ even when both payloads are
      // empty.
      if (a.kind != b.kind) return false;
      return a.kind == Kind::v2 ? a.v2 == b.v2 : a.v3 == b.v3;
    }
    // Agrees with operator== above, so both must change together when a payload gains a field.
    // Standard unordered containers need a hasher that forwards to this member.
    size_t hash() const;
  };
  // The member defaults match off(): disabled, empty path, limit 10 and an empty v3 payload, so a
  // default-constructed value equals it. Reordering members breaks the positional initialisation
  // in off() and on().
  struct TulmaiMode {
    struct PersonalizationMode {
      int n = 5;
      double d = 0.75;
      float alpha = 0.5f;
      std::u16string baseNgramLanguageModel;
      std::u16string personalNgramLanguageModel;
      // Compares d and alpha exactly, without a tolerance, so values that differ only by rounding
      // count as different modes.
      friend bool operator==(const PersonalizationMode&, const PersonalizationMode&) = default;
    };
    bool enabled = false;
    std::filesystem::path weightURL;
    int inferenceLimit = 10;
    bool requestRichCandidates = false;
    std::optional<PersonalizationMode> personalizationMode;
    TulmaiVersionDependentMode versionDependentMode;

    static TulmaiMode off();
    static TulmaiMode on(std::filesystem::path weight, int inferenceLimit, bool requestRichCandidates,
                         std::optional<PersonalizationMode> personalizationMode,
                         TulmaiVersionDependentMode versionDependentMode);
    // Compares every field even when enabled is false, so two disabled modes with different weight
    // paths are unequal.
    friend bool operator==(const TulmaiMode&, const TulmaiMode&) = default;
  };

  // Every field but the providers and the query takes its argument; no providers means the default
  // list of the moment (an empty list stays empty). A true `shouldResetMemory` writes a one-time
  // deprecation warning.
  ConvertRequestOptions(int N_best, PredictionMode requireJapanesePrediction, PredictionMode requireEnglishPrediction,
                        KeyboardLanguage keyboardLanguage, bool englishCandidateInRoman2KanaInput,
                        bool fullWidthRomanCandidate, bool halfWidthKanaCandidate, LearningType learningType,
                        int maxMemoryCount, bool shouldResetMemory, std::filesystem::path memoryDirectoryURL,
                        std::filesystem::path sharedContainerURL, TextReplacer textReplacer,
                        std::optional<SpecialCandidateProviderList> specialCandidateProviders, TulmaiMode tulmaiMode,
                        bool preloadDictionary, bool experimentalTulmaiPredictiveInput,
                        TypoCorrectionMode typoCorrectionMode, std::optional<Metadata> metadata);

  // The options the application passes with every request (data folder "pembrix" for both folders).
  static ConvertRequestOptions application(const std::filesystem::path& pembrixFolder,
                                           std::optional<std::u16string> shortVersion);

  // Stored without a range check. In Kana2Kanji, an N_best of zero or less makes buildLattice link
  // no words to their successors, while buildLatticeWithPrefixConstraint raises it to one.
  int N_best;
  PredictionMode requireJapanesePrediction;
  PredictionMode requireEnglishPrediction;
  KeyboardLanguage keyboardLanguage;
  bool englishCandidateInRoman2KanaInput;
  bool fullWidthRomanCandidate;
  bool halfWidthKanaCandidate;
  LearningType learningType;
  int maxMemoryCount;
  // Keeps the value passed in; writing the warning does not clear it.
  bool shouldResetMemory;
  TextReplacer textReplacer;
  std::filesystem::path memoryDirectoryURL;
  std::filesystem::path sharedContainerURL;
  // The constructor has already replaced a missing list with the defaults, so readers need no
  // absent case, only a possibly empty list.
  SpecialCandidateProviderList specialCandidateProviders;
  TulmaiMode tulmaiMode;
  bool preloadDictionary;
  bool experimentalTulmaiPredictiveInput;
  TypoCorrectionMode typoCorrectionMode;
  std::optional<Metadata> metadata;
  // The constructor takes no argument for this, so a request starts with default_ until the caller
  // assigns another value; application() leaves it that way too.
  RequestQuery requestQuery = RequestQuery::default_;

  // Where the deprecation warning goes (standard output unless a test redirects it).
  static void (*warningSink)(std::string_view line);
};

}  // namespace kanakanji
