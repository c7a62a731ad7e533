/*
 * Keeps the captured flag and the queue under one mutex. OnKey and OnMouseButton add input, while
 * the consumer empties the queue with TryDequeue and then calls TryRelease, which refuses while
 * input is left.
 */
#include "core/session/CaptureGate.h"

namespace vastrel {

bool CaptureGate::IsCaptured() const {
  std::lock_guard lock(_gate);
  return _captured;
}

bool CaptureGate::OnKey(const KeyEvent& e, const StartsComposition& startsComposition) {
  {
    std::lock_guard lock(_gate);
    if (!_captured) {
      if (!startsComposition || !startsComposition(e)) return false;
      _captured = true;
    }
    _queue.push_back(CapturedInput{e, std::nullopt});
  }
  // Signalled after the lock is released, so the signal may call into the gate without deadlock.
  Notify();
  return true;
}

bool CaptureGate::OnMouseButton(const MouseButtonEvent& e) {
  {
    std::lock_guard lock(_gate);
    if (!_captured) return false;
    _queue.push_back(CapturedInput{std::nullopt, e});
  }
  Notify();
  return true;
}

void CaptureGate::Capture() {
  std::lock_guard lock(_gate);
  _captured = true;
}

bool CaptureGate::TryDequeue(CapturedInput& input) {
  std::lock_guard lock(_gate);
  if (_queue.empty()) return false;
  input = std::move(_queue.front());
  _queue.pop_front();
  return true;
}

bool CaptureGate::TryRelease() {
  std::lock_guard lock(_gate);
  if (!_queue.empty()) return false;
  _captured = false;
  return true;
}

// Emptying the queue and opening the gate happen under one lock, so no key can slip in between.
std::vector<CapturedInput> CaptureGate::Abort() {
  std::lock_guard lock(_gate);
  std::vector<CapturedInput> drained(std::make_move_iterator(_queue.begin()), std::make_move_iterator(_queue.end()));
  _queue.clear();
  _captured = false;
  return drained;
}

}  // namespace vastrel
