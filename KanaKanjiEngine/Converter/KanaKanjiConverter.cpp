/*
 * Turns composed kana input into ranked candidate lists and keeps the per-session state that lets
 * one request build on the previous one. A request applies its options, gathers dictionary words
 * for the positions of the input, searches them for the best paths, and then merges sentences,
 * predictions, first clauses, single words and script variants into the result. Sessions are
 * selected by the active id; each holds the last input, its words, the start node and the
 * prediction cache. A committed candidate has to be handed over before the remaining input is
 * converted, because that next conversion picks its starting point from it.
 */
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

#include <algorithm>
#include <random>
#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/StringUtils.h"

namespace kanakanji {

namespace {

using Kind = LatticeDualIndexMap::DualIndex::Kind;

// This session exists from construction on. Removing it only resets its contents, so there is a
// session to fall back to when another one goes away.
const ConversionSessionID kDefaultSession{u"default"};

// Builds 32 random hex digits with dashes before digits 8, 12, 16 and 20, in the layout of a
// version 4 UUID. Digit 12 is fixed to 4, and digit 16 is squeezed into 8 to B: a drawn 7 becomes
// 8 | 3 = 11, written as B.
std::u16string uuidText() {
  static std::random_device device;
  static std::mt19937_64 engine(device());
  static const char16_t* hex = u"0123456789ABCDEF";
  std::u16string s;
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) s += u'-';
    int v = static_cast<int>(engine() & 15);
    if (i == 12) v = 4;
    if (i == 16) v = 8 | (v & 3);
    s += hex[v];
  }
  return s;
}

// Runs one named ICU transliteration over the text. If ICU cannot create the transliterator for
// the id, the result is an empty string rather than the input.
std::u16string icuTransform(std::u16string_view text, const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(
      icu::Transliterator::createInstance(icu::UnicodeString(id), UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !t) return u"";
  // The false argument makes this string a read-only alias of the caller's buffer. The copy below
  // has its own storage, which is what the transliterator edits in place.
  icu::UnicodeString s(false, text.data(), static_cast<int32_t>(text.size()));
  icu::UnicodeString copy(s);
  t->transliterate(copy);
  return std::u16string(copy.getBuffer(), static_cast<size_t>(copy.length()));
}

std::u16string upperCased(std::u16string_view text) {
  icu::UnicodeString s(text.data(), static_cast<int32_t>(text.size()));
  // The root locale keeps the result independent of the device's language, since some locales have
  // casing rules of their own, such as the Turkish i.
  s.toUpper(icu::Locale::getRoot());
  return std::u16string(s.getBuffer(), static_cast<size_t>(s.length()));
}

// The start of the paths that continue a committed candidate: its last word's right id and its
// meaning class, as an empty word.
RegisteredNodePtr makeBOSNodeAfter(const Candidate& committed) {
  // A committed candidate without word data gives right id 0. The null previous link below makes
  // this node the head of a chain, so walks along the chain stop here.
  const int rcid = committed.data.empty() ? 0 : committed.data.back().rcid;
  auto payload = std::make_shared<const RegisteredNodePayload>(RegisteredNodePayload{
      DicdataElement(u"", u"", 0, rcid, committed.lastMid, 0, 0, DicdataElementMetadata::empty), LatticeRange::input(0, 0)});
  return std::make_shared<const RegisteredNode>(RegisteredNode{std::move(payload), nullptr, 0, 0, 0});
}

// Wraps a text as a candidate made of one word. The word and the candidate carry separate values
// because callers may rank the candidate differently from the word inside it, for example -15 for
// the word and -14.6 for the candidate. The count is in input elements.
Candidate singleElementCandidate(std::u16string text, std::u16string ruby, float elementValue, float value, int count) {
  // The text is copied here because the next line moves it into the candidate.
  DicdataElement e(text, std::move(ruby), 1288, 1288, 501, elementValue, 0, DicdataElementMetadata::empty);
  return Candidate(std::move(text), value, ComposingCount::inputCount(count), 501, {std::move(e)}, {}, true, true);
}

// Words of one start position in an order that does not depend on how far the lookup reached: by
// end, surface-ranged words first; within one end the lookup's own order.
void canonicalize(std::vector<LatticeNodePtr>& nodes) {
  std::stable_sort(nodes.begin(), nodes.end(), [](const LatticeNodePtr& a, const LatticeNodePtr& b) {
    if (a->range.to != b->range.to) return a->range.to < b->range.to;
    return !a->range.isInput() && b->range.isInput();
  });
}

// Limits a lookup from one start position to the part that kept words do not cover. window(0, 2,
// 4) gives start 0 with bounds 2 and 4; window(0, 4, 4) gives nothing, which tells the caller that
// no lookup is needed on this side.
std::optional<DicdataStore::LookupRange> window(int start, int lower, int count) {
  const int from = std::max(lower, start);
  if (from >= count) return std::nullopt;
  return DicdataStore::LookupRange{start, std::pair<int, int>{from, count}};
}

// What the ranking of the assembly needs of one path at the end node, read off its chain without
// building the path's candidates: the whole sentence (as Kana2Kanji::makeCandidate gives it) and the
// first clause (as firstClauseCandidate gives it). Only the few paths that end up in a list are
// built in full.
struct PathSummary {
  // Not owned: the nodes must outlive the summary, since the full candidate is later built by
  // following this link.
  const RegisteredNode* link;
  std::u16string text;
  float value = 0;
  int rubyCount = 0;
  std::u16string clauseText;
  float clauseValue = 0;
  int clauseRubyCount = 0;
};

PathSummary summarizePath(const RegisteredNode& link, const DicdataStore& store) {
  // Kept per thread so that its storage is reused from path to path; it must be cleared first. The
  // links lead from the end of the sentence to its start, hence the reversal before reading.
  thread_local std::vector<const RegisteredNode*> chain;
  chain.clear();
  for (const RegisteredNode* l = &link; l; l = l->prev.get()) chain.push_back(l);
  std::reverse(chain.begin(), chain.end());
  PathSummary s{&link, {}, 0, 0, {}, 0, 0};
  // The clause cut of RegisteredNode::getCandidateData; the mid sum of makeCandidate.
  float mm = 0;
  int previousMid = 500;
  // The meaning class starts from the path's first node. After a commit that node carries the
  // committed candidate's last class, so the first clause is scored as its continuation.
  int mid = chain.front()->payload->data.mid;
  bool clauseTextEmpty = true;
  bool inFirstClause = true;
  float lastValue = 0;
  for (size_t k = 1; k < chain.size(); ++k) {
    const RegisteredNode& d = *chain[k];
    const DicdataElement& data = d.payload->data;
    // Nodes with an empty word add no text, no clause boundary and no value.
    if (data.word.empty()) continue;
    // The first visible word cannot open a new clause, whatever the ids say. At a later boundary
    // the finished clause is scored against the one before it, and the new word then decides the
    // class of the new clause, with 500 used when it does not take part in the calculation.
    if (!clauseTextEmpty && DicdataStore::isClause(chain[k - 1]->payload->data.rcid, data.lcid)) {
      mm += store.getMMValue(previousMid, mid);
      previousMid = mid;
      mid = DicdataStore::includeMMValueCalculation(data) ? data.mid : 500;
      inFirstClause = false;
    } else if ((mid == 500 && data.mid != 500) || DicdataStore::includeMMValueCalculation(data)) {
      // Within a clause, a word replaces the class while that is still 500, or whenever it takes
      // part in the calculation itself. From 500, a word of class 12 sets 12; a following word of
      // class 500 that takes no part leaves 12 in place.
      mid = data.mid;
    }
    clauseTextEmpty = false;
    const int rubyCount = static_cast<int>(characterCount(data.ruby));
    s.text += data.word;
    s.rubyCount += rubyCount;
    if (inFirstClause) {
      s.clauseText += data.word;
      // Overwritten by each word of the first clause, so it ends up as the path's total at that
      // clause's last word.
      s.clauseValue = d.totalValue;
      s.clauseRubyCount += rubyCount;
    }
    lastValue = d.totalValue;
  }
  // The last clause has no boundary after it, so its pair is added here. For two clauses of
  // classes a and b the sum is the value of (500, a) plus the value of (a, b).
  mm += store.getMMValue(previousMid, mid);
  s.value = mm + lastValue;
  return s;
}

// The concatenated readings of the path's words.
std::u16string pathReading(const RegisteredNode& link) {
  thread_local std::vector<const RegisteredNode*> chain;
  chain.clear();
  for (const RegisteredNode* l = &link; l; l = l->prev.get()) chain.push_back(l);
  std::u16string ruby;
  // The links run from last word to first, so the chain is read backwards to put the readings in
  // sentence order.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!(*it)->payload->data.word.empty()) ruby += (*it)->payload->data.ruby;
  }
  return ruby;
}

