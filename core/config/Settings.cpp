/*
 * Holds the logic behind the settings: defaults, repair of loaded values, and lookups by process
 * name. Normalize brings numbers into range and makes profile and rule names unique. The
 * per-application questions all go through FindRule, and KindFor then follows the rule to a
 * user-defined kind, whose values come before the rule's own profile. Normalize should run before
 * code relies on trimmed names or on an active profile that exists.
 */
#include "core/config/Settings.h"

#include <algorithm>
#include <charconv>

#include "core/config/ConfigText.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, high); }

bool IsAbsentOrBlank(const OptionalText& text) { return !text || vastrel::IsBlank(std::u16string_view(*text)); }

}  // namespace

std::u16string AppRule::ToString() const {
  std::u16string out = Process.value_or(u"");
  out += u": ";
  out += Enabled ? u"ON" : u"OFF";
  out += u", ";
  // A named kind is shown in place of the built-in profile, even when no such kind is defined.
  out += Kind ? *Kind : ToUtf16(EnumName(Profile));
  return out;
}

Settings::Settings() : AppRules(DefaultAppRules()) {}

std::vector<AppRule> Settings::DefaultAppRules() {
  // These applications start switched off, while the CodeApps added below start switched on with
  // the Code profile.
  static constexpr std::u16string_view kRemote[] = {u"mstsc.exe",        u"msrdc.exe",      u"vmconnect.exe",
                                                    u"VirtualBoxVM.exe", u"vmware-vmx.exe", u"vmware.exe"};
  std::vector<AppRule> rules;
  rules.reserve(std::size(kRemote) + CodeApps.size());
  for (auto name : kRemote) rules.push_back(AppRule{std::u16string(name), false, AppProfile::General, std::nullopt});
  for (auto name : CodeApps) rules.push_back(AppRule{std::u16string(name), true, AppProfile::Code, std::nullopt});
  return rules;
}

std::vector<std::u16string> Settings::ProfileNames() const {
  std::vector<std::u16string> names;
  names.reserve(Profiles.size());
  for (const auto& p : Profiles) names.push_back(p.Name.value_or(u""));
  return names;
}

// The level shifts the stored threshold and the result is not clamped again: after Normalize the
// base is 2 to 20, so this returns 1 to 23.
int32_t Settings::EffectiveJapaneseThreshold() const {
  switch (DetectionLevel) {
    case vastrel::DetectionLevel::Aggressive: return JapaneseThreshold - 1;
    case vastrel::DetectionLevel::Conservative: return JapaneseThreshold + 3;
    default: return JapaneseThreshold;
  }
}

double Settings::CompositionOpacityValue() const {
  switch (CompositionOpacity) {
    case vastrel::CompositionOpacity::Percent90: return 0.9;
    case vastrel::CompositionOpacity::Percent80: return 0.8;
    case vastrel::CompositionOpacity::Percent70: return 0.7;
    default: return 1.0;
  }
}

bool Settings::CompositionIsLight(std::optional<bool> windowsLight) const {
  if (CompositionTheme == vastrel::CompositionTheme::Light) return true;
  // When the system's theme is unknown, the window counts as dark.
  if (CompositionTheme == vastrel::CompositionTheme::System) return windowsLight.value_or(false);
  return false;
}

std::optional<Rgb> Settings::ParseColor(std::u16string_view text) {
  std::u16string_view t = TrimView(text);
  while (!t.empty() && t.front() == u'#') t.remove_prefix(1);
  std::u16string hex(t);
  // Doubles each digit of the short form: "#1af" becomes "11aaff", which is 17, 170, 255.
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  if (hex.size() != 6) return std::nullopt;
  // Inner white space would have shortened the digits, so only the ends may hold it.
  std::u16string_view digits = TrimView(hex);
  std::string ascii;
  for (char16_t c : digits) {
    if (c > 0x7F) return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  uint32_t value = 0;
  auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value, 16);
  // The end check refuses text that is only partly hexadecimal, such as "12 456", where parsing
  // stops at the space. Six digits at most cannot overflow 32 bits.
  if (ascii.empty() || ec != std::errc() || ptr != ascii.data() + ascii.size()) return std::nullopt;
  return Rgb{static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
             static_cast<int>(value & 0xFF)};
}

