// Settings: the one record that holds every option of the core, stored as
// "config.json" in the data directory. Members are declared in the file's key order.
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/config/SettingsEnums.h"

namespace vastrel {

// A string member the file may give as null.
using OptionalText = std::optional<std::u16string>;

// A per-application rule; `Process` is compared without regard to letter case.
struct AppRule {
  OptionalText Process = std::u16string();
  bool Enabled = true;
  AppProfile Profile = AppProfile::General;
  OptionalText Kind;

  // "mstsc.exe: OFF, General": the kind name, or the profile's name without a kind.
  std::u16string ToString() const;
  bool operator==(const AppRule&) const = default;
};

// A named application kind (not the application's enumeration of the same short name).
struct AppKind {
  OptionalText Name = std::u16string();
  AppProfile Base = AppProfile::General;
  std::optional<vastrel::DetectionLevel> DetectionLevel;
  std::optional<bool> LiveConversion;
  bool StartInEnglish = false;

  AppKind Clone() const { return *this; }
  bool operator==(const AppKind&) const = default;
};

// A named set of settings; `Values` is keyed like "config.json", in written form.
struct SettingsProfile {
  OptionalText Name = std::u16string();
  std::optional<nlohmann::ordered_json> Values;

  SettingsProfile Clone() const { return *this; }  // the JSON value is copied deeply
  bool operator==(const SettingsProfile&) const = default;
};

// Application identifier to kind name, in insertion order, keys compared ordinally.
using AppProfileMap = std::vector<std::pair<std::u16string, OptionalText>>;

struct Rgb {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  bool operator==(const Rgb&) const = default;
};

class Settings {
 public:
  static constexpr std::u16string_view DefaultProfileName = u"標準";
  static constexpr std::string_view ProfileFileFormat = "vastrel-profile";
  static constexpr int32_t CurrentVersion = 5;
  // Keys that belong to the whole record rather than to a profile.
  static constexpr std::array<std::string_view, 13> SharedKeys = {
      "Profiles", "ActiveProfile", "SettingsVersion", "WelcomeShown", "Enabled", "JapaneseKeyboardOnly",
      "AllowInjectedInput", "FileLog", "LogTypedText", "AutoUpdate", "Mode", "TsfIntroduced", "TsfOffered"};
  static constexpr std::array<std::u16string_view, 26> CodeApps = {
      u"Code.exe",       u"Code - Insiders.exe", u"Cursor.exe",       u"Windsurf.exe",    u"zed.exe",
      u"devenv.exe",     u"idea64.exe",          u"pycharm64.exe",    u"webstorm64.exe",  u"rider64.exe",
      u"clion64.exe",    u"goland64.exe",        u"phpstorm64.exe",   u"rubymine64.exe",  u"datagrip64.exe",
      u"studio64.exe",   u"sublime_text.exe",    u"notepad++.exe",    u"WindowsTerminal.exe", u"cmd.exe",
      u"powershell.exe", u"pwsh.exe",            u"wezterm-gui.exe",  u"alacritty.exe",   u"mintty.exe",
      u"maya.exe"};

  Settings();

