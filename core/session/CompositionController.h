// The state machine that turns one session's keys into composition edits: it starts,
// extends and ends compositions, handles Shift, Control shortcuts and the function keys,
// decides what Space, Tab and Return do, and shows the view through its host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/CompositionText.h"
#include "core/dictionaries/Correction.h"
#include "core/session/CaptureGate.h"
#include "core/session/CompositionOptions.h"
#include "core/session/CompositionViewBuilder.h"
#include "core/session/ICompositionHost.h"
#include "core/session/IKanjiConverter.h"
#include "core/session/PredictionList.h"

namespace vastrel {

class CompositionController final {
 public:
  static constexpr int LiveConversionMinLength = 4;
  static constexpr int CandidatePageSize = 9;
  static constexpr int64_t DirectHoldIdleMs = 700;
  static constexpr int64_t OwnCommitTrustMs = 1500;
  static constexpr int MaxCorrectable = 4;
  static constexpr std::u16string_view SmallKana = u"ぁぃぅぇぉゃゅょゎァィゥェォャュョヮ";
  static constexpr size_t LastCommitLength = 20;

  // The conversion, clause-editing and commit steps, which live beside the controller.
  // An absent step falls back to the plain behaviour named on it.
  struct Steps {
    // Starts a conversion of the composition; whether one started. Absent: none starts.
    std::function<bool(bool preferJapanese)> StartConversion;
    // A key in the conversion state; whether it was handled. Absent: none is.
    std::function<bool(int vk)> HandleConversionKey;
    // The clauses as the view shows them while converting.
    std::function<ConvertingState()> ConversionView;
    // Absent: nothing.
    std::function<void(int index)> SelectCandidate;
    // An arrow key while composing: starts a conversion and selects a clause.
    std::function<void(int vk)> EnterClauseSelection;
    // Absent: no misspelling is found.
    std::function<bool()> FixMisspelling;
    std::function<std::optional<std::u16string>()> MisspellingSuggestion;
    // Absent: the text's own protected-input test.
    std::function<bool()> IsProtectedInput;
    // Absent: the raw text and the suffix are committed unchanged.
    std::function<void(std::u16string_view suffix)> CommitProtected;
    // Absent: the shown text and the suffix are committed.
    std::function<void(std::u16string_view suffix, bool asShown, bool fixEnglish, bool preserveText)> Commit;
    // Absent: the text is inserted and remembered as the last commit.
    std::function<void(std::u16string_view text, bool english, std::u16string_view raw, bool chosen,
                       bool preserveText)>
        CommitText;
    // The hint of the Tab completion the source finds for the raw letters, the final kana
    // and the local time; asked only when a completion may apply. Absent: no source.
    std::function<std::optional<std::u16string>(std::u16string_view raw, std::u16string_view kana, LocalTime now)>
        FindCompletion;
    std::function<void()> AcceptCompletion;
    std::function<void(std::u16string_view prediction)> CommitPrediction;
    // The phrase predictor's English and Japanese predictions; absent: no predictor.
    PredictionList::Source PredictEnglish;
    PredictionList::Source PredictJapanese;
    // Forgets the commits that could still be corrected or flipped back. Absent: nothing.
    std::function<void()> ForgetCorrections;
    // Keeps the chosen clauses for the next conversion when typing goes on after one;
    // whether it kept them. Absent: the conversion is committed instead.
    std::function<bool()> KeepConversion;
    // The cached whole-reading conversion and the live conversion of the display.
    // Absent: the converter unchanged, and no live conversion.
    std::function<std::u16string(std::u16string_view kana)> Convert;
    std::function<std::u16string(std::u16string_view kana)> LiveConvert;
    // Told when a new composition begins (kept choices end there). Absent: nothing.
    std::function<void()> CompositionBegun;
    // The Convert key with nothing composed and a selection offered by the host; whether
    // a reconversion started. Absent: nothing happens.
    std::function<bool(const ReconversionSelection& selection)> StartReconversion;
    // The English typo fix of the Space commits. Absent: the text unchanged.
    std::function<std::u16string(std::u16string_view text)> FixEnglishTypo;
    // The flip key. Absent: nothing flips.
    std::function<bool()> FlipLanguage;
    // Keeps the object behind these steps alive as long as the controller.
    std::shared_ptr<void> Owner;
  };

