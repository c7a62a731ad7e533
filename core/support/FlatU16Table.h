// Open-addressing tables of UTF-16 keys for the detector's word tests and memos: the keys sit
// side by side in one buffer and each slot keeps its key's hash, so a look-up touches one slot
// and, on a hash match, one key, instead of walking a bucket's nodes. Keys are never removed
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

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void clear() noexcept {
    slots_.clear();
    text_.clear();
    size_ = 0;
  }

  const V* Find(std::u16string_view key) const noexcept {
    if (slots_.empty()) return nullptr;
    const uint64_t h = HashU16Text(key);
    const uint32_t tag = Tag(h);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.Tag == 0) return nullptr;
      if (s.Tag == tag && KeyOf(s) == key) return &s.Value;
    }
  }
  V* Find(std::u16string_view key) noexcept {
    return const_cast<V*>(static_cast<const FlatU16Map&>(*this).Find(key));
  }
  bool Contains(std::u16string_view key) const noexcept { return Find(key) != nullptr; }

  // The value kept for the key and whether it was added now (an existing value stays).
  std::pair<V*, bool> Emplace(std::u16string_view key, V value) {
    if ((size_ + 1) * 8 > slots_.size() * 5) Grow();
    const uint64_t h = HashU16Text(key);
    const uint32_t tag = Tag(h);
    const size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (s.Tag == 0) {
        s.Tag = tag;
        s.Offset = static_cast<uint32_t>(text_.size());
        s.Length = static_cast<uint32_t>(key.size());
        s.Value = std::move(value);
        text_.append(key);
        ++size_;
        return {&s.Value, true};
      }
      if (s.Tag == tag && KeyOf(s) == key) return {&s.Value, false};
    }
  }

  // Calls f(key, value) for every entry, in no particular order.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Slot& s : slots_)
      if (s.Tag != 0) f(KeyOf(s), s.Value);
  }

 private:
  struct Slot {
    uint32_t Tag = 0;  // 0: empty
    uint32_t Offset = 0;  // into text_
    uint32_t Length = 0;
    [[no_unique_address]] V Value{};
  };
  // The slot index uses the low bits, the tag the high ones; never 0.
  static uint32_t Tag(uint64_t h) noexcept { return static_cast<uint32_t>(h >> 32) | 1u; }
  std::u16string_view KeyOf(const Slot& s) const noexcept {
    return std::u16string_view(text_).substr(s.Offset, s.Length);
  }
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
      if (s.Tag == 0) continue;
      size_t i = static_cast<size_t>(HashU16Text(KeyOf(s))) & mask;
      while (slots_[i].Tag != 0) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }

  std::vector<Slot> slots_;
  std::u16string text_;
  size_t size_ = 0;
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
