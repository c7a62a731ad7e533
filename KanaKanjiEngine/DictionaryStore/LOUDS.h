// The succinct trie (level-order unary degree sequence) over one-byte character ids in which every
// dictionary of the engine is stored, with its loaders and the reader of its entry shards.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji {

class LOUDS final {
 public:
  struct NodeRange {
    int start = 0;
    int end = 0;  // exclusive
    bool empty() const { return start >= end; }
    int count() const { return end > start ? end - start : 0; }
    friend bool operator==(const NodeRange&, const NodeRange&) = default;
  };

  // The state of an incremental prefix search that the dictionary lookup keeps per trie and advances itself.
  struct MovingTowardPrefixSearchHelper {
    std::shared_ptr<const LOUDS> louds;
    std::vector<std::pair<int, int>> indices;     // (depth, node index)
    std::vector<std::pair<int, uint8_t>> stack;  // (node index, char id)
  };

  // Builds a trie from the bit file's 64-bit words and the label file's bytes. None when the two do
  // not describe one well-formed trie (counts disagree, a child numbered before its parent, no root):
  // the files are outside input, and every later search relies on the shape being sound.
  static std::optional<LOUDS> make(std::vector<uint64_t> words, std::vector<uint8_t> nodeIndex2ID);
  // The same over words that stay owned elsewhere (a mapped file), kept alive by `owner`.
  static std::optional<LOUDS> make(std::span<const uint64_t> words, std::shared_ptr<const void> owner,
                                   std::vector<uint8_t> nodeIndex2ID);

  // Loaders: "louds/" + stem + ".loudschars2" / ".louds" under the dictionary folder; the stem must be
  // an escaped identifier ("[30A2]") or one of "user", "user_shortcuts", "memory", never raw text.
  static std::optional<LOUDS> load(std::string_view stem, const std::filesystem::path& dictionaryURL);
  static std::optional<LOUDS> loadMemory(const std::filesystem::path& memoryURL);
  static std::optional<LOUDS> loadUserDictionary(const std::filesystem::path& userDictionaryURL);
  static std::optional<LOUDS> loadUserShortcuts(const std::filesystem::path& userDictionaryURL);
  // The label file is read first; the bit file is mapped, not copied.
  static std::optional<LOUDS> loadLOUDSFiles(const std::filesystem::path& charsURL,
                                            const std::filesystem::path& bitsURL);

  NodeRange childNodeIndices(int nodeIndex) const;
  std::optional<int> searchCharNodeIndex(int nodeIndex, uint8_t c) const;
  std::optional<int> searchNodeIndex(std::span<const uint8_t> chars) const;
  std::vector<int> prefixNodeIndices(int nodeIndex, int depth, int maxDepth, int maxCount) const;
  std::vector<int> prefixNodeIndices(std::span<const uint8_t> chars, int maxDepth, int maxCount) const;
  std::vector<int> prefixNodeIndices(const std::vector<std::vector<uint8_t>>& alternativeChars, int maxCount) const;

  // Entries of the given local slots of one shard file, slot after slot in the order given. A damaged
  // header, offset or slot gives a warning naming `source` and contributes nothing.
  static std::vector<DicdataElement> readLoudstxt3Entries(std::span<const uint8_t> shard,
                                                          std::span<const int> localIndices,
                                                          std::string_view source = {});
  // Entries of one slot block; a damaged block gives a warning and no entries.
  static std::vector<DicdataElement> parseBinary(std::span<const uint8_t> binary, std::string_view source = {});

  int nodeCount() const { return static_cast<int>(labels_.size()); }  // super-root included
  uint8_t label(int nodeIndex) const { return labels_[static_cast<size_t>(nodeIndex)]; }
  std::span<const uint64_t> bits() const { return bits_; }
  const std::vector<uint32_t>& flatChar2nodeIndices() const { return flatChar2nodeIndices_; }
  const std::array<uint32_t, 256>& flatChar2nodeIndicesIndex() const { return flatChar2nodeIndicesIndex_; }
  const std::vector<uint32_t>& rankLarge() const { return rankLarge_; }

 private:
  LOUDS() = default;
  bool build();
  // Global bit position of the k-th zero (k from 1), or -1.
  int64_t selectZero(int64_t k) const;

  std::shared_ptr<const void> owner_;
  std::span<const uint64_t> bits_;
  std::vector<uint8_t> labels_;
  std::vector<uint32_t> flatChar2nodeIndices_;
  std::array<uint32_t, 256> flatChar2nodeIndicesIndex_{};
  std::vector<uint32_t> rankLarge_;
  uint64_t totalZeros_ = 0;
};

// True for the stems a trie file may have: the escaped form "[XXXX(_XXXX)*]" or a per-user name.
bool isValidDictionaryStem(std::string_view stem);

}  // namespace kanakanji
