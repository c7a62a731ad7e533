/*
 * Writes a list of entries as dictionary file sets, each made of a trie bit string, its label
 * bytes and shards of entry rows. The export groups the entries into sets, builds every set in a
 * staging folder and then renames the files into the target, so a failure while building leaves
 * the target's old files alone. Node numbers link the parts: they follow from the trie's layout
 * and decide the shard and slot of each reading. Labels are ids from the caller's character map,
 * so a reader needs the same map.
 */
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include <fmt/format.h>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/Loudstxt3Builder.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

namespace fs = std::filesystem;

// The three special names stay readable; any other identifier becomes its UTF-16 units in hex, so
// it cannot clash with them or hold a path separator. ア gives [30A2], and two units are joined as
// in [30AB_3099].
std::string DictionaryBuilder::escapedIdentifier(std::u16string_view identifier) {
  if (identifier == u"user" || identifier == u"user_shortcuts" || identifier == u"memory") {
    return detail::toUtf8(identifier);
  }
  std::string out = "[";
  for (size_t i = 0; i < identifier.size(); ++i) {
    if (i > 0) out.push_back('_');
    out += fmt::format("{:04X}", static_cast<unsigned>(identifier[i]));
  }
  out.push_back(']');
  return out;
}

// Bit 0 is the highest bit of the first word. Words start as all ones and zeros are cut in, so the
// padding after the last bit is ones: 1, 0, 0 becomes 0x9FFFFFFFFFFFFFFF. A zero ends a child
// list, so zero padding would look like extra nodes.
std::vector<uint64_t> DictionaryBuilder::bitWords(const std::vector<bool>& bits) {
  std::vector<uint64_t> words((bits.size() + 63) / 64, ~uint64_t{0});
  for (size_t i = 0; i < bits.size(); ++i) {
    if (!bits[i]) words[i / 64] &= ~(uint64_t{1} << (63 - i % 64));
  }
  return words;
}

// Creates or truncates the file and throws on failure. A partly written file is left behind, so
// the caller has to clean up; the export does so by deleting its staging folder.
void DictionaryBuilder::writeFile(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw fs::filesystem_error("cannot create", path, std::error_code(errno, std::generic_category()));
  size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from what is done, and an
    // interrupted call is repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first because close may overwrite errno.
      const int err = errno;
      ::close(fd);
      throw fs::filesystem_error("cannot write", path, std::error_code(err, std::generic_category()));
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) throw fs::filesystem_error("cannot close", path, std::error_code(errno, std::generic_category()));
}

// The padding ones are written as well, so the size is a multiple of 8 bytes.
std::string DictionaryBuilder::bitsData(const std::vector<bool>& bits) {
  const auto words = bitWords(bits);
  std::string out;
  out.reserve(words.size() * 8);
  for (uint64_t w : words) detail::appendU64(out, w);
  return out;
}

std::string DictionaryBuilder::charsData(const std::vector<uint8_t>& labels) {
  return std::string(labels.begin(), labels.end());
}

