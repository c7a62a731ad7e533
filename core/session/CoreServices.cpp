/*
 * Keeps the current process-wide services and implements the default ones, which mostly forward to
 * the shared session state and turn its results into plain entries, pairs and JSON text. The
 * external converter is the exception: InitExternalConverter installs it and ExternalConverter
 * wraps it for a session, giving an empty pair until that has succeeded. Two locks keep this
 * apart: g_gate guards which services are current, gate_ which converter is installed.
 */
#include "core/session/CoreServices.h"

#include <mutex>

#include "core/config/AppPaths.h"
#include "core/config/Settings.h"
#include "core/learning/TabCompletionSource.h"
#include "core/session/CallbackConverter.h"
#include "core/session/ExternalConverter.h"
#include "core/session/HostCallbacks.h"
#include "core/support/Utf.h"
#include "core/session/Log.h"

namespace vastrel {
namespace {

std::mutex g_gate;
std::shared_ptr<ICoreServices> g_services;

}  // namespace

void InterimCoreServices::ApplyLogSettings(const std::filesystem::path& settingsFile,
                                           const std::filesystem::path& logFile) {
  const Settings settings = Settings::Load(settingsFile);
  // An absent path switches file output off, so a reload also ends logging that an earlier one
  // began.
  Log::SetFileOutput(settings.FileLog ? std::optional(logFile) : std::nullopt);
  Log::SetRecordText(settings.LogTypedText);
}

void InterimCoreServices::ReloadSettings() { ApplyLogSettings(AppPaths::ConfigFile(), AppPaths::LogFile()); }

// Nothing found to import: the same shape a real import gives for a missing installation.
std::u16string InterimCoreServices::ImportFromVastrel(bool) {
  return u"{\"found\":false,\"source\":\"\",\"userWords\":0,\"userWordsDuplicate\":0,\"englishWords\":0,"
         u"\"japaneseWords\":0,\"conversions\":0,\"translations\":0,\"languages\":0,\"modelPrefixes\":0,"
         u"\"configKeys\":0}";
}

VastrelCoreServices::VastrelCoreServices() : shared_(SessionShared::Process()) {}

void VastrelCoreServices::ResetConversionLearning() { shared_->ResetConversionLearning(); }

std::vector<AutoEntry> VastrelCoreServices::AutoDictionaryEntries() {
  std::vector<AutoEntry> entries;
  for (const auto& w : shared_->AutoDictionary()->Registered())
    entries.push_back({static_cast<int>(w.Kind), w.Reading, w.Word});
  return entries;
}

// Takes the number that AutoDictionaryEntries made from the enum, so both casts must keep to the
// same AutoWordKind values.
bool VastrelCoreServices::ForgetAutoWord(int kind, std::u16string_view reading, std::u16string_view word) {
  return shared_->AutoDictionary()->Forget(static_cast<AutoWordKind>(kind), reading, word);
}

void VastrelCoreServices::SetAutoRegister(bool on) { shared_->SetAutoRegister(on); }

void VastrelCoreServices::ReloadSettings() { shared_->ReloadSettings(); }

std::vector<std::pair<std::u16string, std::u16string>> VastrelCoreServices::BuiltinPhrases() {
  std::vector<std::pair<std::u16string, std::u16string>> phrases;
  for (const auto& p : TabCompletionSource::BuiltInPhrases())
    phrases.emplace_back(std::u16string(p.Reading), std::u16string(p.Phrase));
  return phrases;
}

std::u16string VastrelCoreServices::ImportFromVastrel(bool apply) {
  return ToUtf16(shared_->ImportFromVastrel(apply).ToJson());
}

std::optional<std::u16string> VastrelCoreServices::ImportFromVastrelOnce() {
  const auto result = shared_->ImportFromVastrelOnce();
  if (!result) return std::nullopt;
  return ToUtf16(result->ToJson());
}

bool VastrelCoreServices::InitExternalConverter(std::u16string_view helperPath,
                                                const std::optional<std::u16string>& profile) {
  // Without a profile the helper gets the "mozc" folder inside the shared data directory.
  const std::filesystem::path profileDirectory =
      profile ? std::filesystem::path(ToUtf8(*profile)) : shared_->DataDirectory() / "mozc";
  auto converter = std::make_shared<MozcConverter>(std::filesystem::path(ToUtf8(helperPath)), profileDirectory);
  std::shared_ptr<MozcConverter> previous;
  {
    std::lock_guard lock(gate_);
    // The old converter is taken out even if the new one turns out not to be installed, so a
    // failed call leaves none in place. Disposal and warm-up come after the lock is released, so
    // they do not hold up ExternalConverter.
    previous = std::move(external_);
    if (converter->IsInstalled()) external_ = converter;
  }
  // Sessions may still hold the previous converter; its process ends now all the same.
  if (previous) previous->Dispose();
  if (!converter->IsInstalled()) {
    Log::Warn(u"Mozc の変換ヘルパーが見つかりません: " + std::u16string(helperPath));
    return false;
  }
  converter->WarmUp();
  return true;
}

std::pair<std::shared_ptr<IKanjiConverter>, CandidateSource> VastrelCoreServices::ExternalConverter() {
  std::shared_ptr<MozcConverter> mozc;
  {
    std::lock_guard lock(gate_);
    // The copied pointer keeps the converter object alive if another thread replaces it right
    // after the lock.
    mozc = external_;
  }
  if (!mozc || !mozc->IsAvailable()) return {};
  // While the helper is out of use (it failed three times, or cannot run), the host's
  // converter takes over, so conversion never silently yields nothing.
  auto hybrid = std::make_shared<HybridConverter>(
      [] { return ConversionEngine::Mozc; }, mozc, std::make_shared<CallbackConverter>(),
      [](std::u16string_view reading) { return MoreCandidates(reading); });
  // Both halves use the same hybrid, and the function holds its own reference, so it works even if
  // the caller keeps only that.
  return {hybrid, [hybrid](std::u16string_view reading) { return hybrid->Candidates(reading); }};
}

std::shared_ptr<ICoreServices> CoreServices::Current() {
  std::lock_guard lock(g_gate);
  // Created under the lock, so callers racing for the first use get the same object. After a reset
  // to null, the new one starts without an external converter.
  if (!g_services) g_services = std::make_shared<VastrelCoreServices>();
  return g_services;
}

void CoreServices::Set(std::shared_ptr<ICoreServices> services) {
  std::lock_guard lock(g_gate);
  g_services = std::move(services);
}

}  // namespace vastrel
