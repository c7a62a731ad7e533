#include "core/session/CoreServices.h"

#include <mutex>

#include "core/config/AppPaths.h"
#include "core/config/Settings.h"
#include "core/session/Log.h"

namespace vastrel {
namespace {

std::mutex g_gate;
std::shared_ptr<ICoreServices> g_services;

}  // namespace

void InterimCoreServices::ApplyLogSettings(const std::filesystem::path& settingsFile,
                                           const std::filesystem::path& logFile) {
  const Settings settings = Settings::Load(settingsFile);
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

std::shared_ptr<ICoreServices> CoreServices::Current() {
  std::lock_guard lock(g_gate);
  if (!g_services) g_services = std::make_shared<InterimCoreServices>();
  return g_services;
}

void CoreServices::Set(std::shared_ptr<ICoreServices> services) {
  std::lock_guard lock(g_gate);
  g_services = std::move(services);
}

}  // namespace vastrel
