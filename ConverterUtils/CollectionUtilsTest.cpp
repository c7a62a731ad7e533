/*
 * Exercises the collection helpers on small integer lists and byte arrays, with most of the weight
 * on edge cases: empty inputs, duplicates, a throwing callback and a byte count that is no
 * multiple of the value size.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ConverterUtils/CollectionUtils.h"

namespace kanakanji {
namespace {

TEST(CollectionUtilsTest, ChainedIsLazyConcatenation) {
  std::vector<int> a{1, 2};
  std::vector<int> b;
  std::vector<int> c{3};
  // With an empty second collection the view must end right after the last element of the first.
  auto ab = chained(a, b);
  EXPECT_EQ(std::vector<int>(ab.begin(), ab.end()), (std::vector<int>{1, 2}));
  a.push_back(9);  // a view, computed on demand
  auto ac = chained(a, c);
  EXPECT_EQ(std::vector<int>(ac.begin(), ac.end()), (std::vector<int>{1, 2, 9, 3}));
}

TEST(CollectionUtilsTest, SetMaps) {
  std::vector<int> v{1, 2, 3, 4};
  // Four inputs give two distinct remainders, so the set has two elements.
  EXPECT_EQ(mapSet(v, [](int x) { return x % 2; }), (std::unordered_set<int>{0, 1}));
  // Counting is enough: 1, 10, 2, 20, 3, 30, 4 and 40 are all different, so a lost one would show.
  EXPECT_EQ(flatMapSet(v, [](int x) { return std::vector<int>{x, x * 10}; }).size(), 8u);
  EXPECT_EQ(compactMapSet(v, [](int x) { return x > 2 ? std::optional<int>(x) : std::nullopt; }),
            (std::unordered_set<int>{3, 4}));
  // The exception must come through unchanged. The source list is only read, so the doubling below
  // still starts from 1 to 4.
  EXPECT_THROW(mapSet(v,
                      [](int x) -> int {
                        if (x == 3) throw std::runtime_error("x");
                        return x;
                      }),
               std::runtime_error);
  mutatingForEach(v, [](int& x) { x *= 2; });
  EXPECT_EQ(v, (std::vector<int>{2, 4, 6, 8}));
}

TEST(CollectionUtilsTest, PrefixesAndSuffixes) {
  const std::vector<int> v{1, 2, 3};
  EXPECT_TRUE(hasPrefix(v, std::vector<int>{}));
  EXPECT_TRUE(hasPrefix(v, std::vector<int>{1, 2}));
  EXPECT_FALSE(hasPrefix(v, std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(hasSuffix(v, std::vector<int>{2, 3}));
  // The last elements agree, so this fails only if the one before them is compared too.
  EXPECT_FALSE(hasSuffix(v, std::vector<int>{1, 3}));
  EXPECT_TRUE(commonPrefix(v, std::vector<int>{4, 5}).empty());
  EXPECT_EQ(commonPrefix(v, std::vector<int>{1, 2, 5}), (std::vector<int>{1, 2}));
  EXPECT_EQ(suffixWhile(v, [](int x) { return x > 1; }), (std::vector<int>{2, 3}));
  EXPECT_TRUE(suffixWhile(v, [](int x) { return x > 5; }).empty());
}

TEST(CollectionUtilsTest, BytesAreDecodedLittleEndian) {
  std::array<uint8_t, 12> bytes{1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // Twelve bytes hold one eight-byte value; the four left over are dropped.
  EXPECT_EQ(toArray<uint64_t>(bytes), (std::vector<uint64_t>{1}));
  EXPECT_EQ(toArray<uint32_t>(bytes), (std::vector<uint32_t>{1, 0, 0xFFFFFFFFu}));
  // Starts at the first 0xFF with three bytes, which make one value and an ignored tail.
  EXPECT_EQ(toArray<int16_t>(std::span<const uint8_t>(bytes.data() + 8, 3)), (std::vector<int16_t>{-1}));
  std::array<uint8_t, 4> one{0x00, 0x00, 0x80, 0x3F};
  EXPECT_EQ(toArray<float>(one), (std::vector<float>{1.0f}));
  EXPECT_TRUE(toArray<uint32_t>(std::span<const uint8_t>()).empty());
}

TEST(CollectionUtilsTest, DebugNeverEvaluates) {
  int calls = 0;
  auto expensive = [&] { return ++calls; };
  // The macro discards its arguments before they are compiled, so the call vanishes and calls
  // stays 0. The function debug would evaluate its arguments first and then ignore them.
  KANAKANJI_DEBUG(expensive(), "never");
  (void)expensive;
  debug(1, "x");
  std::string s = "a";
  // Changing s through the reference is what makes the next check hold; a copy would leave it as
  // "a".
  withMutableValue(s, [](std::string& v) { v += "b"; });
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace kanakanji
