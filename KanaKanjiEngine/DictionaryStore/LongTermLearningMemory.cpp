#include "KanaKanjiEngine/DictionaryStore/LongTermLearningMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <system_error>
#include <unordered_set>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/MemoryFolderLock.h"
#include "platform/AtomicReplace.h"

namespace kanakanji {

namespace fs = std::filesystem;
using Step = LongTermLearningMemory::UpdateStep;

namespace {

constexpr const char* kPause = ".pause";
constexpr const char* kBits = "memory.louds";
constexpr const char* kChars = "memory.loudschars2";
constexpr const char* kMetadata = "memory.memorymetadata";
// What the entry reader accepts; a word beyond it would make its whole entry unreadable.
constexpr int kMaxContextId = 1319;
constexpr int kMaxMid = 501;

std::string shardName(int n) { return "memory" + std::to_string(n) + ".loudstxt3"; }

void step(const LongTermLearningMemory::FaultHook& hook, Step s) {
  if (hook) hook(s);
}

[[noreturn]] void throwErrno(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Makes everything written so far durable. An update needs that at three points only (the new files
// before ".pause", ".pause" before the live files change, the live files before ".pause" goes), so
// one file-system flush at each is far cheaper than flushing every file.
void syncFileSystem(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throwErrno("cannot open", folder);
  const int rc = ::syncfs(fd);
  const int err = errno;
  ::close(fd);
  if (rc != 0) throw fs::filesystem_error("cannot flush", folder, std::error_code(err, std::generic_category()));
}

// Writes a temporary of this write's own (name + ".tmp-" and a unique tail) and renames it over
// `path`: a reader or a stopped process sees the old file or the whole new one, never a part, and
// two writers never publish each other's half-written bytes. The files hold what the user typed,
// so they are the user's alone whatever mode an older version left.
void writeAtomically(const fs::path& path, std::string_view bytes) {
  const fs::path target = platform::ReplacementTarget(path);
  if (target.empty()) throwErrno("cannot resolve", path);
  std::string temp;
  const int fd = platform::CreateTemporary(target, platform::PrivateFileMode, temp);
  if (fd < 0) throwErrno("cannot create", target.native() + ".tmp");
  ::close(fd);
  try {
    // The name is this write's own; reopening it keeps the mode it was made with.
    DictionaryBuilder::writeFile(temp, bytes);
    if (::rename(temp.c_str(), target.c_str()) != 0) throwErrno("cannot rename", temp);
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "memory" + digits + ".loudstxt3"
bool isShardName(std::string_view name) {
  constexpr std::string_view head = "memory";
  constexpr std::string_view tail = ".loudstxt3";
  if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head || !endsWith(name, tail)) {
    return false;
  }
  const auto digits = name.substr(head.size(), name.size() - head.size() - tail.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isWritable(const DicdataElement& e) {
  auto inRange = [](int v, int hi) { return v >= 0 && v <= hi; };
  return inRange(e.lcid, kMaxContextId) && inRange(e.rcid, kMaxContextId) && inRange(e.mid, kMaxMid) &&
         !e.ruby.empty() && e.word.find(u'\t') == std::u16string::npos && e.ruby.find(u'\t') == std::u16string::npos &&
         !std::isnan(e.baseValue + e.adjust);
}

// The elements of one node that go into the files: those the reader can read back, and at most
// maxWordsPerReading of them, the most recently used first (then the most chosen), in stored order.
std::vector<int> writtenIndices(const std::vector<int>& indices, const std::vector<DicdataElement>& dicdata,
                                const std::vector<MetadataElement>& metadata) {
  std::vector<int> kept;
  for (int d : indices) {
    if (isWritable(dicdata[static_cast<size_t>(d)])) kept.push_back(d);
  }
  if (kept.size() <= static_cast<size_t>(LongTermLearningMemory::maxWordsPerReading)) return kept;
  std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
    const auto& ma = metadata[static_cast<size_t>(a)];
    const auto& mb = metadata[static_cast<size_t>(b)];
    if (ma.lastUsedDay != mb.lastUsedDay) return ma.lastUsedDay > mb.lastUsedDay;
    return ma.count > mb.count;
  });
  kept.resize(LongTermLearningMemory::maxWordsPerReading);
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Where each node's block starts in the metadata file; a block cut off by the end of the file and
// everything after it are missing.
struct StoredMetadata {
  std::vector<uint8_t> bytes;
  uint32_t blockCount = 0;
  std::vector<size_t> blockStarts;

  std::vector<MetadataElement> block(size_t node) const {
    const size_t at = blockStarts[node];
    const size_t n = bytes[at];
    std::vector<MetadataElement> out;
    out.reserve(n);
    for (size_t j = 0; j < n; ++j) {
      const uint8_t* r = bytes.data() + at + 1 + 5 * j;
      out.push_back({detail::readU16(r), detail::readU16(r + 2), r[4]});
    }
    return out;
  }
};

// Keeps a copy of a damaged memory file under its name + ".broken" (".broken-2" and on when one is
// already there) before an update replaces it; the update stops when no copy can be made.
void setAside(const fs::path& damaged) {
  constexpr int kMostCopies = 99;
  fs::path aside = damaged;
  aside += ".broken";
  std::error_code ec;
  for (int n = 2; n <= kMostCopies && fs::exists(aside, ec); ++n) {
    aside = damaged;
    aside += ".broken-" + std::to_string(n);
  }
  fs::copy_file(damaged, aside, fs::copy_options::overwrite_existing);
  // The copy holds what the user typed, whatever mode an older version left on the original.
  fs::permissions(aside, fs::perms(0600), ec);
  dictionaryWarning("kept the damaged learning file " + damaged.filename().string() + " as " +
                    aside.filename().string());
}

StoredMetadata readMetadata(const fs::path& path, std::vector<fs::path>& damaged) {
  StoredMetadata m;
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  if (auto bytes = readWholeFile(path)) m.bytes = std::move(*bytes);
  if (m.bytes.size() < 4) {  // unreadable or too short: no stored words
    if (exists) {
      dictionaryWarning("the learning memory's metadata is damaged; its words are not kept");
      damaged.push_back(path);
    }
    return m;
  }
  m.blockCount = detail::readU32(m.bytes.data());
  size_t at = 4;
  while (m.blockStarts.size() < m.blockCount && at < m.bytes.size()) {
    const size_t n = m.bytes[at];
    if (at + 1 + 5 * n > m.bytes.size()) break;
    m.blockStarts.push_back(at);
    at += 1 + 5 * n;
  }
  if (m.blockStarts.size() < m.blockCount) {
    dictionaryWarning("the learning memory's metadata ends early; the words after it are not kept");
    damaged.push_back(path);
  }
  return m;
}

// The trie's bit and label files when they exist and do not load together.
std::vector<fs::path> damagedTrieFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const char* name : {kBits, kChars}) {
    if (fs::exists(folder / name, ec)) files.push_back(folder / name);
  }
  if (files.empty() || LOUDS::loadMemory(folder)) return {};
  dictionaryWarning("the learning memory's trie files are damaged");
  return files;
}

// The byte range of slot i of a shard, or none when the shard's header does not hold it.
std::optional<std::span<const uint8_t>> slotBytes(std::span<const uint8_t> shard, size_t i) {
  if (shard.size() < 2) return std::nullopt;
  const size_t count = detail::readU16(shard.data());
  const size_t tableEnd = 2 + 4 * count;
  if (i >= count || tableEnd > shard.size()) return std::nullopt;
  const size_t start = detail::readU32(shard.data() + 2 + 4 * i);
  const size_t end = i + 1 == count ? shard.size() : detail::readU32(shard.data() + 2 + 4 * (i + 1));
  if (start < tableEnd || start > end || end > shard.size()) return std::nullopt;
  return shard.subspan(start, end - start);
}

}  // namespace

LongTermLearningMemory::UpdateFailure::UpdateFailure(UpdateError error)
    : std::runtime_error(error == UpdateError::pauseFileExist ? "the learning memory is being replaced (.pause)"
                                                              : "another writer holds the learning memory"),
      error_(error) {}

std::string LongTermLearningMemory::MetadataBlock::encoded() const {
  std::string out;
  out.reserve(1 + 5 * metadata.size());
  out.push_back(static_cast<char>(static_cast<uint8_t>(metadata.size())));
  for (const auto& m : metadata) {
    detail::appendU16(out, m.lastUsedDay);
    detail::appendU16(out, m.lastUpdatedDay);
    out.push_back(static_cast<char>(m.count));
  }
  return out;
}

LongTermLearningMemory::DataBlock::DataBlock(std::span<const DicdataElement> elements) {
  for (const auto& e : elements) {
    if (!e.ruby.empty()) {
      ruby = e.ruby;
      break;
    }
  }
  data.reserve(elements.size());
  for (const auto& e : elements) {
    const float v = e.baseValue + e.adjust;
    data.push_back({e.word, e.lcid, e.rcid, e.mid, v < 0 ? v : 0.0f});
  }
}

uint16_t LongTermLearningMemory::dayNumber(std::chrono::system_clock::time_point time) {
  const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
  const int64_t day = seconds / 86400 - firstDay;
  return static_cast<uint16_t>(std::clamp<int64_t>(day, 0, UINT16_MAX));
}

uint16_t LongTermLearningMemory::currentDayNumber() { return dayNumber(std::chrono::system_clock::now()); }

std::optional<MetadataElement> LongTermLearningMemory::aged(MetadataElement record, uint16_t today) {
  int u = record.lastUsedDay;
  int w = record.lastUpdatedDay;
  int c = record.count;
  const int t = today;
  if (t < w || t < u) {  // the clock went back
    u = w = t;
    c = 1;
  }
  if (t - u > 127) return std::nullopt;
  while (t - w > 32) {
    w += 32;
    c /= 2;
  }
  if (c == 0) return std::nullopt;
  return MetadataElement{static_cast<uint16_t>(u), static_cast<uint16_t>(w), static_cast<uint8_t>(c)};
}

void LongTermLearningMemory::updateLongTermMemory(const TemporalLearningMemoryTrie& trie,
                                                  std::span<const DicdataElement> forget, const fs::path& directoryURL,
                                                  int maxCount, const CharIDMap& char2UInt8, uint16_t today,
                                                  const FaultHook& hook) {
  fs::create_directories(directoryURL);
  const auto lock = MemoryFolderLock::tryAcquire(directoryURL);
  if (!lock) throw UpdateFailure(UpdateError::lockBusy);

  if (fs::exists(directoryURL / kPause)) replaceMemoryFiles(directoryURL, ReplaceRequest{}, hook);

  // Files found damaged while reading are copied aside before the new files replace them.
  std::vector<fs::path> damaged = damagedTrieFiles(directoryURL);
  const StoredMetadata stored = readMetadata(directoryURL / kMetadata, damaged);
  TemporalLearningMemoryTrie working;
  // The stored trie's nodes and records, so the copy grows without moving its nodes again and again.
  const size_t storedRecords = stored.bytes.size() > 4 ? (stored.bytes.size() - 4) / 5 : 0;
  working.nodes.reserve(trie.nodes.size() + stored.blockStarts.size());
  working.dicdata.reserve(trie.dicdata.size() + storedRecords);
  working.metadata.reserve(trie.metadata.size() + storedRecords);
  working.nodes = trie.nodes;
  working.dicdata = trie.dicdata;
  working.metadata = trie.metadata;
  std::unordered_set<std::u16string> forgetWords;
  for (const auto& e : forget) forgetWords.insert(e.word);

  const uint32_t lastShard = stored.blockCount / nodesPerShard;
  const size_t cap = static_cast<size_t>(std::max(maxCount, 0));
  for (uint32_t shard = 0; shard <= lastShard; ++shard) {
    // Once the memory holds more than the cap, no further shard is read.
    if (shard > 0 && working.dicdata.size() > cap) break;
    const size_t firstNode = static_cast<size_t>(shard) * nodesPerShard;
    if (firstNode >= stored.blockStarts.size()) break;  // no metadata for these nodes
    const std::string name = shardName(static_cast<int>(shard));
    const auto file = readWholeFile(directoryURL / name);
    // Records are found by node number, not by a running cursor, so a shard that cannot be read
    // costs only its own words and never lends its records to the next shard's words.
    if (!file) {
      dictionaryWarning("cannot read " + name + "; its learned words are not kept");
      std::error_code ec;
      if (fs::exists(directoryURL / name, ec)) damaged.push_back(directoryURL / name);
      continue;
    }
    const std::span<const uint8_t> bytes(*file);
    if (bytes.size() < 2 || 2 + 4 * size_t{detail::readU16(bytes.data())} > bytes.size()) {
      dictionaryWarning("damaged entry file " + name + "; its learned words are not kept");
      damaged.push_back(directoryURL / name);
      continue;
    }
    const size_t slots = detail::readU16(bytes.data());
    bool shardDamaged = false;
    for (size_t i = 0; i < slots; ++i) {
      const size_t node = firstNode + i;
      if (node >= stored.blockStarts.size()) break;
      const auto entry = slotBytes(bytes, i);
      if (!entry) {
        dictionaryWarning("damaged entry file " + name + ": offsets out of order or past its end");
        if (!shardDamaged) damaged.push_back(directoryURL / name);
        shardDamaged = true;
        continue;
      }
      const auto words = LOUDS::parseBinary(*entry, name);
      if (words.empty()) continue;
      const std::u16string& reading = words.front().ruby;
      const auto chars = charIDs(reading, char2UInt8);
      if (!chars) continue;
      const auto records = stored.block(node);
      const size_t length = characterCount(reading);
      std::vector<DicdataElement> keptWords;
      std::vector<MetadataElement> keptRecords;
      for (size_t j = 0; j < std::min(words.size(), records.size()); ++j) {
        if (forgetWords.count(words[j].word) || words[j].ruby != reading) continue;
        const auto record = aged(records[j], today);
        if (!record) continue;
        DicdataElement w = words[j];
        w.baseValue = learningValue(record->count, length);
        keptWords.push_back(std::move(w));
        keptRecords.push_back(*record);
      }
      // A reading whose words all aged away leaves no node behind.
      if (!keptWords.empty()) working.mergeStoredEntry(keptWords, *chars, keptRecords);
    }
  }
  for (const auto& file : damaged) setAside(file);
  writeFiles(working.nodes, working.dicdata, working.metadata, directoryURL, hook);
}

void LongTermLearningMemory::writeFiles(const std::vector<TemporalLearningMemoryTrie::Node>& nodes,
                                        const std::vector<DicdataElement>& dicdata,
                                        const std::vector<MetadataElement>& metadata, const fs::path& directoryURL,
                                        const FaultHook& hook) {
  if (fs::exists(directoryURL / kPause)) throw UpdateFailure(UpdateError::pauseFileExist);
  if (nodes.size() + 1 > UINT32_MAX) throw std::length_error("a learning memory of more than 4294967295 nodes");

  // Level order from the root, children by increasing character id (the node maps are ordered). The
  // super-root and the root come first with empty blocks; the root's own words are not written.
  std::vector<bool> bits{true, false};
  std::vector<uint8_t> chars{0, 0};
  std::vector<Loudstxt3Builder::Slot> slots(2);
  slots.reserve(nodes.size() + 1);
  bits.reserve(2 * nodes.size() + 2);
  chars.reserve(nodes.size() + 1);
  std::string metadataFile;
  detail::appendU32(metadataFile, static_cast<uint32_t>(nodes.size() + 1));
  metadataFile += MetadataBlock{}.encoded();
  metadataFile += MetadataBlock{}.encoded();
  std::vector<std::pair<uint8_t, int>> level;
  for (const auto& child : nodes[0].children) {
    level.push_back(child);
    bits.push_back(true);
  }
  bits.push_back(false);
  while (!level.empty()) {
    std::vector<std::pair<uint8_t, int>> next;
    for (const auto& [c, index] : level) {
      const auto& node = nodes[static_cast<size_t>(index)];
      chars.push_back(c);
      std::vector<DicdataElement> elements;
      MetadataBlock block;
      for (int d : writtenIndices(node.dataIndices, dicdata, metadata)) {
        elements.push_back(dicdata[static_cast<size_t>(d)]);
        block.metadata.push_back(metadata[static_cast<size_t>(d)]);
      }
      DataBlock data(elements);
      slots.push_back({std::move(data.ruby), std::move(data.data)});
      metadataFile += block.encoded();
      for (const auto& child : node.children) {
        bits.push_back(true);
        next.push_back(child);
      }
      bits.push_back(false);
    }
    level = std::move(next);
  }

  writeAtomically(directoryURL / (std::string(kBits) + ".2"), DictionaryBuilder::bitsData(bits));
  step(hook, Step::wroteBitFile);
  writeAtomically(directoryURL / (std::string(kChars) + ".2"), DictionaryBuilder::charsData(chars));
  step(hook, Step::wroteCharFile);
  writeAtomically(directoryURL / (std::string(kMetadata) + ".2"), metadataFile);
  step(hook, Step::wroteMetadataFile);
  const int shardCount = static_cast<int>((slots.size() + nodesPerShard - 1) / nodesPerShard);
  for (int n = 0; n < shardCount; ++n) {
    const auto first = slots.begin() + static_cast<std::ptrdiff_t>(n) * nodesPerShard;
    const auto last = slots.end() - first > nodesPerShard ? first + nodesPerShard : slots.end();
    writeAtomically(directoryURL / (shardName(n) + ".2"),
                    Loudstxt3Builder::makeBinary(std::vector<Loudstxt3Builder::Slot>(first, last)));
    step(hook, Step::wroteShard);
  }

  // From here on the new files are complete on disk; ".pause" says the live ones may be mixed.
  syncFileSystem(directoryURL);
  writeAtomically(directoryURL / kPause, {});
  syncFileSystem(directoryURL);
  step(hook, Step::createdPause);

  ReplaceRequest request;
  request.bitsSource = directoryURL / (std::string(kBits) + ".2");
  request.charsSource = directoryURL / (std::string(kChars) + ".2");
  request.metadataSource = directoryURL / (std::string(kMetadata) + ".2");
  request.shardCount = shardCount;
  request.findShardsByListing = false;
  request.removePause = true;
  replaceMemoryFiles(directoryURL, request, hook);
}

void LongTermLearningMemory::replaceMemoryFiles(const fs::path& directoryURL, const ReplaceRequest& request,
                                                const FaultHook& hook) {
  auto source = [&](const std::optional<fs::path>& given, const char* live) {
    return given ? *given : directoryURL / (std::string(live) + ".2");
  };
  replaceFile(source(request.charsSource, kChars), directoryURL / kChars);
  step(hook, Step::replacedCharFile);
  replaceFile(source(request.metadataSource, kMetadata), directoryURL / kMetadata);
  step(hook, Step::replacedMetadataFile);
  std::vector<std::string> shards;
  if (request.findShardsByListing) {
    for (const auto& entry : fs::directory_iterator(directoryURL)) {
      const std::string name = entry.path().filename().string();
      if (endsWith(name, ".2") && isShardName(std::string_view(name).substr(0, name.size() - 2))) {
        shards.push_back(name.substr(0, name.size() - 2));
      }
    }
    std::sort(shards.begin(), shards.end());
  } else {
    for (int n = 0; n < request.shardCount; ++n) shards.push_back(shardName(n));
  }
  for (const auto& name : shards) {
    replaceFile(directoryURL / (name + ".2"), directoryURL / name);
    step(hook, Step::replacedShard);
  }
  // Last, so a reader who finds the new bit file also finds the new labels, metadata and shards.
  replaceFile(source(request.bitsSource, kBits), directoryURL / kBits);
  step(hook, Step::replacedBitFile);
  if (request.removePause) {
    syncFileSystem(directoryURL);
    fs::remove(directoryURL / kPause);  // should this not reach the disk, the next update copies again
    step(hook, Step::removedPause);
  }
}

void LongTermLearningMemory::replaceFile(const fs::path& from, const fs::path& to) {
  const auto bytes = readWholeFile(from);
  if (!bytes) {
    throw fs::filesystem_error("cannot read", from, std::make_error_code(std::errc::no_such_file_or_directory));
  }
  writeAtomically(to, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

bool LongTermLearningMemory::isMemoryFileName(std::string_view name) {
  // A damaged file's copy kept aside holds the same words as the file, so it goes with them.
  if (const size_t at = name.rfind(".broken"); at != std::string_view::npos && at > 0) {
    const std::string_view tail = name.substr(at + 7);
    const bool numbered = tail.size() >= 2 && tail[0] == '-' &&
                          std::all_of(tail.begin() + 1, tail.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (tail.empty() || numbered) name = name.substr(0, at);
  }
  if (name == "learningMemory.txt") return true;
  if (endsWith(name, ".tmp")) {
    name.remove_suffix(4);
  } else if (const size_t at = name.rfind(".tmp-"); at != std::string_view::npos && name.size() - at == 11) {
    name = name.substr(0, at);  // the unique temporary of an interrupted write
  }
  if (name == kPause) return true;
  if (endsWith(name, ".2")) name.remove_suffix(2);
  return name == kBits || name == kChars || name == kMetadata || isShardName(name);
}

void LongTermLearningMemory::deleteMemoryFiles(const fs::path& directoryURL) {
  const auto lock = MemoryFolderLock::acquire(directoryURL);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directoryURL)) {
    std::string name = entry.path().filename().string();
    if (isMemoryFileName(name)) names.push_back(std::move(name));
  }
  // The marker first and the new copies next, so that a reset cut short can never be "recovered"
  // back into the words it was deleting; then the metadata, so no update keeps stored words.
  auto rank = [](const std::string& name) {
    if (name == kPause) return 0;
    if (endsWith(name, ".2") || name.find(".tmp") != std::string::npos) return 1;
    if (name == kMetadata) return 2;
    if (name == kBits) return 3;
    return 4;
  };
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  for (const auto& name : names) fs::remove(directoryURL / name);
  syncFileSystem(directoryURL);
}

}  // namespace kanakanji
