/*
 * Answers questions about the input source registry and edits it as one JSON document. Questions
 * and changes both work on a copy from load(); a change holds changing_ from there until store()
 * returns, so two edits in this process cannot drop each other's work, while readers take no lock.
 * The base class reaches the document only through the virtual load() and store(), which the
 * file-backed class implements as a fresh read and a whole-file replacement. When load() yields
 * nothing, a change ends before it stores anything.
 */
#include "platform/TextInputSources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/NotificationBus.h"
#include "platform/SystemLog.h"

namespace platform {

namespace {

using nlohmann::json;

constexpr const char* kInstalledKey = "InstalledInputSources";
constexpr const char* kEnabledKey = "AppleEnabledInputSources";
constexpr const char* kSelectedKey = "SelectedInputSource";

json entryOf(const InputSource& source) {
  json entry = json::object();
  entry["Bundle ID"] = source.bundleID;
  if (source.inputMode) entry["Input Mode"] = *source.inputMode;
  entry["InputSourceKind"] = source.kind;
  return entry;
}

// Only a string "Bundle ID" is required. A mode or kind of another type counts as absent: {"Bundle
// ID": "a", "Input Mode": 7} gives a source with no mode and an empty kind.
std::optional<InputSource> sourceOf(const json& entry) {
  if (!entry.is_object()) return std::nullopt;
  const auto id = entry.find("Bundle ID");
  if (id == entry.end() || !id->is_string()) return std::nullopt;
  InputSource source;
  source.bundleID = id->get<std::string>();
  if (const auto mode = entry.find("Input Mode"); mode != entry.end() && mode->is_string()) {
    source.inputMode = mode->get<std::string>();
  }
  if (const auto kind = entry.find("InputSourceKind"); kind != entry.end() && kind->is_string()) {
    source.kind = kind->get<std::string>();
  }
  return source;
}

// The array under `key`, or an empty one when it is missing or not an array.
json arrayAt(const json& document, const char* key) {
  const auto it = document.find(key);
  return it != document.end() && it->is_array() ? *it : json::array();
}

// The kind is left out of the comparison, so an entry with the same bundle and mode matches even
// if its kind differs or is missing. An entry that sourceOf() rejects matches nothing.
bool sameSource(const json& entry, const InputSource& source) {
  const auto other = sourceOf(entry);
  return other && other->bundleID == source.bundleID && other->inputMode == source.inputMode;
}

}  // namespace

// Results keep the order of the installed list. An unreadable registry gives the same empty answer
// as a bundle with nothing installed.
std::vector<InputSource> TextInputSources::sources(const std::string& bundleID, bool includeAllInstalled) {
  const auto document = load();
  if (!document) return {};
  const json enabled = arrayAt(*document, kEnabledKey);
  std::vector<InputSource> found;
  for (const auto& entry : arrayAt(*document, kInstalledKey)) {
    const auto source = sourceOf(entry);
    if (!source || source->bundleID != bundleID) continue;
    const bool isEnabled =
        std::any_of(enabled.begin(), enabled.end(), [&](const json& e) { return sameSource(e, *source); });
    if (includeAllInstalled || isEnabled) found.push_back(*source);
  }
  return found;
}

std::optional<std::string> TextInputSources::bundleIdentifier(const std::string& bundlePath) {
  return FileBundle(bundlePath).identifier();
}

// Drops the bundle's earlier entries and appends fresh ones, so registering again, even from
// another path, leaves no duplicates. Entries of other bundles, and those sourceOf() cannot
// interpret, are copied as they are and in order. The enabled list is not touched.
int TextInputSources::registerBundle(const std::string& bundlePath) {
  const auto identifier = bundleIdentifier(bundlePath);
  if (!identifier || identifier->empty()) return kNotAnInputMethod;
  std::lock_guard lock(changing_);
  auto document = load();
  if (!document) return kStoreUnavailable;
  json installed = json::array();
  for (const auto& entry : arrayAt(*document, kInstalledKey)) {
    const auto source = sourceOf(entry);
    if (!source || source->bundleID != *identifier) installed.push_back(entry);
  }
  // For the identifier "a.b" this adds "a.b" without a mode and "a.b" with the mode
  // "a.b.Japanese".
  for (const InputSource& source : {InputSource{*identifier, std::nullopt, kInputMethodKind},
                                    InputSource{*identifier, *identifier + ".Japanese", kInputModeKind}}) {
    json entry = entryOf(source);
    entry["Bundle Path"] = bundlePath;
    installed.push_back(std::move(entry));
  }
  (*document)[kInstalledKey] = std::move(installed);
  return store(*document) ? 0 : kStoreUnavailable;
}

int TextInputSources::enable(const InputSource& source) {
  std::lock_guard lock(changing_);
  auto document = load();
  if (!document) return kStoreUnavailable;
  json enabled = arrayAt(*document, kEnabledKey);
  // A source that is already listed counts as success, and the registry is not rewritten.
  if (std::any_of(enabled.begin(), enabled.end(), [&](const json& e) { return sameSource(e, source); })) return 0;
  enabled.push_back(entryOf(source));
  (*document)[kEnabledKey] = std::move(enabled);
  return store(*document) ? 0 : kStoreUnavailable;
}

int TextInputSources::select(const InputSource& source) {
  {
    std::lock_guard lock(changing_);
    auto document = load();
    if (!document) return kStoreUnavailable;
    (*document)[kSelectedKey] = entryOf(source);
    if (!store(*document)) return kStoreUnavailable;
  }
  // Posted after the store, so a listener that asks current() can find the new source, and outside
  // the lock, because changing_ is not recursive and a handler run from here could not take it
  // again.
  distributedNotifications().post(kSelectedInputSourceChanged);
  return 0;
}

std::optional<InputSource> TextInputSources::current() {
  const auto document = load();
  if (!document) return std::nullopt;
  const auto it = document->find(kSelectedKey);
  if (it == document->end()) return std::nullopt;
  return sourceOf(*it);
}

std::optional<json> TextInputSources::enabledList() {
  const auto document = load();
  if (!document) return std::nullopt;
  const auto it = document->find(kEnabledKey);
  if (it == document->end()) return json::array();
  // A list that is no list is not ours to replace.
  if (!it->is_array()) return std::nullopt;
  return *it;
}

// Loads the document again so that only the enabled list is replaced and the other keys stay as
// they are stored now.
bool TextInputSources::setEnabledList(const json& list) {
  std::lock_guard lock(changing_);
  auto document = load();
  if (!document) return false;
  (*document)[kEnabledKey] = list;
  return store(*document);
}

std::optional<json> FileTextInputSources::load() {
  std::string error;
  const auto bytes = readFile(path_, &error);
  if (!bytes) {
    // A file that does not exist is an empty registry, which lets the first change create it. Any
    // other read error yields nothing, which stops the callers from storing.
    if (errno == ENOENT) return json::object();
    systemLog().write("入力ソースの一覧を読めません: " + error);
    return std::nullopt;
  }
  // With exceptions turned off, malformed text comes back as a discarded value. Valid JSON such as
  // [1, 2] is refused too, since the callers look up keys.
  json document = json::parse(*bytes, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    systemLog().write("入力ソースの一覧が読めない形式です: " + path_);
    return std::nullopt;
  }
  return document;
}

bool FileTextInputSources::store(const json& document) {
  std::string error;
  if (writeFileAtomically(path_, document.dump(2) + "\n", &error)) return true;
  systemLog().write("入力ソースの一覧を書けません: " + error);
  return false;
}

std::string defaultTextInputSourcesPath() {
  // A relative value is ignored like an unset one: "conf" with HOME "/home/u" gives
  // "/home/u/.config/text-input-sources.json".
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/text-input-sources.json";
  }
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr && *home == '/' ? home : "/tmp") + "/.config/text-input-sources.json";
}

namespace {
std::atomic<TextInputSources*> testSources{nullptr};
}

TextInputSources& textInputSources() {
  if (auto* sources = testSources.load()) return *sources;
  static FileTextInputSources sources(defaultTextInputSourcesPath());
  return sources;
}

void setTextInputSourcesForTesting(TextInputSources* sources) { testSources.store(sources); }

}  // namespace platform
