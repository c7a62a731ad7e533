// The configuration half of the settings model: config.json, its settings and the
// per-application kinds.
#include "NorvantaIME/Settings/SettingsModel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "NorvantaIME/Runtime/AppProfiles.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Settings/ReadingNormalization.h"
#include "platform/AtomicFile.h"
#include "platform/Json5.h"
#include "platform/NotificationBus.h"
#include "platform/Utf.h"
#include "platform/Workspace.h"

namespace norvanta {
namespace fs = std::filesystem;
namespace {

constexpr const char* kSaveFailed = "config.json に保存できませんでした: ";
constexpr const char* kUnreadable = "config.json を読めませんでした (保存すると上書きされます): ";
// Written only when the file has no version yet; a number already there is kept.
constexpr int kSettingsVersion = 5;

// The 19 keys a reset removes, in its order.
constexpr const char* kSettingKeys[] = {
    "Enabled",        "LiveConversion",    "AutoCorrectAfterCommit", "SpaceAroundEnglish", "SigilWordsDirect",
    "TranslationCandidates", "ShowCandidateMeanings", "CorrectTypos", "LearningEnabled", "AutoUserDictionary",
    "AutoUserDictionaryNotify", "DetectionLevel", "FileLog",      "LogTypedText",       "TabPhrases",
    "TabBuiltInPhrases", "TabDateTimeAndCalculation", "FlipLanguage", "FlipKey"};

// Goes through UTF-16 because the trimming helper works on that form.
std::string trimmedIdentifier(std::string_view id) {
  return platform::utf16ToUtf8(trimmedOfBlanks(platform::utf8ToUtf16(id)));
}

// Both fields empty means valid text whose top level is not an object, such as [1, 2]. load() then
// marks the file unreadable but has no message to show.
struct ParsedConfig {
  std::optional<nlohmann::ordered_json> object;  // the top level when it is an object
  std::optional<std::string> error;              // why the text is not JSON5
};

ParsedConfig parseConfig(std::string_view bytes) {
  // Skips a UTF-8 byte order mark, which would otherwise stand in front of the first token.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const auto plain = platform::json5ToJson(bytes);
  if (!plain) return {std::nullopt, "閉じていない文字列かコメントがあります"};
  try {
    // The ordered type keeps the keys in the file's order, so a save does not shuffle them.
    auto parsed = nlohmann::ordered_json::parse(*plain);
    if (!parsed.is_object()) return {};
    return {std::move(parsed), std::nullopt};
  } catch (const nlohmann::json::exception& e) {
    return {std::nullopt, e.what()};
  }
}

// Sets *error only when it returns nothing; the pointer must not be null.
std::optional<std::string> readBytes(const fs::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  // The extra parentheses keep this from being read as a function declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = "読み込みに失敗しました";
    return std::nullopt;
  }
  return bytes;
}

// The "AppProfiles" spelling wins when both exist. The pointer leads into `raw` and is good only
// until `raw` is changed.
const nlohmann::ordered_json* profilesObject(const nlohmann::ordered_json& raw) {
  if (auto it = raw.find("AppProfiles"); it != raw.end()) return &*it;
  if (auto it = raw.find("appProfiles"); it != raw.end()) return &*it;
  return nullptr;
}

// One application's kind set or removed in the "AppProfiles" object of `raw`, which takes the
// members of the older "appProfiles" spelling along.
void applyAppKind(nlohmann::ordered_json& raw, const std::string& id, std::optional<AppKind> kind) {
  const nlohmann::ordered_json* found = profilesObject(raw);
  // A copy, because erasing from `raw` below would invalidate `found`. A value that is not an
  // object is replaced by an empty one.
  nlohmann::ordered_json profiles = found && found->is_object() ? *found : nlohmann::ordered_json::object();
  const std::string lowered = lowercased(id);
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  for (auto& [name, value] : profiles.items()) {
    // Names are compared trimmed and in lower case, so " Editor" and "editor" are the same
    // application and the old entry gives way to the new one.
    if (lowercased(trimmedIdentifier(name)) != lowered) kept[name] = value;
  }
  // No kind means removal: the entry was left out above and is not added again.
  if (kind) kept[id] = std::string(rawValue(*kind));
  raw.erase("appProfiles");
  raw["AppProfiles"] = std::move(kept);
}

}  // namespace