namespace {

// Children are indices into the node vector, not pointers, because the vector moves its nodes as
// it grows.
struct TrieNode {
  uint8_t label = 0;
  std::vector<std::pair<uint8_t, int>> children;  // insertion order; sorted when emitted
};

// Merges the readings into a tree, then emits it level by level: a 1 for each child, then a 0 to
// end the list. The readings {1} and {1, 2} give the bits 10 10 10 0 and the labels 0, 0, 1, 2.
// Repeated readings share one node.
std::pair<std::vector<bool>, std::vector<uint8_t>> emitTrie(const std::vector<std::vector<uint8_t>>& readings) {
  std::vector<TrieNode> nodes(1);
  for (const auto& ids : readings) {
    int node = 0;
    for (uint8_t c : ids) {
      auto& children = nodes[static_cast<size_t>(node)].children;
      auto it = std::find_if(children.begin(), children.end(), [c](const auto& p) { return p.first == c; });
      if (it != children.end()) {
        node = it->second;
      } else {
        const int created = static_cast<int>(nodes.size());
        // The push_back below can move the nodes and leave `children` dangling, so that reference
        // is taken anew for each character.
        nodes[static_cast<size_t>(node)].children.emplace_back(c, created);
        nodes.push_back(TrieNode{c, {}});
        node = created;
      }
    }
  }
  // The leading 10 stands for a parent above the root. It makes the root node 1, and the two zero
  // labels fill places 0 and 1 so that a node's number is also its label's index.
  std::vector<bool> bits{true, false};
  std::vector<uint8_t> labels{0, 0};
  bits.reserve(2 * nodes.size() + 1);
  labels.reserve(nodes.size() + 1);
  auto sortedChildren = [&](int n) {
    auto children = nodes[static_cast<size_t>(n)].children;
    // Ids are unique among siblings, so sorting by id makes the output independent of the order of
    // the entries.
    std::sort(children.begin(), children.end());
    return children;
  };
  std::vector<int> level;
  for (const auto& [c, child] : sortedChildren(0)) {
    level.push_back(child);
    bits.push_back(true);
  }
  bits.push_back(false);
  // Labels are appended in the same order as the child lists; changing one order without the other
  // would give nodes the wrong characters.
  while (!level.empty()) {
    std::vector<int> next;
    for (int n : level) {
      labels.push_back(nodes[static_cast<size_t>(n)].label);
      for (const auto& [c, child] : sortedChildren(n)) {
        bits.push_back(true);
        next.push_back(child);
      }
      bits.push_back(false);
    }
    level = std::move(next);
  }
  return {std::move(bits), std::move(labels)};
}

// The result runs parallel to the entries, with an empty optional for a reading that cannot be
// mapped, so one index serves both lists.
std::vector<std::optional<std::vector<uint8_t>>> mapReadings(const std::vector<const DicdataElement*>& entries,
                                                             const CharIDMap& map) {
  std::vector<std::optional<std::vector<uint8_t>>> out;
  out.reserve(entries.size());
  for (const auto* e : entries) out.push_back(charIDs(e->ruby, map));
  return out;
}

void checkCharMap(const CharIDMap& map) {
  // Two characters with one id would share nodes and overwrite each other's slots.
  std::set<uint8_t> seen;
  for (const auto& [c, id] : map) {
    if (!seen.insert(id).second) throw std::invalid_argument("the character map gives two characters one id");
  }
}

// Holds pointers to the caller's entries, which must outlive the set.
struct FileSet {
  std::string stem;
  std::vector<const DicdataElement*> entries;
};

// Writes one file set into `folder`; returns the file names written.
std::vector<std::string> writeFileSet(const FileSet& set, const fs::path& folder, const CharIDMap& map, int shift) {
  // A node number splits into a shard (high bits) and a slot (low bits). With a shift of 11 a
  // shard has 2048 slots, so node 5000 goes to shard 2, slot 904.
  const int perShard = 1 << shift;
  const int mask = perShard - 1;
  const auto ids = mapReadings(set.entries, map);
  std::vector<std::vector<uint8_t>> readings;
  readings.reserve(ids.size());
  for (const auto& r : ids) {
    if (r) readings.push_back(*r);
  }
  auto [bits, labels] = emitTrie(readings);
  std::vector<std::string> written;
  // The order of the returned names matters: bit file first, label file second, shards after them.
  // The export picks files by these positions when it renames.
  DictionaryBuilder::writeFile(folder / (set.stem + ".louds"), DictionaryBuilder::bitsData(bits));
  written.push_back(set.stem + ".louds");
  DictionaryBuilder::writeFile(folder / (set.stem + ".loudschars2"), DictionaryBuilder::charsData(labels));
  written.push_back(set.stem + ".loudschars2");

  // Node numbers come from a reader's view of the bits just made, so writer and reader cannot disagree.
  auto louds = LOUDS::make(DictionaryBuilder::bitWords(bits), labels);
  if (!louds) throw std::logic_error("the builder made a trie its reader refuses");

  // Group by exact reading in first-appearance order; rows keep the input order.
  std::unordered_map<std::u16string, size_t> groupOf;
  // groupOf maps a reading to its place in this list, which keeps first-appearance order that the
  // hash map alone would lose.
  std::vector<std::pair<size_t, std::vector<size_t>>> groups;  // (first entry, entries)
  for (size_t i = 0; i < set.entries.size(); ++i) {
    if (!ids[i]) continue;
    // A slot's text starts with its reading; an empty one cannot be read back, so it is not written.
    if (set.entries[i]->ruby.empty()) continue;
    auto [it, inserted] = groupOf.emplace(set.entries[i]->ruby, groups.size());
    if (inserted) groups.push_back({i, {}});
    groups[it->second].second.push_back(i);
  }
  std::map<int, std::vector<std::pair<int, Loudstxt3Builder::Slot>>> shards;
  for (const auto& [first, members] : groups) {
    const auto node = louds->searchNodeIndex(*ids[first]);
    if (!node) continue;
    Loudstxt3Builder::Slot slot;
    slot.reading = set.entries[first]->ruby;
    slot.rows.reserve(members.size());
    for (size_t i : members) {
      const DicdataElement& e = *set.entries[i];
      // The stored value is the base plus the adjust, capped at 0: -5 with an adjust of 2 is
      // written as -3, while 1 becomes 0. A value that is not a number also fails the test and
      // becomes 0.
      const float v = e.baseValue + e.adjust;
      slot.rows.push_back({e.word, e.lcid, e.rcid, e.mid, v < 0 ? v : 0.0f});
    }
    shards[*node >> shift].emplace_back(*node & mask, std::move(slot));
  }
  for (auto& [shard, slots] : shards) {
    // A shard gets all its slots, blank ones included, because a slot is found by its position. A
    // shard without any entry gets no file.
    std::vector<Loudstxt3Builder::Slot> dense(static_cast<size_t>(perShard));
    for (auto& [local, slot] : slots) dense[static_cast<size_t>(local)] = std::move(slot);
    const std::string name = set.stem + std::to_string(shard) + ".loudstxt3";
    DictionaryBuilder::writeFile(folder / name, Loudstxt3Builder::makeBinary(dense));
    written.push_back(name);
  }
  return written;
}

// Between stem and extension there must be at least one character, and digits only. So the stem
// user claims user3.loudstxt3 but not user_shortcuts3.loudstxt3.
bool isOldShardOf(const std::string& name, const std::string& stem) {
  static constexpr std::string_view ext = ".loudstxt3";
  if (name.size() <= stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0) return false;
  if (name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  const std::string_view digits(name.data() + stem.size(), name.size() - stem.size() - ext.size());
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The folder lies inside the target so that the later renames stay on one file system. Process id
// and counter keep parallel exports apart; a name already taken moves on to the next count, up to
// 100 tries.
fs::path makeStagingFolder(const fs::path& to) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path p = to / fmt::format(".export-{}-{}", ::getpid(), counter++);
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
    if (ec) throw fs::filesystem_error("cannot create a staging folder", p, ec);
  }
  throw std::runtime_error("cannot create a staging folder in " + to.string());
}

}  // namespace

