// The temporary learning memory: an in-memory trie over the character ids of readings, holding the
// words learned since the last commit to the long-term files, each with its day and count record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji {

// When a learned word was last chosen, up to which day its count has been aged, and how often it was
// chosen (saturating at 255). Days are those of LongTermLearningMemory::currentDayNumber.
struct MetadataElement {
  uint16_t lastUsedDay = 0;
  uint16_t lastUpdatedDay = 0;
  uint8_t count = 0;

  std::string debugDescription() const;
  friend bool operator==(const MetadataElement&, const MetadataElement&) = default;
};

// The value of a word chosen `count` times whose reading has `length` characters: more choices and
// longer readings rank higher. An empty reading counts as one character so the value stays finite.
float learningValue(int count, size_t length);

struct TemporalLearningMemoryTrie {
  struct Node {
    std::vector<int> dataIndices;    // indices into dicdata, in order of insertion
    std::map<uint8_t, int> children;  // character id -> node index
  };

  std::vector<Node> nodes{Node{}};  // node 0 is the root
  std::vector<DicdataElement> dicdata;
  std::vector<MetadataElement> metadata;  // entry i belongs to dicdata[i]

  // Learns one choice of the element under the reading `chars` on day `today`.
  void record(const DicdataElement& element, std::span<const uint8_t> chars, uint16_t today);
  // Takes every element with the element's word out of the reading's node; false when the reading
  // has no node. The elements stay in dicdata until the trie is replaced.
  bool remove(const DicdataElement& element, std::span<const uint8_t> chars);
  // Adds the stored words of one reading (already aged) with their records; a word that is also
  // learned here is merged into one element.
  void mergeStoredEntry(std::span<const DicdataElement> data, std::span<const uint8_t> chars,
                        std::span<const MetadataElement> metadata);

  // Position i -> the words whose reading is the first i + 1 characters of `chars` (for
  // minDepth <= i < maxDepth), and the position of the last matched character (0 when none).
  std::pair<std::map<int, std::vector<DicdataElement>>, int> entriesAlongPath(std::span<const uint8_t> chars,
                                                                              int minDepth, int maxDepth) const;
  // The words of every reading spelled by one choice per position, then the words below those
  // readings; at most maxCount.
  std::vector<DicdataElement> prefixEntries(const std::vector<std::vector<uint8_t>>& alternativeChars,
                                            int maxCount) const;
  // The words of the reading and of every reading that continues it.
  std::vector<DicdataElement> prefixEntries(std::span<const uint8_t> chars) const;

 private:
  int walkCreating(std::span<const uint8_t> chars);
  int walk(std::span<const uint8_t> chars) const;  // -1 when the path leaves the trie
  std::vector<DicdataElement> elementsOf(const std::vector<int>& indices) const;
};

}  // namespace kanakanji