  // The context of a commit: what a flip restores to put the commit back into a composition.
  struct CommitContext {
    std::u16string LastCommitText;
    std::optional<bool> LastCommitEnglish;
    std::optional<bool> PrecedingEnglish;
    bool PrecedingEnglishSentence = false;
    std::optional<std::u16string> PrecedingWord;
    bool PrecedingNumber = false;
    bool PrecedingLanguageName = false;
    bool PrecedingEnglishLine = false;
    bool PrecedingEnglishName = false;
    std::optional<bool> FollowingEnglish;
    std::u16string PrecedingText;
    std::u16string FollowingText;
    bool operator==(const CommitContext&) const = default;
  };

  using Clock = std::function<int64_t()>;

  CompositionController(CaptureGate& gate, CompositionDetector& detector, std::shared_ptr<IKanjiConverter> converter,
                        ICompositionHost& host, std::optional<CompositionOptions> options = std::nullopt,
                        Steps steps = {}, Clock nowMs = {});
  CompositionController(const CompositionController&) = delete;
  CompositionController& operator=(const CompositionController&) = delete;

  bool IsComposing() const { return !_text.IsEmpty() || !_heldLetters.empty(); }
  bool IsConverting() const { return _converting; }
  void Pump();
  // Pump for the release of the key whose press was pumped just before: while only releases
  // come and the composition stays, the press's view stands (with the option on).
  void PumpRelease();
  void HandleKey(const KeyEvent& e);
  void HandleMouse(const MouseButtonEvent& e);
  void UpdateView();

  void SetMode(DisplayMode mode);
  void SetAlphanumericMode(DisplayMode mode);
  void ClearComposition();
  void ResetContext();
  void Reset();
  bool Abandon(std::u16string_view reason);
  // Gives up everything when the input language changes: what was queued reaches the client.
  void SuspendInput();
  void Tick(int64_t nowMs);

  // Remembers a commit as the text now before the caret; the commit steps call it.
  void NoteCommit(std::u16string_view text, bool english);
  // Replaces the memory of the last commit (a correction rewrote it).
  void SetLastCommitText(std::u16string text) { _lastCommitText = std::move(text); }
  void RaiseCommitted(std::u16string_view text) {
    if (Committed) Committed(text);
  }
  // Ends the conversion state: back to composing (the commit, Back and Escape).
  void EndConversion() {
    _converting = false;
    _tabStartedConversion = false;
  }
  void EnterConversion() { _converting = true; }
  void SetTabStarted() { _tabStartedConversion = true; }
  void ClearStartFlags() {
    _spaceStartedConversion = false;
    _tabStartedConversion = false;
  }

  // Shift is held when a Shift press was swallowed; down when held or the host says so.
  bool ShiftHeld() const { return !_swallowedShift.empty(); }
  bool ShiftDown() { return ShiftHeld() || _host.IsShiftDown(); }
  // Builds the clauses and enters the conversion state; whether a conversion started.
  bool StartConversion(bool preferJapanese);

  // The session's entries.
  void SelectCandidate(int index) {
    if (_steps.SelectCandidate) _steps.SelectCandidate(index);
  }
  bool FlipLanguage() { return _steps.FlipLanguage && _steps.FlipLanguage(); }
  // Commits whatever is composed; with `preserveLatinRaw` plain typed letters go in as typed.
  void CommitPending(bool preserveLatinRaw = false, bool preserveText = false);
  // Forgets the commits that could be corrected or flipped (a key was passed on).
  void ForgetLastCommit() { ForgetCorrections(); }

  // The composition as shown, live-converted when the option is on.
  std::u16string CurrentDisplay(bool final);
  CommitContext CurrentContext() const;
  // Starts an empty composition in the context of an earlier commit (the flip).
  void RestoreContext(const CommitContext& context);
  // Begins a composition that will replace the host's selection when committed.
  void BeginReconversion(const ReconversionSelection& selection);
  CaptureGate& Gate() { return _gate; }
  CompositionDetector& Detector() { return _detector; }
  ICompositionHost& Host() { return _host; }
  const std::shared_ptr<IKanjiConverter>& Converter() const { return _converter; }
  const std::optional<ReconversionSelection>& Reconversion() const { return _reconversion; }

  bool TechnicalTokens() const { return _text.TechnicalTokens(); }
  void SetTechnicalTokens(bool on) { _technicalTokens = on; }
  bool SuppressAutoDictionary = false;

