// The units of a composition, edited only through calls that note where the edit begins, so
// what is kept from the units (their joined text, the segments) can tell what changed since
// without comparing them all.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/composition/CompositionSegment.h"

namespace vastrel {

class UnitList final {
 public:
  using Vector = std::vector<CompositionUnit>;

  UnitList() = default;
  // One list, one identity (what is kept from a list is told apart by it): never copied.
  UnitList(const UnitList&) = delete;
  UnitList& operator=(const UnitList&) = delete;

  const Vector& View() const { return units_; }
  operator const Vector&() const { return units_; }  // NOLINT: read as the vector it holds
  const CompositionUnit& operator[](size_t i) const { return units_[i]; }
  const CompositionUnit& back() const { return units_.back(); }
  size_t size() const { return units_.size(); }
  bool empty() const { return units_.empty(); }
  Vector::const_iterator begin() const { return units_.begin(); }
  Vector::const_iterator end() const { return units_.end(); }

  // Every change goes through one of these.
  CompositionUnit& Edit(size_t i) {
    Changed(i);
    return units_[i];
  }
  CompositionUnit& EditBack() { return Edit(units_.size() - 1); }
  void push_back(CompositionUnit unit) {
    Changed(units_.size());
    units_.push_back(std::move(unit));
  }
  void pop_back() {
    Changed(units_.size() - 1);
    units_.pop_back();
  }
  void resize(size_t n) {
    Changed(std::min(n, units_.size()));
    units_.resize(n);
  }
  void clear() {
    Changed(0);
    units_.clear();
  }
  // Units [from, to) replaced by [first, last).
  template <typename It>
  void Replace(size_t from, size_t to, It first, It last) {
    Changed(from);
    units_.erase(units_.begin() + static_cast<std::ptrdiff_t>(from), units_.begin() + static_cast<std::ptrdiff_t>(to));
    units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(from), first, last);
  }
  void Insert(size_t at, CompositionUnit unit) {
    Changed(at);
    units_.insert(units_.begin() + static_cast<std::ptrdiff_t>(at), std::move(unit));
  }

  // No other list, living or gone, has it: what is kept from a list it is no longer the one
  // kept from (another list at the same address) is told apart by it.
  uint64_t Id() const { return id_; }
  // Moves with every change; never repeats for one list.
  uint64_t Version() const { return version_; }
  // No unit before this index changed since `version` (0 when that is too long ago to tell).
  size_t UnchangedBefore(uint64_t version) const {
    if (version == version_) return units_.size();
    if (version_ - version > kLog) return 0;
    size_t from = units_.size();
    for (uint64_t v = version + 1; v <= version_; ++v) from = std::min(from, log_[v % kLog]);
    return from;
  }

 private:
  static constexpr uint64_t kLog = 32;
  void Changed(size_t from) { log_[++version_ % kLog] = from; }
  static uint64_t NewId() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  uint64_t id_ = NewId();
  Vector units_;
  uint64_t version_ = 0;
  std::array<size_t, kLog> log_{};
};

}  // namespace vastrel
