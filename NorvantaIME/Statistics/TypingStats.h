// The process's typing-statistics service: owns the recorder, reads and writes "stats.json",
// decides whether an event may be counted (the two switches, secure input) and saves 30 s
// after a change on one serial file queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/InputControllerServices.h"
#include "NorvantaIME/Statistics/TypingStatsRecorder.h"
#include "platform/SecureInput.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"
#include "platform/UserDefaults.h"

namespace norvanta {

inline constexpr const char* kTypingStatsEnabledKey = "TypingStatsEnabled";
inline constexpr const char* kTypingStatsPerAppKey = "TypingStatsPerApp";

class TypingStats final : public TypingStatistics {
 public:
  struct Environment {
    platform::UserDefaults* defaults = nullptr;
    const platform::SecureInput* secureInput = nullptr;
    // Runs the delayed save; the recording calls come on its thread.
    platform::TaskQueue* mainQueue = nullptr;
    // Serial: every write and delete of the file, in the order they were asked for.
    platform::TaskQueue* fileQueue = nullptr;
    platform::SystemLog* log = nullptr;
    // Absolute time: seconds since 2001-01-01 00:00 UTC.
    std::function<double()> now;
    // The folder of "stats.json".
    std::string folder;
  };

  // Reads the switches and "stats.json"; a file that cannot be decoded is set aside as
  // "stats.json.broken" (and logged) so that the next save does not destroy it.
  explicit TypingStats(Environment environment);
  ~TypingStats() override;
  TypingStats(const TypingStats&) = delete;
  TypingStats& operator=(const TypingStats&) = delete;

  // The process's service, made on first use with the process's defaults, queues and folder.
  static TypingStats& shared();
  // The process's service when it has been made, else none (nothing is made by asking).
  static TypingStats* sharedIfCreated();
  // The core's data folder when it gives one, else "Norvanta" in the user's data folder.
  static std::string defaultFolder(const NativeCore* core);

  // What the input controller and the menu use.
  bool isEnabled() const override { return enabled_; }
  void recordKey(KeyKind kind) override;
  void recordCharacter(char32_t scalar, const std::optional<std::string>& bundleID) override;
  void recordCommit(const std::u16string& text, int64_t deleteBefore,
                    const std::optional<std::string>& bundleID) override;
  void resetLastScript() override { recorder.lastScript = TypingScript::none; }
  std::vector<platform::MenuItem> menuItems(const std::string& action) override;

  bool isPerAppEnabled() const { return perAppEnabled_; }
  // The statistics tab's switches: stored under their user-defaults keys too.
  void setEnabled(bool on);
  void setPerAppEnabled(bool on);

  bool allowsRecording(double t);
  // One save 30 s from now unless one is pending; later events are written by it.
  void scheduleSave();
  void save();
  void clear();
  // A change not yet written is written now, and the call returns once the file queue has
  // finished it (or after a few seconds): what quitting runs, so the last 30 s are not lost.
  void flush();

  double now() const { return environment_.now(); }
  const std::string& filePath() const { return filePath_; }

  // Readers copy it; the recording calls above update it on the main thread.
  TypingStatsRecorder recorder;

 private:
  Environment environment_;
  std::string filePath_;
  bool enabled_ = true;
  bool perAppEnabled_ = true;
  bool saveScheduled_ = false;
  bool secureInput_ = false;
  double secureCheckedAt_ = -TypingStatsRecorder::kInfinity;
  // The delayed save holds this weakly: a service gone before it runs is not touched.
  std::shared_ptr<TypingStats*> self_;
};

}  // namespace norvanta
