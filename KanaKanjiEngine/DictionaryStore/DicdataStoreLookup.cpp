// The trie cache of the dictionary store and the lookup that fills the conversion lattice.
#include <algorithm>
#include <map>
#include <system_error>

#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/Composition/TypoCorrectionGenerator.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

namespace fs = std::filesystem;

namespace {

// "[30A2]" -> u"ア"; none for a stem that is no escaped identifier.
std::optional<std::u16string> unescapedIdentifier(std::string_view stem) {
  // Six is the shortest form, two brackets around four hex digits. Groups are joined by
  // underscores, so "[30A2_30A4]" gives アイ. Lowercase hex digits are refused, and the caller then
  // uses the stem as it stands.
  if (stem.size() < 6 || stem.front() != '[' || stem.back() != ']') return std::nullopt;
  std::u16string out;
  size_t i = 1;
  while (i < stem.size() - 1) {
    if (i + 4 > stem.size() - 1) return std::nullopt;
    unsigned v = 0;
    for (size_t k = i; k < i + 4; ++k) {
      const char c = stem[k];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
      else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
    }
    out.push_back(static_cast<char16_t>(v));
    i += 4;
    if (i < stem.size() - 1) {
      if (stem[i] != '_') return std::nullopt;
      ++i;
    }
  }
  return out;
}

// Turns a failed load into a null pointer, the form in which the caches and lookups of this store
// express that there is no trie.
std::shared_ptr<const LOUDS> shared(std::optional<LOUDS> louds) {
  if (!louds) return nullptr;
  return std::make_shared<const LOUDS>(std::move(*louds));
}

// The typo test: the adjustment a reading's penalty gives an entry, or none when it drops the entry.
std::optional<float> typoAdjustment(const DicdataElement& e, float penalty) {
  const float wc = static_cast<float>(characterCount(e.word));
  const int lcid = std::clamp(e.lcid, 0, DicdataStore::wordClassCount - 1);
  const float w = DicdataStore::typoPenaltyWeights()[static_cast<size_t>(lcid)];
  // This equals -penalty * w / wc, so a long word loses less than a short one. With two
  // characters, weight 1 and penalty 3 the delta is -1.5.
  const float delta = ((-2.0f / wc) * 0.5f) * penalty * w;
  const float t = e.value() + delta + 17.0f;
  const float rc = static_cast<float>(characterCount(e.ruby));
  // The second test means t must be at least 2 / rc, so short readings need more margin. For a
  // two-character reading and a delta of -1.5, a value of -5 gives t = 10.5 and stays, while -16.5
  // gives -1 and is dropped.
  if (t < 0 || -t > -2.0f / rc) return std::nullopt;
  return delta;
}

// endIndex is the position of the last character, inclusive, counted in the input when isInput is
// set and in the surface text otherwise. The start is not kept, since it is the start of the
// matching window.
struct ReadingRecord {
  int endIndex;
  bool isInput;
  float penalty;
};

// Readings begin at start, and their last character lies at an index from lower up to but not
// including upper.
struct Window {
  int start;
  int lower;
  int upper;
};

std::optional<Window> makeWindow(const DicdataStore::LookupRange& range, int count) {
  Window w{range.startIndex, range.startIndex, count};
  if (range.endIndexRange) {
    w.lower = range.endIndexRange->first;
    w.upper = range.endIndexRange->second;
  }
  // Caps a reading at maxlength characters, for a range given by the caller too. With a maxlength
  // of 20, start 3 and 30 characters, upper becomes 23. An empty or inverted window, or one that
  // begins before start, is refused next.
  w.upper = std::min(w.upper, w.start + DicdataStore::maxlength);
  if (!(w.start <= w.lower && w.lower < w.upper)) return std::nullopt;
  return w;
}

// Walks a trie along the ids, reusing the path walked last. Returns (appended a node, depth).
std::pair<bool, int> advance(LOUDS::MovingTowardPrefixSearchHelper& h, const std::vector<uint8_t>& ids) {
  // The stack holds the current path as node and id pairs, while indices collects the depth and
  // node of each step taken by a search and is not cut back. The returned depth is zero-based, and
  // it is 0 both when one character matched and when none did.
  bool appended = false;
  const int n = static_cast<int>(ids.size());
  for (int i = 0; i < n; ++i) {
    if (i < static_cast<int>(h.stack.size()) && h.stack[static_cast<size_t>(i)].second == ids[static_cast<size_t>(i)]) {
      if (i == n - 1) return {appended, i};
      continue;
    }
    // The paths part here, so the rest of the old one is dropped. After アイ, walking アウ keeps the
    // node of ア and searches only ウ below it. With an empty stack the search starts at the root,
    // node 1.
    h.stack.resize(static_cast<size_t>(i));
    const int parent = h.stack.empty() ? 1 : h.stack.back().first;
    const auto child = h.louds->searchCharNodeIndex(parent, ids[static_cast<size_t>(i)]);
    if (!child) return {appended, std::max(i - 1, 0)};
    h.indices.emplace_back(i, *child);
    h.stack.emplace_back(*child, ids[static_cast<size_t>(i)]);
    appended = true;
  }
  return {appended, std::max(n - 1, 0)};
}

bool startsWith(const std::vector<Character>& chars, size_t from, const std::vector<Character>& prefix) {
  if (chars.size() < from + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), chars.begin() + static_cast<std::ptrdiff_t>(from));
}

}  // namespace

