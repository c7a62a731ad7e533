// The automatic language switch for a host that sees every key press system-wide and can
// hold keys back and replay them: for each word it holds the first letters, asks the
// detection scorer after each one whether they read as romaji or English, and has the host
// flush the held keys with the decision. It then watches for a correction by the user and
// reports a summary of the word when it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/composition/ScoreEngine.h"
#include "core/config/Settings.h"
#include "core/learning/UserModel.h"
#include "core/session/KeyEvent.h"

namespace vastrel {

enum class SessionState : int32_t { Idle = 0, Collecting = 1, Flushing = 2, Committed = 3 };
enum class AltTap : int32_t { None = 0, Pressed = 1, Tapped = 2 };
using SessionOutcome = UserModel::SessionOutcome;

struct CollectPermission {
  bool Allowed = true;
  std::u16string Reason;
  static CollectPermission Allow() { return {true, u""}; }
  static CollectPermission Deny(std::u16string reason) { return {false, std::move(reason)}; }
  bool operator==(const CollectPermission&) const = default;
};

struct FlushRequest {
  int64_t SessionId = 0;
  DetectionResult Result;
  bool operator==(const FlushRequest&) const = default;
};

struct SessionSummary {
  int64_t SessionId = 0;
  std::u16string Letters;
  vastrel::Verdict Verdict = vastrel::Verdict::Undecided;
  bool UserCorrected = false;
  SessionOutcome Outcome() const;
  bool operator==(const SessionSummary&) const = default;
};

// The host side. Its functions are called while the session holds its lock; the lock is
// re-entrant, so they may call back into the session on the same thread.
class ISessionEnvironment {
 public:
  virtual ~ISessionEnvironment() = default;
  virtual bool IsModifierDown() = 0;
  virtual CollectPermission CanCollect() = 0;
  virtual void RequestFlush(const FlushRequest& request) = 0;
  virtual void SessionEnded(const SessionSummary& summary) = 0;
};

// Held key events in arrival order; unlocked, used under the session's lock.
class PendingInput final {
 public:
  size_t Count() const { return events_.size(); }
  const std::vector<KeyEvent>& Events() const { return events_; }
  void Add(const KeyEvent& e) { events_.push_back(e); }
  std::vector<KeyEvent> TakeAll() { return std::exchange(events_, {}); }
  void Clear() { events_.clear(); }

 private:
  std::vector<KeyEvent> events_;
};

class InputSession final {
 public:
  using SettingsSource = std::function<std::shared_ptr<const Settings>()>;

  using Evaluator = std::function<DetectionResult(const DetectionInput&)>;

  InputSession(std::shared_ptr<const ScoreEngine> engine, SettingsSource settings, ISessionEnvironment& environment);
  // Over any scorer of held letters (tests, other scorers).
  InputSession(Evaluator engine, SettingsSource settings, ISessionEnvironment& environment);

  SessionState State() const;
  std::optional<DetectionResult> LastDecision() const;
  // True: the key is held back and must not reach the application now.
  bool OnKey(const KeyEvent& e);
  void OnTimer(int64_t nowMs);
  void OnContextChanged(int64_t nowMs);
  // During a flush, the held keys to replay (oldest first); nothing once it is complete.
  std::optional<std::vector<KeyEvent>> TakePendingForFlush();
  // Drops the session; the held keys are for the host to replay as typed.
  std::vector<KeyEvent> Abort();

  static bool IsTextKey(int vk, const Settings& settings);

 private:
  bool OnIdleKey(const KeyEvent& e, const Settings& settings);
  bool OnCollectingKey(const KeyEvent& e, const Settings& settings);
  void StartSession(int64_t t);
  void Append(int vk);
  DetectionResult Evaluate(bool isFinal) const;
  void Commit(std::u16string reason);
  void BeginFlush(DetectionResult result, int64_t t);
  void MarkBoundary(int vk);
  void EndSession(bool endedBySpace);
  void ResetFields();
  static DetectionResult Forced(DetectionResult result, std::u16string summary);

  mutable std::recursive_mutex _gate;
  Evaluator _engine;
  SettingsSource _settings;
  ISessionEnvironment& _environment;
  PendingInput _pending;
  std::u16string _letters;
  std::vector<int32_t> _keys;
  SessionState _state = SessionState::Idle;
  int64_t _sessionId = 0;
  int64_t _firstKeyTime = 0;
  int64_t _lastKeyTime = 0;
  int64_t _decisionTime = 0;
  std::optional<DetectionResult> _decision;
  bool _learnable = false;
  bool _userCorrected = false;
  bool _endAfterFlush = false;
  bool _endedBySpace = false;
  bool _previousEndedEnglishBySpace = false;
};

// Recognises a lone tap of an Alt key. Unlocked; its owner calls it from one thread.
class AltTapDetector final {
 public:
  AltTap OnKey(const KeyEvent& e, bool othersHeld);
  void Cancel() { _alt = 0; }

 private:
  std::set<int32_t> _held;
  int32_t _alt = 0;
};

}  // namespace vastrel