// uniqueCandidates over summaries: the path kept for each text, in first-position order.
template <class Text, class Value, class Ruby>
std::vector<size_t> uniquePaths(const std::vector<PathSummary>& paths, Text text, Value value, Ruby ruby) {
  // Holds indices into paths, one slot per text. The map below leads from a text to its slot, and
  // its keys are views into the summaries, so the accessor must return a reference and paths must
  // not change meanwhile.
  std::vector<size_t> kept;
  std::unordered_map<std::u16string_view, size_t> position;
  position.reserve(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::u16string& t = text(paths[i]);
    if (t.empty()) continue;
    const auto [it, inserted] = position.try_emplace(t, kept.size());
    if (inserted) {
      kept.push_back(i);
      continue;
    }
    size_t& k = kept[it->second];
    // Either a higher value or a longer reading is enough to take over the slot. A kept path with
    // value -10 and reading length 3 gives way to one with -12 and length 4, and that one in turn
    // to a path with -11 and length 3. The slot itself keeps its first position.
    if (value(paths[i]) > value(paths[k]) || ruby(paths[k]) < ruby(paths[i])) k = i;
  }
  return kept;
}

// topK over summaries (stable): by value, or by reading length and then value.
template <class Value, class Ruby>
std::vector<size_t> topPaths(std::vector<size_t> indices, size_t k, const std::vector<PathSummary>& paths, Value value,
                             Ruby ruby, bool byReading) {
  const size_t n = std::min(k, indices.size());
  // Positions are sorted instead of the paths so that ties can be settled by the original
  // position. std::partial_sort is not stable by itself.
  std::vector<size_t> order(indices.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  auto before = [&](size_t x, size_t y) {
    const PathSummary& a = paths[indices[x]];
    const PathSummary& b = paths[indices[y]];
    if (byReading && ruby(a) != ruby(b)) return ruby(a) > ruby(b);
    if (value(a) > value(b)) return true;
    if (value(b) > value(a)) return false;
    return x < y;
  };
  // Only the first n positions are put in order; the rest stay unspecified and are not read.
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n), order.end(), before);
  std::vector<size_t> result;
  result.reserve(n);
  for (size_t i = 0; i < n; ++i) result.push_back(indices[order[i]]);
  return result;
}

}  // namespace

// The store must not be null, as it is dereferenced during construction. The parameter has been
// moved from by then, so the other members read store_. The two languages marked as initialized
// never trigger the warm-up in setKeyboardLanguage.
KanaKanjiConverter::KanaKanjiConverter(std::shared_ptr<DicdataStore> dicdataStore)
    : store_(std::move(dicdataStore)),
      converter_{*store_},
      dicdataStoreState_(store_->prepareState()),
      checker_(std::make_shared<SystemSpellChecker>()),
      checkerInitialized_{{KeyboardLanguage::none, true}, {KeyboardLanguage::ja_JP, true}},
      activeSessionID_(kDefaultSession) {
  sessions_[kDefaultSession] = SessionState{};
}

KanaKanjiConverter::KanaKanjiConverter(const std::filesystem::path& dictionaryURL, bool preloadDictionary)
    : KanaKanjiConverter(std::make_shared<DicdataStore>(dictionaryURL, preloadDictionary)) {}

// Creates an empty session when the active id has no entry, so callers can always write to the
// result.
KanaKanjiConverter::SessionState& KanaKanjiConverter::activeSession() { return sessions_[activeSessionID_]; }

