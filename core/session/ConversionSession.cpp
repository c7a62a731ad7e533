/*
 * Turns the kana and romaji of a composition into Japanese text and lets the user edit the result
 * clause by clause. The controller reaches the session through the step functions filled by
 * MakeSteps, and Attach must run before those steps because it supplies the controller, the
 * candidate lists and the clause builder. StartConversion fills the clause list, the key methods
 * move through it and change it, and View copies it into a state to display. These methods share
 * the clause list and the selected index; two caches spare repeated conversions, and the kept
 * choices carry picks from one conversion of a composition to the next.
 */
#include "core/session/ConversionSession.h"

#include <algorithm>

#include "core/composition/CompositionText.h"
#include "core/learning/Predictor.h"
#include "core/session/ConversionStart.h"
#include "core/session/Log.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;
using Texts = std::vector<std::u16string>;

bool IsAsciiWhiteSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Stands in for an absent converter: nothing is ever converted.
class NoConverter final : public IKanjiConverter {
 public:
  std::optional<std::u16string> Convert(std::u16string_view) override { return std::nullopt; }
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view,
                                                              const std::optional<std::u16string>&) override {
    return std::nullopt;
  }
};

template <typename Map>
void CacheInsert(Map& cache, std::u16string key, std::u16string value) {
  // The limit is tested before the insertion, so a cache grows to 257 entries and the next
  // insertion empties it first. Losing the entries costs only time, since both caches hold results
  // that can be computed again.
  if (cache.size() > ConversionSession::CacheLimit) cache.clear();
  // An existing key would keep its old value here; both callers insert only after a lookup has
  // failed.
  cache.emplace(std::move(key), std::move(value));
}

}  // namespace

ConversionSession::ConversionSession(std::shared_ptr<IKanjiConverter> converter, std::shared_ptr<LearningQueue> learning)
    : _converter(converter ? std::move(converter) : std::make_shared<NoConverter>()),
      _learning(learning ? std::move(learning) : SharedLearningQueue()) {}

CompositionController::Steps ConversionSession::MakeSteps(const std::shared_ptr<ConversionSession>& self) {
  // The steps capture a plain pointer. What keeps it valid is Owner, set at the end, so a step
  // function copied out of the table must not outlive the session.
  ConversionSession* s = self.get();
  CompositionController::Steps steps;
  steps.StartConversion = [s](bool preferJapanese) { return s->StartConversion(preferJapanese); };
  steps.HandleConversionKey = [s](int code) { return s->HandleConversionKey(code); };
  steps.ConversionView = [s] { return s->View(); };
  steps.SelectCandidate = [s](int index) { s->SelectCandidate(index); };
  steps.EnterClauseSelection = [s](int code) { s->EnterClauseSelection(code); };
  // The text is searched again at the moment of the fix, so the unit range belongs to the current
  // text. The result tells whether anything was replaced.
  steps.FixMisspelling = [s] {
    const auto typo = s->FindMisspelling();
    if (typo) s->FixMisspelling(*typo);
    return typo.has_value();
  };
  steps.MisspellingSuggestion = [s] { return s->MisspellingSuggestion(); };
  steps.IsProtectedInput = [s] { return s->IsProtectedInput(); };
  steps.CommitProtected = [s](std::u16string_view suffix) { s->CommitProtected(suffix); };
  steps.Commit = [s](std::u16string_view suffix, bool asShown, bool fixEnglish, bool preserveText) {
    s->Commit(suffix, asShown, fixEnglish, preserveText);
  };
  steps.CommitText = [s](std::u16string_view text, bool english, std::u16string_view raw, bool chosen,
                         bool preserveText) { s->CommitText(text, english, raw, chosen, preserveText); };
  steps.ForgetCorrections = [s] { s->ForgetLastCommit(); };
  steps.KeepConversion = [s] { return s->KeepConversion(); };
  steps.Convert = [s](std::u16string_view kana) { return s->Convert(kana); };
  steps.LiveConvert = [s](std::u16string_view kana) { return s->LiveConvert(kana); };
  // Kept choices are keyed by reading alone; without this, a pick made in one composition would
  // carry over to the same reading in the next.
  steps.CompositionBegun = [s] { s->_keptChoices.clear(); };
  steps.FlipLanguage = [s] { return s->FlipLanguage(); };
  steps.FindCompletion = [s](std::u16string_view raw, std::u16string_view kana, LocalTime now) {
    return s->FindCompletion(raw, kana, now);
  };
  steps.AcceptCompletion = [s] { s->AcceptCompletion(); };
  steps.CommitPrediction = [s](std::u16string_view prediction) { s->CommitPrediction(prediction); };
  steps.FixEnglishTypo = [s](std::u16string_view text) { return s->FixEnglishTypo(text); };
  steps.StartReconversion = [s](const ReconversionSelection& selection) { return s->StartRomajiReconversion(selection); };
  steps.Owner = self;
  return steps;
}