std::unique_ptr<DicdataStoreState> DicdataStore::prepareState() const {
  return std::make_unique<DicdataStoreState>(dictionaryURL_);
}

// The three per-user identifiers are cached in the state, the system tries in the store. Each
// loaded flag is set even when loading failed, so later calls return the stored null without
// touching the disk, until the flag is cleared.
std::shared_ptr<const LOUDS> DicdataStore::louds(std::u16string_view identifier, DicdataStoreState& state) {
  if (identifier == u"user") {
    if (state.userDictionaryHasLoaded) return state.userDictionaryLOUDS;
    state.userDictionaryLOUDS =
        state.userDictionaryURL ? shared(LOUDS::loadUserDictionary(*state.userDictionaryURL)) : nullptr;
    state.userDictionaryHasLoaded = true;
    if (state.userDictionaryLOUDS) return state.userDictionaryLOUDS;
  } else if (identifier == u"user_shortcuts") {
    if (state.userShortcutsHasLoaded) return state.userShortcutsLOUDS;
    state.userShortcutsLOUDS =
        state.userDictionaryURL ? shared(LOUDS::loadUserShortcuts(*state.userDictionaryURL)) : nullptr;
    state.userShortcutsHasLoaded = true;
    if (state.userShortcutsLOUDS) return state.userShortcutsLOUDS;
  } else if (identifier == u"memory") {
    if (state.memoryHasLoaded) return state.memoryLOUDS;
    const auto& memoryURL = state.learningMemoryManager->config().memoryURL;
    state.memoryLOUDS = memoryURL ? shared(LOUDS::loadMemory(*memoryURL)) : nullptr;
    state.memoryHasLoaded = true;
    if (state.memoryLOUDS) return state.memoryLOUDS;
  }
  std::u16string key(identifier);
  // importedLoudses_ holds every identifier that was tried and loudses_ only those that loaded. A
  // name in the first but not in the second is a known miss and is not looked for again.
  if (importedLoudses_.contains(key)) {
    const auto it = loudses_.find(key);
    return it == loudses_.end() ? nullptr : it->second;
  }
  auto trie = shared(LOUDS::load(DictionaryBuilder::escapedIdentifier(identifier), dictionaryURL_));
  if (trie) loudses_[key] = trie;
  importedLoudses_.insert(std::move(key));
  return trie;
}

