/*
 * Decides how the input method treats a client application, from its bundle identifier, and
 * whether a key press is the language flip key. User overrides from config.json come before the
 * built-in table, and an unknown application is general. Both questions first call reloadIfNeeded,
 * which rereads the file when its modification time has changed and replaces the overrides and the
 * flip key together. Identifiers and table keys are lowercased by the same function, so matching
 * ignores case.
 */
#include "NorvantaIME/Runtime/AppProfiles.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>


#include "NorvantaIME/Runtime/NativeCore.h"
#include "platform/AtomicFile.h"
#include "platform/Json5.h"
#include "platform/SystemLog.h"

namespace norvanta {
namespace {

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and counts as
// 1.
size_t characterCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Blanks and tabs around a key go; line breaks are kept.
std::string trimBlanks(std::string_view text) {
  const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  int32_t start = 0;
  int32_t end = s.length();
  // The space separator category also takes in the no-break space and the full-width space U+3000.
  // Line breaks are control characters and do not match.
  auto blank = [](UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; };
  while (start < end && blank(s.char32At(start))) start = s.moveIndex32(start, 1);
  while (end > start && blank(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
  std::string out;
  // The temporary substring shares the buffer of s, so it is converted while s is alive. Text made
  // of blanks alone ends with start == end and gives an empty string.
  s.tempSubStringBetween(start, end).toUTF8String(out);
  return out;
}

// Lowered once, on first use. Should two rows become equal, emplace keeps the earlier one.
const std::map<std::string, AppKind>& loweredBuiltIns() {
  static const std::map<std::string, AppKind> table = [] {
    std::map<std::string, AppKind> m;
    for (const auto& [id, kind] : AppProfiles::builtInKinds()) m.emplace(lowercased(id), kind);
    return m;
  }();
  return table;
}

}  // namespace

std::string lowercased(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
  // The root locale keeps the result independent of the user's language; Turkish rules would turn
  // "I" into a dotless ı and break the match.
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

AppProfiles::AppProfiles(DataDirectoryProvider dataDirectory) : dataDirectory_(std::move(dataDirectory)) {}

AppProfiles& AppProfiles::shared() {
  static AppProfiles profiles([] { return NativeCore::shared().dataDirectory(); });
  return profiles;
}

const std::vector<std::pair<std::string, AppKind>>& AppProfiles::builtInKinds() {
  // Row order does not affect matching. A `*` works as a wildcard at the end of an identifier and
  // nowhere else.
  static const std::vector<std::pair<std::string, AppKind>> rows = {
      {"com.apple.dt.Xcode", AppKind::code},
      {"com.microsoft.VSCode", AppKind::code},
      {"com.microsoft.VSCodeInsiders", AppKind::code},
      {"com.vscodium", AppKind::code},
      {"com.todesktop.230313mzl4w4u92", AppKind::code},
      {"com.exafunction.windsurf", AppKind::code},
      {"dev.zed.Zed", AppKind::code},
      {"dev.zed.Zed-Preview", AppKind::code},
      {"com.jetbrains.*", AppKind::code},
      {"com.google.android.studio", AppKind::code},
      {"com.sublimetext.4", AppKind::code},
      {"com.sublimetext.3", AppKind::code},
      {"com.panic.Nova", AppKind::code},
      {"com.apple.Terminal", AppKind::code},
      {"com.googlecode.iterm2", AppKind::code},
      {"com.mitchellh.ghostty", AppKind::code},
      {"com.github.wez.wezterm", AppKind::code},
      {"dev.warp.Warp-Stable", AppKind::code},
      {"dev.warp.Warp", AppKind::code},
      {"org.alacritty", AppKind::code},
      {"io.alacritty", AppKind::code},
      {"net.kovidgoyal.kitty", AppKind::code},
      {"com.anthropic.claudefordesktop", AppKind::ai},
      {"com.openai.chat", AppKind::ai},
      {"com.openai.codex", AppKind::ai},
      {"ai.perplexity.mac", AppKind::ai},
  };
  return rows;
}

AppKind AppProfiles::kind(std::optional<std::string_view> bundleIdentifier) {
  if (!bundleIdentifier || bundleIdentifier->empty()) return AppKind::general;
  reloadIfNeeded();
  const std::string id = lowercased(*bundleIdentifier);
  // Any matching override wins, even a short wildcard over an exact built-in row: "com.*" set to
  // "ai" makes com.apple.Terminal ai. An override to "general" also ends the search here, which is
  // how a built-in row is switched off.
  if (auto k = lookup(id, overrides_)) return *k;
  if (auto k = lookup(id, loweredBuiltIns())) return *k;
  return AppKind::general;
}

AppKind AppProfiles::clientKind(std::optional<std::string_view> bundleIdentifier,
                                const platform::SecureInput& secureInput) {
  // Comes first, so secure input disables the input method even for a missing identifier or an
  // overridden application.
  if (secureInput.isEnabled()) return AppKind::disabled;
  return kind(bundleIdentifier);
}

bool AppProfiles::isFlipKey(uint16_t keyCode, uint32_t modifierFlags) {
  reloadIfNeeded();
  return flip_ && flipKeyMatches(*flip_, keyCode, modifierFlags);
}

// Expects identifier and keys already lowercased. An exact key wins; otherwise the longest
// matching wildcard does. For com.jetbrains.clion, "com.jetbrains.*" (15 characters) beats "com.*"
// (5), and a lone "*" matches everything with the lowest rank.
std::optional<AppKind> AppProfiles::lookup(std::string_view identifier, const std::map<std::string, AppKind>& map) {
  if (auto it = map.find(std::string(identifier)); it != map.end()) return it->second;
  std::optional<AppKind> best;
  size_t bestLength = 0;
  for (const auto& [key, kind] : map) {
    if (key.empty() || key.back() != '*') continue;
    const std::string_view prefix(key.data(), key.size() - 1);
    if (identifier.substr(0, prefix.size()) != prefix) continue;
    const size_t length = characterCount(key);
    if (!best || length > bestLength) {
      best = kind;
      bestLength = length;
    }
  }
  return best;
}

void AppProfiles::reloadIfNeeded() {
  // The path is kept once known. While the provider has no directory, the current values stay and
  // the next call asks again.
  if (!configPath_) {
    auto directory = dataDirectory_ ? dataDirectory_() : std::nullopt;
    if (!directory) return;
    configPath_ = (std::filesystem::path(*directory) / "config.json").string();
  }
  std::error_code ec;
  std::optional<std::filesystem::file_time_type> date;
  if (auto t = std::filesystem::last_write_time(*configPath_, ec); !ec) date = t;
  // Compares for difference, not for newer, so putting back an older file reloads too. A deleted
  // file turns the date into nullopt, and the defaults return.
  if (date == configDate_) return;
  // Stored before reading, so a damaged file is read and reported once per change instead of at
  // every lookup.
  configDate_ = date;
  ++readCount_;
  nlohmann::json settings = nlohmann::json::object();
  if (date) {
    // A file that cannot be read (a folder in its place, no permission) counts as damaged:
    // reported, and the defaults apply.
    std::string error;
    if (const auto text = platform::readFile(*configPath_, &error)) {
      if (auto parsed = platform::parseJson5(*text); parsed && parsed->is_object()) settings = std::move(*parsed);
    } else {
      platform::systemLog().write("config.json を読めないため既定の設定を使います: " + error);
    }
  }
  overrides_ = parseOverrides(settings);
  flip_ = parseFlipKey(settings);
}

std::map<std::string, AppKind> AppProfiles::parseOverrides(const nlohmann::json& settings) {
  std::map<std::string, AppKind> out;
  if (!settings.is_object()) return out;
  auto it = settings.find("AppProfiles");
  // The second spelling counts only when the first is absent; an "AppProfiles" that is no object
  // yields no overrides.
  if (it == settings.end()) it = settings.find("appProfiles");
  if (it == settings.end() || !it->is_object()) return out;
  for (const auto& [key, value] : it->items()) {
    if (!value.is_string()) continue;
    // The value's case is ignored but its blanks are not: "Code" is accepted, " code" is skipped.
    // One bad entry does not discard the others.
    const auto kind = appKindFromRawValue(lowercased(value.get<std::string>()));
    if (!kind) continue;
    out[lowercased(trimBlanks(key))] = *kind;
  }
  return out;
}

std::optional<FlipKey> AppProfiles::parseFlipKey(const nlohmann::json& settings) {
  if (!settings.is_object()) return FlipKey::controlSemicolon;
  if (auto it = settings.find("FlipLanguage"); it != settings.end()) {
    // Only false or the number 0 turns the flip key off, and this goes before any "FlipKey". An
    // unknown key name falls through to Control + semicolon.
    if ((it->is_boolean() && !it->get<bool>()) || (it->is_number() && it->get<double>() == 0)) return std::nullopt;
  }
  if (auto it = settings.find("FlipKey"); it != settings.end() && it->is_string()) {
    if (auto key = flipKeyFromRawValue(it->get<std::string>())) return key;
  }
  return FlipKey::controlSemicolon;
}

}  // namespace norvanta
