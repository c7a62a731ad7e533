// The reading-prefix search both prediction sources share.
#include <algorithm>
#include <climits>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

// Turns the reading into character ids once, then walks those ids down the system, user and
// learning tries in turn and gathers the entries below the node reached. The results are joined in
// that order, and the class filter runs before anything is appended, so it touches system entries
// alone.
std::vector<DicdataElement> DicdataStore::getPredictionDicdata(std::u16string_view reading, DicdataStoreState& state,
                                                               bool includeExactMatch) {
  if (reading.empty()) return {};
  const std::vector<Character> chars = characters(reading);
  std::vector<uint8_t> ids;
  ids.reserve(chars.size());
  for (const auto& c : chars) {
    const auto it = charsID_.find(c.text());
    ids.push_back(it == charsID_.end() ? kNoCharID : it->second);
  }
  const size_t limit = static_cast<size_t>(predictionNodeLimit);
  auto search = [&](std::u16string_view identifier, int maxDepth) -> std::vector<DicdataElement> {
    const auto trie = louds(identifier, state);
    if (!trie) return {};
    int node = 1;
    for (const uint8_t id : ids) {
      const auto child = trie->searchCharNodeIndex(node, id);
      if (!child) return {};
      node = *child;
    }
    std::vector<int> indices = trie->prefixNodeIndices(node, 0, maxDepth, predictionNodeLimit);
    // The walk adds a node's children together and may pass the cap by a few; the cap holds.
    if (indices.size() > limit) indices.resize(limit);
    // The node the walk reached holds the entries of the reading itself.
    if (includeExactMatch && indices.size() < limit) indices.push_back(node);
    // Ascending order without repeats means no node is read twice, and nodes of one shard, which
    // share their high bits, stay together.
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return getDicdataFromLoudstxt3(identifier, indices, state);
  };

  // Short readings have very many continuations, so one character looks 3 levels deep and two
  // characters 5; from three on, the node cap is the limit.
  const int systemDepth = chars.size() == 1 ? 3 : chars.size() == 2 ? 5 : INT_MAX;
  std::vector<DicdataElement> result = search(chars.front().text(), systemDepth);
  const auto& usable = predictionUsable();
  // The range test comes first because rcid indexes the table; an entry with a class outside it is
  // dropped.
  std::erase_if(result, [&](const DicdataElement& e) {
    return e.rcid < 0 || e.rcid >= static_cast<int>(usable.size()) || !usable[static_cast<size_t>(e.rcid)];
  });
  auto append = [&](std::vector<DicdataElement> more) {
    result.insert(result.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  };
  append(search(u"user", INT_MAX));
  const LearningManager& learning = *state.learningMemoryManager;
  if (!learning.memoryCollapsed() && learning.config().learningType != LearningType::nothing) {
    append(search(u"memory", INT_MAX));
    // This call takes no exact-match flag, so in-memory words of the reading itself can appear
    // even when the caller did not ask for them.
    append(learning.temporaryMemory().prefixEntries(ids));
  }
  return result;
}

}  // namespace kanakanji