// The functions refer to the core, which therefore has to outlive the link and any model holding
// it.
SettingsCoreLink SettingsCoreLink::of(const NativeCore& core) {
  SettingsCoreLink link;
  link.reloadSettings = [&core] { core.reloadSettings(); };
  link.autoDictionaryEntries = [&core] { return core.autoDictionaryEntries(); };
  link.autoDictionaryForget = [&core](const AutoWord& word) { return core.autoDictionaryForget(word); };
  return link;
}

SettingsModel::SettingsModel(Setup setup)
    : dataDirectory_(std::move(setup.dataDirectory)),
      core_(std::move(setup.core)),
      bus_(setup.bus != nullptr ? setup.bus : &platform::distributedNotifications()),
      workspace_(setup.workspace != nullptr ? setup.workspace : &platform::sharedWorkspace()) {
  // The steps are attached before loading; load() raises `loading`, so its assignments run them
  // without writing. They capture `this`, so the model has to stay at its address.
  bindStoreSteps();
  load();
}

SettingsModel& SettingsModel::shared() {
  // The setup is put together inside the initializer, so it happens once, on the first call, and
  // the model then lasts until the process ends.
  static SettingsModel model([] {
    NativeCore& core = NativeCore::shared();
    Setup setup;
    setup.dataDirectory = dataDirectoryURL(core);
    setup.core = SettingsCoreLink::of(core);
    return setup;
  }());
  return model;
}

fs::path SettingsModel::dataDirectoryURL(const NativeCore& core) { return coreDataDirectory(&core); }

void SettingsModel::bindStoreSteps() {
  // A switch listed here also has its line in assignSettingsFromRaw() and resetToDefaults() and
  // its key in kSettingKeys. One left out of those would be saved but not loaded or reset.
  const std::pair<Setting<bool>*, const char*> booleans[] = {
      {&enabled, "Enabled"},
      {&liveConversion, "LiveConversion"},
      {&autoCorrectAfterCommit, "AutoCorrectAfterCommit"},
      {&spaceAroundEnglish, "SpaceAroundEnglish"},
      {&sigilWordsDirect, "SigilWordsDirect"},
      {&translationCandidates, "TranslationCandidates"},
      {&showCandidateMeanings, "ShowCandidateMeanings"},
      {&correctTypos, "CorrectTypos"},
      {&learningEnabled, "LearningEnabled"},
      {&tabPhrases, "TabPhrases"},
      {&tabBuiltInPhrases, "TabBuiltInPhrases"},
      {&tabDateTimeAndCalculation, "TabDateTimeAndCalculation"},
      {&autoUserDictionary, "AutoUserDictionary"},
      {&autoUserDictionaryNotify, "AutoUserDictionaryNotify"},
      {&fileLog, "FileLog"},
      {&logTypedText, "LogTypedText"},
      {&flipLanguage, "FlipLanguage"},
  };
  for (const auto& [setting, key] : booleans) {
    // The pointer and key are copied into the step, since the array is gone when it runs. It reads
    // the setting at that moment, so it stores the current value.
    setting->setStoreStep([this, setting = setting, key = key] { setValue(setting->get(), key); });
  }
  detectionLevel.setStoreStep([this] { storeString("DetectionLevel", rawValue(detectionLevel.get())); });
  flipKey.setStoreStep([this] { storeString("FlipKey", rawValue(flipKey.get())); });
}

