// The engine's entry shards (".loudstxt3") and their slot blocks with any bytes: a damaged
// header, offset or slot gives a warning and no entries, never a read outside the file.
#include <cstdint>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "fuzz/FuzzInput.h"

using kanakanji::LOUDS;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  std::vector<int> slots(in.Below(6));
  for (auto& s : slots) s = static_cast<int>(in.Byte()) - 8;
  const std::string_view rest = in.Rest();
  // An exact-size copy, so reading one byte past the shard is caught.
  const std::vector<uint8_t> shard(rest.begin(), rest.end());
  (void)LOUDS::readLoudstxt3Entries(shard, slots, "fuzz");
  (void)LOUDS::parseBinary(shard, "fuzz");
  return 0;
}