// Stores a plain pointer back to the controller, so the controller must live as long as the
// session's steps are called. The callbacks below capture this session by address, which holds
// because it can't be copied or assigned.
void ConversionSession::Attach(CompositionController& controller) {
  _controller = &controller;
  const CompositionOptions& options = controller.Options();
  // The lists convert through the session, not the converter directly, so they share the
  // conversion cache and its fallback to kana.
  _lists = std::make_unique<CandidateLists>(options, [this](std::u16string_view kana) -> std::optional<std::u16string> {
    return Convert(kana);
  });
  _builder = std::make_unique<ClauseBuilder>(*_converter, options);
  _builder->JapaneseCandidates = [this](std::u16string_view reading, std::u16string_view text) {
    return _lists->JapaneseCandidates(reading, std::u16string(text));
  };
  _builder->FirstJapaneseCandidate = [this](std::u16string_view reading, std::u16string_view text) {
    return _lists->FirstJapaneseCandidate(reading, std::u16string(text));
  };
  _builder->Convert = [this](std::u16string_view kana) -> std::optional<std::u16string> { return Convert(kana); };
  _builder->AddMathSymbol = [this](std::vector<Clause>& clauses, size_t i) {
    // The preceding text is read when the callback runs, not when it is bound, so it matches the
    // caret's place at that time.
    return _lists->AddMathSymbol(clauses, i, Controller().PrecedingText());
  };
}

std::unique_ptr<CompositionController> MakeCompositionController(CaptureGate& gate, CompositionDetector& detector,
                                                                 std::shared_ptr<IKanjiConverter> converter,
                                                                 ICompositionHost& host,
                                                                 std::optional<CompositionOptions> options,
                                                                 CompositionController::Clock nowMs,
                                                                 std::shared_ptr<LearningQueue> learning) {
  // The converter is copied here because the controller takes the same one by move further down.
  auto conversion = std::make_shared<ConversionSession>(converter, std::move(learning));
  CompositionController::Steps steps = ConversionSession::MakeSteps(conversion);
  if (options && options->Predictor) {
    // The predictor is taken out before options is moved into the controller. Each function holds
    // its own shared pointer, so the predictor lives as long as they do.
    std::shared_ptr<const Predictor> predictor = options->Predictor;
    steps.PredictEnglish = [predictor](std::u16string_view raw) { return predictor->PredictEnglish(raw); };
    steps.PredictJapanese = [predictor](std::u16string_view kana) { return predictor->PredictJapanese(kana); };
  }
  auto controller = std::make_unique<CompositionController>(gate, detector, std::move(converter), host,
                                                            std::move(options), std::move(steps), std::move(nowMs));
  // Until this call the session has no controller, lists or builder, and a step that needs them
  // would dereference null. The controller owns the session through its steps while the session
  // points back without owning, so they form no ownership cycle.
  conversion->Attach(*controller);
  return controller;
}

// Returns null when there are no clauses or the index is out of range. The pointer leads into the
// clause vector, so it must not be used after a clause is inserted or erased or the list is
// replaced.
Clause* ConversionSession::Selected() {
  if (_selectedClause < 0 || static_cast<size_t>(_selectedClause) >= _clauses.size()) return nullptr;
  return &_clauses[static_cast<size_t>(_selectedClause)];
}

std::u16string ConversionSession::JoinedText() const {
  std::u16string text;
  for (const auto& clause : _clauses) text += clause.Text();
  return text;
}

