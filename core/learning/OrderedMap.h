// An insertion-ordered hash map with ordinal string keys: the store order of the
// learning stores. A removed key frees its slot and the next insertion reuses the
// most recently freed one, so enumeration order is stable and deterministic.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/support/U16Hash.h"

namespace vastrel {

template <typename V>
class OrderedMap {
 public:
  size_t Size() const { return index_.size(); }
  bool Empty() const { return index_.empty(); }

  // An empty map (a new user's stores, asked at every key) answers without hashing the key.
  V* Find(std::u16string_view key) {
    if (index_.empty()) return nullptr;
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second]->second;
  }
  const V* Find(std::u16string_view key) const {
    if (index_.empty()) return nullptr;
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &slots_[it->second]->second;
  }

  // Sets the key's value, keeping its place when it exists.
  V& Set(std::u16string_view key, V value) {
    if (V* existing = Find(key)) {
      *existing = std::move(value);
      return *existing;
    }
    size_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
      slots_[slot].emplace(std::u16string(key), std::move(value));
    } else {
      slot = slots_.size();
      slots_.emplace_back(std::in_place, std::u16string(key), std::move(value));
    }
    index_.emplace(std::u16string(key), slot);
    return slots_[slot]->second;
  }

  bool Remove(std::u16string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return false;
    const size_t slot = it->second;
    index_.erase(it);
    slots_[slot].reset();
    free_.push_back(slot);
    return true;
  }

  void Clear() {
    slots_.clear();
    free_.clear();
    index_.clear();
  }

  // Visits entries in store order.
  template <typename F>
  void ForEach(F&& f) const {
    for (const auto& s : slots_)
      if (s) f(s->first, s->second);
  }
  template <typename F>
  void ForEachMutable(F&& f) {
    for (auto& s : slots_)
      if (s) f(s->first, s->second);
  }

  std::vector<std::u16string> Keys() const {
    std::vector<std::u16string> keys;
    keys.reserve(Size());
    ForEach([&](const std::u16string& k, const V&) { keys.push_back(k); });
    return keys;
  }

  // Removes entries until `keep` remain, smallest `order(value)` first; ties go in store order.
  template <typename OrderFn>
  void TrimOldest(size_t keep, OrderFn&& order) {
    if (Size() <= keep) return;
    std::vector<size_t> live;
    live.reserve(Size());
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i]) live.push_back(i);
    std::stable_sort(live.begin(), live.end(),
                     [&](size_t a, size_t b) { return order(slots_[a]->second) < order(slots_[b]->second); });
    const size_t drop = live.size() - keep;
    for (size_t i = 0; i < drop; ++i) Remove(std::u16string(slots_[live[i]]->first));
  }

 private:
  std::vector<std::optional<std::pair<std::u16string, V>>> slots_;
  std::vector<size_t> free_;
  std::unordered_map<std::u16string, size_t, U16Hash, U16Equal> index_;
};

}  // namespace vastrel
