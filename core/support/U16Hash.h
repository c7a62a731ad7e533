// Hashing and equality over UTF-16 text that accept views, so look-ups of slices never allocate.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vastrel {

// Not declared noexcept on purpose: the standard library then keeps each entry's hash beside
// it, so a look-up walking a bucket compares stored hashes instead of hashing every key it
// passes (which made look-ups in the large word tables and decision memos cost many hashes).
struct U16Hash {
  using is_transparent = void;
  size_t operator()(std::u16string_view s) const { return std::hash<std::u16string_view>{}(s); }
};
struct U16Equal {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};
#ifdef __GLIBCXX__
static_assert(std::__cache_default<std::u16string, U16Hash>::value, "the tables must keep their entries' hashes");
#endif
using U16Set = std::unordered_set<std::u16string, U16Hash, U16Equal>;
template <typename V>
using U16Map = std::unordered_map<std::u16string, V, U16Hash, U16Equal>;

}  // namespace vastrel
