/*
 * Decides from the first keys of a typing session whether the text is Japanese, holding the keys
 * back meanwhile. A session goes from Idle to Collecting while undecided, to Flushing once a
 * verdict is reached, then to Committed, where keys pass through until a boundary key or a pause
 * ends it; some sessions go straight to Committed. OnKey returns true for a key it has queued in
 * _pending, and the caller collects those through TakePendingForFlush. Keys, timer ticks and
 * context changes all take _gate, and the environment is called with it held.
 */
#include "core/session/InputSession.h"

#include <cstdio>

#include "core/composition/KanaDetector.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

std::u16string Decimal(int64_t value) { return ToUtf16(std::to_string(value)); }

}  // namespace

SessionOutcome SessionSummary::Outcome() const {
  if (Verdict == vastrel::Verdict::Japanese)
    return UserCorrected ? SessionOutcome::JapaneseRejected : SessionOutcome::JapaneseAccepted;
  return UserCorrected ? SessionOutcome::StayedRejected : SessionOutcome::StayedAccepted;
}

InputSession::InputSession(std::shared_ptr<const ScoreEngine> engine, SettingsSource settings,
                           ISessionEnvironment& environment)
    : InputSession(Evaluator([engine = std::move(engine)](const DetectionInput& input) { return engine->Evaluate(input); }),
                   std::move(settings), environment) {}

InputSession::InputSession(Evaluator engine, SettingsSource settings, ISessionEnvironment& environment)
    : _engine(std::move(engine)), _settings(std::move(settings)), _environment(environment) {}

SessionState InputSession::State() const {
  std::lock_guard lock(_gate);
  return _state;
}

std::optional<DetectionResult> InputSession::LastDecision() const {
  std::lock_guard lock(_gate);
  return _decision;
}

// Letters count in every input style; kana keys count only when the style is not Romaji.
bool InputSession::IsTextKey(int key, const Settings& settings) {
  if (vk::IsLetter(key)) return true;
  return settings.InputStyle != InputStyle::Romaji && KanaDetector::IsKanaKey(key);
}

// Leaves _previousEndedEnglishBySpace alone, because OnIdleKey still reads it after starting the
// session.
void InputSession::StartSession(int64_t t) {
  ++_sessionId;
  _firstKeyTime = _lastKeyTime = t;
  _letters.clear();
  _keys.clear();
  _decision.reset();
  _learnable = true;
  _userCorrected = _endAfterFlush = _endedBySpace = false;
}

void InputSession::Append(int key) {
  // A key that is not a letter adds '#', so _letters and _keys stay equally long and an index
  // means the same key in both.
  _letters += vk::IsLetter(key) ? static_cast<char16_t>(u'a' + (key - vk::A)) : u'#';
  _keys.push_back(key);
}

DetectionResult InputSession::Evaluate(bool isFinal) const {
  return _engine(DetectionInput{_letters, _keys, isFinal});
}

// Keeps the other fields of the evaluation and replaces only the verdict and the summary.
DetectionResult InputSession::Forced(DetectionResult result, std::u16string summary) {
  result.Verdict = Verdict::Unknown;
  result.Summary = std::move(summary);
  return result;
}

// Goes straight to Committed without a flush, as no key is held at this point. Clearing _learnable
// keeps EndSession from reporting a session that was never evaluated.
void InputSession::Commit(std::u16string reason) {
  _state = SessionState::Committed;
  _learnable = false;
  DetectionResult decision;
  decision.Verdict = Verdict::Unknown;
  decision.Summary = std::move(reason);
  _decision = std::move(decision);
  _decisionTime = _lastKeyTime;
}

void InputSession::BeginFlush(DetectionResult result, int64_t t) {
  _state = SessionState::Flushing;
  // Copied here because the result is moved into the request below, while LastDecision and
  // EndSession still need it.
  _decision = result;
  _decisionTime = t;
  _environment.RequestFlush(FlushRequest{_sessionId, std::move(result)});
}

void InputSession::MarkBoundary(int key) {
  // Only the first boundary counts: Space followed by Return during a flush still ends the session
  // as one ended by Space.
  if (vk::IsSessionBoundary(key) && !_endAfterFlush) {
    _endAfterFlush = true;
    _endedBySpace = key == vk::Space;
  }
}

