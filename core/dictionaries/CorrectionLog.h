// The last corrections, newest kept; safe to fill from one thread and read from another.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "core/dictionaries/Correction.h"

namespace vastrel {

class CorrectionLog final {
 public:
  static constexpr size_t MaxEntries = 20;

  CorrectionLog() = default;
  CorrectionLog(const CorrectionLog&) = delete;
  CorrectionLog& operator=(const CorrectionLog&) = delete;

  void Add(Correction correction);
  // A copy, newest first.
  std::vector<Correction> Recent() const;
  int Count() const;
  void Clear();

 private:
  mutable std::mutex gate_;
  std::deque<Correction> entries_;  // oldest first
};

}  // namespace vastrel
