// The process-wide services of settings, learning, dictionaries, the former installation
// and the external converter that the C interface reaches.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/session/IKanjiConverter.h"
#include "core/session/SessionFactory.h"
#include "core/session/SessionShared.h"

namespace vastrel {
class MozcConverter;
}

namespace vastrel {

struct AutoEntry {
  int Kind = 0;  // 0 word with reading, 1 English, 2 Japanese
  std::u16string Reading;
  std::u16string Word;
};

class ICoreServices {
 public:
  virtual ~ICoreServices() = default;
  // Each throws on failure; the interface logs it and answers with its failure value.
  virtual void ResetConversionLearning() = 0;
  // Newest first.
  virtual std::vector<AutoEntry> AutoDictionaryEntries() = 0;
  // Forgets the entry and never registers it again; whether anything changed.
  virtual bool ForgetAutoWord(int kind, std::u16string_view reading, std::u16string_view word) = 0;
  // Whether the automatic dictionary registers words through the host (RegisterAutoWord).
  virtual void SetAutoRegister(bool on) = 0;
  virtual void ReloadSettings() = 0;
  // Reading and phrase of each built-in Tab phrase, in table order.
  virtual std::vector<std::pair<std::u16string, std::u16string>> BuiltinPhrases() = 0;
  // The import result JSON.
  virtual std::u16string ImportFromVastrel(bool apply) = 0;
  // The import result JSON when the one-time import ran now, else nothing.
  virtual std::optional<std::u16string> ImportFromVastrelOnce() = 0;
  // Sets up the external conversion helper; whether its program exists.
  virtual bool InitExternalConverter(std::u16string_view helperPath, const std::optional<std::u16string>& profile) = 0;
  // The external converter and its candidate source when one is set up, else a null converter.
  virtual std::pair<std::shared_ptr<IKanjiConverter>, CandidateSource> ExternalConverter() = 0;
};

// A stand-in without stores, for embedders and tests: reloading the settings applies their
// log settings; the stores have nothing to read or change.
class InterimCoreServices final : public ICoreServices {
 public:
  // Reads the settings file and switches the log: file output to `logFile` when FileLog is on,
  // typed-text recording as LogTypedText says.
  static void ApplyLogSettings(const std::filesystem::path& settingsFile, const std::filesystem::path& logFile);

  void ResetConversionLearning() override {}
  std::vector<AutoEntry> AutoDictionaryEntries() override { return {}; }
  bool ForgetAutoWord(int, std::u16string_view, std::u16string_view) override { return false; }
  void SetAutoRegister(bool) override {}
  void ReloadSettings() override;
  std::vector<std::pair<std::u16string, std::u16string>> BuiltinPhrases() override { return {}; }
  std::u16string ImportFromVastrel(bool) override;
  std::optional<std::u16string> ImportFromVastrelOnce() override { return std::nullopt; }
  bool InitExternalConverter(std::u16string_view, const std::optional<std::u16string>&) override { return false; }
  std::pair<std::shared_ptr<IKanjiConverter>, CandidateSource> ExternalConverter() override { return {}; }
};

// The services over the process-wide shared part of the sessions and the external converter.
class VastrelCoreServices final : public ICoreServices {
 public:
  VastrelCoreServices();
  explicit VastrelCoreServices(std::shared_ptr<SessionShared> shared) : shared_(std::move(shared)) {}

  void ResetConversionLearning() override;
  std::vector<AutoEntry> AutoDictionaryEntries() override;
  bool ForgetAutoWord(int kind, std::u16string_view reading, std::u16string_view word) override;
  void SetAutoRegister(bool on) override;
  void ReloadSettings() override;
  std::vector<std::pair<std::u16string, std::u16string>> BuiltinPhrases() override;
  std::u16string ImportFromVastrel(bool apply) override;
  std::optional<std::u16string> ImportFromVastrelOnce() override;
  // Keeps the converter only when its helper program exists: an unavailable one would make
  // every later session convert nothing although the host's callback could.
  bool InitExternalConverter(std::u16string_view helperPath, const std::optional<std::u16string>& profile) override;
  std::pair<std::shared_ptr<IKanjiConverter>, CandidateSource> ExternalConverter() override;

 private:
  std::shared_ptr<SessionShared> shared_;
  std::mutex gate_;
  std::shared_ptr<MozcConverter> external_;
};

class CoreServices final {
 public:
  CoreServices() = delete;
  // Shared, so a replacement never pulls the services from under a running call.
  static std::shared_ptr<ICoreServices> Current();
  // Replaces the services (null restores the default ones); for tests and embedders.
  static void Set(std::shared_ptr<ICoreServices> services);
};

}  // namespace vastrel