  bool Enabled = true;
  bool JapaneseKeyboardOnly = false;
  bool AllowInjectedInput = false;
  InputMode Mode = InputMode::Tsf;
  bool HankakuTogglesKeyboard = true;
  bool ConvertKeysSwitchKeyboard = false;
  bool AltKeysSwitchKeyboard = false;
  bool AutoCorrectAfterCommit = true;
  bool DirectModeAutoDetect = true;
  bool SigilWordsDirect = true;
  OptionalText SnippetMark = u";";
  bool SpaceAroundEnglish = false;
  PunctuationStyle Punctuation = PunctuationStyle::Japanese;
  bool JapanesePunctuationAfterEnglish = false;
  bool LiveConversion = true;
  vastrel::ConversionEngine ConversionEngine = vastrel::ConversionEngine::Hybrid;
  bool TranslationCandidates = true;
  bool PredictiveCandidates = true;
  bool TabConversion = true;
  bool TabPhrases = true;
  bool TabBuiltInPhrases = true;
  bool TabDateTimeAndCalculation = true;
  bool ContinueAfterConversion = false;
  bool SeparateKeyRoles = false;
  bool ShowCandidateMeanings = true;
  bool ShowTypedKeys = true;
  bool CorrectTypos = true;
  bool SlashAsMiddleDot = false;
  bool ShowModeIndicator = true;
  bool ShowModeIndicatorOnFocus = true;
  OptionalText ModeIndicatorJapaneseColor = std::u16string();
  OptionalText ModeIndicatorDirectColor = std::u16string();
  OptionalText ModeIndicatorTextColor = std::u16string();
  vastrel::CompositionPlacement CompositionPlacement = vastrel::CompositionPlacement::Overlay;
  vastrel::CompositionSize CompositionSize = vastrel::CompositionSize::Auto;
  OptionalText CompositionFont = std::u16string();
  vastrel::CompositionTheme CompositionTheme = vastrel::CompositionTheme::Dark;
  vastrel::CompositionOpacity CompositionOpacity = vastrel::CompositionOpacity::Opaque;
  bool ShowNotifications = true;
  bool AutoUpdate = true;
  vastrel::InputStyle InputStyle = vastrel::InputStyle::Romaji;
  vastrel::DetectionLevel DetectionLevel = vastrel::DetectionLevel::Balanced;
  bool ScoredSegmentation = false;
  int32_t JapaneseThreshold = 4;
  bool TypoEnabled = true;
  int32_t MaxPendingKeys = 6;
  int32_t IdleFlushMs = 700;
  int32_t MaxHoldMs = 2500;
  int32_t SettingsVersion = CurrentVersion;
  bool WelcomeShown = false;
  bool TsfIntroduced = false;
  bool TsfOffered = false;
  std::vector<SettingsProfile> Profiles;
  OptionalText ActiveProfile = std::u16string(DefaultProfileName);
  int32_t SessionIdleMs = 1500;
  bool ContinueEnglishAfterSpace = false;
  bool LearningEnabled = true;
  bool AutoUserDictionary = true;
  bool AutoUserDictionaryNotify = true;
  int32_t FeedbackWindowMs = 4000;
  bool UseTsf = true;
  int32_t ImeTimeoutMs = 300;
  OptionalText PasteApps = u"Resolve.exe";
  OptionalText NoPasteApps = std::u16string();
  OptionalText TextInputApps = std::u16string();
  bool ExcludeFullscreen = true;
  bool StopInGames = true;
  std::vector<AppRule> AppRules;
  std::vector<vastrel::AppKind> AppKinds;
  AppProfileMap AppProfiles;
  bool FileLog = false;
  bool LogTypedText = false;

  bool operator==(const Settings&) const = default;

  // Derived values, never read from the file.
  std::vector<std::u16string> ProfileNames() const;
  int32_t EffectiveJapaneseThreshold() const;
  double CompositionOpacityValue() const;
  bool CompositionIsLight(std::optional<bool> windowsLight) const;

  static std::vector<AppRule> DefaultAppRules();
  // "#fa0", "ffaa00" and the like; absent for anything else.
  static std::optional<Rgb> ParseColor(std::u16string_view text);

  // Brings the record into its valid ranges in place.
  Settings& Normalize();
  Settings Clone() const { return *this; }  // value semantics make every copy deep

  // Per-application look-ups; process names compare without regard to letter case.
  const AppRule* FindRule(std::u16string_view processName) const;
  AppRule* FindRule(std::u16string_view processName);
  bool IsAppEnabled(std::u16string_view processName) const;
  const vastrel::AppKind* KindFor(std::u16string_view processName) const;
  AppProfile ProfileFor(std::u16string_view processName) const;
  bool IsGame(std::u16string_view processName, bool looksLikeGame) const;
  Settings ForApp(std::u16string_view processName) const;
  static bool ContainsApp(const OptionalText& list, std::u16string_view processName);
  bool UsesPaste(std::u16string_view processName) const { return ContainsApp(PasteApps, processName); }
  bool UsesNoPaste(std::u16string_view processName) const { return ContainsApp(NoPasteApps, processName); }
  bool TreatsAsTextInput(std::u16string_view processName) const { return ContainsApp(TextInputApps, processName); }

  // The settings file. `Load` never fails: an unreadable file is set aside as
  // "config.json.broken" and the defaults are returned.
  static Settings Load(const std::filesystem::path& path);
  // Writes the whole record atomically; throws std::runtime_error on failure.
  void Save(const std::filesystem::path& path) const;
  bool Migrate();
  std::string ToJson() const;

  // Profiles: each operation works on a normalised copy and returns it, or
  // nothing when the request is refused; this record never changes.
  nlohmann::ordered_json ProfileValues() const;
  Settings SwitchProfile(std::u16string_view name) const;
  std::optional<Settings> AddProfile(std::u16string_view name) const;
  std::optional<Settings> RenameProfile(std::u16string_view oldName, std::u16string_view newName) const;
  std::optional<Settings> RemoveProfile(std::u16string_view name) const;
  std::string ExportProfile() const;
  std::optional<Settings> ImportProfile(std::string_view json) const;

  static bool IsSharedKey(std::string_view key);

 private:
  void CaptureIntoActiveProfile();
};

}  // namespace vastrel
