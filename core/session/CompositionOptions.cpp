/*
 * Ties the functions of an options record to live settings and derives a session's own copy of
 * that record. Both BindSettings overloads give BindSettingFields a way to turn a field reader
 * into a stored function, so the list of bound fields exists once. The stored functions hold the
 * source and not a value, so whatever the source refers to must outlive every copy of the options.
 */
#include "core/session/CompositionOptions.h"

#include <ctime>
#include <utility>

#include "core/config/Settings.h"

namespace vastrel {

LocalTime SystemLocalNow() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The UTC count plus the zone's offset gives local time: at UTC+9 tm_gmtoff is 32400 seconds, so
  // 00:00 UTC becomes 09:00.
  return LocalTime(now.time_since_epoch() + std::chrono::seconds(local.tm_gmtoff));
}

CompositionOptions CompositionOptions::ForSession(const CompositionOptions& received, Fn<bool> codeInputOn) {
  CompositionOptions copy(received);
  // Holds the received function by value, so a later assignment to the received record does not
  // reach this copy. An empty codeInputOn never blocks, and an empty inner function counts as
  // allowed.
  copy.TabCompletionsAllowed = [codeInputOn = std::move(codeInputOn), inner = received.TabCompletionsAllowed] {
    if (codeInputOn && codeInputOn()) return false;
    return inner ? inner() : true;
  };
  return copy;
}

template <class Bind>
void CompositionOptions::BindSettingFields(Bind bind, bool autoSpacing) {
  LiveConversion = bind([](const Settings& s) { return s.LiveConversion; });
  TranslationCandidates = bind([](const Settings& s) { return s.TranslationCandidates; });
  CandidateMeanings = bind([](const Settings& s) { return s.ShowCandidateMeanings; });
  TabConversion = bind([](const Settings& s) { return s.TabConversion; });
  ContinueAfterConversion = bind([](const Settings& s) { return s.ContinueAfterConversion; });
  Learning = bind([](const Settings& s) { return s.LearningEnabled; });
  SeparateKeyRoles = bind([](const Settings& s) { return s.SeparateKeyRoles; });
  // Both fields are read from one record in a single call, so a reload cannot mix an old flag with
  // a new level.
  AutoCorrect = bind(
      [](const Settings& s) { return s.AutoCorrectAfterCommit && s.DetectionLevel != DetectionLevel::Manual; });
  Level = bind([](const Settings& s) { return s.DetectionLevel; });
  CorrectTypos = bind([](const Settings& s) { return s.CorrectTypos; });
  SlashAsMiddleDot = bind([](const Settings& s) { return s.SlashAsMiddleDot; });
  SpaceAroundEnglish = bind([](const Settings& s) { return s.SpaceAroundEnglish; });
  // Captured once as a plain value, so a settings reload leaves it unchanged.
  AutomaticEnglishSpacing = [autoSpacing] { return autoSpacing; };
  Punctuation = bind([](const Settings& s) { return s.Punctuation; });
}

void CompositionOptions::BindSettings(SettingsSource current, bool autoSpacing) {
  // Each function takes the record anew, so a reload that replaces it applies at once.
  BindSettingFields([current](auto read) { return [current, read] { return read(*current()); }; }, autoSpacing);
}

void CompositionOptions::BindSettings(SettingsView current, bool autoSpacing) {
  BindSettingFields([current](auto read) { return [current, read] { return ReadSetting(current, read); }; },
                    autoSpacing);
}

}  // namespace vastrel
