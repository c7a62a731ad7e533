/*
 * Searches tries stored as a LOUDS bit sequence with one label byte per node, and decodes the
 * entry files that belong to them. The loaders pass bits and labels through make to build, which
 * checks them and derives the rank table and the per-label node lists; callers get a LOUDS only if
 * that succeeds. Searches then go from a node to its range of children through selectZero and pick
 * a child by label. Node numbers are all they return: readLoudstxt3Entries and parseBinary work on
 * separate bytes and use no trie state. Damaged data leads to a warning and missing results.
 */
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

namespace {
// Context and meaning ids the engine's tables can hold; a record outside them is damaged.
constexpr int kMaxContextId = 1319;  // the word-class tables cover 0 ... 1319
// An exclusive bound, unlike kMaxContextId: 0 to 501 pass.
constexpr int kMidCount = 502;

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
}  // namespace

// Accepts three fixed names, or brackets around groups of four uppercase hex digits joined by
// underscores. Neither dots nor path separators pass, so the name load builds from a stem stays
// directly inside its folder.
bool isValidDictionaryStem(std::string_view stem) {
  if (stem == "user" || stem == "user_shortcuts" || stem == "memory") return true;
  if (stem.size() < 2 || stem.front() != '[' || stem.back() != ']') return false;
  const std::string_view body = stem.substr(1, stem.size() - 2);
  if (body.empty()) return true;  // the escaped empty identifier
  // k groups and k - 1 underscores make 5k - 1 characters: 0041_0042 has 9, and 9 + 1 divides by
  // 5.
  if ((body.size() + 1) % 5 != 0) return false;
  for (size_t i = 0; i < body.size(); ++i) {
    if (i % 5 == 4) {
      if (body[i] != '_') return false;
    } else if (!isUpperHex(body[i])) {
      return false;
    }
  }
  return true;
}

std::optional<LOUDS> LOUDS::make(std::vector<uint64_t> words, std::vector<uint8_t> nodeIndex2ID) {
  auto owned = std::make_shared<std::vector<uint64_t>>(std::move(words));
  // The view is taken before owned is moved away. It stays valid because the words live on the
  // heap and moving the shared pointer does not move them.
  std::span<const uint64_t> span(*owned);
  return make(span, std::move(owned), std::move(nodeIndex2ID));
}

// words is just a view; owner is what keeps the memory behind it alive for as long as the LOUDS or
// a copy of it exists.
std::optional<LOUDS> LOUDS::make(std::span<const uint64_t> words, std::shared_ptr<const void> owner,
                                 std::vector<uint8_t> nodeIndex2ID) {
  LOUDS louds;
  louds.owner_ = std::move(owner);
  louds.bits_ = words;
  louds.labels_ = std::move(nodeIndex2ID);
  if (!louds.build()) return std::nullopt;
  return louds;
}

