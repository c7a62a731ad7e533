// Decides which keys belong to the composition and hands them to the controller in order:
// once a key starts a composition, every later key and mouse button is queued until the
// controller has drained the queue and the composition is empty again.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "core/session/CapturedInput.h"

namespace vastrel {

class CaptureGate final {
 public:
  using Signal = std::function<void()>;
  using StartsComposition = std::function<bool(const KeyEvent&)>;

  explicit CaptureGate(Signal signal) : _signal(std::move(signal)) {}
  CaptureGate(const CaptureGate&) = delete;
  CaptureGate& operator=(const CaptureGate&) = delete;

  bool IsCaptured() const;
  // True when the key was queued. `startsComposition` runs under the gate's lock and
  // must not call back into the gate; it is asked only while the gate is open.
  bool OnKey(const KeyEvent& e, const StartsComposition& startsComposition);
  bool OnMouseButton(const MouseButtonEvent& e);
  void Capture();
  bool TryDequeue(CapturedInput& input);
  // Stops capturing only when nothing is queued, tested and done in one step so that a
  // key offered meanwhile is either queued first or finds the gate open.
  bool TryRelease();
  std::vector<CapturedInput> Abort();

 private:
  void Notify() const {
    if (_signal) _signal();
  }

  mutable std::mutex _gate;
  std::deque<CapturedInput> _queue;
  Signal _signal;
  bool _captured = false;
};

}  // namespace vastrel
