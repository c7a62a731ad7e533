// A settings model over a temporary data folder, with a core, a notification bus and a
// workspace that only record what they are asked.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "platform/NotificationBus.h"
#include "platform/Workspace.h"

namespace norvanta::testing {

// Plays the core for a model under test: a test fills entries beforehand and reads reloads and
// forgotten afterwards to see what the model asked for.
struct RecordingCore {
  int reloads = 0;
  std::vector<AutoWord> entries;
  std::vector<AutoWord> forgotten;

  // The callbacks capture this, so the link works only while this object lives and stays where it
  // is.
  SettingsCoreLink link() {
    SettingsCoreLink l;
    l.reloadSettings = [this] { ++reloads; };
    l.autoDictionaryEntries = [this] { return entries; };
    l.autoDictionaryForget = [this](const AutoWord& word) {
      forgotten.push_back(word);
      // With the word gone from entries, the next autoDictionaryEntries call answers without it.
      std::erase(entries, word);
      return true;
    };
    return l;
  }
};

class SettingsBench {
 public:
  SettingsBench() {
    changedToken_ = bus.addObserver(platform::kUserDictionaryChanged, nullptr, [this] { ++changes; });
  }
  ~SettingsBench() { bus.removeObserver(changedToken_); }

  const std::filesystem::path& data() const { return folder.path(); }
  std::filesystem::path file(const std::string& name) const { return folder.path() / name; }
  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(file(name).parent_path());
    writeFile(file(name), bytes);
  }
  std::string read(const std::string& name) const { return readFile(file(name)); }
  nlohmann::ordered_json config() const { return nlohmann::ordered_json::parse(read("config.json")); }

  // A fresh model, loaded from the folder as it is now.
  SettingsModel& model() {
    // Each call replaces the model of the call before, so a reference kept from that one dangles.
    // Files written before the call are there for the new model to load.
    SettingsModel::Setup setup;
    setup.dataDirectory = folder.path();
    setup.core = core.link();
    setup.bus = &bus;
    setup.workspace = &workspace;
    model_ = std::make_unique<SettingsModel>(std::move(setup));
    return *model_;
  }

  // The model gets pointers and callbacks into these members. They are declared before model_, so
  // they are destroyed after it.
  TestFolder folder;
  RecordingCore core;
  platform::InProcessNotificationBus bus;
  platform::FakeWorkspace workspace;
  int changes = 0;

 private:
  std::unique_ptr<SettingsModel> model_;
  platform::NotificationBus::Token changedToken_ = 0;
};

}  // namespace norvanta::testing