void DicdataStore::preload() {
  const fs::path folder = dictionaryURL_ / "louds";
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  for (const auto& entry : it) {
    const std::string stem = entry.path().stem().string();
    const std::string extension = entry.path().extension().string();
    if (extension == ".louds") {
      // louds() answers these names from the per-user state, so they are not loaded into the
      // shared cache.
      if (stem == "user" || stem == "memory") continue;
      // Keyed and marked like a trie loaded on demand, so lookups use it.
      std::optional<std::u16string> id = unescapedIdentifier(stem);
      if (!id) id = detail::toUtf16(stem);
      auto trie = shared(LOUDS::load(stem, dictionaryURL_));
      // A failed load is marked as imported as well, and an earlier trie under this name is
      // removed, so lookups get null instead of an outdated trie.
      if (trie) loudses_[*id] = trie;
      else loudses_.erase(*id);
      importedLoudses_.insert(*id);
    } else if (extension == ".loudstxt3") {
      // The stem is the trie's stem followed by the shard number.
      size_t digits = stem.size();
      while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
      // The stem "[30A2]0" splits into the trie stem "[30A2]" and shard 0. A name without a
      // trailing number is no shard and is passed over.
      if (digits == stem.size()) continue;
      shardFiles_.shard(folder, stem.substr(0, digits), std::stoi(stem.substr(digits)));
    }
  }
}

// Walks from the root, node 1, and returns at most one node. Empty ids give the root itself. A
// reading that is only the prefix of stored ones also gives its node, which then has no entries,
// so a result does not prove that a word exists.
std::vector<int> DicdataStore::exactMatchNodeIndices(std::u16string_view identifier, std::span<const uint8_t> charIDs,
                                                     DicdataStoreState& state) {
  const auto trie = louds(identifier, state);
  if (!trie) return {};
  int node = 1;
  for (uint8_t c : charIDs) {
    const auto child = trie->searchCharNodeIndex(node, c);
    if (!child) return {};
    node = *child;
  }
  return {node};
}

