// The engine's learning-memory files (the trie "memory.louds" / "memory.loudschars2", the
// metadata "memory.memorymetadata", the entry shards "memoryN.loudstxt3", their ".2" copies
// and ".pause") with any content: either a real memory committed from words of the input and
// then damaged byte by byte (flipped, cut short, removed, or left half replaced), or raw files
// from the input. A new process then opens the folder, looks its words up and commits a word
// of its own: nothing crashes or reads outside a file, and a commit that took leaves files that
// agree with each other and hold that word.
#include <algorithm>
#include <cstdint>
#include <fstream>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "core/support/Utf.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using kanakanji::DicdataElement;
using kanakanji::LOUDS;

// The character table: 80 katakana, ids in this order.
constexpr std::u16string_view kKana =
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォッャュョー";

const fs::path& DictionaryFolder() {
  static const fs::path folder = [] {
    const fs::path f = fuzz::ScratchDir() / "dictionary";
    fs::create_directories(f / "louds");
    std::ofstream(f / "louds" / "charID.chid", std::ios::binary) << vastrel::ToUtf8(std::u16string(kKana));
    return f;
  }();
  return folder;
}

const kanakanji::CharIDMap& Table() {
  static const kanakanji::CharIDMap table = *kanakanji::readCharIDTable(DictionaryFolder() / "louds" / "charID.chid");
  return table;
}

std::unique_ptr<kanakanji::LearningManager> Open(const fs::path& memory) {
  auto m = std::make_unique<kanakanji::LearningManager>(DictionaryFolder(), [] {
    return std::chrono::system_clock::time_point(std::chrono::seconds((int64_t{19000} + 1000) * 86400));
  });
  m->applyConfig(kanakanji::LearningConfig{kanakanji::LearningType::inputAndOutput, 65536, memory});
  return m;
}

std::u16string Reading(fuzz::FuzzInput& in) {
  std::u16string out;
  for (size_t n = 1 + in.Below(3); n > 0; --n) out.push_back(kKana[in.Byte() % kKana.size()]);
  return out;
}

DicdataElement Word(std::u16string word, std::u16string reading, fuzz::FuzzInput& in) {
  // Mostly a word the files can hold; now and then context ids or a class past what they can.
  const int cid = in.Below(8) == 0 ? 1319 + in.Below(3) : 1285;
  return DicdataElement(std::move(word), std::move(reading), cid, cid, 501, -5, 0, kanakanji::DicdataElementMetadata::empty);
}