// The builder holds its own copy of the text around the caret and does not follow the caret by
// itself, so this runs right before each build.
void ConversionSession::PrepareBuilder() {
  _builder->PrecedingText = Controller().PrecedingText();
  _builder->FollowingText = Controller().FollowingText();
}

// ---- conversion ------------------------------------------------------------------------------

bool ConversionSession::StartConversion(bool preferJapanese) {
  PrepareBuilder();
  CompositionText& text = Text();
  CompositionDetector& detector = Controller().Detector();
  // The source functions refer to local references and to this session, so they are meant for the
  // BuildClauses call below and not for storing.
  ConversionSources sources;
  sources.RawForReading = [&text](int segment, int start, int length) {
    return text.RawForReading(segment, start, length);
  };
  sources.KanaForSegment = [&text](int segment) { return text.KanaForSegment(segment); };
  sources.RomajiCandidates = [this, &detector](std::u16string_view raw) {
    return _lists->RomajiCandidates(detector.Romaji(), raw);
  };
  sources.ProperNouns = &detector.Proper();
  // Learned letter case is looked up by the lower-case form, so "USB" and "usb" find the same
  // entry.
  sources.LearnedLetterCase = [this](std::u16string_view raw) { return LearnedText(AsciiLower(raw)); };
  std::vector<Clause> clauses =
      BuildClauses(text.ConversionSegments(), preferJapanese, *_builder, *_lists, sources, _keptChoices);
  // The new clauses are built aside and replace the old ones only when there are any; on failure
  // the list and the selection stay as they were.
  if (clauses.empty()) return false;
  _clauses = std::move(clauses);
  _selectedClause = 0;
  return true;
}

std::u16string ConversionSession::NormalizeHalfWidth(std::u16string_view converted, std::u16string_view reading) {
  return ClauseBuilder::NormalizeHalfWidth(converted, reading);
}

std::u16string ConversionSession::Convert(std::u16string_view kana) {
  std::u16string key(kana);
  if (auto it = _conversionCache.find(key); it != _conversionCache.end()) return it->second;
  // Empty kana never reaches the converter. When the converter gives nothing, the kana itself
  // becomes the result, and it is cached just like a successful conversion.
  std::u16string text = kana.empty() ? std::u16string() : _converter->Convert(kana).value_or(key);
  text = NormalizeHalfWidth(text, kana);
  CacheInsert(_conversionCache, std::move(key), text);
  return text;
}

// Tells whether short kana should be converted live all the same: at least three units, the first
// one of the listed particles, with an English segment somewhere in the composition. をみる passes
// beside an English word, をみ does not.
bool ConversionSession::IsParticlePhraseAfterEnglish(std::u16string_view kana) {
  if (kana.size() < 3 || std::u16string_view(u"をがにではのともへ").find(kana.front()) == std::u16string_view::npos)
    return false;
  const auto segments = Text().Segments(true);
  return std::any_of(segments.begin(), segments.end(), [](const CompositionSegment& s) { return s.IsEnglish; });
}

std::u16string ConversionSession::LiveConvert(std::u16string_view kana) {
  // Kana below the minimum length is returned unchanged and uncached, unless it is a particle
  // phrase beside English.
  if (kana.size() < static_cast<size_t>(CompositionController::LiveConversionMinLength) &&
      !IsParticlePhraseAfterEnglish(kana))
    return std::u16string(kana);
  // The result depends on more than the kana, so the key also holds the text on both sides of the
  // caret and the history version; an entry made under another version is not found. The separator
  // keeps the parts distinct: "ab" before "c" must not share a key with "a" before "bc".
  std::u16string key(kana);
  key += u'\x01';
  key += Controller().PrecedingText();
  key += u'\x01';
  key += Controller().FollowingText();
  key += u'\x01';
  key += HistoryVersion();
  if (auto it = _liveCache.find(key); it != _liveCache.end()) return it->second;
  PrepareBuilder();
  std::u16string text = _builder->ConvertedText(kana);
  CacheInsert(_liveCache, std::move(key), text);
  return text;
}