// The checks come first, since the searches rely on them and do not repeat them. False means the
// object must not be used.
bool LOUDS::build() {
  const size_t wordCount = bits_.size();
  const size_t nodes = labels_.size();  // super-root included
  // The upper limit equals the largest 32-bit int, so node numbers fit the int used by the
  // searches.
  if (wordCount == 0 || nodes < 2 || nodes > UINT32_MAX / 2) return false;
  // The sequence starts with the super-root's one child (the root) and its terminator.
  if ((bits_[0] >> 62) != 0b10) return false;

  rankLarge_.resize(wordCount + 1);
  uint64_t zeros = 0;
  rankLarge_[0] = 0;
  for (size_t i = 0; i < wordCount; ++i) {
    // rankLarge_[i] holds the number of zeros before word i, and the last element holds the total.
    zeros += 64 - std::popcount(bits_[i]);
    if (zeros > UINT32_MAX) return false;
    rankLarge_[i + 1] = static_cast<uint32_t>(zeros);
  }
  totalZeros_ = zeros;
  // n nodes besides the super-root give n + 1 terminators; padding adds none.
  if (totalZeros_ != nodes) return false;

  // Every node's children must be numbered after it, or searches could loop; and the ones before
  // the last terminator must be exactly the nodes the label file names.
  const uint64_t totalBits = static_cast<uint64_t>(wordCount) * 64;
  // k numbers the zeros from 1. The children of node k stand between zero k and zero k + 1, and
  // each one bit is the next node in numbering order.
  uint64_t k = 0;
  for (size_t w = 0; w < wordCount; ++w) {
    // Inverting turns zeros into ones, so countl_zero finds them in sequence order; the first bit
    // of the sequence is the highest bit of a word.
    uint64_t inv = ~bits_[w];
    while (inv != 0) {
      const int p = std::countl_zero(inv);
      inv &= ~(uint64_t{1} << (63 - p));
      ++k;
      const uint64_t z = static_cast<uint64_t>(w) * 64 + static_cast<uint64_t>(p);
      const uint64_t onesBefore = z - (k - 1);
      const uint64_t next = z + 1;
      // k < nodes keeps the one bits that pad the last word from being taken for children.
      const bool hasChild = next < totalBits && ((bits_[next / 64] >> (63 - next % 64)) & 1) != 0 && k < nodes;
      // onesBefore + 1 is the number of node k's first child. It has to be greater than k, so that
      // every step down leads to a higher number and a walk must end.
      if (k >= 2 && hasChild && onesBefore + 1 <= k) return false;
      if (k == nodes && onesBefore != nodes - 1) return false;
    }
  }

  // A counting sort of the nodes by label: the nodes with label c fill the slots from Index_[c -
  // 1] up to, but not including, Index_[c]. Labels 0, 1, 5, 3, 5 give the list 0, 1, 3, 2, 4,
  // where label 5 owns slots 3 and 4.
  std::array<uint32_t, 256> counts{};
  for (uint8_t c : labels_) ++counts[c];
  uint32_t total = 0;
  for (int c = 0; c < 256; ++c) {
    total += counts[c];
    flatChar2nodeIndicesIndex_[c] = total;
  }
  flatChar2nodeIndices_.resize(nodes);
  std::array<uint32_t, 256> next{};
  for (int c = 0; c < 256; ++c) next[c] = c == 0 ? 0 : flatChar2nodeIndicesIndex_[c - 1];
  // Going through i upwards leaves each label's nodes in ascending order, which the binary search
  // in searchCharNodeIndex needs.
  for (size_t i = 0; i < nodes; ++i) flatChar2nodeIndices_[next[labels_[i]]++] = static_cast<uint32_t>(i);
  return true;
}

// Position of the k-th zero, counted from 1, or -1 if there is none. The rank table finds the
// word, and the zeros inside it are then stepped through.
int64_t LOUDS::selectZero(int64_t k) const {
  if (k < 1 || static_cast<uint64_t>(k) > totalZeros_) return -1;
  // A word holds at most 64 zeros, so fewer than k lie before word k / 64 whenever k is positive,
  // and the search can start there.
  const size_t from = std::min(static_cast<size_t>(k / 64), rankLarge_.size() - 1);
  const auto it = std::lower_bound(rankLarge_.begin() + static_cast<std::ptrdiff_t>(from), rankLarge_.end(),
                                   static_cast<uint32_t>(k));
  if (it == rankLarge_.end() || it == rankLarge_.begin()) return -1;
  const size_t w = static_cast<size_t>(it - rankLarge_.begin()) - 1;
  int r = static_cast<int>(k - rankLarge_[w]);  // 1 ... 64
  uint64_t inv = ~bits_[w];
  while (--r > 0) inv &= ~(uint64_t{1} << (63 - std::countl_zero(inv)));
  return static_cast<int64_t>(w) * 64 + std::countl_zero(inv);
}

// Subtracting the zeros from a position leaves the number of nodes before it. In the sequence 10
// 110 0 0 the zeros stand at 1, 4, 5 and 6: node 1 gets 1 - 1 + 2 = 2 up to 4 - 1 + 1 = 4, so its
// children are 2 and 3, and node 2 gets the empty range 4 to 4. The super-root and numbers out of
// range give an empty range too.
LOUDS::NodeRange LOUDS::childNodeIndices(int nodeIndex) const {
  if (nodeIndex < 1 || nodeIndex >= nodeCount()) return {0, 0};
  const int64_t z = selectZero(nodeIndex);
  const int64_t zNext = selectZero(static_cast<int64_t>(nodeIndex) + 1);
  if (z < 0 || zNext < 0) return {0, 0};
  return {static_cast<int>(z - nodeIndex + 2), static_cast<int>(zNext - nodeIndex + 1)};
}