void Put(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename() != "memory.lock") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Damages one file of the folder as the input says.
void Damage(const fs::path& folder, fuzz::FuzzInput& in) {
  const auto files = Files(folder);
  const uint8_t kind = in.Byte();
  if (kind % 8 == 7) {  // an update that stopped after ".pause": the new files wait beside the live ones
    Put(folder / ".pause", "");
    return;
  }
  if (files.empty()) return;
  const fs::path& file = files[in.Below(files.size())];
  auto bytes = kanakanji::readWholeFile(file).value_or(std::vector<uint8_t>{});
  const size_t at = bytes.empty() ? 0 : ((size_t{in.Byte()} << 8) | in.Byte()) % bytes.size();
  switch (kind % 8) {
    case 0:
    case 1:
    case 2:
      if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1u << (in.Byte() % 8));
      break;
    case 3:
      if (!bytes.empty()) bytes[at] = in.Byte();
      break;
    case 4:
      bytes.resize(at);
      break;
    case 5:
      fs::remove(file);
      return;
    default:
      for (size_t n = in.Below(8); n > 0; --n) bytes.push_back(in.Byte());
      break;
  }
  Put(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Whether the folder's live files agree (node counts of trie and metadata) and hold `word`
// under `reading` (or that reading already holds as many words as the files keep).
bool Holds(const fs::path& folder, const std::u16string& reading, const std::u16string& word) {
  const auto louds = LOUDS::loadMemory(folder);
  FUZZ_CHECK(louds.has_value());
  const auto metadata = kanakanji::readWholeFile(folder / "memory.memorymetadata");
  FUZZ_CHECK(metadata && metadata->size() >= 4);
  FUZZ_CHECK(kanakanji::detail::readU32(metadata->data()) == static_cast<uint32_t>(louds->nodeCount()));
  const auto ids = kanakanji::charIDs(reading, Table());
  const auto node = louds->searchNodeIndex(*ids);
  if (!node) return false;
  const auto shard = kanakanji::readWholeFile(folder / ("memory" + std::to_string(*node >> 11) + ".loudstxt3"));
  if (!shard) return false;
  const int local = *node & 2047;
  const auto entries = LOUDS::readLoudstxt3Entries(*shard, std::span<const int>(&local, 1));
  if (entries.size() >= kanakanji::LongTermLearningMemory::maxWordsPerReading) return true;
  return std::any_of(entries.begin(), entries.end(), [&](const DicdataElement& e) { return e.word == word; });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FillLog();
  kanakanji::setDictionaryWarningSink([](std::string_view) {});
  (void)Table();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  const fs::path memory = fuzz::ScratchDir() / "memory";
  std::error_code ec;
  fs::remove_all(memory, ec);
  fs::create_directories(memory);

  const uint8_t mode = in.Byte();
  std::vector<DicdataElement> learned;
  if ((mode & 1) == 0) {
    // A real memory: words committed in one or two updates, then damaged.
    for (int round = 0; round < 1 + (mode >> 1 & 1); ++round) {
      auto m = Open(memory);
      for (size_t n = 1 + in.Below(12); n > 0 && !in.Empty(); --n) {
        const std::u16string reading = Reading(in);
        std::u16string word = in.Below(4) == 0 ? vastrel::ToUtf16(in.Bytes(6)) : u"w" + reading;
        const DicdataElement e[] = {Word(std::move(word), reading, in)};
        m->updateMemory({}, e);
        learned.push_back(e[0]);
      }
      m->commitToLongTermMemory();
      if (in.Below(4) == 0 && !learned.empty()) {
        const DicdataElement gone[] = {learned.front()};
        m->forget(gone);
      }
    }
    for (size_t n = in.Below(5); n > 0; --n) Damage(memory, in);
  } else {
    // Raw files.
    static const char* const names[] = {"memory.louds", "memory.loudschars2", "memory.memorymetadata",
                                        "memory0.loudstxt3", "memory1.loudstxt3", ".pause",
                                        "memory.louds.2", "memory.memorymetadata.2"};
    const uint8_t present = in.Byte();
    for (int i = 0; i < 8; ++i) {
      if (present & (1 << i)) Put(memory / names[i], in.Bytes(i == 3 ? 255 : 64));
    }
  }

  // The next process.
  auto m = Open(memory);
  if (const auto louds = LOUDS::loadMemory(memory); louds && !m->memoryCollapsed()) {
    const auto shard = kanakanji::readWholeFile(memory / "memory0.loudstxt3");
    for (const auto& e : learned) {
      const auto ids = kanakanji::charIDs(e.ruby, Table());
      const auto nodes = louds->prefixNodeIndices(*ids, 4, 64);
      if (shard) {
        std::vector<int> local;
        for (int node : nodes) {
          if (node < 2048) local.push_back(node);
        }
        (void)LOUDS::readLoudstxt3Entries(*shard, local);
      }
    }
  }
  const std::u16string reading = u"ヲンー";
  const DicdataElement mine[] = {DicdataElement(u"mine", reading, 1285, 1285, 501, -5, 0,
                                                kanakanji::DicdataElementMetadata::empty)};
  m->updateMemory({}, mine);
  m->commitToLongTermMemory();
  const bool took = m->temporaryMemory().dicdata.empty() && !m->memoryCollapsed();
  if (took) FUZZ_CHECK(Holds(memory, reading, u"mine"));
  return 0;
}