// ---- keys in the conversion state ---------------------------------------------------------------

bool ConversionSession::HandleConversionKey(int code) {
  CompositionController& c = Controller();
  // Digits 1 to 9 arrive as two runs of codes, for the main row and the number pad. Both map to
  // rows 0 to 8: codes 51 and 99 each give row 2.
  const bool digit = (code >= 49 && code <= 57) || (code >= 97 && code <= 105);
  if (digit) {
    if (c.ShiftHeld()) return false;
    // After English the Space that converted the word was the space between two words: a
    // digit right after it starts the next word ("from 0 to 100"), no pick from the list.
    if (c.SpaceStartedConversion() && Text().PrecedingEnglish == true &&
        std::none_of(_clauses.begin(), _clauses.end(), [](const Clause& k) { return k.Changed; }))
      return false;
    return SelectByNumber(code >= 97 ? code - 97 : code - 49);
  }
  Clause* selected = Selected();
  switch (code) {
    case vk::Back:
    case vk::Escape:
      c.EndConversion();
      return true;
    case vk::Tab:
      // A misspelling takes precedence over stepping through candidates. The clauses were built
      // from the wrong reading, so the conversion ends first, then the reading is replaced, and
      // only then does a new conversion start.
      if (const auto typo = FindMisspelling()) {
        c.EndConversion();
        FixMisspelling(*typo);
        c.StartConversion(false);
        return true;
      }
      if (c.TabStartedConversion()) {
        NextCandidate(c.ShiftDown() ? -1 : 1);
        return true;
      }
      return false;
    case vk::Return:
      Commit(u"", false, false, false);
      return true;
    case vk::Convert:
      NextCandidate(1);
      return true;
    case vk::Space:
      NextCandidate(c.ShiftDown() ? -1 : 1);
      return true;
    case vk::Left:
    case vk::Right: {
      // A completion is not divided into clauses, so the arrows are consumed without moving or
      // resizing anything.
      if (selected && selected->IsCompletion) return true;
      const int delta = code == vk::Right ? 1 : -1;
      if (c.ShiftHeld()) {
        Resize(delta);
      } else if (!_clauses.empty()) {
        // Movement stops at the first and last clause, unlike the candidate list, which wraps
        // around.
        _selectedClause = std::clamp(_selectedClause + delta, 0, static_cast<int32_t>(_clauses.size()) - 1);
      }
      return true;
    }
    case vk::Up:
      NextCandidate(-1);
      return true;
    case vk::Down:
      NextCandidate(1);
      return true;
    default:
      return false;
  }
}

bool ConversionSession::SelectByNumber(int row) {
  Clause* clause = Selected();
  if (!clause) return false;
  // Expansion can lengthen the list and move the index, so it has to come before the page is
  // worked out from them.
  if (!clause->IsEnglish() && !clause->Expanded) Expand(*clause);
  // The row counts within the page holding the current candidate. If a page held 9 entries, index
  // 11 would lie on page 1, and row 3 would select 9 + 3 = 12. A negative index counts as the
  // first page.
  const int page = std::max(clause->Index, 0) / CompositionController::CandidatePageSize;
  const int index = page * CompositionController::CandidatePageSize + row;
  if (index >= static_cast<int>(clause->Candidates.size())) return false;
  clause->Index = index;
  clause->Changed = true;
  clause->Offered = false;
  // Picking by number moves on to the next clause, and a pick in the last clause commits the whole
  // conversion.
  if (static_cast<size_t>(_selectedClause) + 1 == _clauses.size()) {
    Commit(u"", false, false, false);
  } else {
    ++_selectedClause;
  }
  return true;
}

void ConversionSession::NextCandidate(int step) {
  Clause* clause = Selected();
  if (!clause) return;
  if (!clause->IsEnglish() && !clause->Expanded) Expand(*clause);
  const int count = static_cast<int>(clause->Candidates.size());
  if (count == 0) return;
  // The remainder of a negative number is negative in C++, hence the second step. With 5
  // candidates, going back from 0 gives -1, then -1 + 5 = 4, the last entry.
  clause->Index = ((clause->Index + step) % count + count) % count;
  clause->Changed = true;
  clause->Offered = false;
}

