// The settings file: reading "config.json" leniently, migrating older versions and
// writing the record back.
#include <fmt/format.h>

#include "core/config/Settings.h"
#include "core/config/SettingsJson.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/JsonWriter.h"
#include "core/support/Utf.h"

namespace vastrel {

Settings Settings::Load(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Settings();
  try {
    std::string error;
    auto bytes = ReadFileBytes(path, &error);
    if (!bytes) throw std::runtime_error(error);
    const std::string text = DecodeTextUtf8(*bytes);
    nlohmann::ordered_json tree = SettingsJson::ParseText(text);
    // A missing key keeps its default, which for SettingsVersion is already 5, so the check below
    // is what lets Migrate run on such a file.
    Settings settings = SettingsJson::FromTree(tree);
    // A file that never mentions the version predates it.
    if (text.find("SettingsVersion") == std::string::npos) settings.SettingsVersion = 1;
    if (settings.Migrate()) {
      // Edit the file's own tree, so keys the application added survive the save.
      SettingsJson::Overlay(tree, settings);
      // A failed write gives up the migrated record too: the throw reaches the catch below and the
      // defaults are returned.
      if (!WriteFileAtomic(path, WriteJson(tree), &error)) throw std::runtime_error(error);
    }
    // Runs after the write, so the rewritten file holds the migrated values as they stood before
    // normalising.
    settings.Normalize();
    return settings;
  } catch (const std::exception& e) {
    SetAside(path);
    Log::Warn(fmt::format("config.json を読み込めなかったため既定値を使います: {}", e.what()));
    return Settings();
  }
}

void Settings::Save(const std::filesystem::path& path) const {
  std::string error;
  if (!WriteFileAtomic(path, ToJson(), &error)) throw std::runtime_error(error);
}

std::string Settings::ToJson() const { return WriteJson(SettingsJson::ToTree(*this)); }

// Returns true whenever the version was older, even if no other member changed, so that Load saves
// the new number.
bool Settings::Migrate() {
  const int32_t v = SettingsVersion;
  if (v >= CurrentVersion) return false;
  if (v < 2) {
    // Just the exact value 400 is replaced; a file that says 650 keeps it.
    if (IdleFlushMs == 400) IdleFlushMs = 700;
    if (MaxHoldMs == 1200) MaxHoldMs = 2500;
  }
  if (v < 4) {
    for (auto name : CodeApps) {
      // An existing rule keeps its Enabled flag and its place in the list; its profile alone is
      // overwritten.
      if (AppRule* rule = FindRule(name)) {
        rule->Profile = AppProfile::Code;
      } else {
        AppRules.push_back(AppRule{std::u16string(name), true, AppProfile::Code, std::nullopt});
      }
    }
  }
  // This matters for version 4 files, since the loop above has already covered maya.exe for older
  // ones.
  if (!FindRule(u"maya.exe")) AppRules.push_back(AppRule{u"maya.exe", true, AppProfile::Code, std::nullopt});
  SettingsVersion = CurrentVersion;
  return true;
}

}  // namespace vastrel
