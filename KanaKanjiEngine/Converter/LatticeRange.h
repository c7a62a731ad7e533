// Positions and stretches of a composing text in its two index spaces: raw input elements and the
// characters of the text they convert to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kanakanji {

enum class LatticeSpace : uint8_t { surface, input };

// One position in one index space.
struct LatticeIndex {
  LatticeSpace space = LatticeSpace::surface;
  int value = 0;

  static LatticeIndex surface(int i) { return {LatticeSpace::surface, i}; }
  static LatticeIndex input(int i) { return {LatticeSpace::input, i}; }
  bool isInput() const { return space == LatticeSpace::input; }
  friend bool operator==(const LatticeIndex&, const LatticeIndex&) = default;
};

// The half-open stretch a word covers. The space takes part in equality: an input range never
// equals a surface range with the same bounds.
struct LatticeRange {
  LatticeSpace space = LatticeSpace::input;
  int from = 0;
  int to = 0;

  static LatticeRange surface(int from, int to) { return {LatticeSpace::surface, from, to}; }
  static LatticeRange input(int from, int to) { return {LatticeSpace::input, from, to}; }
  bool isInput() const { return space == LatticeSpace::input; }
  int count() const { return to - from; }
  LatticeIndex startIndex() const { return {space, from}; }
  LatticeIndex endIndex() const { return {space, to}; }
  friend bool operator==(const LatticeRange&, const LatticeRange&) = default;
};

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::LatticeIndex> {
  size_t operator()(const kanakanji::LatticeIndex& i) const noexcept {
    return std::hash<int64_t>()((static_cast<int64_t>(i.space) << 32) ^ static_cast<uint32_t>(i.value));
  }
};
template <>
struct std::hash<kanakanji::LatticeRange> {
  size_t operator()(const kanakanji::LatticeRange& r) const noexcept {
    const uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(r.from)) << 32) | static_cast<uint32_t>(r.to);
    return std::hash<uint64_t>()(h * 3 + static_cast<uint64_t>(r.space));
  }
};
