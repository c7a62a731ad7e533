// Everything a composition controller takes from outside itself: switches and values
// (functions, read at every use so a settings reload applies at the next key) and the
// dictionaries and stores it consults (objects fixed when the session is created; an
// absent object switches its feature off).
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/composition/Verdict.h"
#include "core/config/SettingsEnums.h"

namespace vastrel {

class CandidateDictionary;
class ContextRules;
class TranslationDictionary;
class MeaningDictionary;
class UserDictionary;
class MisspellingDictionary;
class RomajiTypoCorrector;
class Settings;
// The learning stores and completion sources of the learning library.
class ConversionHistory;
class TranslationHistory;
class LanguageMemory;
class AutoDictionary;
class Predictor;
class TabCompletionSource;

// Local wall-clock time as the user's calendar shows it.
using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;
// The current local time from the system clock and the local time zone.
LocalTime SystemLocalNow();

class CompositionOptions final {
 public:
  template <typename T>
  using Fn = std::function<T()>;

  // The default record: every member at its default, no dictionaries or stores.
  CompositionOptions() = default;
  // The copy is shallow: the same functions and the same shared objects.
  CompositionOptions(const CompositionOptions&) = default;
  CompositionOptions& operator=(const CompositionOptions&) = default;

  // The session's copy: Tab completions are off while `codeInputOn` says so, and
  // otherwise follow the received record.
  static CompositionOptions ForSession(const CompositionOptions& received, Fn<bool> codeInputOn);

  // Binds the members that follow settings to whatever record `current` returns at the
  // moment of each read. `autoSpacing` is the factory's choice of automatic English spacing.
  using SettingsSource = std::function<std::shared_ptr<const Settings>()>;
  void BindSettings(SettingsSource current, bool autoSpacing);
  // The same over a view that hands its record to a reader for the time of one read, so the
  // record's owner needs no shared count per read (see SessionShared::HeldSettings).
  using SettingsView = std::function<void(const std::function<void(const Settings&)>&)>;
  void BindSettings(SettingsView current, bool autoSpacing);
  // One value of the record a view shows.
  template <class Read>
  static auto ReadSetting(const SettingsView& view, Read read) {
    decltype(read(std::declval<const Settings&>())) value{};
    view([&](const Settings& s) { value = read(s); });
    return value;
  }

  Fn<bool> LiveConversion = [] { return false; };
  // Which engine is wanted; the converter itself is chosen when the session is created.
  Fn<ConversionEngine> Engine = [] { return ConversionEngine::System; };
  Fn<bool> DirectMode = [] { return false; };
  // Classifier of letters held in direct mode (letters, final); may be absent.
  std::function<Verdict(std::u16string_view, bool)> ClassifyDirect;
  // Told each decision about held direct-mode letters (true for Japanese); may be absent.
  std::function<void(bool)> DirectDecided;
  std::shared_ptr<const CandidateDictionary> Candidates;
  std::shared_ptr<const vastrel::ContextRules> ContextRules;
  std::shared_ptr<ConversionHistory> History;
  // Further candidates for a reading, fetched when a clause's list is expanded; may be absent.
  std::function<std::vector<std::u16string>(std::u16string_view)> MoreCandidates;
  std::shared_ptr<const TranslationDictionary> Translations;
  Fn<LocalTime> Now = &SystemLocalNow;
  Fn<bool> TranslationCandidates = [] { return true; };
  std::shared_ptr<const MeaningDictionary> Meanings;
  Fn<bool> CandidateMeanings = [] { return true; };
  Fn<bool> ShowTypedKeys = [] { return false; };
  Fn<bool> TabConversion = [] { return false; };
  Fn<bool> ContinueAfterConversion = [] { return false; };
  Fn<bool> Learning = [] { return true; };
  Fn<bool> SeparateKeyRoles = [] { return false; };
  std::shared_ptr<vastrel::TranslationHistory> TranslationHistory;
  Fn<bool> AutoCorrect = [] { return true; };
  std::shared_ptr<vastrel::UserDictionary> UserDictionary;
  Fn<DetectionLevel> Level = [] { return DetectionLevel::Balanced; };
  Fn<bool> KanaInput = [] { return false; };
  std::shared_ptr<const MisspellingDictionary> Misspellings;
  std::shared_ptr<const RomajiTypoCorrector> RomajiTypos;
  Fn<bool> CorrectTypos = [] { return true; };
  Fn<bool> SlashAsMiddleDot = [] { return false; };
  Fn<bool> SpaceAroundEnglish = [] { return false; };
  Fn<bool> AutomaticEnglishSpacing = [] { return false; };
  Fn<PunctuationStyle> Punctuation = [] { return PunctuationStyle::Japanese; };
  std::shared_ptr<LanguageMemory> Languages;
  std::shared_ptr<vastrel::AutoDictionary> AutoDictionary;
  // The look of a composition window and a mode indicator; the core reads none of these.
  Fn<bool> ModeIndicator = [] { return false; };
  Fn<CompositionPlacement> Placement = [] { return CompositionPlacement::Overlay; };
  Fn<CompositionSize> Size = [] { return CompositionSize::Auto; };
  std::shared_ptr<vastrel::Predictor> Predictor;
  Fn<bool> Predictions = [] { return false; };
  std::shared_ptr<TabCompletionSource> TabCompletions;
  Fn<bool> TabCompletionsAllowed = [] { return true; };
  Fn<std::u16string> Font = [] { return std::u16string(); };
  Fn<bool> LightTheme = [] { return false; };
  Fn<double> Opacity = [] { return 1.0; };
  Fn<bool> ModeIndicatorOnFocus = [] { return true; };
  Fn<std::array<std::u16string, 3>> ModeIndicatorColors = [] { return std::array<std::u16string, 3>{}; };
  // The live conversion builds each clause's whole candidate list, as a conversion does,
  // instead of its first candidate alone: the reference the shortened lists are checked against.
  bool WholeListsForLiveText = false;
  // A key's release keeps the view its press built instead of building the same one again.
  bool KeepViewOnRelease = false;

 private:
  template <class Bind>
  void BindSettingFields(Bind bind, bool autoSpacing);
};

}  // namespace vastrel