const std::optional<DicdataElement>& KanaKanjiConverter::lastData() const {
  // A const method cannot let the map insert a missing session, so a shared empty value stands in
  // for it.
  static const std::optional<DicdataElement> none;
  const auto it = sessions_.find(activeSessionID_);
  return it == sessions_.end() ? none : it->second.lastData;
}

// The new session does not become the active one; only its id is returned.
ConversionSessionID KanaKanjiConverter::createSession() {
  ConversionSessionID id{uuidText()};
  sessions_[id] = SessionState{};
  return id;
}

// The default session is emptied instead of erased. An unknown id changes nothing, and removing
// the active session makes the default one active.
void KanaKanjiConverter::removeSession(const ConversionSessionID& id) {
  if (id == kDefaultSession) {
    sessions_[kDefaultSession] = SessionState{};
    resetModelSession(id, false);
    return;
  }
  if (!sessions_.erase(id)) return;
  resetModelSession(id, false);
  if (activeSessionID_ == id) activeSessionID_ = kDefaultSession;
}

// Resets the whole session, including the start node left by a commit and the last learned word.
// The next conversion therefore starts as a new sentence with nothing to reuse.
void KanaKanjiConverter::stopComposition() {
  activeSession() = SessionState{};
  resetModelSession(activeSessionID_, true);
}

// The candidate waits in the session until convertToLattice sees an input that is the tail of the
// previous one, and is then used once as the new starting point.
void KanaKanjiConverter::setCompletedData(const Candidate& candidate) {
  activeSession().completedData = candidate;
  acceptTulmaiCandidate(candidate);
}

void KanaKanjiConverter::updateLearningData(const Candidate& candidate) {
  SessionState& s = activeSession();
  // The previous last word has to be passed before it is replaced below. A candidate without words
  // clears it, so the next update gets no preceding word.
  dicdataStoreState_->updateLearningData(candidate, s.lastData);
  s.lastData = candidate.data.empty() ? std::nullopt : std::optional<DicdataElement>(candidate.data.back());
}

// Returns an empty optional when the manager reports that nothing was committed, and in that case
// the memory lookup state is left as it is. Otherwise the manager's last update error is passed
// on.
std::optional<std::string> KanaKanjiConverter::commitUpdateLearningData() {
  LearningManager& manager = *dicdataStoreState_->learningMemoryManager;
  if (!manager.commitToLongTermMemory()) return std::nullopt;
  dicdataStoreState_->resetMemoryLOUDS();
  return manager.lastUpdateError();
}

// As in the other methods that change the learned memory, the lookup state is reset after the
// manager has done its work, not before.
void KanaKanjiConverter::forgetMemory(const Candidate& candidate) {
  dicdataStoreState_->learningMemoryManager->forget(candidate.data);
  dicdataStoreState_->resetMemoryLOUDS();
}

void KanaKanjiConverter::resetMemory() {
  dicdataStoreState_->learningMemoryManager->reset();
  dicdataStoreState_->resetMemoryLOUDS();
}

void KanaKanjiConverter::updateLearningConfig(const LearningConfig& config) {
  dicdataStoreState_->updateLearningConfig(config);
}

void KanaKanjiConverter::importDynamicUserDictionary(std::vector<DicdataElement> dictionary,
                                                     std::vector<DicdataElement> shortcuts) {
  dicdataStoreState_->importDynamicUserDictionary(std::move(dictionary), std::move(shortcuts));
}

void KanaKanjiConverter::updateUserDictionaryURL(const std::filesystem::path& url, bool forceReload) {
  dicdataStoreState_->updateUserDictionaryURL(url, forceReload);
}

void KanaKanjiConverter::setKeyboardLanguage(KeyboardLanguage language) {
  dicdataStoreState_->keyboardLanguage = language;
  // A language not seen yet is inserted as false here, so the throwaway completion for English or
  // Greek runs once per language. Its result is ignored.
  if (checkerInitialized_[language]) return;
  if (language == KeyboardLanguage::en_US) (void)checker_.completions({0, 1}, u"a", u"en-US");
  if (language == KeyboardLanguage::el_GR) (void)checker_.completions({0, 1}, u"a", u"el-GR");
  checkerInitialized_[language] = true;
}

// Compares the whole text, so a bare 「」 moves the cursor back between the brackets while 「あ」 gets
// no action. The doubled braces need two steps back to reach their middle.
std::vector<CompleteAction> KanaKanjiConverter::getAppropriateActions(const Candidate& candidate) {
  static const std::u16string_view pairs[] = {u"[]", u"()", u"｛｝", u"〈〉", u"〔〕", u"（）", u"「」", u"『』",
                                              u"【】", u"{}", u"<>", u"《》", u"\"\"", u"''", u"””"};
  for (const auto p : pairs) {
    if (candidate.text == p) return {CompleteAction::moveCursor(-1)};
  }
  if (candidate.text == u"{{}}") return {CompleteAction::moveCursor(-2)};
  return {};
}

