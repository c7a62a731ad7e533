// A hash map that remembers insertion order: iteration yields entries in the order
// their keys first appeared; assigning to a present key keeps its position.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kanakanji {

template <typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;

  // Sets the value of a key; a new key is appended, a present one keeps its place.
  void set(const K& key, V value) {
    auto [it, inserted] = index_.try_emplace(key, entries_.size());
    if (inserted)
      entries_.emplace_back(key, std::move(value));
    else
      entries_[it->second].second = std::move(value);
  }
  // Adds the key only when absent; returns whether it was added.
  bool insertIfAbsent(const K& key, V value) {
    auto [it, inserted] = index_.try_emplace(key, entries_.size());
    if (inserted) entries_.emplace_back(key, std::move(value));
    return inserted;
  }
  V& operator[](const K& key) {
    auto [it, inserted] = index_.try_emplace(key, entries_.size());
    if (inserted) entries_.emplace_back(key, V{});
    return entries_[it->second].second;
  }
  const V* find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  // The position of a key in insertion order, or -1.
  ptrdiff_t position(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? -1 : static_cast<ptrdiff_t>(it->second);
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  const value_type& at(size_t i) const { return entries_[i]; }

 private:
  std::vector<value_type> entries_;
  std::unordered_map<K, size_t, Hash> index_;
};

}  // namespace kanakanji
