/*
 * Stores learned words in a trie of character ids and reads them back by exact path, by the
 * prefixes of a path, or by everything below a path. Nodes hold int positions into dicdata, and
 * metadata runs parallel to it, so an element and its record are appended together and never
 * moved. Writers go through walkCreating, which grows missing nodes; remove and the single-path
 * prefixEntries go through walk, which leaves the trie unchanged. Lookups gather indices first and
 * copy the elements out at the end through elementsOf, so callers hold no references into the
 * trie.
 */
#include "KanaKanjiEngine/DictionaryStore/TemporalLearningMemoryTrie.h"

#include <algorithm>

#include "ConverterUtils/Character.h"

namespace kanakanji {

std::string MetadataElement::debugDescription() const {
  return "(lastUsedDay: " + std::to_string(lastUsedDay) + ", lastUpdatedDay: " + std::to_string(lastUpdatedDay) +
         ", count: " + std::to_string(count) + ")";
}

float learningValue(int count, size_t length) {
  // Length 0 is treated as 1 because -4.0 / 0 would give minus infinity.
  const double l = length == 0 ? 1.0 : static_cast<double>(length);
  // t falls from nearly 1 at count 1 to 0 at count 255, so the cubic penalty vanishes at
  // saturation. For count 1 and length 2, t is 254/255 and the result is -3 - 2.964844 =
  // -5.964844; for count 255 and length 4 it is -2.
  const double t = static_cast<double>(count) / -255.0 + 1.0;
  return static_cast<float>((-4.0 / l + -1.0) - 3.0 * t * t * t);
}

int TemporalLearningMemoryTrie::walkCreating(std::span<const uint8_t> chars) {
  int node = 0;
  for (uint8_t c : chars) {
    auto& children = nodes[static_cast<size_t>(node)].children;
    const auto it = children.find(c);
    if (it != children.end()) {
      node = it->second;
      continue;
    }
    const int created = static_cast<int>(nodes.size());
    // The child must be linked before the node is appended: emplace_back may reallocate nodes,
    // which would leave the children reference dangling. The new index is therefore taken from the
    // size beforehand.
    children.emplace(c, created);
    nodes.emplace_back();
    node = created;
  }
  return node;
}

int TemporalLearningMemoryTrie::walk(std::span<const uint8_t> chars) const {
  int node = 0;
  for (uint8_t c : chars) {
    const auto& children = nodes[static_cast<size_t>(node)].children;
    const auto it = children.find(c);
    if (it == children.end()) return -1;
    node = it->second;
  }
  return node;
}

std::vector<DicdataElement> TemporalLearningMemoryTrie::elementsOf(const std::vector<int>& indices) const {
  std::vector<DicdataElement> out;
  out.reserve(indices.size());
  for (int i : indices) out.push_back(dicdata[static_cast<size_t>(i)]);
  return out;
}

void TemporalLearningMemoryTrie::record(const DicdataElement& element, std::span<const uint8_t> chars,
                                        uint16_t today) {
  const int node = walkCreating(chars);
  const size_t length = characterCount(element.ruby);
  auto& indices = nodes[static_cast<size_t>(node)].dataIndices;
  for (int d : indices) {
    DicdataElement& stored = dicdata[static_cast<size_t>(d)];
    // The same word with other context ids is a separate entry. Differences in mid or base value
    // do not prevent a match.
    if (stored.word != element.word || stored.lcid != element.lcid || stored.rcid != element.rcid) continue;
    MetadataElement& m = metadata[static_cast<size_t>(d)];
    // The count is a uint8_t, so incrementing past 255 would wrap to 0 and make the most used word
    // look unused.
    if (m.count < 255) ++m.count;
    // lastUpdatedDay stays as it was, since choosing a word does not age its count.
    m.lastUsedDay = today;
    stored.adjust = learningValue(m.count, length) - element.baseValue;
    stored.metadata = DicdataElementMetadata::isLearned;
    return;
  }
  DicdataElement added = element;
  added.adjust = learningValue(1, length) - element.baseValue;
  added.metadata = DicdataElementMetadata::isLearned;
  // The index is the size before the push, which is the slot the element is about to take. The
  // metadata push below must accompany it to keep both vectors aligned.
  indices.push_back(static_cast<int>(dicdata.size()));
  dicdata.push_back(std::move(added));
  metadata.push_back(MetadataElement{today, today, 1});
}

bool TemporalLearningMemoryTrie::remove(const DicdataElement& element, std::span<const uint8_t> chars) {
  const int node = walk(chars);
  if (node < 0) return false;
  auto& indices = nodes[static_cast<size_t>(node)].dataIndices;
  // Context ids are ignored here, unlike in record, so all variants of the word leave this node.
  // The dicdata slots stay in place because erasing them would shift the indices held by other
  // nodes. Recording the word again later starts a new element at count 1.
  std::erase_if(indices, [&](int d) { return dicdata[static_cast<size_t>(d)].word == element.word; });
  return true;
}

void TemporalLearningMemoryTrie::mergeStoredEntry(std::span<const DicdataElement> data,
                                                  std::span<const uint8_t> chars,
                                                  std::span<const MetadataElement> stored) {
  const int node = walkCreating(chars);
  // A word without a record, or a record without a word, is ignored.
  const size_t n = std::min(data.size(), stored.size());
  for (size_t i = 0; i < n; ++i) {
    const DicdataElement& s = data[i];
    auto& indices = nodes[static_cast<size_t>(node)].dataIndices;
    const auto found = std::find_if(indices.begin(), indices.end(), [&](int d) {
      const DicdataElement& e = dicdata[static_cast<size_t>(d)];
      return e.word == s.word && e.lcid == s.lcid && e.rcid == s.rcid;
    });
    if (found != indices.end()) {
      const size_t d = static_cast<size_t>(*found);
      MetadataElement& m = metadata[d];
      m.lastUsedDay = std::max(m.lastUsedDay, stored[i].lastUsedDay);
      m.lastUpdatedDay = std::max(m.lastUpdatedDay, stored[i].lastUpdatedDay);
      // The sum is formed in int so it can exceed 255 before it is capped: 200 + 100 gives 300,
      // stored as 255.
      m.count = static_cast<uint8_t>(std::min(255, int{m.count} + int{stored[i].count}));
      // The stored element replaces the learned one, including its mid and adjust. Its base value
      // is then recomputed, because the merged count can be higher than the count it arrived with.
      dicdata[d] = s;
      dicdata[d].baseValue = learningValue(m.count, characterCount(s.ruby));
      dicdata[d].metadata = DicdataElementMetadata::isLearned;
      continue;
    }
    DicdataElement added = s;
    added.metadata = DicdataElementMetadata::isLearned;
    indices.push_back(static_cast<int>(dicdata.size()));
    dicdata.push_back(std::move(added));
    metadata.push_back(stored[i]);
  }
}

std::pair<std::map<int, std::vector<DicdataElement>>, int> TemporalLearningMemoryTrie::entriesAlongPath(
    std::span<const uint8_t> chars, int minDepth, int maxDepth) const {
  std::map<int, std::vector<DicdataElement>> result;
  int last = 0;
  int node = 0;
  for (size_t i = 0; i < chars.size(); ++i) {
    const auto& children = nodes[static_cast<size_t>(node)].children;
    const auto it = children.find(chars[i]);
    if (it == children.end()) break;
    node = it->second;
    // The node has already moved to the child, so position 0 means one matched character and the
    // root's own words are not reported.
    const int position = static_cast<int>(i);
    // The bounds choose what is reported without stopping the walk, so last can lie beyond
    // maxDepth. A node without words still gets a key, with an empty list.
    if (minDepth <= position && position < maxDepth) {
      result[position] = elementsOf(nodes[static_cast<size_t>(node)].dataIndices);
    }
    last = position;
  }
  return {std::move(result), last};
}

std::vector<DicdataElement> TemporalLearningMemoryTrie::prefixEntries(
    const std::vector<std::vector<uint8_t>>& alternativeChars, int maxCount) const {
  if (maxCount < 1) return {};
  const size_t limit = static_cast<size_t>(maxCount);
  // The frontier holds the nodes reached after each position, across all combinations of choices.
  // With no positions it remains the root.
  std::vector<int> frontier{0};
  for (const auto& choices : alternativeChars) {
    std::vector<int> next;
    for (int node : frontier) {
      const auto& children = nodes[static_cast<size_t>(node)].children;
      for (uint8_t c : choices) {
        const auto it = children.find(c);
        if (it != children.end()) next.push_back(it->second);
      }
    }
    if (next.empty()) return {};
    frontier = std::move(next);
  }
  std::vector<int> collected;
  for (int node : frontier) {
    for (int d : nodes[static_cast<size_t>(node)].dataIndices) {
      // This leaves the inner loop; later frontier nodes then stop at their first index in the
      // same way.
      if (collected.size() == limit) break;
      collected.push_back(d);
    }
  }
  // Depth-first descent below the exact matches. The stack pops the last push first, so subtrees
  // of later frontier nodes, and children with larger ids, come out earlier.
  std::vector<int> stack;
  for (int node : frontier) {
    for (const auto& [c, child] : nodes[static_cast<size_t>(node)].children) stack.push_back(child);
  }
  while (collected.size() < limit && !stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    const auto& n = nodes[static_cast<size_t>(node)];
    for (int d : n.dataIndices) {
      if (collected.size() == limit) break;
      collected.push_back(d);
    }
    for (const auto& [c, child] : n.children) stack.push_back(child);
  }
  return elementsOf(collected);
}

std::vector<DicdataElement> TemporalLearningMemoryTrie::prefixEntries(std::span<const uint8_t> chars) const {
  const int start = walk(chars);
  if (start < 0) return {};
  // A copy, because the indices of the descendants are appended to it and the node's own list must
  // not change.
  std::vector<int> collected = nodes[static_cast<size_t>(start)].dataIndices;
  std::vector<int> stack;
  for (const auto& [c, child] : nodes[static_cast<size_t>(start)].children) stack.push_back(child);
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    const auto& n = nodes[static_cast<size_t>(node)];
    collected.insert(collected.end(), n.dataIndices.begin(), n.dataIndices.end());
    for (const auto& [c, child] : n.children) stack.push_back(child);
  }
  return elementsOf(collected);
}

}  // namespace kanakanji
