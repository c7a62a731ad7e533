// A converter that drives an external conversion helper over a line protocol on its
// standard input and output, and a converter that combines it with another one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/config/SettingsEnums.h"
#include "core/session/ExternalProcess.h"
#include "core/session/IKanjiConverter.h"
#include "core/session/ILearningConverter.h"

namespace vastrel {

// While one lives on a thread, the helper's exchanges on that thread share one wait of at
// most `limit`: the C interface opens one for every session call, so a key never waits for
// the helper longer than one reply may take. Inside it a start that is still under way is
// left running for the next call, and a helper that failed to start is not started again.
// The outermost one counts.
class HelperWaitLimit final {
 public:
  explicit HelperWaitLimit(std::chrono::milliseconds limit);
  HelperWaitLimit();  // the reply time-out
  ~HelperWaitLimit();
  HelperWaitLimit(const HelperWaitLimit&) = delete;
  HelperWaitLimit& operator=(const HelperWaitLimit&) = delete;

 private:
  bool outer_;
};

class MozcConverter final : public IKanjiConverter, public ILearningConverter {
 public:
  static constexpr char16_t UnitSeparator = 0x1F;
  static constexpr char16_t RecordSeparator = 0x1E;
  static constexpr int TimeoutMs = 1500;
  static constexpr int StartTimeoutMs = 10000;
  static constexpr int ExitTimeoutMs = 1000;
  static constexpr int SaveEvery = 5;
  static constexpr int MaxFailures = 3;
  static constexpr size_t MaxCached = 512;
  // Outside a wait limit the start is awaited in turns this long, so a key call gets the
  // helper's lock in between.
  static constexpr int StartTurnMs = 50;

  struct Timeouts {
    int Reply = TimeoutMs;
    int Start = StartTimeoutMs;
    int Exit = ExitTimeoutMs;
  };

  struct Segment {
    std::u16string Reading;
    std::vector<std::u16string> Candidates;
    bool operator==(const Segment&) const = default;
  };

  // Starts nothing yet.
  MozcConverter(std::filesystem::path helperPath, std::optional<std::filesystem::path> profileDirectory)
      : MozcConverter(std::move(helperPath), std::move(profileDirectory), Timeouts()) {}
  MozcConverter(std::filesystem::path helperPath, std::optional<std::filesystem::path> profileDirectory,
                Timeouts timeouts);
  MozcConverter(const MozcConverter&) = delete;
  MozcConverter& operator=(const MozcConverter&) = delete;
  ~MozcConverter() override;

  bool IsInstalled() const;
  bool IsAvailable() const;
  // The helper could not run at all (not executable, exit status 127): unavailable for good.
  bool MissingDependency() const;
  int Failures() const;

  std::optional<std::u16string> Convert(std::u16string_view hiragana) override;
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view hiragana,
                                                              const std::optional<std::u16string>& context) override;
  void Learn(const std::optional<std::u16string>& context, const std::vector<ConversionClause>& clauses) override;
  std::vector<std::u16string> Candidates(std::u16string_view reading);
  std::optional<std::vector<Segment>> Request(const std::optional<std::u16string>& context, std::u16string_view reading);

  // Starts the helper in the background, before the first real request.
  void WarmUp();
  void ClearCache();
  // Quits the helper.
  void Dispose();

  // Every field of every request goes through this: tabs and line breaks would end the
  // request, and the two separators would forge records or fields.
  static std::u16string Clean(std::u16string_view text);
  static std::vector<Segment> ParseReply(std::u16string_view reply);

 private:
  using Clock = std::chrono::steady_clock;
  using Lock = std::unique_lock<std::timed_mutex>;

  // The helper's lock, waited for no longer than the thread's wait limit allows (check
  // owns_lock).
  Lock Hold() const;
  // The running helper that said READY; nothing when it is still starting and this call
  // may not wait longer, or when its start failed inside this call.
  ExternalProcess* Start(Lock& lock);
  [[noreturn]] void StartFailed(const std::optional<std::string>& line);
  std::optional<std::string> Send(Lock& lock, const std::string& request);
  void Fail();
  void StopProcess();
  void RememberCandidates(const Segment& segment);

  std::filesystem::path helperPath_;
  std::optional<std::filesystem::path> profileDirectory_;
  Timeouts timeouts_;
  mutable std::timed_mutex gate_;
  std::map<std::u16string, std::vector<std::u16string>> candidates_;
  std::map<std::u16string, std::optional<std::vector<Segment>>> conversions_;
  std::unique_ptr<ExternalProcess> process_;
  bool ready_ = false;  // the helper said READY
  Clock::time_point startedAt_;
  uint64_t starts_ = 0;  // tells a waiter whether the helper it waited for is still the one
  std::atomic<int> failures_ = 0;
  std::atomic<bool> missingDependency_ = false;
  int learnedSinceSave_ = 0;
  std::mutex warmGate_;
  std::thread warmUp_;
};

// The helper combined with another converter as the setting ConversionEngine says.
class HybridConverter final : public IKanjiConverter, public ILearningConverter {
 public:
  using CandidateSource = std::function<std::vector<std::u16string>(std::u16string_view)>;

  HybridConverter(std::function<ConversionEngine()> engine, std::shared_ptr<MozcConverter> mozc,
                  std::shared_ptr<IKanjiConverter> system, CandidateSource systemCandidates);

  bool UseMozc() const;
  bool UseSystem() const;
  std::optional<std::u16string> Convert(std::u16string_view hiragana) override;
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view hiragana,
                                                              const std::optional<std::u16string>& context) override;
  void Learn(const std::optional<std::u16string>& context, const std::vector<ConversionClause>& clauses) override;
  std::vector<std::u16string> Candidates(std::u16string_view reading);

 private:
  std::function<ConversionEngine()> engine_;
  std::shared_ptr<MozcConverter> mozc_;
  std::shared_ptr<IKanjiConverter> system_;
  CandidateSource systemCandidates_;
};

}  // namespace vastrel