// Asks the model conversion first and otherwise collects the words of each position, either reused
// from the last request or looked up, and searches them for the N best paths. The words and the
// settings they were found with go back into the session for the next call. An empty target gives
// no lattice.
std::optional<Kana2Kanji::LatticeResult> KanaKanjiConverter::convertToLattice(
    const ComposingText& inputData, int N_best, const ConvertRequestOptions::TulmaiMode& tulmaiMode,
    bool needTypoCorrection) {
  if (inputData.convertTarget().empty()) return std::nullopt;
  SessionState& session = activeSession();
  if (auto judged = convertWithModel(inputData, tulmaiMode)) {
    session.rawNodes.clear();
    // The assembly still records this input as the previous one, although no dictionary words were
    // gathered for it. The flag keeps the next request from pairing that input with words of
    // another.
    session.rawNodesCurrent = false;
    return judged;
  }
  lastStatistics_ = {};

  const int inputCount = static_cast<int>(inputData.input().size());
  const std::vector<Character> chars = characters(toKatakana(inputData.convertTarget()));
  const int surfaceCount = static_cast<int>(chars.size());
  const LatticeDualIndexMap map(inputData);
  const auto positions = map.indices(inputCount, surfaceCount);

  const ComposingText* previous = session.previousInputData ? &*session.previousInputData : nullptr;
  // Words can be reused only if they belong to the recorded previous input and were found with the
  // same typo correction setting.
  bool sameLookupMode = previous && session.rawNodesCurrent && session.rawTypoCorrection == needTypoCorrection;
  const bool unchanged = sameLookupMode && previous->input() == inputData.input() &&
                         previous->convertTarget() == inputData.convertTarget();
  // What remains after a committed part continues from the committed words: its first word is
  // connected to the last committed word, and the first clause starts from its meaning class.
  // Every word then needs a new search.
  bool fromCommit = false;
  // The remaining input must be the tail of the previous input: with 5 elements before and 2 now,
  // the 2 are compared with elements 3 and 4. The size check has to come first, since the iterator
  // subtraction is only valid when the new input is not longer.
  if (!unchanged && previous && session.completedData && previous->input().size() >= inputData.input().size() &&
      std::equal(inputData.input().begin(), inputData.input().end(),
                 previous->input().end() - static_cast<std::ptrdiff_t>(inputData.input().size()))) {
    session.bos = makeBOSNodeAfter(*session.completedData);
    session.completedData.reset();
    // Indices now count from the end of the committed part, so words stored under the old indices
    // would land at the wrong positions.
    sameLookupMode = false;
    fromCommit = true;
  }
  // The start node stays in the session, so further typing after a commit keeps continuing from
  // the committed words until the session is reset.
  if (!session.bos) session.bos = RegisteredNode::makeBOSNode();

  std::vector<PositionNodes> raw;
  raw.reserve(positions.size());
  if (unchanged) {
    // Same words: search them again.
    raw = std::move(session.rawNodes);
    lastStatistics_.path = LatticeStatistics::Path::unchanged;
  } else {
    // Words that end well inside the unchanged prefix are reused. One character of margin: generated
    // words look at the character after their end.
    int keepInput = 0;
    int keepSurface = 0;
    // Points into the session's stored words, which therefore must not be replaced before the loop
    // over the positions has finished.
    std::map<std::pair<int, std::pair<int, int>>, std::vector<LatticeNodePtr>*> old;
    // Typo-corrected and surface words of one position compete for the same readings, so a split
    // window could place a word differently from a whole one: only exact-text lookups are split.
    if (sameLookupMode && !needTypoCorrection && map.isIdentity()) {
      const auto& a = previous->input();
      const auto& b = inputData.input();
      size_t ci = 0;
      while (ci < a.size() && ci < b.size() && a[ci] == b[ci]) ++ci;
      const std::vector<Character> oldChars = characters(toKatakana(previous->convertTarget()));
      size_t cs = 0;
      while (cs < oldChars.size() && cs < chars.size() && oldChars[cs] == chars[cs]) ++cs;
      // When the first 3 of 4 elements are unchanged, ci is 3 and 2 are kept. Positions 0 and 1
      // keep their words that end by 2 and look up the longer ones with window(0, 2, 4) and
      // window(1, 2, 4); positions 2 and 3 are looked up in full.
      keepInput = std::max(0, static_cast<int>(ci) - 1);
      keepSurface = std::max(0, static_cast<int>(cs) - 1);
      lastStatistics_.path = LatticeStatistics::Path::changed;
      for (auto& p : session.rawNodes) {
        old[{static_cast<int>(p.index.kind), {p.index.inputIndex, p.index.surfaceIndex}}] = &p.nodes;
      }
    }
    for (const auto& p : positions) {
      // A position can have an input index, a surface index or both; each side that exists is
      // looked up and checked for reuse separately.
      const bool hasInput = p.kind != Kind::surfaceIndex;
      const bool hasSurface = p.kind != Kind::inputIndex;
      PositionNodes entry{p, {}};
      const auto it = old.find({static_cast<int>(p.kind), {p.inputIndex, p.surfaceIndex}});
      const bool reusable = it != old.end() && (!hasInput || p.inputIndex < keepInput) &&
                            (!hasSurface || p.surfaceIndex < keepSurface);
      if (reusable) {
        for (const auto& node : *it->second) {
          // Input and surface ranges count different units, so each word is measured against the
          // limit of its own kind.
          const int limit = node->range.isInput() ? keepInput : keepSurface;
          // The node itself is shared, not copied, so it brings along its search results and its
          // searched flag.
          if (node->range.to <= limit) entry.nodes.push_back(node);
        }
        auto in = hasInput ? window(p.inputIndex, keepInput, inputCount) : std::nullopt;
        auto su = hasSurface ? window(p.surfaceIndex, keepSurface, surfaceCount) : std::nullopt;
        if (in || su) {
          auto added = store_->lookupDicdata(inputData, in, su, needTypoCorrection, *dicdataStoreState_, &chars);
          entry.nodes.insert(entry.nodes.end(), added.begin(), added.end());
        }
        ++lastStatistics_.partialLookups;
      } else {
        std::optional<DicdataStore::LookupRange> in;
        std::optional<DicdataStore::LookupRange> su;
        if (hasInput) in = DicdataStore::LookupRange{p.inputIndex, std::nullopt};
        if (hasSurface) su = DicdataStore::LookupRange{p.surfaceIndex, std::nullopt};
        entry.nodes = store_->lookupDicdata(inputData, in, su, needTypoCorrection, *dicdataStoreState_, &chars);
        ++lastStatistics_.fullLookups;
      }
      // Kept and newly found words were simply appended to each other. Sorting gives them the
      // order a full lookup gets, which matters where equal values are settled by position.
      canonicalize(entry.nodes);
      raw.push_back(std::move(entry));
    }
  }

  std::vector<std::vector<LatticeNodePtr>> lists;
  lists.reserve(raw.size());
  // Only the pointers are copied: the lattice and raw refer to the same nodes, so what the search
  // writes is also there when raw is stored in the session.
  for (const auto& p : raw) lists.push_back(p.nodes);
  Lattice lattice(inputCount, surfaceCount, std::move(lists));
  // Reused words keep the search of the previous request: their predecessors come from words that
  // end inside the kept prefix, which are all kept too. The rest start afresh.
  const bool keepSearch = session.rawNBest == N_best && !fromCommit;
  const RegisteredNodePtr bos = session.bos;  // read only: one serves every first word
  for (auto& p : raw) {
    for (auto& node : p.nodes) {
      if (keepSearch && node->searched) {
        ++lastStatistics_.keptSearches;
        continue;
      }
      ++lastStatistics_.newSearches;
      node->searched = false;
      node->prevs.clear();
      node->values.clear();
      // Words at the very beginning have no word before them, so the start node is entered as
      // their predecessor by hand.
      if (node->range.from == 0) node->prevs.push_back(bos);
      node->clearRegisteredNodePayload();
    }
  }
  auto result = converter_.buildLattice(inputData, N_best, needTypoCorrection, *dicdataStoreState_, std::move(lattice));
  for (auto& p : raw) {
    // Marked only after the search, because an unset flag is what makes the loop above clear a
    // node and enter its start link.
    for (auto& node : p.nodes) node->searched = true;
  }
  // These fields describe one another and are replaced together; the next request judges by them
  // whether the stored words still apply.
  session.previousInputData = inputData;
  session.rawNodes = std::move(raw);
  session.rawNodesCurrent = true;
  session.rawTypoCorrection = needTypoCorrection;
  session.rawNBest = N_best;
  return result;
}