// Records the value in `raw` and the key in changedKeys_ before saving: if the file has changed
// meanwhile, save() uses the recorded keys to decide which values go over it.
void SettingsModel::setValue(bool value, std::string_view key) {
  if (loading) return;
  raw[std::string(key)] = value;
  changedKeys_.insert(std::string(key));
  save();
}

// The text counterpart of setValue(), with the same order of steps.
void SettingsModel::storeString(const char* key, std::string_view value) {
  if (loading) return;
  raw[key] = std::string(value);
  changedKeys_.insert(key);
  save();
}

bool SettingsModel::boolValue(std::string_view key, bool fallback) const {
  auto it = raw.find(std::string(key));
  if (it == raw.end()) return fallback;
  if (it->is_boolean()) return it->get<bool>();
  // Numbers count as switches: 0 is off and 1 is on. A string such as "false" is not interpreted
  // and gives the fallback.
  if (it->is_number()) return it->get<double>() != 0;
  return fallback;
}

void SettingsModel::assignSettingsFromRaw() {
  // Every assignment notifies; `loading` keeps the store steps from writing.
  const bool wasLoading = loading;
  loading = true;
  // The fallbacks have to match the values in resetToDefaults(), because a reset removes the keys
  // and the next load takes what stands here.
  enabled = boolValue("Enabled", true);
  liveConversion = boolValue("LiveConversion", true);
  autoCorrectAfterCommit = boolValue("AutoCorrectAfterCommit", true);
  spaceAroundEnglish = boolValue("SpaceAroundEnglish", false);
  sigilWordsDirect = boolValue("SigilWordsDirect", true);
  translationCandidates = boolValue("TranslationCandidates", true);
  showCandidateMeanings = boolValue("ShowCandidateMeanings", true);
  correctTypos = boolValue("CorrectTypos", true);
  learningEnabled = boolValue("LearningEnabled", true);
  tabPhrases = boolValue("TabPhrases", true);
  tabBuiltInPhrases = boolValue("TabBuiltInPhrases", true);
  tabDateTimeAndCalculation = boolValue("TabDateTimeAndCalculation", true);
  autoUserDictionary = boolValue("AutoUserDictionary", true);
  autoUserDictionaryNotify = boolValue("AutoUserDictionaryNotify", true);
  fileLog = boolValue("FileLog", false);
  logTypedText = boolValue("LogTypedText", false);
  flipLanguage = boolValue("FlipLanguage", true);

  FlipKey key = FlipKey::controlSemicolon;
  if (auto it = raw.find("FlipKey"); it != raw.end() && it->is_string()) {
    // An unknown name, like a missing or non-text value, ends as Control + ;.
    key = flipKeyFromRawValue(it->get<std::string>()).value_or(FlipKey::controlSemicolon);
  }
  flipKey = key;

  std::optional<DetectionLevelSetting> level;
  if (auto it = raw.find("DetectionLevel"); it != raw.end()) {
    if (it->is_string()) {
      // Names match in any case, so "MANUAL" finds "Manual".
      const std::string wanted = lowercased(it->get<std::string>());
      for (DetectionLevelSetting l : kAllDetectionLevels) {
        if (lowercased(rawValue(l)) == wanted) {
          level = l;
          break;
        }
      }
    } else if (it->is_number_integer()) {
      const auto n = it->get<int64_t>();
      // An integer is taken as a position in the list of levels. A negative one, or one at or past
      // the list's size, leaves `level` empty and so ends as balanced.
      if (n >= 0 && n < static_cast<int64_t>(kAllDetectionLevels.size())) level = kAllDetectionLevels[n];
    }
  }
  detectionLevel = level.value_or(DetectionLevelSetting::balanced);
  // Restored, not cleared: load() calls this with the flag already up and still has lists to
  // assign, while mergeWithChangedFile() calls it with the flag down.
  loading = wasLoading;
}