std::vector<DicdataElement> DicdataStore::getDicdataFromLoudstxt3(std::u16string_view identifier,
                                                                  std::span<const int> indices,
                                                                  DicdataStoreState& state) {
  std::vector<DicdataElement> result;
  std::optional<fs::path> userFolder;
  DicdataElementMetadata mark = DicdataElementMetadata::isFromUserDictionary;
  if (identifier == u"user" || identifier == u"user_shortcuts") {
    userFolder = state.userDictionaryURL;
  } else if (identifier == u"memory") {
    userFolder = state.learningMemoryManager->config().memoryURL;
    mark = DicdataElementMetadata::isLearned;
  }
  if (userFolder) {
    // Per-user shards are read on every fetch: the learning memory rewrites its files, and a
    // mapping kept from before would pair the new trie with old entries.
    const std::string stem = detail::toUtf8(identifier);
    std::map<int, std::vector<int>> byShard;
    for (int node : indices) {
      // A shard covers 2048 nodes: the upper bits choose the file and the lower 11 bits the slot
      // in it. Node 100 is slot 100 of shard 0, and node 2049 is slot 1 of shard 1. Grouping opens
      // each file once per fetch.
      if (node >= 0) byShard[node >> 11].push_back(node & 2047);
    }
    for (const auto& [number, slots] : byShard) {
      const std::string name = stem + std::to_string(number) + ".loudstxt3";
      const auto file = MappedFile::open(*userFolder / name);
      if (!file) continue;
      auto words = LOUDS::readLoudstxt3Entries(file->bytes(), slots, name);
      result.insert(result.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
    }
    // Replaces whatever metadata the shard reader returned, so callers can tell learned words and
    // user words from system words.
    for (auto& e : result) e.metadata = mark;
  }
  auto system = shardFiles_.entries(dictionaryURL_ / "louds", DictionaryBuilder::escapedIdentifier(identifier),
                                    indices);
  result.insert(result.end(), std::make_move_iterator(system.begin()), std::make_move_iterator(system.end()));
  return result;
}

// Forms candidate readings from the windows, walks the tries along them, and records the readings
// that reach something. Only then are the entries of the visited nodes fetched and matched to the
// recorded readings by ruby. A range that is given but yields no valid window makes the whole
// result empty, even if the other range is usable.
std::vector<LatticeNodePtr> DicdataStore::lookupDicdata(const ComposingText& composingText,
                                                        std::optional<LookupRange> inputRange,
                                                        std::optional<LookupRange> surfaceRange,
                                                        bool needTypoCorrection, DicdataStoreState& state,
                                                        const std::vector<Character>* katakanaCharacters) {
  // A. Windows.
  std::optional<Window> inputWindow;
  std::optional<Window> surfaceWindow;
  // Must outlive the whole lookup, because chars points into it when the caller passes no
  // characters. Characters that are passed must be the convert target in katakana, since the
  // surface positions index them.
  std::vector<Character> ownCharacters;
  const std::vector<Character>* chars = katakanaCharacters;
  if (surfaceRange) {
    if (!chars) {
      ownCharacters = characters(toKatakana(composingText.convertTarget()));
      chars = &ownCharacters;
    }
    surfaceWindow = makeWindow(*surfaceRange, static_cast<int>(chars->size()));
    if (!surfaceWindow) return {};
    surfaceWindow->upper = std::min(surfaceWindow->upper, static_cast<int>(chars->size()));
  }
  if (inputRange) {
    inputWindow = makeWindow(*inputRange, static_cast<int>(composingText.input().size()));
    if (!inputWindow) return {};
  }
  if (!inputWindow && !surfaceWindow) return {};
  const bool atSentenceStart = (inputWindow && inputWindow->start == 0) || (surfaceWindow && surfaceWindow->start == 0);
  LearningManager& learning = *state.learningMemoryManager;
  const LearningType learningType = learning.config().learningType;
  // Covers the memory trie only. The learned words held in memory are checked below against the
  // learning type alone.
  const bool useMemoryTrie = !learning.memoryCollapsed() && learningType != LearningType::nothing;

  // B to D. Candidate readings and the trie walks.
  std::vector<std::pair<std::u16string, ReadingRecord>> recorded;
  // One walk position per trie, kept across readings so that a longer reading continues from the
  // shorter one. The nodes gathered here are fetched in step E.
  std::vector<std::pair<std::u16string, LOUDS::MovingTowardPrefixSearchHelper>> helpers;
  // Entries of the in-memory sources per matched reading (source and char ids): every longer
  // reading walks the shorter ones again, so a reading's entries are taken once, from the record
  // with the smallest penalty.
  struct TemporaryGroup {
    // For learned words this is the zero-based position of the last character, for the dynamic
    // dictionary the reading length. The length rule in step E adds 1 to it; a dynamic reading
    // passes either way, as it was recorded itself.
    int key;
    float penalty;
    std::vector<DicdataElement> entries;
  };
  std::map<std::pair<int, std::vector<uint8_t>>, TemporaryGroup> temporaryEntries;

  int surfaceCursor = surfaceWindow ? surfaceWindow->lower : 0;
  int surfaceUpper = surfaceWindow ? surfaceWindow->upper : 0;
  std::optional<TypoCorrectionGenerator> typo;
  if (inputWindow && needTypoCorrection) {
    typo.emplace(composingText.input(),
                 TypoCorrectionGenerator::ProcessRange{inputWindow->start, inputWindow->lower, inputWindow->upper});
  }

  std::vector<Character> reading;
  std::vector<uint8_t> ids;
  for (;;) {
    int endIndex;
    bool isInput;
    float penalty;
    // All surface readings come before the typo readings. They grow by one character each turn and
    // have penalty 0. An input window alone forms no reading unless typo correction is on.
    if (surfaceWindow && surfaceCursor < static_cast<int>(chars->size()) && surfaceCursor < surfaceUpper) {
      reading.assign(chars->begin() + surfaceWindow->start, chars->begin() + surfaceCursor + 1);
      endIndex = surfaceCursor;
      isInput = false;
      penalty = 0;
      ++surfaceCursor;
    } else if (typo) {
      auto next = typo->next();
      if (!next) break;
      reading = std::move(next->characters);
      endIndex = next->endIndex;
      isInput = true;
      penalty = next->penalty;
    } else {
      break;
    }
    if (reading.empty()) continue;

    ids.clear();
    for (const auto& c : reading) {
      const auto it = charsID_.find(c.text());
      ids.push_back(it == charsID_.end() ? kNoCharID : it->second);
    }
    const int length = static_cast<int>(reading.size());
    int depth = 0;
    bool found = false;
    // A system trie holds only the readings that start with its character, whereas the user and
    // memory tries are searched for every reading.
    const std::u16string identifiers[3] = {reading.front().text(), u"user", u"memory"};
    for (int k = 0; k < (useMemoryTrie ? 3 : 2); ++k) {
      const std::u16string& id = identifiers[k];
      auto it = std::find_if(helpers.begin(), helpers.end(), [&](const auto& h) { return h.first == id; });
      if (it == helpers.end()) {
        auto trie = louds(id, state);
        if (!trie) continue;
        helpers.push_back({id, LOUDS::MovingTowardPrefixSearchHelper{std::move(trie), {}, {}}});
        it = helpers.end() - 1;
      }
      const auto [appended, reached] = advance(it->second, ids);
      depth = std::max(depth, reached);
      // A gained node does not mean that the whole reading is in the trie. A reading can thus be
      // recorded without having a word, which does no harm, because step E goes from entries to
      // readings.
      found = found || appended;
    }

    // Returns the group to fill, or null when the reading was taken with no larger penalty before.
    auto groupFor = [&](int source, int key, size_t idCount) -> TemporaryGroup* {
      std::pair<int, std::vector<uint8_t>> id{source, std::vector<uint8_t>(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(idCount))};
      auto [it, inserted] = temporaryEntries.try_emplace(std::move(id), TemporaryGroup{key, penalty, {}});
      if (!inserted) {
        // An equal penalty also returns null, which keeps the same entries from being added twice.
        // A smaller one replaces the group, discarding entries that were adjusted with the larger
        // penalty.
        if (!(penalty < it->second.penalty)) return nullptr;
        it->second = TemporaryGroup{key, penalty, {}};
      }
      return &it->second;
    };
    auto addTemporary = [&](TemporaryGroup& group, const DicdataElement& e) {
      if (penalty == 0) {
        group.entries.push_back(e);
      } else if (const auto delta = typoAdjustment(e, penalty)) {
        group.entries.push_back(e.adjustedData(*delta));
      }
    };
    if (learningType != LearningType::nothing) {
      auto [matches, deepest] = learning.temporaryMemory().entriesAlongPath(ids, 0, length);
      depth = std::max(depth, deepest);
      if (!matches.empty()) found = true;
      for (const auto& [position, entries] : matches) {
        if (entries.empty()) continue;
        TemporaryGroup* group = groupFor(0, position, static_cast<size_t>(position) + 1);
        if (!group) continue;
        for (const auto& e : entries) addTemporary(*group, e);
      }
    }
    if (!state.dynamicUserDictionary.empty()) {
      const std::u16string text = joined(reading);
      TemporaryGroup* group = nullptr;
      bool asked = false;
      for (const auto& e : state.dynamicUserDictionary) {
        if (e.ruby != text) continue;
        found = true;
        // The group is asked for once per reading. A second call would meet the same penalty and
        // return null, losing every further entry with this ruby.
        if (!asked) {
          group = groupFor(1, length, ids.size());
          asked = true;
        }
        if (group) addTemporary(*group, e);
      }
    }

    // No source extends the first depth + 2 characters: stop every reading that starts with them.
    if (depth < length - 1) {
      const std::vector<Character> prefix(reading.begin(), reading.begin() + depth + 2);
      if (typo) typo->pruneStack(prefix);
      if (surfaceWindow && startsWith(*chars, static_cast<size_t>(surfaceWindow->start), prefix)) {
        surfaceUpper = std::min(surfaceUpper, surfaceWindow->start + depth + 2);
      }
    }
    if (found) recorded.emplace_back(joined(reading), ReadingRecord{endIndex, isInput, penalty});
  }

  // D. The shortest recorded reading, and the best record per reading.
  size_t minCount = 0;
  std::unordered_map<std::u16string, ReadingRecord> readingInfo;
  readingInfo.reserve(recorded.size());
  for (const auto& [text, record] : recorded) {
    const size_t n = characterCount(text);
    // Zero stands for not set yet, which works because empty readings were skipped above.
    if (minCount == 0 || n < minCount) minCount = n;
    auto [it, inserted] = readingInfo.try_emplace(text, record);
    if (inserted) continue;
    ReadingRecord& kept = it->second;
    // The smallest penalty wins. On a tie the surface record replaces an input record, so a
    // reading found both ways yields a single node with a surface range.
    if (record.penalty < kept.penalty || (record.penalty == kept.penalty && kept.isInput && !record.isInput)) {
      kept = record;
    }
  }

  // E. Nodes for the dictionary words.
  std::vector<LatticeNodePtr> result;
  // All nodes of this lookup share one BOS node as predecessor. Away from the sentence start it is
  // null, and prevs stays empty for the caller.
  const RegisteredNodePtr bos = atSentenceStart ? RegisteredNode::makeBOSNode() : nullptr;
  auto makeNode = [&](DicdataElement e, LatticeRange range) {
    auto node = std::make_shared<LatticeNode>(std::move(e), range);
    if (bos) node->prevs.push_back(bos);
    result.push_back(std::move(node));
  };
  auto addEntry = [&](const DicdataElement& e) {
    // Visited nodes include prefixes that were never readings of their own. With only end index 3
    // allowed in アイイロ, the entry for アイ has no record and is dropped here.
    const auto it = readingInfo.find(e.ruby);
    if (it == readingInfo.end()) return;
    const ReadingRecord& record = it->second;
    // The adjustment serves only as a filter at this point: a word from a trie that passes keeps
    // its dictionary value in the node.
    if (record.penalty != 0 && !typoAdjustment(e, record.penalty)) return;
    const LatticeRange range = record.isInput ? LatticeRange::input(inputWindow->start, record.endIndex + 1)
                                              : LatticeRange::surface(surfaceWindow->start, record.endIndex + 1);
    makeNode(e, range);
  };
  if (!readingInfo.empty()) {
    // A learned word kept only in memory obeys the same length rule as the trie nodes (reading
    // length at least the shortest recorded one), so it does not vanish when it is the shortest.
    for (const auto& [id, group] : temporaryEntries) {
      if (static_cast<size_t>(group.key) + 1 < minCount) continue;
      for (const auto& e : group.entries) addEntry(e);
    }
    std::vector<int> nodes;
    for (const auto& [id, helper] : helpers) {
      nodes.clear();
      for (const auto& [d, index] : helper.indices) {
        // d is zero-based, so d + 1 is the reading length of the node. Nodes shorter than the
        // shortest recorded reading cannot match, and skipping them spares reading their entries.
        if (static_cast<size_t>(d) + 1 >= minCount) nodes.push_back(index);
      }
      if (nodes.empty()) continue;
      const auto entries = getDicdataFromLoudstxt3(id, nodes, state);
      result.reserve(result.size() + entries.size());
      for (const auto& e : entries) addEntry(e);
    }
  }

  // F. Generated entries over the surface window.
  if (surfaceWindow) {
    const int s = surfaceWindow->start;
    // Holds the characters before the first allowed end, so that each turn of the loop adds one
    // and text covers start to i inclusive.
    std::vector<Character> text(chars->begin() + s, chars->begin() + surfaceWindow->lower);
    // Runs to the window's own upper bound, not to surfaceUpper: generated entries do not depend
    // on the tries, so they still come where the walks stopped early or no dictionary was found.
    for (int i = surfaceWindow->lower; i < surfaceWindow->upper; ++i) {
      text.push_back((*chars)[static_cast<size_t>(i)]);
      for (auto& e : generatedDicdata(text, s, i + 1, *chars, state.keyboardLanguage)) {
        makeNode(std::move(e), LatticeRange::surface(s, i + 1));
      }
    }
  }
  return result;
}

}  // namespace kanakanji