// The factor multiplies a negative value, so a smaller one ranks the word higher. グループ gives 0.7 ×
// 0.7 × 0.5 = 0.245, and with -14 the katakana candidate gets about -3.4, while カメラ stays at -14.
float KanaKanjiConverter::katakanaLikelihoodFactor(std::u16string_view text) {
  float f = 1.0f;
  for (const auto& c : characters(text)) {
    const std::u16string t = c.text();
    if (t == u"プ" || t == u"ヴ" || t == u"ペ" || t == u"ィ" || t == u"フ") {
      f *= 0.5f;
    } else if (t == u"ュ" || t == u"ピ" || t == u"ポ") {
      f *= 0.6f;
    } else if (t == u"パ" || t == u"ォ" || t == u"グ" || t == u"ー" || t == u"ム") {
      f *= 0.7f;
    }
  }
  return f;
}

// Offers the whole input as katakana, hiragana and upper case, plus full-width and half-width
// forms on request. The candidate values fall from -14.5 for hiragana to -15 for half-width, which
// fixes their order among themselves; katakana alone depends on its characters. Equal texts are
// left for the caller to merge.
std::vector<Candidate> KanaKanjiConverter::wholeInputVariantCandidates(const ComposingText& inputData,
                                                                       const ConvertRequestOptions& options) const {
  const std::u16string k = toKatakana(inputData.convertTarget());
  const int n = static_cast<int>(inputData.input().size());
  std::vector<Candidate> result;
  const float f = katakanaLikelihoodFactor(k);
  result.push_back(singleElementCandidate(k, k, f * -14, f * -14, n));
  result.push_back(singleElementCandidate(toHiragana(k), k, -14.5f, -14.5f, n));
  result.push_back(singleElementCandidate(upperCased(k), k, -15, -14.6f, n));
  if (options.fullWidthRomanCandidate) {
    result.push_back(singleElementCandidate(icuTransform(k, "Halfwidth-Fullwidth"), k, -15, -14.7f, n));
  }
  if (options.halfWidthKanaCandidate) {
    result.push_back(singleElementCandidate(icuTransform(k, "Fullwidth-Halfwidth"), k, -15, -15, n));
  }
  return result;
}

std::vector<Candidate> KanaKanjiConverter::userShortcutCandidates(std::u16string_view reading) {
  const std::u16string k = toKatakana(reading);
  if (k.empty()) return {};
  std::vector<Candidate> result;
  const int count = static_cast<int>(characterCount(reading));
  for (auto& e : store_->userShortcutEntries(k, *dicdataStoreState_)) {
    // Capped at 0, so an entry with a positive value gets no advantage over one at 0.
    const float v = std::min(e.value(), 0.0f);
    const int mid = e.mid;
    std::u16string text = e.word;
    // Counted in surface characters, since the shortcut is matched against the displayed reading
    // and not against the typed elements.
    result.emplace_back(std::move(text), v, ComposingCount::surfaceCount(count), mid, std::vector<DicdataElement>{e},
                        std::vector<CompleteAction>{}, true, false);
  }
  return result;
}

std::vector<Candidate> KanaKanjiConverter::englishDictionaryCandidates(std::u16string_view text, int composingCount,
                                                                       float penalty) {
  if (!isEnglishDictionaryPrefix(text)) return {};
  std::vector<Candidate> result;
  for (auto& e : store_->lookupEnglishPrefix(text, *dicdataStoreState_)) {
    // Both the reading and the word must pass, so an entry whose word is not written as an English
    // word is left out.
    if (!isEnglishDictionaryWord(e.ruby) || !isEnglishDictionaryWord(e.word)) continue;
    // The cap comes before the penalty: with a penalty of -5, a stored 2 becomes -5 and a stored
    // -3 becomes -8.
    const float v = std::min(e.value(), 0.0f) + penalty;
    const int mid = e.mid;
    std::u16string word = e.word;
    result.emplace_back(std::move(word), v, ComposingCount::inputCount(composingCount), mid,
                        std::vector<DicdataElement>{e}, std::vector<CompleteAction>{}, true, true);
  }
  auto unique = uniqueCandidates(result);
  std::stable_sort(unique.begin(), unique.end(),
                   [](const Candidate& a, const Candidate& b) { return candidateBefore(a, b, CandidateOrder::valueThenText); });
  return unique;
}