  CompositionText& Text() { return _text; }
  const CompositionOptions& Options() const { return _options; }
  PredictionList& Predictions() { return _predictions; }
  const std::u16string& LastCommitText() const { return _lastCommitText; }
  std::optional<bool> LastCommitEnglish() const { return _lastCommitEnglish; }
  const std::u16string& PrecedingText() const { return _precedingText; }
  const std::u16string& FollowingText() const { return _followingText; }
  // The client's text before the caret when this composition began; absent when unknown.
  const std::optional<std::u16string>& CaretBefore() const { return _caretBefore; }
  const std::u16string& HeldLetters() const { return _heldLetters; }
  bool SpaceStartedConversion() const { return _spaceStartedConversion; }
  bool TabStartedConversion() const { return _tabStartedConversion; }
  // Enter is committing the composition: the line's last word, with nothing after it to
  // correct it.
  bool EnterCommitting() const { return _enterCommitting; }
  // A typed character is committing the conversion before it starts the next composition.
  bool TypingOnCommitting() const { return _typingOnCommitting; }

  std::function<void(std::u16string_view)> Committed;
  // Raised when the user committed something other than what the system proposed.
  std::function<void(const Correction&)> Corrected;

  // The Space and Tab tests of the language context.
  bool EndsWithEnglish(bool final);
  bool SpaceCommitsAlphanumeric();
  bool SpaceCommitsAutoEnglish();
  bool SpaceCommitsAsEnglish();
  bool TabStartsConversion();
  std::optional<std::vector<std::u16string>> PreviewCandidates();
  // The hint of the Tab completion that applies now, if any.
  std::optional<std::u16string> CurrentCompletion();

 private:
  void PumpInputs(bool viewStands);
  KeyEvent Press(int vk, const KeyEvent& like) const;

  // The raw character and kana of a key for kana input.
  std::optional<std::pair<char16_t, char16_t>> KanaOf(const KeyEvent& e);
  void StartWith(const KeyEvent& e);
  void BeginComposition();
  void PrimeSentenceAfterLiteral(std::u16string_view before);
  void PrimeSentenceOfTheLine(std::u16string_view before);
  void CommitOrKeepConversion();
  bool HandleComposingKey(const KeyEvent& e);
  void Type(const KeyEvent& e);
  void SpaceDecision();
  bool TabKey();
  void ReplayDown(const KeyEvent& e);
  void ReplaySwallowedControl(int64_t timeMs);
  void ForgetCorrections();
  void CommitIfAny();
  std::u16string PredictionKey();
  void RefreshPredictions(bool blocked);

  // Default commit steps.
  bool IsProtectedInput();
  void CommitProtected(std::u16string_view suffix);
  void Commit(std::u16string_view suffix, bool asShown, bool fixEnglish, bool preserveText = false);
  void CommitText(std::u16string_view text, bool english, std::u16string_view raw, bool chosen, bool preserveText);
  std::u16string ConvertKana(std::u16string_view kana);

  // The alphanumeric hold.
  void Hold(const KeyEvent& e);
  void SendHeld(const KeyEvent& e);
  std::u16string LastHyphenPart() const;
  void DecideHeld(bool final);
  bool MinusWhileHolding(const KeyEvent& e);
  void SwitchHeldToJapanese();
  void ReleaseHeldAsEnglish();
  bool IsCompleteRomaji(std::u16string_view lower) const;

  CaptureGate& _gate;
  CompositionDetector& _detector;
  CompositionText _text;
  std::shared_ptr<IKanjiConverter> _converter;
  ICompositionHost& _host;
  CompositionOptions _options;
  Steps _steps;
  Clock _nowMs;
  std::set<int32_t> _swallowedShift;
  std::set<int32_t> _swallowedControl;
  std::set<int32_t> _replayedDown;
  std::set<int32_t> _capturedDown;
  bool _converting = false;
  std::optional<bool> _lastCommitEnglish;
  std::u16string _lastCommitText;
  std::u16string _precedingText;
  std::u16string _followingText;
  std::optional<std::u16string> _caretBefore;
  int64_t _lastCommitTime = INT64_MIN / 2;
  int32_t _compositionId = 0;
  std::optional<ReconversionSelection> _reconversion;
  PredictionList _predictions;
  std::u16string _heldLetters;
  int _heldSent = 0;
  int64_t _heldLastKeyTime = 0;
  bool _spaceStartedConversion = false;
  bool _tabStartedConversion = false;
  bool _enterCommitting = false;
  bool _typingOnCommitting = false;
  bool _technicalTokens = false;
};

}  // namespace vastrel
