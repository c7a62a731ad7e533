// The system's text input sources: which input methods are installed, which of their sources
// the user enabled ("AppleEnabledInputSources") and which one is selected. On this platform
// the list is a registry file that every input method shares; other entries than ours are
// carried through untouched.
#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kInputMethodKind = "Keyboard Input Method";
inline constexpr const char* kInputModeKind = "Input Mode";
// Posted on the distributed notifications after the selected source changed.
inline constexpr const char* kSelectedInputSourceChanged = "SelectedKeyboardInputSourceChanged";

struct InputSource {
  std::string bundleID;
  std::optional<std::string> inputMode;
  std::string kind;
  bool operator==(const InputSource&) const = default;
};

class TextInputSources {
 public:
  // Statuses of the operations besides 0.
  static constexpr int kNotAnInputMethod = -50;  // no bundle identifier at the path
  static constexpr int kStoreUnavailable = -1;   // the registry cannot be read or written

  virtual ~TextInputSources() = default;
  // The sources of a bundle: every installed one, or only those also in the enabled list.
  std::vector<InputSource> sources(const std::string& bundleID, bool includeAllInstalled);
  // Installs the sources of the input method at `bundlePath`: the method and its Japanese mode.
  virtual int registerBundle(const std::string& bundlePath);
  // Adds the source to the enabled list unless it is there already.
  int enable(const InputSource& source);
  int select(const InputSource& source);
  std::optional<InputSource> current();
  // "AppleEnabledInputSources" as stored (a missing one is an empty list); nothing when the
  // store cannot be read, so that nobody rewrites what they could not read.
  std::optional<nlohmann::json> enabledList();
  bool setEnabledList(const nlohmann::json& list);

 protected:
  // The whole document; nothing when it exists but cannot be read.
  virtual std::optional<nlohmann::json> load() = 0;
  virtual bool store(const nlohmann::json& document) = 0;
  // The identifier of the bundle at a path.
  virtual std::optional<std::string> bundleIdentifier(const std::string& bundlePath);

  // Each change reads, edits and replaces the whole document: one at a time in this process (the
  // launch repair writes from a background queue while the keeper selects on the main one).
  std::mutex changing_;
};

// The registry file, read afresh for every question and replaced atomically on every change.
class FileTextInputSources final : public TextInputSources {
 public:
  explicit FileTextInputSources(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 protected:
  std::optional<nlohmann::json> load() override;
  bool store(const nlohmann::json& document) override;

 private:
  std::string path_;
};

// The registry in memory, with the failures a test wants to see.
class FakeTextInputSources final : public TextInputSources {
 public:
  nlohmann::json document = nlohmann::json::object();
  bool unreadable = false;
  // Registering answers this status instead of installing anything.
  int registerStatus = 0;
  // Registering answers 0 but installs nothing (a system that never enables the source).
  bool registerIgnored = false;
  int writes = 0;

  int registerBundle(const std::string& bundlePath) override {
    if (registerStatus != 0 || registerIgnored) return registerStatus;
    return TextInputSources::registerBundle(bundlePath);
  }

 protected:
  std::optional<nlohmann::json> load() override {
    if (unreadable) return std::nullopt;
    return document;
  }
  bool store(const nlohmann::json& d) override {
    document = d;
    ++writes;
    return true;
  }
};

// "$XDG_CONFIG_HOME/text-input-sources.json", or under "$HOME/.config" when that is unset.
std::string defaultTextInputSourcesPath();
// The process's input sources; tests may substitute their own.
TextInputSources& textInputSources();
void setTextInputSourcesForTesting(TextInputSources* sources);

}  // namespace platform
