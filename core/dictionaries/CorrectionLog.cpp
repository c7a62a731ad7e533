/*
 * Keeps a bounded queue of corrections behind one mutex, which every method holds for its whole
 * body.
 */
#include "core/dictionaries/CorrectionLog.h"

namespace vastrel {

void CorrectionLog::Add(Correction correction) {
  std::lock_guard lock(gate_);
  entries_.push_back(std::move(correction));
  while (entries_.size() > MaxEntries) entries_.pop_front();
}

std::vector<Correction> CorrectionLog::Recent() const {
  std::lock_guard lock(gate_);
  // The reversed copy is built before the lock is released, so callers can iterate it freely.
  return {entries_.rbegin(), entries_.rend()};
}

int CorrectionLog::Count() const {
  std::lock_guard lock(gate_);
  return static_cast<int>(entries_.size());
}

void CorrectionLog::Clear() {
  std::lock_guard lock(gate_);
  entries_.clear();
}

}  // namespace vastrel
