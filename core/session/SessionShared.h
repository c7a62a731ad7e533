// What all sessions of one data directory share: the current settings, the three learning
// stores, the automatic dictionary, and the steps that prepare the data directory (the
// move from the former name and the one-time import of the predecessor's data).
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/config/Settings.h"
#include "core/learning/AutoDictionary.h"
#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/SharedStore.h"
#include "core/learning/TranslationHistory.h"
#include "core/learning/VastrelImportResult.h"
#include "core/session/SessionTables.h"

namespace vastrel {

class SessionShared final : public std::enable_shared_from_this<SessionShared> {
 public:
  struct Folders {
    std::filesystem::path Data;
    // The former product name's folder and the predecessor's folder; absent: none.
    std::optional<std::filesystem::path> Old;
    std::optional<std::filesystem::path> Vastrel;
  };

  explicit SessionShared(Folders folders);
  SessionShared(const SessionShared&) = delete;
  SessionShared& operator=(const SessionShared&) = delete;

  // The process-wide instance over the data directory of AppPaths.
  static std::shared_ptr<SessionShared> Process();

  const std::filesystem::path& DataDirectory() const { return folders_.Data; }
  std::filesystem::path DictionariesDirectory() const { return folders_.Data / "dictionaries"; }

  // Replaced whole by every reload; a default record until the first one.
  std::shared_ptr<const Settings> CurrentSettings() const { return settings_.load(); }
  // The current record without touching a shared count. Valid while this shared part lives:
  // every record a reload replaces is kept until then.
  const Settings& HeldSettings() const;
  // Reads "config.json" and applies its log settings.
  void ReloadSettings();
  void SetSettings(Settings settings);

  // The move from the former name, the data directory itself and the one-time import,
  // in that order. Takes over only from sibling folders, so an overridden data directory
  // never swallows the user's real data.
  void PrepareDataDirectory();

  // Each store is loaded by its first use and merged with its file whenever the file's
  // last-write time changed since it was last read.
  std::shared_ptr<ConversionHistory> History();
  std::shared_ptr<LanguageMemory> Languages();
  std::shared_ptr<vastrel::TranslationHistory> Translations();
  // Created on first use; enabled while AutoUserDictionary and LearningEnabled are both on.
  std::shared_ptr<vastrel::AutoDictionary> AutoDictionary();
  // Whether the automatic dictionary registers words through the host's callback.
  void SetAutoRegister(bool on);

  // The read-only tables over DictionariesDirectory(), shared by the sessions made while its
  // files stay the same.
  std::shared_ptr<const SessionTables> Tables() const { return SessionTables::Shared(DictionariesDirectory()); }

  void ResetConversionLearning();
  VastrelImportResult ImportFromVastrel(bool apply);
  // The result when the one-time import ran now.
  std::optional<VastrelImportResult> ImportFromVastrelOnce();

 private:
  template <class Store>
  std::shared_ptr<Store> Alias(Store& store) {
    return std::shared_ptr<Store>(shared_from_this(), &store);
  }
  std::optional<std::filesystem::path> TakeOverSource(const std::optional<std::filesystem::path>& folder) const;
  void ApplyRegister();

  // Session creations and the process-wide calls may come from different threads; the
  // stores themselves are used by one thread at a time.
  std::recursive_mutex gate_;
  Folders folders_;
  // The data folder's stale temporaries were swept (under gate_).
  bool swept_ = false;
  std::atomic<std::shared_ptr<const Settings>> settings_;
  // The record settings_ holds, by address (set under gate_ with it).
  std::atomic<const Settings*> heldSettings_;
  // Every record a reload replaced (under gate_): one per reload, kept so no held address dangles.
  std::vector<std::shared_ptr<const Settings>> retiredSettings_;
  SharedStore<ConversionHistory> history_;
  SharedStore<LanguageMemory> languages_;
  SharedStore<vastrel::TranslationHistory> translations_;
  std::unique_ptr<vastrel::AutoDictionary> autoDictionary_;
  bool autoRegister_ = false;
};

}  // namespace vastrel