// The summary and the English flag are taken from the session's fields, so both must come before
// ResetFields. _decision is not reset, so LastDecision keeps answering until the next session
// starts.
void InputSession::EndSession(bool endedBySpace) {
  if (_learnable && _decision && !_letters.empty())
    _environment.SessionEnded(SessionSummary{_sessionId, _letters, _decision->Verdict, _userCorrected});
  _previousEndedEnglishBySpace = endedBySpace && _decision && _decision->Verdict == Verdict::English;
  ResetFields();
  _state = SessionState::Idle;
}

void InputSession::ResetFields() {
  _pending.Clear();
  _letters.clear();
  _keys.clear();
  _learnable = _userCorrected = _endAfterFlush = _endedBySpace = false;
}

bool InputSession::OnKey(const KeyEvent& e) {
  std::lock_guard lock(_gate);
  const auto settings = _settings();
  switch (_state) {
    case SessionState::Idle: return OnIdleKey(e, *settings);
    case SessionState::Collecting: return OnCollectingKey(e, *settings);
    case SessionState::Flushing:
      // Keys typed during a flush, releases included, queue behind the held ones. Letting them
      // through would put them ahead of earlier input.
      _pending.Add(e);
      if (e.IsDown()) {
        _lastKeyTime = e.TimeMs;
        MarkBoundary(e.Vk);
        if (vk::IsImeToggle(e.Vk)) _userCorrected = true;
      }
      return true;
    case SessionState::Committed:
      if (e.IsUp) return false;
      // The pause belongs to no session: the old one ends and this key is handled as the first key
      // of a possible new one.
      if (e.TimeMs - _lastKeyTime > settings->SessionIdleMs) {
        EndSession(false);
        return OnIdleKey(e, *settings);
      }
      _lastKeyTime = e.TimeMs;
      // A toggle soon after the decision is taken as the user correcting it. The window runs from
      // the decision, not from the last key.
      if (vk::IsImeToggle(e.Vk) && e.TimeMs - _decisionTime <= settings->FeedbackWindowMs) _userCorrected = true;
      if (vk::IsSessionBoundary(e.Vk)) EndSession(e.Vk == vk::Space);
      return false;
  }
  return false;
}

bool InputSession::OnIdleKey(const KeyEvent& e, const Settings& settings) {
  if (e.IsUp || e.Injected) return false;
  _lastKeyTime = e.TimeMs;
  if (!IsTextKey(e.Vk, settings)) {
    // A modifier keeps the English continuation alive, so pressing Shift before the next word does
    // not break it.
    if (!vk::IsModifier(e.Vk)) _previousEndedEnglishBySpace = false;
    return false;
  }
  StartSession(e.TimeMs);
  if (_environment.IsModifierDown()) {
    Commit(u"修飾キーと同時押し (ショートカットか大文字)");
    return false;
  }
  if (settings.ContinueEnglishAfterSpace && _previousEndedEnglishBySpace) {
    Commit(u"英語入力の続き");
    return false;
  }
  if (const auto permission = _environment.CanCollect(); !permission.Allowed) {
    Commit(permission.Reason);
    return false;
  }
  Append(e.Vk);
  DetectionResult result = Evaluate(false);
  // The first key alone settled it, so nothing is held and the key passes through.
  if (result.Verdict == Verdict::English || result.Verdict == Verdict::Unknown) {
    _state = SessionState::Committed;
    _decision = std::move(result);
    _decisionTime = e.TimeMs;
    _learnable = false;
    return false;
  }
  _state = SessionState::Collecting;
  // Queued before the flush is requested, so the flush finds this key. An undecided result leaves
  // the session in Collecting with the key held.
  _pending.Add(e);
  if (result.Verdict == Verdict::Japanese) BeginFlush(std::move(result), e.TimeMs);
  return true;
}

bool InputSession::OnCollectingKey(const KeyEvent& e, const Settings& settings) {
  // Every event is held, releases too, so presses and releases come out in the order they went in.
  _pending.Add(e);
  if (e.IsUp) return true;
  _lastKeyTime = e.TimeMs;
  if (!e.Injected && IsTextKey(e.Vk, settings) && !_environment.IsModifierDown()) {
    Append(e.Vk);
    DetectionResult result = Evaluate(false);
    if (result.Verdict != Verdict::Undecided) BeginFlush(std::move(result), e.TimeMs);
    return true;
  }
  // Any other press ends the collecting: a boundary, an injected key or one typed with a modifier.
  // It stays out of the letters but is already queued, so it still goes out with the flush. The
  // verdict is forced to Unknown whatever the evaluation says.
  MarkBoundary(e.Vk);
  if (vk::IsImeToggle(e.Vk)) _userCorrected = true;
  char hex[16];
  // The reason names the key in hexadecimal, so code 13 reads "0D".
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(e.Vk));
  BeginFlush(Forced(Evaluate(true), u"キー " + ToUtf16(hex) + u" で判定を打ち切り"), e.TimeMs);
  return true;
}