// Starts from an empty state, so loading again drops unsaved edits and old error messages. A
// missing file is no error and gives the defaults.
void SettingsModel::load() {
  loading = true;
  errorMessage = std::nullopt;
  raw = nlohmann::ordered_json::object();
  changedKeys_.clear();
  appKindEdits_.clear();
  configUnreadable_ = false;
  unreadable_.clear();

  const fs::path path = configPath();
  // Taken before the bytes are read: if the file is rewritten in between, the next save sees a
  // different time and merges.
  configWriteTime_ = writeTimeOf(path);
  if (configWriteTime_) {
    std::string error;
    if (auto bytes = readBytes(path, &error)) {
      // An empty file counts as one without settings, not as unreadable.
      if (!bytes->empty()) {
        ParsedConfig parsed = parseConfig(*bytes);
        if (parsed.object) {
          raw = std::move(*parsed.object);
        } else {
          // Makes the next save copy the file aside before replacing it.
          configUnreadable_ = true;
          if (parsed.error) errorMessage = kUnreadable + *parsed.error;
        }
      }
    } else {
      configUnreadable_ = true;
      errorMessage = kUnreadable + error;
    }
  }
  // Runs whatever happened above; with `raw` empty, the settings take their defaults.
  assignSettingsFromRaw();

  englishWords = readList(englishListPath());
  japaneseWords = readList(japaneseListPath());
  loadedEnglishWords = englishWords;
  loadedJapaneseWords = japaneseWords;
  userWords = loadUserWords();
  phrases = loadPhrases();
  appProfiles = loadAppProfiles();
  reloadAutoWords(false);
  forgetRemovedAutoWords();
  loading = false;
}