// The order of steps matters: entries without a name go first, because everything after
// dereferences the names without checking.
Settings& Settings::Normalize() {
  JapaneseThreshold = Clamp(JapaneseThreshold, 2, 20);
  MaxPendingKeys = Clamp(MaxPendingKeys, 2, 12);
  IdleFlushMs = Clamp(IdleFlushMs, 100, 3000);
  MaxHoldMs = Clamp(MaxHoldMs, 200, 5000);
  SessionIdleMs = Clamp(SessionIdleMs, 300, 60000);
  FeedbackWindowMs = Clamp(FeedbackWindowMs, 500, 30000);
  ImeTimeoutMs = Clamp(ImeTimeoutMs, 50, 2000);

  std::erase_if(AppRules, [](const AppRule& r) { return IsAbsentOrBlank(r.Process); });
  std::erase_if(Profiles, [](const SettingsProfile& p) { return IsAbsentOrBlank(p.Name); });

  // Profiles: the first of each trimmed name wins, groups keep their first position.
  std::vector<SettingsProfile> unique;
  unique.reserve(Profiles.size());
  for (auto& p : Profiles) {
    std::u16string name = Trim(*p.Name);
    // Profile names compare exactly, so "Work" and "work" are two profiles, whereas process names
    // below ignore case.
    bool seen = std::any_of(unique.begin(), unique.end(), [&](const SettingsProfile& u) { return *u.Name == name; });
    if (seen) continue;
    p.Name = std::move(name);
    unique.push_back(std::move(p));
  }
  Profiles = std::move(unique);

  // A blank active name falls back to the first profile, or to the default name when there are
  // none.
  if (IsAbsentOrBlank(ActiveProfile)) {
    ActiveProfile = Profiles.empty() ? std::u16string(DefaultProfileName) : *Profiles.front().Name;
  }
  ActiveProfile = Trim(*ActiveProfile);
  const bool activeExists = std::any_of(Profiles.begin(), Profiles.end(),
                                        [&](const SettingsProfile& p) { return *p.Name == *ActiveProfile; });
  // An active name that matches no profile gets a new one at the front, so the list is never empty
  // afterwards.
  if (!activeExists) Profiles.insert(Profiles.begin(), SettingsProfile{*ActiveProfile, std::nullopt});

  for (auto& r : AppRules) r.Process = Trim(*r.Process);
  // The last rule of each process name survives, in its relative place.
  std::vector<AppRule> rules;
  rules.reserve(AppRules.size());
  for (size_t i = 0; i < AppRules.size(); ++i) {
    bool later = false;
    // Looks only at later entries, so a rule already moved out is not read again. For A.exe,
    // b.exe, a.exe the result is b.exe, a.exe. Trimming has to come first, or names differing only
    // in outer spaces would both stay.
    for (size_t j = i + 1; j < AppRules.size() && !later; ++j) later = EqualsIgnoreCase(*AppRules[i].Process, *AppRules[j].Process);
    if (!later) rules.push_back(std::move(AppRules[i]));
  }
  AppRules = std::move(rules);
  return *this;
}

// Returns the first match, or null for an empty name. The pointer refers into AppRules and is
// valid only until that list changes.
const AppRule* Settings::FindRule(std::u16string_view processName) const {
  if (processName.empty()) return nullptr;
  for (const auto& r : AppRules) {
    if (r.Process && EqualsIgnoreCase(*r.Process, processName)) return &r;
  }
  return nullptr;
}

AppRule* Settings::FindRule(std::u16string_view processName) {
  // Casting const away is allowed here because this overload runs on a non-const object.
  return const_cast<AppRule*>(static_cast<const Settings*>(this)->FindRule(processName));
}

bool Settings::IsAppEnabled(std::u16string_view processName) const {
  const AppRule* rule = FindRule(processName);
  // An application without a rule is enabled.
  return rule ? rule->Enabled : true;
}

const AppKind* Settings::KindFor(std::u16string_view processName) const {
  const AppRule* rule = FindRule(processName);
  if (!rule || !rule->Kind || rule->Kind->empty()) return nullptr;
  for (const auto& kind : AppKinds) {
    // Kind names must match exactly. A rule naming an undefined kind yields null, and ProfileFor
    // then uses the rule's own profile.
    if (kind.Name && *kind.Name == *rule->Kind) return &kind;
  }
  return nullptr;
}

AppProfile Settings::ProfileFor(std::u16string_view processName) const {
  if (const AppKind* kind = KindFor(processName)) return kind->Base;
  if (const AppRule* rule = FindRule(processName)) return rule->Profile;
  return AppProfile::General;
}

bool Settings::IsGame(std::u16string_view processName, bool looksLikeGame) const {
  if (ProfileFor(processName) == AppProfile::Game) return true;
  // Detection counts only for applications without a rule: any rule, even a General one, overrides
  // looksLikeGame.
  if (StopInGames && looksLikeGame) return FindRule(processName) == nullptr;
  return false;
}

Settings Settings::ForApp(std::u16string_view processName) const {
  const AppKind* kind = KindFor(processName);
  // A kind that sets neither value changes nothing, so the settings are returned as they are.
  if (!kind || (!kind->DetectionLevel && !kind->LiveConversion)) return *this;
  Settings copy = Clone();
  if (kind->DetectionLevel) copy.DetectionLevel = *kind->DetectionLevel;
  if (kind->LiveConversion) copy.LiveConversion = *kind->LiveConversion;
  return copy;
}

bool Settings::ContainsApp(const OptionalText& list, std::u16string_view processName) {
  if (processName.empty() || !list) return false;
  std::u16string_view rest = *list;
  while (true) {
    // With no separator left, cut is npos and substr takes the rest as the last piece.
    const size_t cut = rest.find_first_of(u",;\n\r");
    const std::u16string_view piece = TrimView(rest.substr(0, cut));
    if (!piece.empty()) {
      // The whole piece is tried first, so a name that contains spaces can match.
      if (EqualsIgnoreCase(piece, processName)) return true;
      // A piece of several ".exe" names separated by spaces names each of them.
      std::vector<std::u16string_view> parts;
      size_t start = 0;
      while (start <= piece.size()) {
        size_t space = piece.find(u' ', start);
        if (space == std::u16string_view::npos) space = piece.size();
        // Skips the empty parts that repeated spaces would give.
        if (space > start) parts.push_back(piece.substr(start, space - start));
        start = space + 1;
      }
      // Each part must end in ".exe": "a.exe b.exe" names two applications, but "my app.exe" stays
      // one name and does not match "app.exe".
      if (parts.size() >= 2 && std::all_of(parts.begin(), parts.end(), [](std::u16string_view p) {
            return p.size() >= 4 && EndsWithIgnoreCase(p, u".exe");
          })) {
        for (auto p : parts) {
          if (EqualsIgnoreCase(p, processName)) return true;
        }
      }
    }
    if (cut == std::u16string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return false;
}

bool Settings::IsSharedKey(std::string_view key) {
  return std::find(SharedKeys.begin(), SharedKeys.end(), key) != SharedKeys.end();
}

}  // namespace vastrel