// Merges the host's candidates into the clause. The clause's own first candidate stays in front,
// the host's follow, and the remaining ones come last, with empty and repeated texts dropped. The
// flag is set even when the host offers no list, so callers that test it do this only once for a
// clause.
void ConversionSession::Expand(Clause& clause) {
  clause.Expanded = true;
  if (!Options().MoreCandidates) return;
  const std::u16string selected = clause.Text();
  std::vector<std::u16string> merged;
  const auto add = [&merged](std::u16string text) {
    if (!text.empty() && std::find(merged.begin(), merged.end(), text) == merged.end())
      merged.push_back(std::move(text));
  };
  if (!clause.Candidates.empty()) add(clause.Candidates.front());
  for (auto more : Options().MoreCandidates(clause.Reading)) {
    // A host that ends its lines with CRLF must not put a carriage return into the client.
    while (!more.empty() && (more.back() == u'\r' || more.back() == u'\n')) more.pop_back();
    add(NormalizeHalfWidth(more, clause.Reading));
  }
  for (size_t i = 1; i < clause.Candidates.size(); ++i) add(clause.Candidates[i]);
  clause.Candidates = std::move(merged);
  // The selection is followed by its text, because merging shifts positions. With A and B in the
  // list, B selected and C from the host, the list becomes A, C, B and the index goes from 1 to 2.
  const auto it = std::find(clause.Candidates.begin(), clause.Candidates.end(), selected);
  clause.Index = it == clause.Candidates.end() ? 0 : static_cast<int32_t>(it - clause.Candidates.begin());
}

// Replaces an English clause by a Japanese one made from its kana. Returns false and leaves the
// clause alone when the index is out of range, the clause is already Japanese, or it has no real
// kana to read.
bool ConversionSession::ReadAsJapanese(size_t index) {
  if (index >= _clauses.size()) return false;
  const Clause& clause = _clauses[index];
  if (!clause.IsEnglish() || !clause.Kana ||
      std::none_of(clause.Kana->begin(), clause.Kana->end(), ClauseBuilder::IsKana))
    return false;
  Clause japanese(*clause.Kana, false, {});
  // The reading of an English clause is its typed letters; they are kept in Raw because the new
  // reading is kana.
  japanese.Raw = clause.Reading;
  Reconvert(japanese);
  _clauses[index] = std::move(japanese);
  return true;
}

// Rebuilds the candidates after the reading has changed, discarding the earlier pick. The reading
// itself stands in when the lists give nothing, so the clause always has a candidate; a learned
// text is preferred last, once the index has been reset.
void ConversionSession::Reconvert(Clause& clause) {
  clause.Candidates = _lists->JapaneseCandidates(clause.Reading, std::nullopt);
  if (clause.Candidates.empty()) clause.Candidates.push_back(clause.Reading);
  clause.Index = 0;
  clause.Changed = false;
  if (auto learned = LearnedText(clause.Reading)) ClauseBuilder::Prefer(clause, *learned);
}

// Moves the border between the selected clause and the next by one unit. From きょうは and いい,
// shrinking gives きょう and はいい, while growing gives きょうはい and い.
void ConversionSession::Resize(int delta) {
  const size_t at = static_cast<size_t>(_selectedClause);
  if (at >= _clauses.size()) return;
  if (_clauses[at].IsEnglish() && !ReadAsJapanese(at)) return;
  std::optional<size_t> next;
  if (at + 1 < _clauses.size()) {
    next = at + 1;
    if (_clauses[*next].IsEnglish()) {
      // An English neighbour is read as Japanese only when growing takes a unit from it. When
      // shrinking it is left whole, and the unit cut off becomes a clause of its own between the
      // two.
      if (delta <= 0 || !ReadAsJapanese(*next)) next.reset();
    }
  }
  Clause& selected = _clauses[at];
  if (delta <= 0) {
    // A clause keeps at least one unit, so shrinking never leaves an empty reading.
    if (selected.Reading.size() <= 1) return;
    const char16_t last = selected.Reading.back();
    selected.Reading.pop_back();
    if (next) {
      _clauses[*next].Reading.insert(_clauses[*next].Reading.begin(), last);
      Reconvert(_clauses[*next]);
    } else {
      Clause added(std::u16string(1, last), false, {});
      Reconvert(added);
      _clauses.insert(_clauses.begin() + static_cast<ptrdiff_t>(at) + 1, std::move(added));
    }
    // The clause is fetched again by index because the insertion above may have moved the vector's
    // storage and left the earlier reference dangling.
    Reconvert(_clauses[at]);
    return;
  }
  if (!next) return;
  Clause& following = _clauses[*next];
  selected.Reading += following.Reading.front();
  following.Reading.erase(0, 1);
  // A neighbour that gave up its last unit is removed, so the two clauses become one.
  if (following.Reading.empty()) {
    _clauses.erase(_clauses.begin() + static_cast<ptrdiff_t>(*next));
  } else {
    Reconvert(following);
  }
  Reconvert(_clauses[at]);
}

