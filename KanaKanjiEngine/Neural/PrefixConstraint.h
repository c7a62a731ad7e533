// The constraint on the start of a converted text the model-assisted conversion works under: UTF-8
// bytes the result must begin with, whether it must end there, and the part already fixed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kanakanji {

struct PrefixConstraint {
  struct FixedPrefix {
    int byteCount = 0;
    int rubyCount = 0;
    friend bool operator==(const FixedPrefix&, const FixedPrefix&) = default;
  };
  std::vector<uint8_t> constraint;
  bool hasEOS = false;
  bool ignoreMemoryAndUserDictionary = false;
  std::optional<FixedPrefix> fixedPrefix;

  friend bool operator==(const PrefixConstraint&, const PrefixConstraint&) = default;
  size_t hash() const;
};

// Combines hashes field by field (the order matters).
inline void tulmHashCombine(size_t& seed, size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace kanakanji