void InputSession::OnTimer(int64_t now) {
  std::lock_guard lock(_gate);
  const auto settings = _settings();
  if (_state == SessionState::Collecting) {
    // Two limits end the hold. With IdleFlushMs 400 and MaxHoldMs 1000, for example, keys at 0,
    // 300, 600 and 900 never count as idle, but a tick at 1000 reaches the hold limit measured
    // from the first key.
    const bool idle = now - _lastKeyTime >= settings->IdleFlushMs;
    if (!idle && now - _firstKeyTime < settings->MaxHoldMs) return;
    DetectionResult r = Evaluate(true);
    // A final evaluation that does decide keeps its own verdict and summary.
    if (r.Verdict == Verdict::Undecided || r.Verdict == Verdict::Unknown) {
      const std::u16string reason = idle ? Decimal(settings->IdleFlushMs) + u"ms 入力がなかった"
                                         : u"最大保留時間 " + Decimal(settings->MaxHoldMs) + u"ms に達した";
      r = Forced(std::move(r), u"判断できないまま" + reason);
    }
    BeginFlush(std::move(r), now);
  } else if (_state == SessionState::Committed && now - _lastKeyTime > settings->SessionIdleMs) {
    EndSession(false);
  }
}

void InputSession::OnContextChanged(int64_t now) {
  std::lock_guard lock(_gate);
  _previousEndedEnglishBySpace = false;
  switch (_state) {
    case SessionState::Collecting:
      // Held keys still have to be delivered, so the session ends only once the flush has drained.
      _endAfterFlush = true;
      BeginFlush(Forced(Evaluate(true), u"フォーカスが変わった"), now);
      break;
    case SessionState::Flushing: _endAfterFlush = true; break;
    case SessionState::Committed: EndSession(false); break;
    case SessionState::Idle: break;
  }
}

// Meant to be called until it returns nothing. A call that finds keys leaves the state at
// Flushing, so keys arriving before the next call are queued and fetched by it. Only a call that
// finds the queue empty moves on to Committed or ends the session.
std::optional<std::vector<KeyEvent>> InputSession::TakePendingForFlush() {
  std::lock_guard lock(_gate);
  if (_state != SessionState::Flushing) return std::nullopt;
  if (_pending.Count() > 0) return _pending.TakeAll();
  if (_endAfterFlush) {
    EndSession(_endedBySpace);
  } else {
    _state = SessionState::Committed;
  }
  return std::nullopt;
}

// Hands the held keys back to the caller and drops the session without reporting it to the
// environment.
std::vector<KeyEvent> InputSession::Abort() {
  std::lock_guard lock(_gate);
  auto keys = _pending.TakeAll();
  ResetFields();
  _state = SessionState::Idle;
  return keys;
}

// Recognises an Alt key pressed and released alone. _alt holds the key that may still become a
// tap, or 0; another key's press clears it, and so does the second Alt when both are held.
AltTap AltTapDetector::OnKey(const KeyEvent& e, bool othersHeld) {
  if (e.Vk != vk::LMenu && e.Vk != vk::RMenu) {
    if (e.IsDown()) _alt = 0;
    return AltTap::None;
  }
  if (e.IsUp) {
    _held.erase(e.Vk);
    const AltTap result = (_alt == e.Vk && !e.Injected) ? AltTap::Tapped : AltTap::None;
    _alt = 0;
    return result;
  }
  // Auto-repeat sends further presses of a held key. Returning before _alt is touched keeps a
  // repeat from reviving a cancelled tap.
  if (_held.count(e.Vk)) return AltTap::None;
  _held.insert(e.Vk);
  _alt = (_held.size() == 1 && !othersHeld && !e.Injected) ? e.Vk : 0;
  return _alt != 0 ? AltTap::Pressed : AltTap::None;
}

}  // namespace vastrel
