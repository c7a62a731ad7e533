// The converter's prediction side: what may follow a committed candidate, the completions of the
// typed reading and their per-session caches, and learning an accepted next word.
#include <algorithm>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

#include "KanaKanjiEngine/Neural/NextInputPrediction.h"

namespace kanakanji {

namespace {

using Prediction = PostCompositionPredictionCandidate;

// The best `count` by value, highest first; equal values keep their order.
std::vector<Prediction> bestPredictions(std::vector<Prediction> list, size_t count) {
  std::stable_sort(list.begin(), list.end(), [](const Prediction& a, const Prediction& b) { return a.value > b.value; });
  // The size test comes first because an iterator past the end would be undefined; a shorter list
  // is returned whole.
  if (list.size() > count) list.erase(list.begin() + static_cast<std::ptrdiff_t>(count), list.end());
  return list;
}

constexpr size_t kPostCompositionLimit = 10;
// Wider than the ten places in the result, so that dropping surplus particles and repeated texts
// still leaves rows to choose from.
constexpr int kNextWordSearchLimit = 15;
constexpr size_t kParticlesKept = 3;
constexpr size_t kEmojiKept = 3;

}  // namespace

// The static empty optional gives the returned reference something that outlives the call when the
// active session has no entry. Otherwise the reference points into the live session, so a later
// request or reset changes what the caller sees through it.
const std::optional<StablePredictionCandidateCacheEntry>& KanaKanjiConverter::stablePredictionCandidateCache() const {
  static const std::optional<StablePredictionCandidateCacheEntry> none;
  const auto it = sessions_.find(activeSessionID_);
  return it == sessions_.end() ? none : it->second.stablePredictionCandidateCache;
}

// Learning memory is written only for a learning target, but lastData moves to the accepted word
// in either case, so the context follows what was accepted even when nothing is learned.
void KanaKanjiConverter::updateLearningData(const Candidate& candidate, const PostCompositionPredictionCandidate& prediction) {
  if (candidate.isLearningTarget) {
    const auto& type = prediction.type;
    if (type.kind == Prediction::PredictionType::Kind::additional) {
      dicdataStoreState_->learningMemoryManager->updateMemory(candidate.data, type.data);
    } else {
      // A replacement takes the place of the candidate's last elements, so only those before them
      // are passed as the left side. With three elements and one in targetData, the first two are
      // kept. The min stops the unsigned subtraction from wrapping when targetData is the longer;
      // kept is then 0.
      const size_t kept = candidate.data.size() - std::min(candidate.data.size(), type.targetData.size());
      dicdataStoreState_->learningMemoryManager->updateMemory(std::span(candidate.data).first(kept), type.replacementData);
    }
  }
  activeSession().lastData = prediction.type.lastData();
}

// Looks up the next-word rows by the right id of each candidate's last element and ranks them
// together in one list of at most `limit` entries. A candidate of value -5, a connection of -2 and
// a row of -1, with no mm part, score -8.
std::vector<PostCompositionPredictionCandidate> KanaKanjiConverter::nextWordCandidates(const std::vector<Candidate>& after,
                                                                                       int limit,
                                                                                       DicdataStore& dicdataStore) const {
  std::vector<Prediction> result;
  if (limit <= 0) return result;
  for (const auto& candidate : after) {
    if (candidate.data.empty()) continue;
    const DicdataElement& last = candidate.data.back();
    for (const auto& row : dicdataStore.loadPostCompositionPredictionCSV(last.rcid)) {
      const float mm = DicdataStore::includeMMValueCalculation(row) ? dicdataStore.getMMValue(candidate.lastMid, row.mid) : 0.0f;
      // The row's own value is capped at zero, so it can lower a score but not raise it: a row
      // value of 2 counts as 0.
      const float score = candidate.value + dicdataStore.getCCValue(last.rcid, row.lcid) + mm + std::min(row.value(), 0.0f);
      std::u16string text = row.word;
      insertRanked(result, Prediction(std::move(text), score, Prediction::PredictionType::additional({row})),
                   static_cast<size_t>(limit), [](const Prediction& p) { return p.value; });
    }
  }
  return result;
}

// Fills up to ten places in a fixed order: emoji, then the converter's completions of the
// candidate, then dictionary rows. `used` carries the texts already taken from one group to the
// next, so a later group does not repeat them. Sorting happens inside a group, so the final list
// as a whole is not ordered by value.
std::vector<PostCompositionPredictionCandidate> KanaKanjiConverter::requestPostCompositionPredictionCandidates(
    const Candidate& leftSideCandidate, const ConvertRequestOptions& options) {
  // The dictionary's next words; particles follow almost anything, so only the first few stay.
  const auto rows = uniquePostCompositionPredictions(nextWordCandidates({leftSideCandidate}, kNextWordSearchLimit, *store_));
  std::vector<Prediction> F;
  size_t particles = 0;
  for (const auto& p : rows) {
    const auto last = p.type.lastData();
    const bool particle = p.type.kind == Prediction::PredictionType::Kind::additional && last && isJoshi(last->rcid);
    // The counter moves only for particles, since && stops early for other rows. Particles seen at
    // counts 0, 1 and 2 pass, and the fourth is skipped.
    if (particle && particles++ >= kParticlesKept) continue;
    F.push_back(p);
  }
  const auto K = converter_.postCompositionPredictionCandidates(leftSideCandidate, kNextWordSearchLimit, *dicdataStoreState_);

  std::vector<Prediction> emoji;
  for (const auto& e : leftSideCandidate.data) {
    if (!DicdataStore::includeMMValueCalculation(e)) continue;
    for (const auto& hit : options.textReplacer.getSearchResult(e.word, {ConverterBehaviorSemantics::ReplacementTarget::emoji}, true)) {
      DicdataElement element(hit.text, u"エモジ", 5, 5, 501, -3, 0, DicdataElementMetadata::empty);
      emoji.emplace_back(hit.text, -3.0f, Prediction::PredictionType::additional({std::move(element)}));
    }
  }
  const auto E = uniquePostCompositionPredictions(emoji);

  // Takes the last three emoji, not the first: of four hits the first drops out. The min keeps the
  // start iterator inside E when there are fewer than three.
  std::vector<Prediction> result(E.end() - static_cast<std::ptrdiff_t>(std::min(kEmojiKept, E.size())), E.end());
  std::unordered_set<std::u16string> used;
  for (const auto& p : result) used.insert(p.text);
  const int room = static_cast<int>(kPostCompositionLimit - result.size());
  // Completions may take half the room, or more when the dictionary rows are too few to fill the
  // rest. With three emoji the room is 7: six rows in F give max(3, 1) = 3, and two rows give
  // max(3, 5) = 5.
  const int fromK = std::max(room / 2, room - static_cast<int>(F.size()));
  for (auto& p : bestPredictions(uniquePostCompositionPredictions(K, used), static_cast<size_t>(std::max(fromK, 0)))) {
    // The text has to be recorded before the next line moves it away.
    used.insert(p.text);
    result.push_back(std::move(p));
  }
  // The limit is worked out from what was really added, so places the completions left open go to
  // the rows. Three emoji and one completion leave room for six.
  for (auto& p : bestPredictions(uniquePostCompositionPredictions(F, used), kPostCompositionLimit - result.size())) {
    result.push_back(std::move(p));
  }
  return result;
}

// Extends the composition to the candidate's full reading. The checks that can refuse come before
// the first edit, so a false return leaves composingText and the cache as they were. For roman
// input "kanaz" and the reading かなづかい, the stable part is かな, the pending z is deleted and づかい is
// inserted.
bool KanaKanjiConverter::acceptPredictionCandidate(const Candidate& candidate, ComposingText& composingText) {
  const std::u16string& target = composingText.convertTarget();
  if (target.empty() || composingText.convertTargetCursorPosition() != static_cast<int>(characterCount(target))) {
    return false;
  }
  const std::u16string reading = toHiragana(joinedRubies(candidate.data));
  if (reading.empty()) return false;
  const InputStyle style = composingText.input().empty() ? InputStyle::direct() : composingText.input().back().inputStyle;
  const PendingRomajiSplit split = splitPendingRomaji(target, style);
  const std::u16string typed = toHiragana(split.stableText);
  // The reading must begin with what is typed and be longer than it; an equal reading has nothing
  // left to type.
  if (!reading.starts_with(typed) || characterCount(typed) >= characterCount(reading)) return false;
  if (split.suffixCount > 0) composingText.deleteBackwardFromCursorPosition(split.suffixCount);
  // The prefix check above makes typed.size() a valid offset into reading. The rest is already
  // kana, so it goes in as direct input whatever style the user types in.
  composingText.insertAtCursorPosition(std::u16string_view(reading).substr(typed.size()), InputStyle::direct());
  activeSession().stablePredictionCandidateCache.reset();
  return true;
}

// Completes the end of the reading, taking clauses off the back so that each pass searches a
// longer tail after a shorter converted prefix. Results are appended pass by pass and are not
// sorted here. The language model is asked only if both options allow it and nothing is left after
// the prefix filter.
std::vector<Candidate> KanaKanjiConverter::predictionCandidates(const CandidateData& prepart,
                                                                const ComposingText& composingText,
                                                                const std::optional<std::u16string>& requiredPrefix,
                                                                const ConvertRequestOptions& options) {
  std::vector<Candidate> result;
  std::vector<CandidateData::Clause> clauses = prepart.clauses;
  std::vector<LatticeRange> lastPart;
  constexpr int kPasses = 2;
  constexpr int kPerSearch = 5;
  int passes = 0;
  auto search = [&](const std::vector<CandidateData::Clause>& prefixClauses, const std::vector<DicdataElement>& data,
                    const std::vector<LatticeRange>& ranges) {
    return makePredictionCandidates(composingText.input(), composingText.convertTarget(), prefixClauses, data, ranges,
                                    kPerSearch, *dicdataStoreState_, converter_);
  };
  int lastPartLength = 0;
  // A pass that finds nothing takes one more clause; past the longest reading the dictionary looks
  // words up by, no word can begin with the part, so a long reading that completes nowhere costs a
  // bounded number of passes rather than one per clause.
  while (passes < kPasses && !clauses.empty() && lastPartLength <= DicdataStore::maxlength) {
    const auto& ranges = clauses.back().clause.ranges;
    // The length is tested before a clause is added, so the pass that crosses the limit still runs
    // and is the last.
    for (const auto& r : ranges) lastPartLength += r.count();
    // Clauses come off from the back, so their ranges go in at the front to keep lastPart in
    // reading order.
    lastPart.insert(lastPart.begin(), ranges.begin(), ranges.end());
    clauses.pop_back();
    auto found = search(clauses, prepart.data, lastPart);
    if (found.empty()) continue;
    result.insert(result.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    ++passes;
  }
  // After two fruitful passes with clauses left over, the whole reading is tried as one part with
  // no prefix. Three clauses give the parts 3, then 2-3, then 1-3. If no clause is left, the last
  // pass already covered the whole reading.
  if (passes == kPasses && !clauses.empty()) {
    std::vector<LatticeRange> whole;
    for (const auto& c : clauses) whole.insert(whole.end(), c.clause.ranges.begin(), c.clause.ranges.end());
    whole.insert(whole.end(), lastPart.begin(), lastPart.end());
    auto found = search({}, {}, whole);
    result.insert(result.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  if (requiredPrefix) {
    // Filtering comes before the emptiness test below, so completions that all miss the prefix
    // also lead to the model.
    std::erase_if(result, [&](const Candidate& c) { return !c.text.starts_with(*requiredPrefix); });
  }
  if (!result.empty() || !options.tulmaiMode.enabled || !options.experimentalTulmaiPredictiveInput) return result;

  // Nothing in the dictionary continues the reading: the model's continuation, converted whole.
  const auto& mode = options.tulmaiMode.versionDependentMode;
  const std::u16string context =
      (mode.kind == ConvertRequestOptions::TulmaiVersionDependentMode::Kind::v3 ? mode.v3.leftSideContext
                                                                                : mode.v2.leftSideContext)
          .value_or(u"");
  const InputStyle style = composingText.input().empty() ? InputStyle::direct() : composingText.input().back().inputStyle;
  auto [predicted, suffixCount] = nextInputText(context, composingText, 10, options, style);
  if (predicted.empty()) return {};
  if (style.kind() == InputStyle::Kind::roman2kana) predicted = toHiragana(predicted);
  ComposingText extended = composingText;
  if (suffixCount > 0) extended.deleteBackwardFromCursorPosition(suffixCount);
  extended.insertAtCursorPosition(predicted, style);
  ConvertRequestOptions nested = options;
  // With prediction off, the nested request asks for no completions and so does not come back into
  // this method.
  nested.requireJapanesePrediction = ConvertRequestOptions::PredictionMode::disabled;
  nested.requireEnglishPrediction = ConvertRequestOptions::PredictionMode::disabled;
  // A session of its own, so the nested request leaves the active one as it was. It starts without
  // the active session's lattice: its words are updated in place by a search and are not to be shared.
  const ConversionSessionID made = createSession();
  // createSession serves only to supply a fresh id; its own entry is erased and the scratch
  // session is named after it.
  const ConversionSessionID scratch{u"scratch-" + made.rawValue};
  sessions_.erase(made);
  SessionState state = activeSession();
  // These three are cleared together, so that the copy holds no previous input referring to a
  // lattice it no longer has. The rest of the session's state is carried over.
  state.previousInputData.reset();
  state.rawNodes.clear();
  state.lattice = Lattice();
  sessions_[scratch] = std::move(state);
  const ConversionSessionID remembered = activeSessionID_;
  ConversionResult nestedResult;
  {
    activeSessionID_ = scratch;
    // The destructor switches back to the remembered session and erases the scratch one, also when
    // requestCandidates throws. nestedResult is declared outside the block so that it survives
    // this.
    struct Restore {
      KanaKanjiConverter* self;
      ConversionSessionID active, scratch;
      ~Restore() {
        self->activeSessionID_ = active;
        self->sessions_.erase(scratch);
      }
    } restore{this, remembered, scratch};
    nestedResult = requestCandidates(extended, nested);
  }
  if (nestedResult.mainResults.empty()) return {};
  const Candidate& first = nestedResult.mainResults.front();
  if (requiredPrefix && !first.text.starts_with(*requiredPrefix)) return {};
  return {first};
}

std::pair<std::u16string, int> KanaKanjiConverter::nextInputText(std::u16string_view leftSideContext,
                                                                 const ComposingText& composingText, int count,
                                                                 const ConvertRequestOptions& options,
                                                                 const InputStyle& inputStyle) {
  auto result = predictNextInputText(leftSideContext, composingText, count, 1, std::nullopt, options, inputStyle);
  return {std::move(result.predictedText), result.suffixCount};
}

// Offers the cached completions that still fit the new reading, with unfinished romaji split off
// and judged by the kana it may become. When none fits the cache is emptied, so going back to the
// earlier reading does not revive it by itself.
std::vector<Candidate> KanaKanjiConverter::reusableStablePredictions(std::u16string_view convertTarget,
                                                                     const InputStyle& inputStyle) {
  SessionState& session = activeSession();
  if (!session.stablePredictionCandidateCache) return {};
  const PendingRomajiSplit split = splitPendingRomaji(convertTarget, inputStyle);
  auto kept = session.stablePredictionCandidateCache->reusableCandidates(convertTarget, split.stableText, split.possibleNexts);
  if (kept.empty()) session.stablePredictionCandidateCache.reset();
  return kept;
}

}  // namespace kanakanji