// Siblings have consecutive numbers, so the first node with label c at or after range.start is the
// wanted child if it lies before range.end.
std::optional<int> LOUDS::searchCharNodeIndex(int nodeIndex, uint8_t c) const {
  const NodeRange range = childNodeIndices(nodeIndex);
  if (range.empty()) return std::nullopt;
  const auto begin = flatChar2nodeIndices_.begin() + (c == 0 ? 0 : flatChar2nodeIndicesIndex_[c - 1]);
  const auto end = flatChar2nodeIndices_.begin() + flatChar2nodeIndicesIndex_[c];
  const auto it = std::lower_bound(begin, end, static_cast<uint32_t>(range.start));
  if (it != end && *it < static_cast<uint32_t>(range.end)) return static_cast<int>(*it);
  return std::nullopt;
}

// Starts at the root, node 1, which is also the answer for empty chars.
std::optional<int> LOUDS::searchNodeIndex(std::span<const uint8_t> chars) const {
  int node = 1;
  for (uint8_t c : chars) {
    const auto child = searchCharNodeIndex(node, c);
    if (!child) return std::nullopt;
    node = *child;
  }
  return node;
}

// Lists the nodes below nodeIndex, not the node itself: first all its children as a block, then
// what lies below each child in turn. maxCount is a soft limit, tested between expansions, so the
// result can be longer and callers have to cut it if they need a hard one.
std::vector<int> LOUDS::prefixNodeIndices(int nodeIndex, int depth, int maxDepth, int maxCount) const {
  // An explicit stack instead of recursion: a damaged or degenerate trie may be very deep.
  struct Frame {
    NodeRange children;
    int next;       // next child to expand
    int depth;
    size_t base;    // result size when the frame began
    int maxCount;
  };
  std::vector<int> result;
  auto enter = [&](std::vector<Frame>& frames, int node, int d, int count) {
    const size_t base = result.size();
    const NodeRange children = childNodeIndices(node);
    for (int i = children.start; i < children.end; ++i) result.push_back(i);
    // Children of a node at maxDepth are still listed but not expanded; depth 0 with maxDepth 0
    // gives the direct children alone.
    if (d != maxDepth) frames.push_back({children, children.start, d, base, count});
  };
  std::vector<Frame> frames;
  enter(frames, nodeIndex, depth, maxCount);
  while (!frames.empty()) {
    Frame& f = frames.back();
    // Counts what was added since this frame began, its own children and finished subtrees
    // included.
    const int64_t local = static_cast<int64_t>(result.size() - f.base);
    if (f.next >= f.children.end || local > f.maxCount) {
      frames.pop_back();
      continue;
    }
    // Everything needed from f is read before enter runs, because its push_back may reallocate
    // frames and leave f dangling.
    const int child = f.next++;
    // The child gets what is left of the budget: with a limit of 5 and 3 nodes listed, 2.
    const int remaining = static_cast<int>(f.maxCount - local);
    const int childDepth = f.depth + 1;
    enter(frames, child, childDepth, remaining);
  }
  return result;
}

std::vector<int> LOUDS::prefixNodeIndices(std::span<const uint8_t> chars, int maxDepth, int maxCount) const {
  const auto node = searchNodeIndex(chars);
  if (!node) return {};
  return prefixNodeIndices(*node, 0, maxDepth, maxCount);
}

