// A dictionary folder with any character table ("louds/charID.chid"), mid matrix
// ("mm.binary") and connection-cost row ("cb/N.binary"): missing or damaged files give
// warnings and defaults, never a crash or a read outside a file.
#include <cstdint>
#include <fstream>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

using kanakanji::DicdataStore;

namespace {

void Put(const std::filesystem::path& path, std::string_view bytes, bool present) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  if (!present) return;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  const uint8_t present = in.Byte();
  const int row = static_cast<int>(in.U32() % (DicdataStore::cidCount + 2)) - 1;
  const std::string chid = in.Bytes(200);
  (void)kanakanji::parseCharIDTable(chid);
  // Rows and the matrix are sized in whole floats; a damaged file is usually off by some bytes.
  const size_t rowBytes = DicdataStore::cidCount * 4 - 8 + in.Below(16);
  const std::string_view rest = in.Rest();
  std::string cc(rest.substr(0, rest.size() / 2));
  if (present & 8) cc.resize(rowBytes, '\x3f');
  const std::string mm(rest.substr(rest.size() / 2));

  const auto dir = fuzz::ScratchDir() / "dictionary";
  Put(dir / "louds" / "charID.chid", chid, present & 1);
  Put(dir / "mm.binary", mm, present & 2);
  Put(dir / "cb" / (std::to_string(row) + ".binary"), cc, present & 4);
  DicdataStore store(dir);
  for (int right : {0, 1, row, DicdataStore::cidCount - 1}) (void)store.getCCValue(row, right);
  (void)store.getMMValue(static_cast<int>(present) - 3, static_cast<int>(present) % DicdataStore::midCount);
  if (const auto ids = kanakanji::charIDs(u"あいう", store.charsID())) FUZZ_CHECK(ids->size() == 3);
  return 0;
}