std::vector<Candidate> KanaKanjiConverter::foreignCandidates(const std::vector<ComposingText::InputElement>& input,
                                                             std::u16string_view language, float penalty) {
  std::u16string typed;
  for (const auto& e : input) {
    // Pieces that are not characters add no text, yet n below still counts them, so the candidate
    // covers the whole input.
    if (e.piece.isCharacter()) typed += e.piece.characterValue().text();
  }
  const int n = static_cast<int>(input.size());
  // Adds the typed text at the full penalty value and the completions below it, spread over a span
  // of 10. With penalty -5 and 4 completions the step is 2.5 and they get -10, -12.5, -15 and
  // -17.5. When the checker has no completions, the typed text is not added either.
  auto withCompletions = [&](std::vector<Candidate>& into, std::u16string_view checkerLanguage) {
    const auto completions = checker_.completions({0, typed.size()}, typed, checkerLanguage).value_or(
        std::vector<std::u16string>{});
    if (completions.empty()) return;
    into.push_back(singleElementCandidate(typed, typed, penalty, penalty, n));
    const float step = 10.0f / static_cast<float>(completions.size());
    float v = penalty - 5;
    for (const auto& c : completions) {
      into.push_back(singleElementCandidate(c, c, v, v, n));
      v -= step;
    }
  };
  if (language == u"en-US") {
    if (!isEnglishDictionaryPrefix(typed)) return {};
    auto m = englishDictionaryCandidates(typed, n, penalty);
    // The spelling checker is asked only for pure roman letters, while the dictionary lookup above
    // accepts whatever passes its own prefix test.
    if (onlyRomanAlphabet(typed)) withCompletions(m, u"en-US");
    auto unique = uniqueCandidates(m);
    std::stable_sort(unique.begin(), unique.end(), [](const Candidate& a, const Candidate& b) {
      return candidateBefore(a, b, CandidateOrder::valueThenText);
    });
    return unique;
  }
  if (language == u"el") {
    std::vector<Candidate> result;
    withCompletions(result, u"el");
    return result;
  }
  return {};
}

std::vector<Candidate> KanaKanjiConverter::specialCandidates(const ComposingText& inputData,
                                                             const ConvertRequestOptions& options) const {
  SpecialCandidateOptions special;
  if (options.metadata) special.metadata = SpecialCandidateOptions::Metadata{options.metadata->versionString};
  std::vector<Candidate> result;
  // Providers are asked in the order of the options, and that order is kept in the result. Null
  // entries are skipped.
  for (const auto& provider : options.specialCandidateProviders) {
    if (!provider) continue;
    auto c = provider->provideCandidates(this, inputData, special);
    result.insert(result.end(), std::make_move_iterator(c.begin()), std::make_move_iterator(c.end()));
  }
  return result;
}

// Cuts the first clause out of a path as a candidate of its own. The data must contain at least
// one clause.
Candidate KanaKanjiConverter::firstClauseCandidate(const CandidateData& data) {
  const auto& c = data.clauses.front();
  // The end index is inclusive, hence the + 1. A negative index counts as 0, and the min below
  // keeps the cut within the words that exist.
  const size_t end = static_cast<size_t>(std::max(c.clause.dataEndIndex, 0)) + 1;
  std::vector<DicdataElement> d(data.data.begin(), data.data.begin() + static_cast<std::ptrdiff_t>(std::min(end, data.data.size())));
  ComposingCount count = ComposingCount::inputCount(0);
  for (const auto& r : c.clause.ranges) {
    const int m = r.count();
    // Input ranges are summed while nothing else has appeared; from the first surface range on,
    // counts are nested in order. Input 2, input 1, surface 3 becomes a composite of input 3 and
    // surface 3.
    if (r.isInput() && count.kind() == ComposingCount::Kind::inputCount) {
      count = ComposingCount::inputCount(count.value() + m);
    } else {
      count = ComposingCount::composite(count, r.isInput() ? ComposingCount::inputCount(m) : ComposingCount::surfaceCount(m));
    }
  }
  return Candidate(c.clause.text, c.value, count, c.clause.mid, std::move(d), {}, true, true);
}

bool KanaKanjiConverter::readingMatchesInput(const Candidate& candidate, std::u16string_view convertTarget) {
  // Compares in katakana, as the readings of the words are joined as stored. A typo-corrected
  // candidate thus fails when its reading differs from what was typed.
  return joinedRubies(candidate.data) == toKatakana(convertTarget);
}

ConversionResult KanaKanjiConverter::requestCandidates(const ComposingText& inputData,
                                                       const ConvertRequestOptions& options) {
  if (inputData.convertTarget().empty()) return {};
  // Both the memory reset and the options have to take effect before the conversion, because the
  // lookups read the same dictionary state.
  if (options.shouldResetMemory) {
    dicdataStoreState_->learningMemoryManager->reset();
    dicdataStoreState_->resetMemoryLOUDS();
  }
  dicdataStoreState_->apply(options);
  auto lattice = convertToLattice(inputData, options.N_best, options.tulmaiMode,
                                  options.typoCorrectionMode == ConvertRequestOptions::TypoCorrectionMode::enabled);
  if (!lattice) return {};
  return assembleConversionResult(inputData, std::move(*lattice), options);
}