// Each position offers several bytes, and all matching paths are followed at once. Unlike the
// overload above, the matched nodes themselves come first in the result, and maxCount is a hard
// limit.
std::vector<int> LOUDS::prefixNodeIndices(const std::vector<std::vector<uint8_t>>& alternativeChars,
                                          int maxCount) const {
  if (maxCount < 1) return {};
  std::vector<int> frontier{1};
  for (const auto& choices : alternativeChars) {
    std::vector<int> next;
    for (int node : frontier) {
      // A byte repeated within choices is not merged and adds the same node again.
      for (uint8_t c : choices) {
        if (auto child = searchCharNodeIndex(node, c)) next.push_back(*child);
      }
    }
    if (next.empty()) return {};
    frontier = std::move(next);
  }
  const size_t limit = static_cast<size_t>(maxCount);
  std::vector<int> result(frontier.begin(), frontier.begin() + static_cast<std::ptrdiff_t>(std::min(limit, frontier.size())));
  for (int node : frontier) {
    if (result.size() >= limit) break;
    const int remaining = static_cast<int>(limit - result.size());
    const auto below = prefixNodeIndices(node, 0, INT_MAX, remaining);
    // The inner call may overshoot its limit, so its result is cut here.
    const size_t take = std::min(below.size(), static_cast<size_t>(remaining));
    result.insert(result.end(), below.begin(), below.begin() + static_cast<std::ptrdiff_t>(take));
  }
  return result;
}

// Labels are read into memory, while the bits stay in the mapped file where the byte order allows
// it. The warning at the end is for files that could be read but that build refused.
std::optional<LOUDS> LOUDS::loadLOUDSFiles(const std::filesystem::path& charsURL,
                                           const std::filesystem::path& bitsURL) {
  auto labels = readWholeFile(charsURL);
  if (!labels) return std::nullopt;
  auto mapped = MappedFile::open(bitsURL);
  if (!mapped) return std::nullopt;
  const auto bytes = mapped->bytes();
  const size_t wordCount = bytes.size() / 8;  // a trailing part shorter than a word is ignored
  std::optional<LOUDS> louds;
  if constexpr (std::endian::native == std::endian::little) {
    // The mapping is page-aligned, so the bytes can be viewed as words in place.
    std::span<const uint64_t> words(reinterpret_cast<const uint64_t*>(bytes.data()), wordCount);
    // Passing mapped as the owner keeps the file mapped as long as the words are in use.
    louds = make(words, mapped, std::move(*labels));
  } else {
    // The file's words are little-endian, so on other machines they are decoded into an owned
    // copy.
    std::vector<uint64_t> words(wordCount);
    for (size_t i = 0; i < wordCount; ++i) words[i] = detail::readU64(bytes.data() + 8 * i);
    louds = make(std::move(words), std::move(*labels));
  }
  if (!louds) {
    dictionaryWarning("damaged trie files " + bitsURL.filename().string() + " and " +
                      charsURL.filename().string() + "; the dictionary is left out");
  }
  return louds;
}

std::optional<LOUDS> LOUDS::load(std::string_view stem, const std::filesystem::path& dictionaryURL) {
  // Checked before the stem becomes part of a path; the loaders below use fixed names and need no
  // such test.
  if (!isValidDictionaryStem(stem)) {
    dictionaryWarning("refused a trie name that is not an escaped identifier");
    return std::nullopt;
  }
  const std::filesystem::path folder = dictionaryURL / "louds";
  const std::string s(stem);
  return loadLOUDSFiles(folder / (s + ".loudschars2"), folder / (s + ".louds"));
}

std::optional<LOUDS> LOUDS::loadMemory(const std::filesystem::path& memoryURL) {
  return loadLOUDSFiles(memoryURL / "memory.loudschars2", memoryURL / "memory.louds");
}

std::optional<LOUDS> LOUDS::loadUserDictionary(const std::filesystem::path& userDictionaryURL) {
  return loadLOUDSFiles(userDictionaryURL / "user.loudschars2", userDictionaryURL / "user.louds");
}

std::optional<LOUDS> LOUDS::loadUserShortcuts(const std::filesystem::path& userDictionaryURL) {
  return loadLOUDSFiles(userDictionaryURL / "user_shortcuts.loudschars2", userDictionaryURL / "user_shortcuts.louds");
}

namespace {
std::string where(std::string_view source) { return source.empty() ? std::string("an entry file") : std::string(source); }
}  // namespace

