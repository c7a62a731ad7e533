// Small collection helpers of the engine: lazy concatenation, set-building maps,
// prefix and suffix tests, byte reinterpretation and the disabled debug output.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace kanakanji {

// A lazy view of the elements of `first`, then those of `second`; both must outlive it.
template <typename A, typename B>
class Chained {
 public:
  using value_type = typename A::value_type;
  // Keeps pointers, not copies. Both collections need the same element type, as the iterator hands
  // out references to value_type.
  Chained(const A& first, const B& second) : first_(&first), second_(&second) {}

  // Holds a position in each collection. The second stays at its beginning until the first is used
  // up, so for {1, 2} and {3} the pairs of offsets run (0,0), (1,0), (2,0) and end at (2,1).
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Chained::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = const value_type*;
    using reference = const value_type&;

    // Belongs to no view: it may be assigned to, but not read or advanced.
    iterator() = default;
    iterator(const Chained* owner, typename A::const_iterator a, typename B::const_iterator b)
        : owner_(owner), a_(a), b_(b) {}
    // An empty first collection needs no special case: its begin equals its end, so reading starts
    // in the second.
    reference operator*() const { return a_ != owner_->first_->end() ? *a_ : *b_; }
    pointer operator->() const { return &**this; }
    iterator& operator++() {
      if (a_ != owner_->first_->end())
        ++a_;
      else
        ++b_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    // The owner isn't compared, so only iterators of the same view may be set against each other.
    friend bool operator==(const iterator& x, const iterator& y) { return x.a_ == y.a_ && x.b_ == y.b_; }

   private:
    const Chained* owner_ = nullptr;
    typename A::const_iterator a_{};
    typename B::const_iterator b_{};
  };

  // Iterators point back to this view, so it must live as long as they do.
  iterator begin() const { return iterator(this, first_->begin(), second_->begin()); }
  iterator end() const { return iterator(this, first_->end(), second_->end()); }

 private:
  const A* first_;
  const B* second_;
};

template <typename A, typename B>
Chained<A, B> chained(const A& first, const B& second) {
  return Chained<A, B>(first, second);
}

// The transform runs once per element in order, and equal results collapse into one. The element
// type is worked out without a call, so an empty collection gives an empty set. An exception from
// the transform passes to the caller.
template <typename C, typename F>
auto mapSet(const C& collection, F&& transform) {
  using T = std::decay_t<decltype(transform(*std::begin(collection)))>;
  std::unordered_set<T> out;
  out.reserve(std::size(collection));
  for (const auto& e : collection) out.insert(transform(e));
  return out;
}

template <typename C, typename F>
auto flatMapSet(const C& collection, F&& transform) {
  using S = std::decay_t<decltype(transform(*std::begin(collection)))>;
  std::unordered_set<std::decay_t<typename S::value_type>> out;
  // The loop keeps the collection returned by transform alive while its elements are copied into
  // the set.
  for (const auto& e : collection)
    for (auto&& x : transform(e)) out.insert(x);
  return out;
}

template <typename C, typename F>
auto compactMapSet(const C& collection, F&& transform) {
  using O = std::decay_t<decltype(transform(*std::begin(collection)))>;
  std::unordered_set<typename O::value_type> out;
  // Tests for presence, not for the value: an optional holding 0 is kept.
  for (const auto& e : collection)
    if (auto r = transform(e)) out.insert(*r);
  return out;
}

template <typename C, typename F>
void mutatingForEach(C& collection, F&& transform) {
  for (auto& e : collection) transform(e);
}

// The longest suffix whose elements all satisfy the predicate.
template <typename C, typename P>
std::vector<typename C::value_type> suffixWhile(const C& collection, P&& predicate) {
  // Walks back from the end and stops at the first element that fails, so matches before it don't
  // count. For {1, 2, 3} and x > 1 it passes 3 and 2, stops at 1 and returns {2, 3}.
  auto it = collection.end();
  while (it != collection.begin()) {
    auto prev = std::prev(it);
    if (!predicate(*prev)) break;
    it = prev;
  }
  return std::vector<typename C::value_type>(it, collection.end());
}

template <typename C, typename D>
bool hasPrefix(const C& collection, const D& prefix) {
  // std::equal takes the second range to be long enough, so a longer prefix must be refused first.
  // An empty prefix matches everything.
  if (std::size(prefix) > std::size(collection)) return false;
  return std::equal(std::begin(prefix), std::end(prefix), std::begin(collection));
}

template <typename C, typename D>
bool hasSuffix(const C& collection, const D& suffix) {
  if (std::size(suffix) > std::size(collection)) return false;
  // Compared from the back, so the last elements line up whatever the two lengths are.
  return std::equal(std::rbegin(suffix), std::rend(suffix), std::rbegin(collection));
}

template <typename C, typename D>
std::vector<typename C::value_type> commonPrefix(const C& a, const D& b) {
  std::vector<typename C::value_type> out;
  auto x = std::begin(a);
  auto y = std::begin(b);
  // Both ends are tested before the elements are read, so either collection may be the shorter
  // one.
  for (; x != std::end(a) && y != std::end(b) && *x == *y; ++x, ++y) out.push_back(*x);
  return out;
}

// The bytes as fixed-size numbers. The engine's files are little-endian, so the
// bytes are decoded as such on every machine; a shorter tail is ignored.
template <typename T>
std::vector<T> toArray(std::span<const uint8_t> bytes) {
  static_assert(std::is_arithmetic_v<T>);
  constexpr size_t size = sizeof(T);
  using U =
      std::conditional_t<size == 1, uint8_t,
                         std::conditional_t<size == 2, uint16_t, std::conditional_t<size == 4, uint32_t, uint64_t>>>;
  // Sizes other than 1, 2 and 4 fall to uint64_t above; this rejects a type that isn't eight bytes
  // either.
  static_assert(sizeof(U) == size);
  std::vector<T> out;
  out.reserve(bytes.size() / size);
  // Only whole values are read: three bytes as int16_t give one value, since a second would need
  // byte 4.
  for (size_t i = 0; i + size <= bytes.size(); i += size) {
    U value = 0;
    // The byte is widened before the shift, because shifting an int by 32 or more is undefined and
    // eight-byte values need shifts up to 56. The bytes 00 00 80 3F build 0x3F800000.
    for (size_t k = 0; k < size; ++k) value |= static_cast<U>(static_cast<U>(bytes[i + k]) << (8 * k));
    // Keeps the bit pattern instead of converting the number, so 0x3F800000 becomes the float 1.0
    // and 0xFFFF the int16_t -1.
    out.push_back(std::bit_cast<T>(value));
  }
  return out;
}

// The callback works on the caller's object itself; whatever it returns is dropped.
template <typename T, typename F>
void withMutableValue(T& value, F&& process) {
  process(value);
}

// Diagnostic output of the engine is disabled: the arguments are accepted and ignored.
template <typename... Args>
inline void debug(const Args&...) {}

}  // namespace kanakanji

// The unevaluated form: the arguments are never computed.
#define KANAKANJI_DEBUG(...) ((void)0)
