/*
 * Turns slots of rows into the bytes of one shard. The file is a 16-bit slot count, a table of
 * 32-bit block offsets, then the blocks in slot order. makeBinary encodes the blocks first,
 * because the table in front of them needs their sizes.
 */
#include "KanaKanjiEngine/DictionaryStore/Loudstxt3Builder.h"

#include <stdexcept>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

namespace {
// A plain cast would wrap 65536 to 0 and store a different id without notice.
uint16_t checkedU16(int v, const char* what) {
  if (v < 0 || v > 0xFFFF) throw std::invalid_argument(std::string(what) + " outside 0 ... 65535");
  return static_cast<uint16_t>(v);
}
// Tabs separate the texts of a block, so one inside a text would shift the words after it to the
// wrong rows.
void refuseTab(std::u16string_view text) {
  if (text.find(u'\t') != std::u16string_view::npos) throw std::invalid_argument("a tab in a reading or word");
}
}  // namespace

std::string Loudstxt3Builder::makeBlock(const Slot& slot) {
  if (slot.rows.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 rows for one reading");
  std::string block;
  // A slot without rows is just a zero count; its reading is neither checked nor written.
  if (slot.rows.empty()) {
    detail::appendU16(block, 0);
    return block;
  }
  refuseTab(slot.reading);
  // An empty reading would make the first word read back as the reading; the format needs one byte.
  if (slot.reading.empty()) throw std::invalid_argument("an empty reading");
  detail::appendU16(block, static_cast<uint16_t>(slot.rows.size()));
  for (const Row& row : slot.rows) {
    detail::appendU16(block, checkedU16(row.lcid, "lcid"));
    detail::appendU16(block, checkedU16(row.rcid, "rcid"));
    detail::appendU16(block, checkedU16(row.mid, "mid"));
    detail::appendF32(block, row.score);
  }
  block += detail::toUtf8(slot.reading);
  for (const Row& row : slot.rows) {
    refuseTab(row.word);
    block.push_back('\t');
    // A word equal to the reading is stored as nothing after its tab.
    if (row.word != slot.reading) block += detail::toUtf8(row.word);
  }
  return block;
}

std::string Loudstxt3Builder::makeBinary(const std::vector<Slot>& entries) {
  if (entries.size() > 0xFFFF) throw std::invalid_argument("more than 65,535 slots in one shard");
  std::vector<std::string> blocks;
  blocks.reserve(entries.size());
  size_t total = 2 + 4 * entries.size();
  for (const Slot& slot : entries) {
    blocks.push_back(makeBlock(slot));
    total += blocks.back().size();
  }
  // This bound keeps the 32-bit offsets below from wrapping.
  if (total > UINT32_MAX) throw std::invalid_argument("a shard of 4 GiB or more");
  std::string out;
  out.reserve(total);
  detail::appendU16(out, static_cast<uint16_t>(entries.size()));
  // Offsets count from the start of the file: two blocks of 2 and 30 bytes follow a 10-byte
  // header, giving offsets 10 and 12.
  uint32_t offset = static_cast<uint32_t>(2 + 4 * entries.size());
  for (const auto& block : blocks) {
    detail::appendU32(out, offset);
    offset += static_cast<uint32_t>(block.size());
  }
  for (const auto& block : blocks) out += block;
  return out;
}

}  // namespace kanakanji
