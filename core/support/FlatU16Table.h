// Open-addressing tables of UTF-16 keys for the detector's word tests and memos: the keys sit
// side by side in one buffer and each slot keeps part of its key's hash, so a look-up touches
// a small slot and, on a match, one entry and its key, instead of walking a bucket's nodes. Keys are never removed
// one by one (word lists only grow; memos are cleared whole).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vastrel {

// A fast, well-mixed hash of UTF-16 text, eight bytes at a time.
inline uint64_t HashU16Text(std::u16string_view s) noexcept {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const char16_t* p = s.data();
  size_t n = s.size();
  uint64_t h = kMul ^ (static_cast<uint64_t>(n) * 0xFF51AFD7ED558CCDull);
  while (n >= 4) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 32;
    p += 4;
    n -= 4;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n * 2);
    h = (h ^ w) * kMul;
  }
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

template <typename V>
class FlatU16Map {
 public:
  FlatU16Map() = default;

  size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  void clear() noexcept {
    slots_.clear();
    entries_.clear();
    text_.clear();
  }

  const V* Find(std::u16string_view key) const noexcept {
    if (slots_.empty()) return nullptr;
    const uint64_t h = HashU16Text(key);
    const uint32_t tag = Tag(h);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot s = slots_[i];
      if (s.Tag == 0) return nullptr;
      if (s.Tag == tag && KeyOf(entries_[s.Entry]) == key) return &entries_[s.Entry].Value;
    }
  }
  V* Find(std::u16string_view key) noexcept {
    return const_cast<V*>(static_cast<const FlatU16Map&>(*this).Find(key));
  }
  bool Contains(std::u16string_view key) const noexcept { return Find(key) != nullptr; }

  // The value kept for the key and whether it was added now (an existing value stays). The
  // pointer holds until the next addition.
  std::pair<V*, bool> Emplace(std::u16string_view key, V value) {
    if ((entries_.size() + 1) * 4 > slots_.size() * 3) Grow();
    const uint64_t h = HashU16Text(key);
    const uint32_t tag = Tag(h);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.Tag == 0) {
        s = Slot{tag, static_cast<uint32_t>(entries_.size())};
        entries_.push_back(Entry{static_cast<uint32_t>(text_.size()), static_cast<uint32_t>(key.size()), std::move(value)});
        text_.append(key);
        return {&entries_.back().Value, true};
      }
      if (s.Tag == tag && KeyOf(entries_[s.Entry]) == key) return {&entries_[s.Entry].Value, false};
    }
  }

  // Calls f(key, value) for every entry, in the order they were added.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Entry& e : entries_) f(KeyOf(e), e.Value);
  }

 private:
  // Eight bytes a slot, so the probed part of a large table stays small; the keys and values
  // sit densely in the order they were added.
  struct Slot {
    uint32_t Tag = 0;  // 0: empty
    uint32_t Entry = 0;
  };
  struct Entry {
    uint32_t Offset;  // into text_
    uint32_t Length;
    [[no_unique_address]] V Value;
  };
  // The slot index uses the low bits, the tag the high ones; never 0.
  static uint32_t Tag(uint64_t h) noexcept { return static_cast<uint32_t>(h >> 32) | 1u; }
  std::u16string_view KeyOf(const Entry& e) const noexcept {
    return std::u16string_view(text_.data() + e.Offset, e.Length);
  }
  void Grow() {
    slots_.assign(slots_.empty() ? 16 : slots_.size() * 2, Slot{});
    const size_t mask = slots_.size() - 1;
    for (size_t e = 0; e < entries_.size(); ++e) {
      const uint64_t h = HashU16Text(KeyOf(entries_[e]));
      size_t i = static_cast<size_t>(h) & mask;
      while (slots_[i].Tag != 0) i = (i + 1) & mask;
      slots_[i] = Slot{Tag(h), static_cast<uint32_t>(e)};
    }
  }

  std::vector<Slot> slots_;
  std::vector<Entry> entries_;
  std::u16string text_;
};

// A set of UTF-16 words over the same table.
class FlatU16Set {
 public:
  size_t size() const noexcept { return map_.size(); }
  bool empty() const noexcept { return map_.empty(); }
  void clear() noexcept { map_.clear(); }
  bool Contains(std::u16string_view key) const noexcept { return map_.Contains(key); }
  // Whether the key was added now.
  bool Insert(std::u16string_view key) { return map_.Emplace(key, Nothing{}).second; }
  template <typename F>
  void ForEach(F&& f) const {
    map_.ForEach([&](std::u16string_view key, const auto&) { f(key); });
  }

 private:
  struct Nothing {};
  FlatU16Map<Nothing> map_;
};

}  // namespace vastrel
