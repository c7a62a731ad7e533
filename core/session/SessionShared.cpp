#include "core/session/SessionShared.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "core/config/AppPaths.h"
#include "core/learning/VastrelMigration.h"
#include "core/session/HostCallbacks.h"
#include "core/session/Log.h"
#include "core/session/SessionUserDictionary.h"
#include "core/support/Utf.h"

namespace vastrel {

namespace fs = std::filesystem;

SessionShared::SessionShared(Folders folders)
    : folders_(std::move(folders)),
      settings_(std::make_shared<const Settings>()),
      heldSettings_(settings_.load().get()),
      history_([](const fs::path& p) { return std::make_unique<ConversionHistory>(p); }),
      languages_([](const fs::path& p) { return std::make_unique<LanguageMemory>(p); }),
      translations_([](const fs::path& p) { return std::make_unique<vastrel::TranslationHistory>(p); }) {}

std::shared_ptr<SessionShared> SessionShared::Process() {
  static const std::shared_ptr<SessionShared> shared = std::make_shared<SessionShared>(
      Folders{AppPaths::DataDirectory(), AppPaths::OldDataDirectory(), AppPaths::VastrelDataDirectory()});
  return shared;
}

void SessionShared::SetSettings(Settings settings) {
  auto next = std::make_shared<const Settings>(std::move(settings));
  std::lock_guard lock(gate_);
  heldSettings_.store(next.get(), std::memory_order_release);
  // The replaced record stays alive with this part: a reader may still hold it by address.
  retiredSettings_.push_back(settings_.exchange(std::move(next)));
}

// Read many times a key: the atomic shared record's lock and counts cost more than the reads.
// A plain address, not a per-thread cache: thread-local data of a library the host unloads
// is left behind in every thread that read it.
const Settings& SessionShared::HeldSettings() const { return *heldSettings_.load(std::memory_order_acquire); }

void SessionShared::ReloadSettings() {
  std::lock_guard lock(gate_);
  Settings settings = Settings::Load(folders_.Data / "config.json");
  Log::SetFileOutput(settings.FileLog ? std::optional(folders_.Data / "vastrel.log") : std::nullopt);
  Log::SetRecordText(settings.LogTypedText);
  SetSettings(std::move(settings));
}

std::optional<fs::path> SessionShared::TakeOverSource(const std::optional<fs::path>& folder) const {
  if (!folder || folder->empty() || !AppPaths::MayTakeOverFrom(*folder, folders_.Data)) return std::nullopt;
  return folder;
}

void SessionShared::PrepareDataDirectory() {
  std::lock_guard lock(gate_);
  if (const auto old = TakeOverSource(folders_.Old)) AppPaths::MigrateFromOldName(*old, folders_.Data);
  std::string error;
  if (!AppPaths::PrepareDataDirectory(folders_.Data, &error)) Log::Warn("データのフォルダーを作れませんでした: " + error);
  // Once a process: what a crash between writing and renaming left is swept, an hour on, so a
  // write of another process still running keeps its temporary.
  if (!swept_) {
    swept_ = true;
    AppPaths::SweepStaleTemporaries(folders_.Data, fs::file_time_type::clock::now() - std::chrono::hours(1));
  }
  if (const auto source = TakeOverSource(folders_.Vastrel)) {
    UserDictionaryFiles files;
    VastrelMigration(files).RunOnce(*source, folders_.Data);
  }
}

std::shared_ptr<ConversionHistory> SessionShared::History() {
  std::lock_guard lock(gate_);
  return Alias(history_.Get(folders_.Data / "conversions.json"));
}

std::shared_ptr<LanguageMemory> SessionShared::Languages() {
  std::lock_guard lock(gate_);
  return Alias(languages_.Get(folders_.Data / "languages.json"));
}

std::shared_ptr<TranslationHistory> SessionShared::Translations() {
  std::lock_guard lock(gate_);
  return Alias(translations_.Get(folders_.Data / "translations.json"));
}

std::shared_ptr<AutoDictionary> SessionShared::AutoDictionary() {
  std::lock_guard lock(gate_);
  if (!autoDictionary_) {
    autoDictionary_ = std::make_unique<vastrel::AutoDictionary>(folders_.Data / "autodict.json");
    autoDictionary_->Enabled = [weak = weak_from_this()] {
      const auto self = weak.lock();
      if (!self) return false;
      const auto settings = self->CurrentSettings();
      return settings->AutoUserDictionary && settings->LearningEnabled;
    };
    ApplyRegister();
  }
  return Alias(*autoDictionary_);
}

void SessionShared::SetAutoRegister(bool on) {
  std::lock_guard lock(gate_);
  autoRegister_ = on;
  if (autoDictionary_) ApplyRegister();
}

void SessionShared::ApplyRegister() {
  if (!autoRegister_) {
    autoDictionary_->Register = nullptr;
    return;
  }
  autoDictionary_->Register = [](const AutoWord& word) {
    return static_cast<AutoRegisterResult>(RegisterAutoWord(static_cast<int>(word.Kind), word.Reading, word.Word));
  };
}

void SessionShared::ResetConversionLearning() {
  std::lock_guard lock(gate_);
  // The copy set aside from a damaged file holds learnt conversions too.
  std::error_code ec;
  std::filesystem::remove(folders_.Data / "conversions.json.broken", ec);
  if (auto* held = history_.Current()) {
    // Clearing saves the empty store; the next session creation then merges nothing back.
    held->Clear();
    history_.Get(folders_.Data / "conversions.json");
    return;
  }
  ConversionHistory(folders_.Data / "conversions.json").Clear();
}

VastrelImportResult SessionShared::ImportFromVastrel(bool apply) {
  std::lock_guard lock(gate_);
  // Asked for by the user: the predecessor's folder wherever the data directory is. Only the
  // automatic takeover keeps to sibling folders; the import itself refuses the data folder.
  const auto& source = folders_.Vastrel;
  if (!source || source->empty()) return VastrelImportResult::NotFound(u"");
  UserDictionaryFiles files;
  VastrelImportResult result = VastrelMigration(files).Import(*source, folders_.Data, apply, history_.Current(),
                                                              languages_.Current(), translations_.Current());
  if (apply && result.ConfigKeys > 0) ReloadSettings();
  return result;
}

std::optional<VastrelImportResult> SessionShared::ImportFromVastrelOnce() {
  std::lock_guard lock(gate_);
  if (const auto old = TakeOverSource(folders_.Old)) AppPaths::MigrateFromOldName(*old, folders_.Data);
  const auto source = TakeOverSource(folders_.Vastrel);
  if (!source) return std::nullopt;
  UserDictionaryFiles files;
  return VastrelMigration(files).RunOnce(*source, folders_.Data);
}

}  // namespace vastrel