// Nothing when the file is missing or cannot be queried, so two missing states compare equal.
std::optional<fs::file_time_type> SettingsModel::writeTimeOf(const fs::path& path) {
  std::error_code ec;
  const auto time = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

// Brings `raw` up to date with the file before it is written. If another program set
// LiveConversion while the user changed FileLog, both changes end up in the result.
void SettingsModel::mergeWithChangedFile() {
  const fs::path path = configPath();
  if (writeTimeOf(path) == configWriteTime_) return;
  // Someone else wrote the file since it was read: their keys are the base, the user's
  // changes go on top.
  std::string error;
  auto bytes = readBytes(path, &error);
  if (!bytes) {
    // Gone: the model's copy is all there is. There but unreadable: set aside before the save.
    configUnreadable_ = fs::exists(path);
    return;
  }
  // An emptied file offers nothing to merge, so the model's copy is written in full.
  if (bytes->empty()) return;
  ParsedConfig parsed = parseConfig(*bytes);
  if (!parsed.object) {
    configUnreadable_ = true;
    return;
  }
  configUnreadable_ = false;
  nlohmann::ordered_json base = std::move(*parsed.object);
  for (const std::string& key : changedKeys_) {
    // Application kinds are replayed one by one below; copying the whole object would drop entries
    // that the other writer added.
    if (key == "AppProfiles" || key == "appProfiles") continue;
    // A changed key missing from `raw` was removed by a reset, so it is removed from the file's
    // version too.
    if (auto it = raw.find(key); it != raw.end()) {
      base[key] = *it;
    } else {
      base.erase(key);
    }
  }
  // Replayed in the order they were made, so the last edit to an application wins.
  for (const auto& [id, kind] : appKindEdits_) applyAppKind(base, id, kind);
  raw = std::move(base);
  // The settings take over the other writer's values. The flag raised inside keeps these
  // assignments from starting another save.
  assignSettingsFromRaw();
  appProfiles = loadAppProfiles();
}

// Writes the whole configuration and then has the core reload it. On failure it sets errorMessage
// and returns false; the recorded edits are kept and go along with the next save that succeeds.
bool SettingsModel::save() {
  // Comes first because it may replace `raw`, including its version.
  mergeWithChangedFile();
  if (!raw.contains("SettingsVersion")) raw["SettingsVersion"] = kSettingsVersion;
  const fs::path path = configPath();
  std::error_code ec;
  fs::create_directories(dataDirectory_, ec);
  if (ec) {
    errorMessage = kSaveFailed + ec.message();
    return false;
  }
  std::string text;
  try {
    // dump() throws when a string is not valid UTF-8. The output is plain indented JSON.
    text = raw.dump(2) + "\n";
  } catch (const nlohmann::json::exception& e) {
    errorMessage = std::string(kSaveFailed) + e.what();
    return false;
  }
  if (configUnreadable_ && fs::exists(path)) {
    // The file the user could not load is kept beside the one that replaces it.
    fs::copy_file(path, path.string() + ".broken", fs::copy_options::overwrite_existing, ec);
    // Without the copy the save stops here, leaving the unreadable file in place.
    if (ec) {
      errorMessage = kSaveFailed + std::string("config.json.broken に写せませんでした: ") + ec.message();
      return false;
    }
  }
  std::string error;
  if (!platform::writeFileAtomically(path.string(), text, &error)) {
    errorMessage = kSaveFailed + error;
    return false;
  }
  configUnreadable_ = false;
  // Remembers the time of this write; otherwise the next save would take it for someone else's.
  configWriteTime_ = writeTimeOf(path);
  changedKeys_.clear();
  appKindEdits_.clear();
  errorMessage = std::nullopt;
  // Comes after the write, so that the core finds the new file. The function may be empty, as in a
  // setup without a core.
  if (core_.reloadSettings) core_.reloadSettings();
  return true;
}

void SettingsModel::resetToDefaults() {
  // Keeps the assignments below from saving one by one; a single save follows at the end.
  loading = true;
  enabled = true;
  liveConversion = true;
  autoCorrectAfterCommit = true;
  spaceAroundEnglish = false;
  sigilWordsDirect = true;
  translationCandidates = true;
  showCandidateMeanings = true;
  correctTypos = true;
  learningEnabled = true;
  tabPhrases = true;
  tabBuiltInPhrases = true;
  tabDateTimeAndCalculation = true;
  autoUserDictionary = true;
  autoUserDictionaryNotify = true;
  detectionLevel = DetectionLevelSetting::balanced;
  fileLog = false;
  logTypedText = false;
  flipLanguage = true;
  flipKey = FlipKey::controlSemicolon;
  loading = false;
  for (const char* key : kSettingKeys) {
    raw.erase(key);
    // Recording the removed keys makes the merge delete them from a file that was changed
    // meanwhile. Keys outside the list, such as the application kinds, remain.
    changedKeys_.insert(key);
  }
  save();
}

std::map<std::string, AppKind> SettingsModel::loadAppProfiles() const {
  std::map<std::string, AppKind> result;
  const nlohmann::ordered_json* profiles = profilesObject(raw);
  if (profiles == nullptr || !profiles->is_object()) return result;
  for (const auto& [name, value] : profiles->items()) {
    const std::string id = trimmedIdentifier(name);
    // Blank names and values that are not text are left out of the map but stay in `raw`, so a
    // save does not delete them.
    if (id.empty() || !value.is_string()) continue;
    // Kinds are matched in lower case. If two names are equal once trimmed, the later one wins.
    if (auto kind = appKindFromRawValue(lowercased(value.get<std::string>()))) result[id] = *kind;
  }
  return result;
}

// Sets the kind of one application, or removes it when `kind` is empty. A blank identifier changes
// nothing.
void SettingsModel::setAppKind(std::optional<AppKind> kind, std::string_view bundleIdentifier) {
  const std::string id = trimmedIdentifier(bundleIdentifier);
  if (id.empty()) return;
  applyAppKind(raw, id, kind);
  changedKeys_.insert("AppProfiles");
  // Kept as a single edit so that a merge can repeat it on the file's newer list.
  appKindEdits_.emplace_back(id, kind);
  save();
  // Rebuilt from `raw` after the save, because a merge may have brought in other entries; this
  // happens even if the save failed.
  appProfiles = loadAppProfiles();
}

}  // namespace norvanta