void ConversionSession::EnterClauseSelection(int code) {
  CompositionController& c = Controller();
  if (!c.StartConversion(false)) return;
  // Left enters at the last clause, any other key at the first. With Shift, the same key press
  // already resizes: Left shortens the last clause, Right lengthens the first.
  _selectedClause = code == vk::Left ? static_cast<int32_t>(_clauses.size()) - 1 : 0;
  if (c.ShiftHeld() && (code == vk::Left || code == vk::Right)) {
    Resize(code == vk::Left ? -1 : 1);
  } else if (code == vk::Up) {
    NextCandidate(-1);
  }
}

void ConversionSession::SelectCandidate(int index) {
  CompositionController& c = Controller();
  bool offered = false;
  if (!c.IsConverting()) {
    const auto preview = c.PreviewCandidates();
    // A pick from the preview, made before any conversion runs, becomes a conversion with a single
    // clause. The clause must be in place before the controller enters the conversion state.
    if (preview && index >= 0 && static_cast<size_t>(index) < preview->size()) {
      Clause clause(u"ご", false, *preview);
      clause.Raw = Text().Raw();
      // Marked as expanded so that View does not merge the host's candidates in, which could put
      // another text at the index just picked.
      clause.Expanded = true;
      offered = true;
      _clauses.clear();
      _clauses.push_back(std::move(clause));
      _selectedClause = 0;
      c.EnterConversion();
    }
  }
  if (!c.IsConverting()) return;
  Clause* clause = Selected();
  if (!clause || index < 0 || static_cast<size_t>(index) >= clause->Candidates.size()) return;
  clause->Index = index;
  clause->Changed = true;
  // Only the first entry of a preview counts as offered. Any later step or number pick clears the
  // mark.
  clause->Offered = offered && index == 0;
  c.UpdateView();
}

std::optional<MisspellingMatch> ConversionSession::FindMisspelling() {
  if (!Options().Misspellings) return std::nullopt;
  return Text().FindMisspelling(*Options().Misspellings);
}

void ConversionSession::FixMisspelling(const MisspellingMatch& typo) {
  Log::Decision(u"もしかして: " + Log::Text(typo.Found.Wrong) + u"→" + Log::Text(typo.Found.Right) +
                u"に直しました。");
  // The range comes from the match, so the match must have been found in the text as it stands
  // now.
  Text().ReplaceReading(typo.StartUnit, typo.EndUnit, typo.Found.Right);
}

std::optional<std::u16string> ConversionSession::MisspellingSuggestion() {
  const auto typo = FindMisspelling();
  if (!typo) return std::nullopt;
  return u"もしかして: " + typo->Found.Right + u"　<Tab>で修正";
}

ConvertingState ConversionSession::View() {
  // The list shown is the list a digit or a step works on: the host's candidates join it
  // before the user sees it, not at the first key.
  if (Clause* selected = Selected(); selected && !selected->IsEnglish() && !selected->Expanded) Expand(*selected);
  ConvertingState state;
  for (const auto& clause : _clauses) {
    ConversionClauseView view;
    view.Text = clause.Text();
    view.Candidates = clause.Candidates;
    view.Index = clause.Index;
    if (auto notes = CandidateLists::CandidateNotes(clause)) view.Notes = std::move(*notes);
    state.Clauses.push_back(std::move(view));
  }
  state.SelectedClause = _selectedClause;
  if (const Clause* selected = Selected(); selected && Options().CandidateMeanings())
    state.Meaning = _lists->CandidateMeaning(*selected);
  state.Misspelling = MisspellingSuggestion();
  return state;
}

