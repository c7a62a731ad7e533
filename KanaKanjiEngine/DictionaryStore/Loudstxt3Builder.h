// The row type and the encoder of entry shard files (".loudstxt3").
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kanakanji {

struct Loudstxt3Builder {
  // One word of an entry, as written to a shard; the reading belongs to the slot.
  struct Row {
    std::u16string word;
    int lcid = 0;
    int rcid = 0;
    int mid = 0;
    float score = 0;
  };
  struct Slot {
    std::u16string reading;
    std::vector<Row> rows;
  };

  // One shard file whose slot i is entries[i]. Throws std::invalid_argument for input the format
  // cannot hold (more than 65,535 slots or rows, an id outside 0 ... 65535, a tab in a text).
  static std::string makeBinary(const std::vector<Slot>& entries);
  // One slot block; the same refusals.
  static std::string makeBlock(const Slot& slot);
};

}  // namespace kanakanji