// Layout: a 16-bit word count n, n records of 10 bytes (three 16-bit ids and a 32-bit float), then
// the reading and n words separated by tabs. With n = 2 the text starts at byte 22. Any damage
// discards the entry as a whole.
std::vector<DicdataElement> LOUDS::parseBinary(std::span<const uint8_t> b, std::string_view source) {
  std::vector<DicdataElement> out;
  if (b.size() < 2) {
    dictionaryWarning("damaged entry in " + where(source) + ": shorter than its word count");
    return out;
  }
  const size_t n = detail::readU16(b.data());
  const size_t textStart = 2 + 10 * n;
  if (textStart > b.size()) {
    dictionaryWarning("damaged entry in " + where(source) + ": records run past its end");
    return out;
  }
  if (n == 0) return out;
  out.reserve(n);
  for (size_t j = 0; j < n; ++j) {
    const uint8_t* r = b.data() + 2 + 10 * j;
    const int lcid = detail::readU16(r);
    const int rcid = detail::readU16(r + 2);
    const int mid = detail::readU16(r + 4);
    const float value = detail::readF32(r + 6);
    if (lcid > kMaxContextId || rcid > kMaxContextId || mid >= kMidCount || std::isnan(value)) {
      dictionaryWarning("damaged entry in " + where(source) + ": an id or value out of range");
      return {};
    }
    // Word and ruby stay blank until the text has been split and its count checked.
    out.emplace_back(std::u16string(), std::u16string(), lcid, rcid, mid, value, 0.0f, DicdataElementMetadata::empty);
  }
  if (textStart == b.size()) {
    // Words without a reading cannot be looked up or shown.
    dictionaryWarning("damaged entry in " + where(source) + ": no reading");
    return {};
  }
  const std::string_view text(reinterpret_cast<const char*>(b.data() + textStart), b.size() - textStart);
  // The reading is never empty, so tabs are looked for from the second text byte on.
  std::vector<std::string_view> segments;
  size_t segStart = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\t') {
      segments.push_back(text.substr(segStart, i - segStart));
      segStart = i + 1;
    }
  }
  segments.push_back(text.substr(segStart));
  // Records and words are matched by position alone, so a wrong count would attach ids and values
  // to the wrong words.
  if (segments.size() != n + 1) {
    dictionaryWarning("damaged entry in " + where(source) + ": word count and text disagree");
    return {};
  }
  const std::u16string ruby = detail::toUtf16(segments[0]);
  for (size_t j = 0; j < n; ++j) {
    out[j].ruby = ruby;
    // An empty segment stands for a word written like its reading.
    out[j].word = segments[j + 1].empty() ? ruby : detail::toUtf16(segments[j + 1]);
  }
  return out;
}

// Layout: a 16-bit slot count, one 32-bit offset per slot counted from the start of the shard,
// then the entries. Results follow the order of localIndices; a bad slot is skipped with a warning
// and the others are still read.
std::vector<DicdataElement> LOUDS::readLoudstxt3Entries(std::span<const uint8_t> shard,
                                                        std::span<const int> localIndices,
                                                        std::string_view source) {
  std::vector<DicdataElement> out;
  if (shard.size() < 2) {
    if (!localIndices.empty()) dictionaryWarning("damaged entry file " + where(source) + ": no header");
    return out;
  }
  const size_t count = detail::readU16(shard.data());
  const size_t tableEnd = 2 + 4 * count;
  if (tableEnd > shard.size()) {
    dictionaryWarning("damaged entry file " + where(source) + ": offset table runs past its end");
    return out;
  }
  for (int i : localIndices) {
    if (i < 0 || static_cast<size_t>(i) >= count) {
      dictionaryWarning("damaged entry file " + where(source) + ": a slot beyond its slot count");
      continue;
    }
    const size_t idx = static_cast<size_t>(i);
    const size_t start = detail::readU32(shard.data() + 2 + 4 * idx);
    // A slot ends where the next one begins, and the last one ends with the shard.
    const size_t end = idx + 1 == count ? shard.size() : detail::readU32(shard.data() + 2 + 4 * (idx + 1));
    // These tests keep the subspan below in bounds. With two slots the table ends at 2 + 4 * 2 =
    // 10, so no entry may start earlier.
    if (start < tableEnd || start > end || end > shard.size()) {
      dictionaryWarning("damaged entry file " + where(source) + ": offsets out of order or past its end");
      continue;
    }
    auto words = parseBinary(shard.subspan(start, end - start), source);
    out.insert(out.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
  }
  return out;
}

}  // namespace kanakanji
