// The engine's trie files (".louds" bits and ".loudschars2" labels) with any content: a trie is
// either refused or searchable without reading outside its arrays.
#include <cstdint>
#include <cstring>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

using kanakanji::LOUDS;

// Input is consumed in a fixed order (bit words, labels, query), and one query then drives every
// kind of lookup on the trie built from the first two.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  const size_t wordCount = in.Below(33);
  std::vector<uint64_t> words(wordCount);
  for (auto& w : words) w = (uint64_t{in.U32()} << 32) | in.U32();
  const std::string labelBytes = in.Bytes(255);
  std::vector<uint8_t> labels(labelBytes.begin(), labelBytes.end());
  const std::string query = in.Bytes(12);
  const std::vector<uint8_t> chars(query.begin(), query.end());

  // Both arrays are moved away here, so only the separately copied query may be used afterwards.
  const auto louds = LOUDS::make(std::move(words), std::move(labels));
  if (!louds) return 0;
  FUZZ_CHECK(louds->nodeCount() >= 1);
  // The cap of 512 nodes bounds the work per input, as each node is also searched for every query
  // byte.
  for (int node = 0; node < louds->nodeCount() && node < 512; ++node) {
    const auto children = louds->childNodeIndices(node);
    // Children numbered above their parent mean a descent can't loop; an empty range is exempt.
    if (!children.empty()) FUZZ_CHECK(children.start > node && children.end <= louds->nodeCount());
    for (uint8_t c : chars) (void)louds->searchCharNodeIndex(node, c);
  }
  // Index 0 fails here, so an empty query must not return it as a match.
  if (auto found = louds->searchNodeIndex(chars)) FUZZ_CHECK(*found > 0 && *found < louds->nodeCount());
  for (int index : louds->prefixNodeIndices(chars, 8, 50)) FUZZ_CHECK(index > 0 && index < louds->nodeCount());
  (void)louds->prefixNodeIndices(std::vector<std::vector<uint8_t>>{chars, chars}, 50);
  return 0;
}