// Ranks the paths as light summaries first and builds full candidates only for those that are
// listed. The main list is made of up to five merged candidates, then first clauses, then single
// words with the special candidates among them; texts already taken are kept out of later blocks.
ConversionResult KanaKanjiConverter::assembleConversionResult(const ComposingText& inputData,
                                                              Kana2Kanji::LatticeResult latticeResult,
                                                              const ConvertRequestOptions& options) {
  using PM = ConvertRequestOptions::PredictionMode;
  SessionState& session = activeSession();
  // Needed for the model conversion as well, which returns before convertToLattice records the
  // input.
  session.previousInputData = inputData;
  session.lattice = std::move(latticeResult.lattice);
  const Lattice& lattice = session.lattice;
  const InputStyle inputStyle = inputData.input().empty() ? InputStyle::direct() : inputData.input().back().inputStyle;

  auto concat = [](std::initializer_list<const std::vector<Candidate>*> lists) {
    std::vector<Candidate> out;
    for (const auto* l : lists) out.insert(out.end(), l->begin(), l->end());
    return out;
  };
  auto textsOf = [](const std::vector<Candidate>& list, std::unordered_set<std::u16string>& seen) {
    for (const auto& c : list) seen.insert(c.text);
  };

  const auto& ends = latticeResult.result->prevs;
  // Without a complete path the script variants of the whole input serve both as main results and
  // as first clauses. Past this point there is at least one path.
  if (ends.empty()) {
    session.stablePredictionCandidateCache.reset();
    auto r = uniqueCandidates(wholeInputVariantCandidates(inputData, options));
    return {r, {}, {}, r};
  }
  std::vector<PathSummary> paths;
  paths.reserve(ends.size());
  for (const auto& link : ends) paths.push_back(summarizePath(*link, *store_));
  auto sentenceText = [](const PathSummary& p) -> const std::u16string& { return p.text; };
  auto sentenceValue = [](const PathSummary& p) { return p.value; };
  auto sentenceRuby = [](const PathSummary& p) { return p.rubyCount; };
  auto clauseText = [](const PathSummary& p) -> const std::u16string& { return p.clauseText; };
  auto clauseValue = [](const PathSummary& p) { return p.clauseValue; };
  auto clauseRuby = [](const PathSummary& p) { return p.clauseRubyCount; };
  auto sentence = [&](size_t i) { return converter_.makeCandidate(paths[i].link->getCandidateData()); };
  auto sentences = [&](const std::vector<size_t>& indices) {
    std::vector<Candidate> out;
    out.reserve(indices.size());
    for (const size_t i : indices) out.push_back(sentence(i));
    return out;
  };
  auto clauseCandidates = [&](const std::vector<size_t>& indices) {
    std::vector<Candidate> out;
    out.reserve(indices.size());
    for (const size_t i : indices) out.push_back(firstClauseCandidate(paths[i].link->getCandidateData()));
    return out;
  };
  // Since paths is not empty, this is set whenever Japanese prediction is on, and the prediction
  // step relies on that. The strict comparison keeps the first of equal paths.
  std::optional<size_t> bestPath;
  if (options.requireJapanesePrediction != PM::disabled) {
    for (size_t i = 0; i < paths.size(); ++i) {
      if (!bestPath || paths[i].value > paths[*bestPath].value) bestPath = i;
    }
  }
  // The whole sentences, de-duplicated (as paths).
  const std::vector<size_t> W = uniquePaths(paths, sentenceText, sentenceValue, sentenceRuby);
  const std::vector<Candidate> H = userShortcutCandidates(inputData.convertTarget());

  // Lists all distinct sentences and shortcuts by value, without predictions, clauses or single
  // words, and drops the prediction cache.
  if (options.requestQuery == ConvertRequestOptions::RequestQuery::exactMatch) {
    session.stablePredictionCandidateCache.reset();
    const std::vector<Candidate> all = sentences(W);
    auto r = uniqueCandidates(concat({&all, &H}));
    std::stable_sort(r.begin(), r.end(), [](const Candidate& a, const Candidate& b) {
      return candidateBefore(a, b, CandidateOrder::value);
    });
    return {r, {}, {}, {}};
  }
  const std::vector<Candidate> S5 = sentences(topPaths(W, 5, paths, sentenceValue, sentenceRuby, false));

  std::vector<Candidate> Q, C, Cm;
  if (options.requireJapanesePrediction != PM::disabled) {
    const auto P = topK(uniqueCandidates(predictionCandidates(paths[*bestPath].link->getCandidateData(), inputData, std::nullopt, options)),
                        3, CandidateOrder::value);
    // Predictions kept from an earlier request that still fit the current text. They go ahead of
    // the new ones so that the list does not jump while typing continues.
    Q = uniqueCandidates(reusableStablePredictions(inputData.convertTarget(), inputStyle));
    // Takes the preferred candidates in their own order and fills up to n with the best of the
    // others whose text is not there yet. With 1 preferred and n = 3, the 2 highest-valued others
    // follow.
    auto fill = [&](const std::vector<Candidate>& preferred, const std::vector<Candidate>& others, int n) {
      std::vector<Candidate> u = uniqueCandidates(preferred);
      if (static_cast<int>(u.size()) >= n) {
        u.erase(u.begin() + n, u.end());
        return u;
      }
      std::unordered_set<std::u16string> seen;
      textsOf(u, seen);
      auto rest = topK(uniqueCandidates(others, seen), n - static_cast<int>(u.size()), CandidateOrder::value);
      u.insert(u.end(), rest.begin(), rest.end());
      return u;
    };
    C = fill(Q, P, 3);
    // Only the automatic mix brings predictions into the main list; otherwise they are returned
    // solely in their own list.
    if (options.requireJapanesePrediction == PM::autoMix) Cm = C;
  } else {
    session.stablePredictionCandidateCache.reset();
  }
  std::vector<Candidate> G, Gm, Gr;
  if (options.requireEnglishPrediction != PM::disabled) {
    G = foreignCandidates(inputData.input(), u"en-US", -5);
    if (options.keyboardLanguage == KeyboardLanguage::el_GR) {
      auto el = foreignCandidates(inputData.input(), u"el", -5);
      G.insert(G.end(), el.begin(), el.end());
    }
    if (options.requireEnglishPrediction == PM::autoMix) Gm = G;
  }
  // Applies only when each element is a single ASCII character or a line break; \r\n is tested
  // separately because it is one character of two code units. The penalty of -10 places these
  // below the English predictions made with -5.
  if (options.englishCandidateInRoman2KanaInput &&
      std::all_of(inputData.input().begin(), inputData.input().end(), [](const ComposingText::InputElement& e) {
        if (!e.piece.isCharacter()) return false;
        const std::u16string t = e.piece.characterValue().text();
        return t == u"\r\n" || (t.size() == 1 && t[0] < 0x80);
      })) {
    Gr = foreignCandidates(inputData.input(), u"en-US", -10);
  }
  const std::vector<Candidate> X = uniqueCandidates(concat({&S5, &Cm, &Gm, &Gr, &H}));
  std::vector<Candidate> F;
  if (options.requireJapanesePrediction == PM::autoMix) {
    // In the mix, reused predictions lead whatever their value, and the remaining places up to
    // five go to the best of the merged candidates. This keeps their position stable between
    // requests.
    std::vector<Candidate> u = uniqueCandidates(Q);
    if (u.size() >= 5) {
      u.erase(u.begin() + 5, u.end());
    } else {
      std::unordered_set<std::u16string> seen;
      textsOf(u, seen);
      auto rest = topK(uniqueCandidates(X, seen), 5 - static_cast<int>(u.size()), CandidateOrder::value);
      u.insert(u.end(), rest.begin(), rest.end());
    }
    F = std::move(u);
  } else {
    F = topK(X, 5, CandidateOrder::value);
  }

  const std::vector<size_t> A = uniquePaths(paths, clauseText, clauseValue, clauseRuby);
  // Ordered by reading length first, so a clause covering more of the input comes before a better
  // valued shorter one. This separate list may repeat texts of the main list.
  std::vector<Candidate> firstClauseResults = clauseCandidates(topPaths(A, 5, paths, clauseValue, clauseRuby, true));

  // Collects the texts of each finished block, and each following block is filtered against it, so
  // the order of these steps decides where a repeated text appears.
  std::unordered_set<std::u16string> seen;
  textsOf(F, seen);
  std::vector<size_t> unseenA;
  for (const size_t i : A) {
    if (!seen.contains(paths[i].clauseText)) unseenA.push_back(i);
  }
  const std::vector<Candidate> B = clauseCandidates(topPaths(unseenA, 5, paths, clauseValue, clauseRuby, true));
  textsOf(B, seen);

  std::vector<Candidate> nodeCandidates;
  auto addNodes = [&](const std::vector<std::vector<LatticeNodePtr>>& slots) {
    if (slots.empty()) return;
    // Only the first slot is read, so these are words from the beginning of the text; words
    // further in could not be chosen on their own.
    for (const auto& node : slots.front()) {
      const auto& r = node->range;
      const int len = r.to - r.from;
      nodeCandidates.emplace_back(node->data.word, std::min(node->data.value(), 0.0f),
                                  r.isInput() ? ComposingCount::inputCount(len) : ComposingCount::surfaceCount(len),
                                  node->data.mid, std::vector<DicdataElement>{node->data},
                                  std::vector<CompleteAction>{}, true, true);
    }
  };
  addNodes(lattice.inputIndexedNodes);
  addNodes(lattice.surfaceIndexedNodes);
  const auto V = wholeInputVariantCandidates(inputData, options);
  nodeCandidates.insert(nodeCandidates.end(), V.begin(), V.end());
  std::vector<Candidate> words = uniqueCandidates(nodeCandidates, seen);
  std::stable_sort(words.begin(), words.end(),
                   [](const Candidate& a, const Candidate& b) { return candidateBefore(a, b, CandidateOrder::reading); });
  textsOf(words, seen);
  const auto Sp = uniqueCandidates(specialCandidates(inputData, options), seen);
  // Special candidates go in behind the first five words, or at the end when there are fewer.
  words.insert(words.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(5, words.size())), Sp.begin(), Sp.end());

  if (!C.empty()) {
    // Stored for the next request, together with the text it was made for and the length of the
    // unfinished romaji at its end. The copy is taken before finish sets actions and parses
    // templates.
    session.stablePredictionCandidateCache = StablePredictionCandidateCacheEntry{
        inputData.convertTarget(), splitPendingRomaji(inputData.convertTarget(), inputStyle).suffixCount, C};
  } else {
    session.stablePredictionCandidateCache.reset();
  }

  // The exact reading within the first three. The candidate moved or copied up also leaves the
  // later blocks, so that no text is listed twice.
  std::optional<std::u16string> raised;
  const std::u16string& target = inputData.convertTarget();
  bool matchedEarly = false;
  for (size_t i = 0; i < std::min<size_t>(3, F.size()); ++i) matchedEarly = matchedEarly || readingMatchesInput(F[i], target);
  if (!matchedEarly) {
    // A match further down the merged block is moved to the third place: from index 4 it goes to
    // index 2, and the former 2 and 3 move back by one.
    auto later = std::find_if(F.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(3, F.size())), F.end(),
                              [&](const Candidate& c) { return readingMatchesInput(c, target); });
    if (later != F.end()) {
      // Copied before the erase, which invalidates the iterator.
      Candidate c = *later;
      F.erase(later);
      F.insert(F.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(F.size(), 2)), std::move(c));
    } else {
      std::optional<Candidate> match;
      // The five best sentences are already built, so they are tried first. Only then are the
      // readings of all distinct paths compared, and a single candidate is built for the first one
      // that matches.
      const auto inS5 = std::find_if(S5.begin(), S5.end(), [&](const Candidate& c) { return readingMatchesInput(c, target); });
      if (inS5 != S5.end()) {
        match = *inS5;
      } else {
        const std::u16string reading = toKatakana(target);
        const auto inW = std::find_if(W.begin(), W.end(), [&](size_t i) { return pathReading(*paths[i].link) == reading; });
        if (inW != W.end()) match = sentence(*inW);
      }
      if (match) {
        raised = match->text;
        // A merged candidate of the same text but another reading would otherwise stay beside it.
        std::erase_if(F, [&](const Candidate& c) { return c.text == *raised; });
        // The match is added, not exchanged, so the merged block can grow to six. With fewer than
        // two entries it goes to the end.
        F.insert(F.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(F.size(), 2)), std::move(*match));
      }
    }
  }
  std::vector<Candidate> main = F;
  auto appendUnlessRaised = [&](const std::vector<Candidate>& block) {
    for (const auto& c : block) {
      if (raised && c.text == *raised) continue;
      main.push_back(c);
    }
  };
  appendUnlessRaised(B);
  appendUnlessRaised(words);

  auto finish = [&](std::vector<Candidate>& list) {
    for (auto& c : list) {
      // The cursor action is chosen from the text as it stands before parseTemplate runs.
      c.actions = getAppropriateActions(c);
      c.parseTemplate();
    }
  };
  finish(main);
  finish(firstClauseResults);
  finish(C);
  finish(G);
  return {std::move(main), std::move(C), std::move(G), std::move(firstClauseResults)};
}

}  // namespace kanakanji