// Makes just the trie, without files; entries whose reading the map cannot spell are left out.
std::pair<std::vector<bool>, std::vector<uint8_t>> DictionaryBuilder::buildTrie(
    const std::vector<DicdataElement>& entries, const CharIDMap& char2UInt8) {
  std::vector<std::vector<uint8_t>> readings;
  readings.reserve(entries.size());
  for (const auto& e : entries) {
    if (auto ids = charIDs(e.ruby, char2UInt8)) readings.push_back(std::move(*ids));
  }
  return emitTrie(readings);
}

void DictionaryBuilder::exportDictionary(const std::vector<DicdataElement>& entries, const fs::path& to,
                                         std::string_view baseName, bool shardByFirstCharacter,
                                         const CharIDMap& char2UInt8, std::optional<int> shardShiftArg) {
  const int shift = shardShiftArg.value_or(shardShift);
  if (shift < 0 || shift > 15) throw std::invalid_argument("shard shift outside 0 ... 15");
  checkCharMap(char2UInt8);
  if (!fs::is_directory(to)) {
    throw fs::filesystem_error("not a folder", to, std::make_error_code(std::errc::not_a_directory));
  }

  std::vector<FileSet> sets;
  if (!shardByFirstCharacter) {
    // The base name is used as given, but it still has to be a plain file name.
    const std::string stem(baseName);
    if (stem.empty() || stem.find('/') != std::string::npos || stem == "." || stem == "..") {
      throw std::invalid_argument("a base name that is not a plain file name");
    }
    // This set is made even for an empty list, which then writes a trie with just its root;
    // sharding by first character writes no set in that case.
    FileSet set{stem, {}};
    for (const auto& e : entries) set.entries.push_back(&e);
    sets.push_back(std::move(set));
  } else {
    std::map<std::u16string, std::vector<const DicdataElement*>> groups;
    for (const auto& e : entries) {
      // Groups by the first whole cluster, so a base character and its combining mark stay
      // together. Empty readings go under U+0000, which becomes the stem [0000].
      const auto clusters = detail::graphemeClusters(e.ruby);
      groups[clusters.empty() ? std::u16string(1, u'\0') : clusters.front()].push_back(&e);
    }
    for (auto& [first, members] : groups) sets.push_back({escapedIdentifier(first), std::move(members)});
  }

  const fs::path staging = makeStagingFolder(to);
  std::vector<std::pair<std::string, std::vector<std::string>>> written;
  try {
    for (const auto& set : sets) written.emplace_back(set.stem, writeFileSet(set, staging, char2UInt8, shift));
  } catch (...) {
    // The error code keeps a failed cleanup from replacing the exception that is being passed on.
    std::error_code ec;
    fs::remove_all(staging, ec);
    throw;
  }

  // Old shards of a stem that the new export does not write would otherwise pair with the new trie.
  std::set<std::string> fresh;
  // Names about to be written are spared from deletion, since the renames replace those files.
  for (const auto& [stem, names] : written) fresh.insert(names.begin(), names.end());
  // Paths are collected first and removed after the loop, so the folder does not change while it
  // is being listed.
  std::vector<fs::path> stale;
  for (const auto& entry : fs::directory_iterator(to)) {
    const std::string name = entry.path().filename().string();
    if (fresh.count(name)) continue;
    for (const auto& [stem, names] : written) {
      if (isOldShardOf(name, stem)) stale.push_back(entry.path());
    }
  }
  for (const auto& p : stale) fs::remove(p);
  // Shards first, the bit file last: a reader that opens the trie then finds its shards in place.
  for (const auto& [stem, names] : written) {
    // Index 2 is where the shards begin in the list from writeFileSet.
    for (size_t i = 2; i < names.size(); ++i) fs::rename(staging / names[i], to / names[i]);
    fs::rename(staging / names[1], to / names[1]);
    fs::rename(staging / names[0], to / names[0]);
  }
  // By now the files are in place, so a staging folder that cannot be removed does not fail the
  // export.
  std::error_code ec;
  fs::remove_all(staging, ec);
}

// Loads the character table from a file and passes it to the overload above; an unreadable table
// throws before the target is touched.
void DictionaryBuilder::exportDictionary(const std::vector<DicdataElement>& entries, const fs::path& to,
                                         std::string_view baseName, bool shardByFirstCharacter,
                                         const fs::path& charIDFileURL, std::optional<int> shardShiftArg) {
  std::string error;
  const auto map = readCharIDTable(charIDFileURL, &error);
  if (!map) throw std::runtime_error("character table: " + error);
  exportDictionary(entries, to, baseName, shardByFirstCharacter, *map, shardShiftArg);
}

}  // namespace kanakanji