// Saves the text of each Japanese clause under its reading, for StartConversion to pass on when
// the composition is converted again. If a reading occurs twice, the later clause wins. Nothing is
// saved when any clause is a completion.
bool ConversionSession::KeepConversion() {
  if (std::any_of(_clauses.begin(), _clauses.end(), [](const Clause& c) { return c.IsCompletion; })) return false;
  for (const auto& clause : _clauses)
    if (!clause.IsEnglish()) _keptChoices[clause.Reading] = clause.Text();
  return true;
}

// ---- romaji reconversion ------------------------------------------------------------------------

bool ConversionSession::IsRomajiText(std::u16string_view text) {
  bool letter = false, visible = false;
  for (char16_t c : text) {
    // Only printable ASCII is accepted, so a tab or line break anywhere rules the text out. At
    // least one letter is required as well: "123" and an empty text both fail.
    if (c < 0x20 || c > 0x7E) return false;
    letter = letter || IsAsciiLetter(c);
    visible = visible || c != u' ';
  }
  return letter && visible;
}

// Splits the text at white space and lets each word be divided into English and kana segments.
// Kana gathers in pending across words and is converted in one piece when an English segment or
// the end is reached, so the converter sees whole phrases and the spaces typed between kana words
// disappear.
std::u16string ConversionSession::ConvertRomajiText(std::u16string_view text) {
  std::u16string result;
  std::u16string pending;
  bool previousEnglish = false;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsAsciiWhiteSpace(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !IsAsciiWhiteSpace(text[end])) ++end;
    if (end == i) break;
    CompositionText word(Controller().Detector());
    // Each word gets a fresh composition, so the language of the word before it has to be handed
    // over explicitly.
    if (previousEnglish) word.PrecedingEnglish = true;
    word.Punctuation = Options().Punctuation();
    for (size_t k = i; k < end; ++k) word.Append(text[k]);
    const auto segments = word.Segments(true);
    for (const auto& segment : segments) {
      if (!segment.IsEnglish) {
        pending += segment.Kana;
        continue;
      }
      if (!pending.empty()) {
        result += Convert(pending);
        pending.clear();
      }
      // English gets one space on each side. After another English word the result already ends
      // with a space, so none is doubled; those left at the outer ends are trimmed after the loop.
      if (!result.empty() && result.back() != u' ') result += u' ';
      result += segment.Raw;
      result += u' ';
    }
    previousEnglish = !segments.empty() && segments.back().IsEnglish;
    i = end;
  }
  if (!pending.empty()) result += Convert(pending);
  size_t b = 0, e = result.size();
  while (b < e && result[b] == u' ') ++b;
  while (e > b && result[e - 1] == u' ') --e;
  return result.substr(b, e - b);
}

bool ConversionSession::StartRomajiReconversion(const ReconversionSelection& selection) {
  const std::u16string converted = IsRomajiText(selection.Text) ? ConvertRomajiText(selection.Text) : selection.Text;
  // Text that is not romaji, or that converts to itself, is turned down here, before the
  // controller has begun anything that would need undoing.
  if (converted == selection.Text) {
    Log::Info(u"再変換: 選んだ文字に、日本語にする所がありませんでした。");
    return false;
  }
  CompositionController& c = Controller();
  c.BeginReconversion(selection);
  // The characters are entered as their own raw form, so the composition holds the converted text
  // and not the romaji it came from.
  for (char16_t ch : converted) Text().AppendKana(ch, ch);
  c.SetMode(DisplayMode::Hiragana);
  _clauses.clear();
  // The selected text stays as the second candidate, so the user can step back to what was there
  // before.
  _clauses.emplace_back(converted, false, ClauseBuilder::Distinct(Texts{converted, selection.Text}));
  _selectedClause = 0;
  c.EnterConversion();
  return true;
}

}  // namespace vastrel
