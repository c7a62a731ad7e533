/*
 * Turns captured keys and mouse buttons into Japanese or English text for the host. Pump drains
 * the gate, HandleKey sends each key to the hold, a replay, a new composition or the current one,
 * and UpdateView redraws after the drained batch. Text leaves through CommitText, whose plain form
 * clears the composition and records the commit as context for the next BeginComposition.
 * Callbacks in _steps take over conversion, commits and candidates where they are set. The four
 * key sets track which key downs the application has received, so they must stay in step with the
 * replays.
 */
#include "core/session/CompositionController.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/composition/CountAfterNumber.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/learning/LanguageMemory.h"
#include "core/session/ControllerKeys.h"
#include "core/session/LanguageContext.h"
#include "core/session/Log.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;
using namespace ControllerKeys;

// A steady clock does not jump when the wall clock is set, so the age of the last commit stays
// meaningful in BeginComposition.
int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Covers 0x00 to 0x1F and 0x7F to 0x9F. A space (0x20) is not included, so Type tests for it
// separately.
bool IsControlChar(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

std::u16string Hex(int32_t code) {
  char buffer[16];
  // Pads to two digits, so code 13 gives "0D". A 32-bit value needs at most eight digits, which
  // fits the buffer with its terminator.
  std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(code));
  return ToUtf16(buffer);
}

std::u16string_view ModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Auto: return u"Auto";
    case DisplayMode::Hiragana: return u"Hiragana";
    case DisplayMode::Katakana: return u"Katakana";
    case DisplayMode::FullWidthAlphanumeric: return u"FullWidthAlphanumeric";
    case DisplayMode::HalfWidthAlphanumeric: return u"HalfWidthAlphanumeric";
    case DisplayMode::HalfWidthKatakana: return u"HalfWidthKatakana";
  }
  return u"Auto";
}

// The explicit empty test is needed because all_of is true for an empty range.
bool AllAsciiDigits(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiDigit);
}

}  // namespace

CompositionController::CompositionController(CaptureGate& gate, CompositionDetector& detector,
                                             std::shared_ptr<IKanjiConverter> converter, ICompositionHost& host,
                                             std::optional<CompositionOptions> options, Steps steps, Clock nowMs)
    : _gate(gate),
      _detector(detector),
      _text(detector),
      _converter(std::move(converter)),
      _host(host),
      _options(options ? std::move(*options) : CompositionOptions()),
      _steps(std::move(steps)),
      _nowMs(nowMs ? std::move(nowMs) : Clock(&SteadyNowMs)) {
  // The text reads these options at each use, so a settings reload applies at the next key.
  _text.Level = [this] { return _options.Level(); };
  // A borrowed pointer, unlike the lambdas around it: _options.RomajiTypos keeps the object alive,
  // so replacing that member would leave this pointer stale.
  _text.TypoCorrector = _options.RomajiTypos.get();
  _text.CorrectTypos = [this] { return _options.CorrectTypos(); };
  _text.SlashAsMiddleDot = [this] { return _options.SlashAsMiddleDot(); };
  // The language memory outlives this controller (sessions share it): its tests hold
  // shared objects, never the controller.
  if (const auto& memory = _options.Languages) {
    // Filled only when unset: the first controller to share this memory supplies the test, and
    // later ones leave it in place.
    if (_options.RomajiTypos && !memory->IsCommonJapanese) {
      auto typos = _options.RomajiTypos;
      memory->IsCommonJapanese = [typos](std::u16string_view letters) { return typos->IsCommonJapanese(letters); };
    }
    if (!memory->IsReadableRomaji) {
      auto romaji = _detector.SharedRomaji();
      memory->IsReadableRomaji = [romaji](std::u16string_view word) {
        const auto analysis = romaji->Analyze(word, false, true);
        return analysis && analysis->IsValid && analysis->Partial.empty();
      };
    }
  }
  // These detector tests likewise keep a test that is already there, and capture the shared typo
  // object instead of this controller.
  if (_options.RomajiTypos && !_detector.IsCommonJapanese) {
    auto typos = _options.RomajiTypos;
    _detector.IsCommonJapanese = [typos](std::u16string_view letters) { return typos->IsCommonJapanese(letters); };
  }
  if (_options.RomajiTypos && !_detector.IsJapaneseWord) {
    auto typos = _options.RomajiTypos;
    _detector.IsJapaneseWord = [typos](std::u16string_view letters) { return typos->IsOneWord(letters); };
  }
}

// Builds a key down, neither extended nor injected, that borrows only the time of the other event.
KeyEvent CompositionController::Press(int vk, const KeyEvent& like) const {
  return KeyEvent(vk, 0, false, false, false, like.TimeMs);
}

// ---- pump and dispatch --------------------------------------------------------------------

void CompositionController::Pump() { PumpInputs(false); }

// With KeepViewOnRelease on, a first batch made up of key releases alone leaves the current view
// as it is.
void CompositionController::PumpRelease() { PumpInputs(_options.KeepViewOnRelease); }

// Drains the queue, redraws, then tries to hand input back through the gate. Capture goes on while
// something is being composed; if TryRelease refuses, the loop drains again, and from the second
// pass on the view is refreshed unconditionally.
void CompositionController::PumpInputs(bool viewStands) {
  for (;;) {
    CapturedInput input;
    while (_gate.TryDequeue(input)) {
      // A release only forgets the key; anything else may change what the view shows.
      if (!input.Key || !input.Key->IsUp) viewStands = false;
      if (input.Key) {
        HandleKey(*input.Key);
      } else if (input.Mouse) {
        HandleMouse(*input.Mouse);
      }
    }
    // When nothing is composed the view must be updated even after mere releases, because
    // UpdateView is what hides it.
    if (!viewStands || !IsComposing()) UpdateView();
    viewStands = false;
    if (IsComposing()) return;
    // A reconversion left without a composition must go before capture ends, or a later Escape
    // would be taken for its cancellation.
    if (_reconversion) ClearComposition();
    if (_gate.TryRelease()) {
      // Key state starts afresh with the next capture. A leftover entry would make a later key
      // look as if Shift, Control or a command modifier were still down.
      _swallowedShift.clear();
      _swallowedControl.clear();
      _replayedDown.clear();
      _capturedDown.clear();
      return;
    }
  }
}

// The tests run from the most to the least specific state and the first match wins: release, held
// letters, Shift, Control, other modifiers, shortcuts, reconversion, start, conversion, editing
// keys, typing. Moving one changes which state gets the key.
void CompositionController::HandleKey(const KeyEvent& e) {
  const int32_t code = e.Vk;
  if (e.IsUp) {
    // The application gets a release if it got the press, or if the press came before capture
    // began. The release of a swallowed press is dropped, so no unmatched key up arrives. Both
    // erases must run before the test.
    const bool replayed = _replayedDown.erase(code) > 0;
    const bool captured = _capturedDown.erase(code) > 0;
    _swallowedShift.erase(code);
    _swallowedControl.erase(code);
    if (replayed || !captured) _host.Replay(e);
    return;
  }
  _capturedDown.insert(code);

  // Plain letters extend the hold, and a minus may be a hyphen or a long vowel. Anything else,
  // Shift included, settles the hold as English and is then handled below as an ordinary key.
  if (!_heldLetters.empty()) {
    if (vk::IsLetter(code) && !ShiftHeld()) {
      Hold(e);
      return;
    }
    if (code == vk::OemMinus && !ShiftHeld() && MinusWhileHolding(e)) return;
    Log::Info(u"英数状態の判定を打ち切り: キー 0x" + Hex(code) + u" (Shift " +
              ToUtf16(std::to_string(_swallowedShift.size())) + u")");
    ReleaseHeldAsEnglish();
  }

  if (IsShift(code)) {
    // Shift is withheld because it may only select a character here. ReplayDown sends it later if
    // a key that goes to the application needs it.
    _swallowedShift.insert(code);
    return;
  }
  // Control is withheld only while there is text to edit; with no text it goes on to the modifier
  // handling below.
  if (IsControl(code) && !_text.IsEmpty()) {
    _swallowedControl.insert(code);
    return;
  }
  KeyEvent key = e;
  // A Control combination either becomes the plain key it is mapped to or leaves the composition.
  // In the second case the order matters: the text is committed first, then Control goes out, then
  // the key, so the shortcut acts on finished text.
  if (!_swallowedControl.empty()) {
    const auto mapped = ControlShortcut(code);
    if (!_text.IsEmpty() && mapped) {
      key = KeyEvent(*mapped, 0, e.Extended, e.IsUp, e.Injected, e.TimeMs);
    } else {
      CommitIfAny();
      ReplaySwallowedControl(e.TimeMs);
      ReplayDown(e);
      return;
    }
  }
  if (vk::IsModifier(key.Vk)) {
    CommitIfAny();
    ReplayDown(key);
    return;
  }
  if (std::any_of(_replayedDown.begin(), _replayedDown.end(), IsCommandModifier)) {
    // Shortcuts such as Command+C reach the application with the composition committed.
    CommitIfAny();
    ReplayDown(key);
    return;
  }
  // Comes before the general Escape handling, which would first only deselect a prediction.
  if (key.Vk == vk::Escape && _reconversion) {
    ClearComposition();
    return;
  }
  if (!IsComposing()) {
    StartWith(key);
    return;
  }
  // The conversion step has first refusal. A key it does not claim goes on to the composing keys
  // and then to Type, which ends or keeps the conversion.
  if (_converting && _steps.HandleConversionKey && _steps.HandleConversionKey(key.Vk)) return;
  if (HandleComposingKey(key)) return;
  Type(key);
}

// Handles the editing and mode keys. A false result passes the key to Type, where a key without a
// printable character commits the text and is replayed.
bool CompositionController::HandleComposingKey(const KeyEvent& e) {
  switch (e.Vk) {
    case vk::Back:
      _text.RemoveLast();
      return true;
    case vk::Tab:
      return TabKey();
    case vk::Return: {
      if (const auto* prediction = _predictions.SelectedFor(PredictionKey())) {
        // Copied because the pointer leads into the prediction list, which may change while the
        // commit runs.
        const std::u16string chosen = *prediction;
        if (_steps.CommitPrediction) {
          _steps.CommitPrediction(chosen);
        } else {
          // An all-ASCII prediction counts as English and serves as its own raw text; any other
          // one keeps the keys that were really typed.
          const bool ascii = std::all_of(chosen.begin(), chosen.end(), [](char16_t c) { return c < 0x80; });
          CommitText(chosen, ascii, ascii ? chosen : _text.Raw(), true, false);
        }
      } else if (IsProtectedInput()) {
        CommitProtected(u"");
      } else {
        // Typos are fixed before the commit reads the text. The flag is up only during the Commit
        // call, marking it as caused by Enter.
        _text.FixTypos();
        _enterCommitting = true;
        Commit(u"", true, false);
        _enterCommitting = false;
      }
      return true;
    }
    case vk::Kana:
      if (!_options.SeparateKeyRoles()) return false;
      // Only plain Hiragana outside a conversion turns into Katakana. From any other mode, or
      // while converting, the key goes to Hiragana.
      SetMode(_text.Mode == DisplayMode::Hiragana && !_converting ? DisplayMode::Katakana : DisplayMode::Hiragana);
      return true;
    case vk::Escape:
      // The first Escape gives up only the selected prediction; the next one discards the
      // composition.
      if (_predictions.Index() >= 0) {
        _predictions.Select(-1);
      } else {
        ClearComposition();
      }
      return true;
    case vk::Convert:
      _text.FixTypos();
      StartConversion(true);
      return true;
    case vk::NonConvert:
      if (!_options.SeparateKeyRoles()) return false;
      SetAlphanumericMode(DisplayMode::HalfWidthAlphanumeric);
      return true;
    case vk::Space:
      SpaceDecision();
      return true;
    case vk::Left:
    case vk::Up:
    case vk::Right:
    case vk::Down:
      // At an alphanumeric end an arrow is not for choosing clauses: Type commits the text and
      // replays the key, so the caret moves in the application.
      if (_text.IsAlphanumericAt(false)) return false;
      if (_steps.EnterClauseSelection) _steps.EnterClauseSelection(e.Vk);
      return true;
    case vk::F6: SetMode(DisplayMode::Hiragana); return true;
    case vk::F7: SetMode(DisplayMode::Katakana); return true;
    case vk::F8: SetMode(DisplayMode::HalfWidthKatakana); return true;
    case vk::F9: SetAlphanumericMode(DisplayMode::FullWidthAlphanumeric); return true;
    case vk::F10: SetAlphanumericMode(DisplayMode::HalfWidthAlphanumeric); return true;
    default:
      return false;
  }
}

// Tab takes the first offer that applies: misspelling fix, detection suggestion, completion,
// prediction, conversion. UpdateView gives its hints a matching precedence. If nothing applies,
// false lets Type commit the text and replay the Tab.
bool CompositionController::TabKey() {
  if (_steps.FixMisspelling && _steps.FixMisspelling()) return true;
  if (_text.Suggestion()) {
    // Accepting the suggestion changes the level at which the typed keys are read, not the keys
    // themselves.
    _text.LevelOverride = DetectionLevel::Balanced;
    return true;
  }
  if (!ShiftDown() && _steps.AcceptCompletion && CurrentCompletion()) {
    _steps.AcceptCompletion();
    return true;
  }
  // Keys drained in the same batch have not been through UpdateView yet, so the list could still
  // belong to earlier text.
  RefreshPredictions(false);
  const auto count = static_cast<int32_t>(_predictions.Predictions().size());
  if (count > 0) {
    _predictions.Select(PredictionList::Step(_predictions.Index(), ShiftHeld() ? -1 : 1, count));
    return true;
  }
  if (!_converting && !ShiftDown() && _options.TabConversion() && TabStartsConversion()) {
    // Assigned from the result because StartConversion clears this flag first. The Tab is used up
    // even if no conversion starts.
    _tabStartedConversion = StartConversion(false);
    return true;
  }
  return false;
}

void CompositionController::Type(const KeyEvent& e) {
  if (vk::IsHankakuZenkaku(e.Vk)) {
    SetMode(_text.IsAlphanumericAt(false) ? DisplayMode::Hiragana : DisplayMode::HalfWidthAlphanumeric);
    return;
  }
  if (_text.KanaInput) {
    if (const auto kana = KanaOf(e)) {
      // A key typed during a conversion belongs after the converted text, so the conversion is
      // settled before the kana is appended.
      if (_converting) CommitOrKeepConversion();
      _text.AppendKana(kana->first, kana->second);
      return;
    }
  }
  const auto ch = _host.CharFromKey(e, ShiftHeld());
  // Keys that give no printable character, and a space that reaches this point, are not composed.
  // The text is committed before the key is replayed so that both arrive in typing order.
  if (!ch || IsControlChar(*ch) || *ch == u' ') {
    CommitIfAny();
    ReplayDown(e);
    return;
  }
  if (_converting) CommitOrKeepConversion();
  _text.Append(*ch);
}

// Decides between converting and committing with a space. Shift+Space converts with Japanese
// preferred; after that come separate key roles, protected input, previewed candidates,
// alphanumeric text, an English ending and wholly English input. Conversion is what remains when
// none of them applies.
void CompositionController::SpaceDecision() {
  if (ShiftDown()) {
    _text.FixTypos();
    // Set before the step runs so that it is already visible there. StartConversion itself resets
    // only the Tab flag.
    _spaceStartedConversion = true;
    StartConversion(true);
    return;
  }
  const bool isProtected = IsProtectedInput();
  if (_options.SeparateKeyRoles() && !isProtected) {
    _text.FixTypos();
    _spaceStartedConversion = true;
    StartConversion(false);
    return;
  }
  // Protected input leaves before FixTypos is reached, so it is not rewritten by the typo
  // correction.
  if (isProtected) {
    CommitProtected(u" ");
    return;
  }
  // PrecedingEnglish has three states. Only a known English context skips the preview; Japanese
  // and unknown contexts both allow it.
  if (_text.PrecedingEnglish != true && PreviewCandidates()) {
    // The Space shows the choice and, as any Space ending a word, is the space before the
    // next word while the word stays as typed ("go to").
    _spaceStartedConversion = true;
    if (_steps.SelectCandidate) _steps.SelectCandidate(0);
    return;
  }
  _text.FixTypos();
  if (SpaceCommitsAlphanumeric()) {
    Commit(u" ", false, true);
    return;
  }
  if (EndsWithEnglish(true)) {
    // The text may hold Japanese before its English ending, so with live conversion on, the kana
    // parts are converted for the commit as well. The raw keys are passed on without the English
    // typo fix.
    std::u16string shown = _options.LiveConversion()
                               ? _text.Display(true, [this](std::u16string_view kana) { return ConvertKana(kana); })
                               : _text.Display(true);
    if (_steps.FixEnglishTypo) shown = _steps.FixEnglishTypo(shown);
    shown += u' ';
    CommitText(shown, true, _text.Raw(), _text.HasFlips(), false);
    return;
  }
  // Here the whole input is read as one English word, so the raw keys are committed and not the
  // displayed segments.
  if (SpaceCommitsAutoEnglish()) {
    const std::u16string raw = _text.Raw();
    CommitText((_steps.FixEnglishTypo ? _steps.FixEnglishTypo(raw) : raw) + u" ", true, raw, false, false);
    return;
  }
  _spaceStartedConversion = true;
  StartConversion(false);
}

// Gives a key down to the application with any withheld Shift in front of it, so Shift+Left
// arrives as Shift and then Left. Each key moves into _replayedDown, which lets its release
// through later.
void CompositionController::ReplayDown(const KeyEvent& e) {
  ForgetCorrections();
  for (int32_t shift : _swallowedShift) {
    _host.Replay(Press(shift, e));
    _replayedDown.insert(shift);
  }
  _swallowedShift.clear();
  _host.Replay(e);
  _replayedDown.insert(e.Vk);
}

// Control moves from swallowed to replayed here for the same reason: its release must reach the
// application too.
void CompositionController::ReplaySwallowedControl(int64_t timeMs) {
  for (int32_t control : _swallowedControl) {
    _host.Replay(KeyEvent(control, 0, false, false, false, timeMs));
    _replayedDown.insert(control);
  }
  _swallowedControl.clear();
}

void CompositionController::ForgetCorrections() {
  if (_steps.ForgetCorrections) _steps.ForgetCorrections();
}

void CompositionController::HandleMouse(const MouseButtonEvent& e) {
  // The text is committed before the click is replayed, since the click may move the caret or the
  // focus.
  CommitPending();
  ReplaySwallowedControl(_nowMs());
  ForgetCorrections();
  _host.Replay(e);
}

void CompositionController::CommitIfAny() {
  if (!_text.IsEmpty()) Commit(u"", false, false);
}

// _converting changes only when the step reports a start; without a step nothing starts and the
// typed text stays as it is.
bool CompositionController::StartConversion(bool preferJapanese) {
  _tabStartedConversion = false;
  const bool started = _steps.StartConversion && _steps.StartConversion(preferJapanese);
  if (started) _converting = true;
  return started;
}

// ---- starting a composition ------------------------------------------------------------------

void CompositionController::StartWith(const KeyEvent& e) {
  if (e.Vk == vk::Convert) {
    // A host that offers the selected text gets it reconverted from romaji.
    if (_steps.StartReconversion)
      if (auto selection = _host.GetReconversionSelection()) _steps.StartReconversion(*selection);
    return;
  }
  // Shift+Space with nothing composed commits a full-width space directly, recorded as non-English
  // and without raw keys.
  if (e.Vk == vk::Space && !_options.DirectMode() && ShiftDown()) {
    CommitText(u"\u3000", false, u"", false, false);
    return;
  }
  if (_options.KanaInput() && !_options.DirectMode()) {
    if (const auto kana = KanaOf(e)) {
      BeginComposition();
      _text.AppendKana(kana->first, kana->second);
      return;
    }
  }
  const auto ch = _host.CharFromKey(e, ShiftHeld());
  // Both the key and its character must be a letter, so a letter key that yields something else on
  // the current layout does not count.
  const bool letter = vk::IsLetter(e.Vk) && ch && IsAsciiLetter(*ch);
  if (!letter) {
    if (ch && StartsWithSymbol(*ch) && !_options.DirectMode()) {
      BeginComposition();
      _text.Append(*ch);
    } else {
      ReplayDown(e);
    }
    return;
  }
  if (!_options.DirectMode()) {
    BeginComposition();
    _text.Append(*ch);
    return;
  }
  // In direct mode a lowercase letter is held until the classifier can tell romaji from English. A
  // capital or Shift settles it as English at once.
  if (_options.ClassifyDirect && !ShiftHeld() && !IsAsciiUpper(*ch)) {
    Hold(e);
    return;
  }
  Log::Info(u"英数状態: " + Log::Text(std::u16string(1, *ch)) + u"は大文字 / Shift なので英語のまま");
  ReplayDown(e);
  if (_options.DirectDecided) _options.DirectDecided(false);
}

// Prepares the context in two stages. The record of the last commit is used at once so the first
// key can be judged without waiting; the host's reply about the text around the caret then refines
// or replaces it.
void CompositionController::BeginComposition() {
  if (_steps.CompositionBegun) _steps.CompositionBegun();
  _text.KanaInput = _options.KanaInput();
  _text.Punctuation = _options.Punctuation();
  _text.SetTechnicalTokens(_technicalTokens);
  // The reply carries this number. ClearComposition and RestoreContext also raise it, so a late
  // reply cannot alter a composition it was not requested for.
  const int32_t id = ++_compositionId;
  // Shortly after an own commit the record of that commit outranks the host's text before the
  // caret, which then only supplements it.
  const bool recentOwnCommit = _nowMs() - _lastCommitTime < OwnCommitTrustMs;

  // This asks whether a last commit is known, not whether it was English: a Japanese commit
  // supplies preceding text too. Two lines below the context, the comparison with true is the one
  // that means English.
  _precedingText = _lastCommitEnglish ? _lastCommitText : std::u16string();
  _followingText.clear();
  _caretBefore.reset();
  _text.PrecedingEnglish = _lastCommitEnglish;
  const bool english = _lastCommitEnglish == true;
  _text.PrecedingEnglishSentence = english && LanguageContext::IsEnglishSentence(_lastCommitText);
  _text.PrecedingWord = english ? LanguageContext::WordBeforeSpace(_lastCommitText) : std::nullopt;
  _text.PrecedingNumber = CountAfterNumber::EndsWithNumber(_lastCommitText);
  _text.PrecedingLanguageName = LanguageContext::EndsWithLanguageName(_lastCommitText);
  _text.PrecedingEnglishLine = english && LanguageContext::IsAsciiLineSoFar(_lastCommitText);
  _text.PrecedingEnglishName = english && LanguageContext::IsEnglishNameContext(_lastCommitText);
  PrimeSentenceAfterLiteral(_lastCommitText);
  _text.FollowingEnglish.reset();

  _host.RequestSurroundingText([this, id, recentOwnCommit](const std::optional<std::u16string>& before,
                                                           const std::optional<std::u16string>& after) {
    // A reply for an earlier composition says nothing about this one.
    if (_compositionId != id) return;
    _caretBefore = before;
    if (!recentOwnCommit && before) {
      _precedingText = *before;
      // If the host's text shows no clear language, the one from the last commit stays. The other
      // values in this branch are overwritten in any case.
      if (auto language = LanguageContext::LanguageOf(std::u16string_view(*before))) _text.PrecedingEnglish = language;
      _text.PrecedingEnglishSentence = LanguageContext::IsEnglishSentence(*before);
      _text.PrecedingWord = LanguageContext::WordBeforeSpace(*before);
      _text.PrecedingNumber = CountAfterNumber::EndsWithNumber(*before);
      _text.PrecedingLanguageName = LanguageContext::EndsWithLanguageName(*before);
      _text.PrecedingEnglishName = LanguageContext::IsEnglishNameContext(*before);
      _text.PrecedingEnglishLine = LanguageContext::IsAsciiLineSoFar(*before);
    } else if (before) {
      // The last commits are only the line's last words: Japanese earlier in it still counts.
      _text.PrecedingEnglishLine = _text.PrecedingEnglishLine && LanguageContext::LineHasNoJapanese(*before);
      // The last commits keep only their last words; the text before the caret holds the sentence.
      PrimeSentenceAfterLiteral(*before);
      PrimeSentenceOfTheLine(*before);
    }
    // Without a reply about the text after the caret, the following language stays unknown and is
    // not taken for Japanese.
    _followingText = after.value_or(std::u16string());
    _text.FollowingEnglish =
        after ? LanguageContext::LanguageOfStart(std::u16string_view(*after)) : std::optional<bool>();
    // The new context can change how the same keys are read, so the text already on screen is
    // redrawn.
    UpdateView();
  });
}

void CompositionController::BeginReconversion(const ReconversionSelection& selection) {
  BeginComposition();
  _reconversion = selection;
}

// Lets typing go on after a conversion. Either the step keeps the converted text inside the
// composition, or it is committed and a new composition begins, ready for the key the caller
// appends next.
void CompositionController::CommitOrKeepConversion() {
  if (_options.ContinueAfterConversion() && !_reconversion && _steps.KeepConversion && _steps.KeepConversion()) {
    _converting = false;
    return;
  }
  _typingOnCommitting = true;
  Commit(u"", false, false);
  _typingOnCommitting = false;
  BeginComposition();
}

// Returns the raw character and the kana for a key. If the host gives no character, the kana
// stands in as the raw one.
std::optional<std::pair<char16_t, char16_t>> CompositionController::KanaOf(const KeyEvent& e) {
  const bool shift = ShiftDown();
  const auto kana = KanaDetector::KanaForKey(e.Vk, shift);
  if (!kana) return std::nullopt;
  char16_t raw = _host.CharFromKey(e, ShiftHeld()).value_or(*kana);
  // Where Shift changed the kana, it chose the kana and not a capital: a raw "Z" is then stored as
  // "z". Where the kana is the same with and without Shift, the capital is kept.
  if (shift && KanaDetector::KanaForKey(e.Vk, false) != kana) raw = AsciiToLower(raw);
  return std::pair{raw, *kana};
}

// ---- display modes ---------------------------------------------------------------------------

void CompositionController::SetMode(DisplayMode mode) {
  // Ends the conversion but keeps the typed keys, which are then shown in the new mode.
  _converting = false;
  _text.Mode = mode;
  _text.Case = LetterCase::AsTyped;
}

void CompositionController::SetAlphanumericMode(DisplayMode mode) {
  const bool wasConverting = _converting;
  // The display before the change decides whether the key had a visible effect. During a
  // conversion it is left empty, so returning to any visible text counts as a change.
  const std::u16string shown = wasConverting ? std::u16string() : CurrentDisplay(false);
  _converting = false;
  if (_text.Mode != mode || wasConverting) {
    _text.Mode = mode;
    _text.Case = LetterCase::AsTyped;
    // If the new mode looks the same, as when Auto already shows "abc" in half width, the first
    // press goes straight on to the letter cases.
    if (CurrentDisplay(false) != shown) return;
  }
  // The same key again: step through the letter cases, skipping those that change nothing.
  for (int i = 0; i < 3; ++i) {
    // Relies on the LetterCase values being 0, 1 and 2. For "123" no case changes the display, and
    // three steps (from 0: 1, 2, 0) end on the starting case.
    _text.Case = static_cast<LetterCase>((static_cast<int>(_text.Case) + 1) % 3);
    if (CurrentDisplay(false) != shown) return;
  }
}

// ---- resets ----------------------------------------------------------------------------------

void CompositionController::ClearComposition() {
  _reconversion.reset();
  // Makes a pending surrounding-text reply stale, since it would otherwise find the composition
  // gone or replaced.
  ++_compositionId;
  _text.Clear();
  _converting = false;
  _spaceStartedConversion = false;
  _tabStartedConversion = false;
}

// Forgets the last commit, so the next composition starts without a language of its own until the
// host describes the text.
void CompositionController::ResetContext() {
  _lastCommitEnglish.reset();
  _lastCommitText.clear();
  _caretBefore.reset();
  ForgetCorrections();
}

// Clears composition, hold and key state, but not the record of the last commit; ResetContext does
// that.
void CompositionController::Reset() {
  ClearComposition();
  _heldLetters.clear();
  _heldSent = 0;
  _swallowedShift.clear();
  _swallowedControl.clear();
  _replayedDown.clear();
  _capturedDown.clear();
}

// Returns true only if a composition was thrown away. Held letters are dropped first because they
// are already in the application and need no cancelling. The reason must be a Japanese clause that
// reads on into the logged text.
bool CompositionController::Abandon(std::u16string_view reason) {
  _heldLetters.clear();
  _heldSent = 0;
  if (!IsComposing()) return false;
  Log::Warn(std::u16string(reason) + u"ので、変換中の入力を取り消しました (移った先に入らないように)。");
  Reset();
  ForgetCorrections();
  UpdateView();
  return true;
}

void CompositionController::SuspendInput() {
  Abandon(u"入力言語が日本語ではなくなった");
  // Needed even after Abandon, which returns early when nothing is composed and then leaves the
  // key sets as they were.
  Reset();
  ResetContext();
  // Input still waiting in the gate goes to the application uninterpreted, in the order Abort
  // returns it, so that it is not lost.
  for (const auto& input : _gate.Abort()) {
    if (input.Key) _host.Replay(*input.Key);
    if (input.Mouse) _host.Replay(*input.Mouse);
  }
  _host.Hide();
}

// Settles a hold once no held key has come for DirectHoldIdleMs. The time must be on the same
// scale as the key events. Pump then redraws and may give capture back.
void CompositionController::Tick(int64_t nowMs) {
  if (!_heldLetters.empty() && nowMs - _heldLastKeyTime >= DirectHoldIdleMs) {
    DecideHeld(true);
    Pump();
  }
}

// ---- commits (plain forms until the commit steps take over) -------------------------------

bool CompositionController::IsProtectedInput() {
  if (_steps.IsProtectedInput) return _steps.IsProtectedInput();
  return _text.IsProtectedRaw();
}

void CompositionController::CommitProtected(std::u16string_view suffix) {
  if (_steps.CommitProtected) {
    _steps.CommitProtected(suffix);
    return;
  }
  CommitText(_text.Raw() + std::u16string(suffix), true, _text.Raw(), false, true);
}

void CompositionController::Commit(std::u16string_view suffix, bool asShown, bool fixEnglish, bool preserveText) {
  if (_steps.Commit) {
    _steps.Commit(suffix, asShown, fixEnglish, preserveText);
    return;
  }
  // Read before CommitText, which clears the segments this depends on. In this plain form only the
  // suffix has an effect; the other arguments are for the step.
  const bool english = EndsWithEnglish(true);
  CommitText(_text.Display(true) + std::u16string(suffix), english, _text.Raw(), false, false);
}

void CompositionController::CommitText(std::u16string_view text, bool english, std::u16string_view raw, bool chosen,
                                       bool preserveText) {
  if (_steps.CommitText) {
    _steps.CommitText(text, english, raw, chosen, preserveText);
    return;
  }
  // The composition is gone before the host is called. The text is read after this point, so
  // callers must not pass a view into _text.
  ClearComposition();
  if (text.empty()) return;
  NoteCommit(text, english);
  _host.CommitText(text);
  RaiseCommitted(text);
}

// A literal commits as no English segment, yet an English sentence goes on after it ("send it
// to user@example.com "): the text before it tells, as it does for the judge's replay.
void CompositionController::PrimeSentenceAfterLiteral(std::u16string_view before) {
  // Only a last commit known to be non-English qualifies; an unknown one does not. The text before
  // the caret must then pass as an English sentence and as English overall.
  if (_lastCommitEnglish != false || !LanguageContext::IsEnglishSentence(before)) return;
  if (LanguageContext::LanguageOf(before) != true) return;
  _text.PrecedingEnglish = true;
  _text.PrecedingEnglishSentence = true;
  _text.PrecedingWord = LanguageContext::WordBeforeSpace(before);
}

// The last commits keep only their last characters, which may open inside a word ("s) when
// adding noise "): where the text before the caret ends with them it is the same line and
// holds the whole sentence, as the judge's replay reads it.
void CompositionController::PrimeSentenceOfTheLine(std::u16string_view before) {
  // A record shorter than LastCommitLength has not been cut, so it needs no completing. The suffix
  // test makes sure the caret still follows the last commit.
  if (_lastCommitEnglish != true || _lastCommitText.size() < LastCommitLength || !before.ends_with(_lastCommitText))
    return;
  _text.PrecedingEnglishSentence = LanguageContext::IsEnglishSentence(before);
  _text.PrecedingEnglishName = LanguageContext::IsEnglishNameContext(before);
}

// The language is that of this commit alone, while the text runs across several. Only the end is
// kept: three characters over LastCommitLength drop the first three.
void CompositionController::NoteCommit(std::u16string_view text, bool english) {
  _lastCommitEnglish = english;
  _lastCommitText += text;
  if (_lastCommitText.size() > LastCommitLength)
    _lastCommitText.erase(0, _lastCommitText.size() - LastCommitLength);
  _lastCommitTime = _nowMs();
}

void CompositionController::CommitPending(bool preserveLatinRaw, bool preserveText) {
  // Held letters are already in the application, so they are released and not committed a second
  // time.
  if (!_heldLetters.empty()) ReleaseHeldAsEnglish();
  const bool latinMode = _text.Mode == DisplayMode::Auto || _text.Mode == DisplayMode::HalfWidthAlphanumeric;
  // Keeps half-typed Latin text as typed on request: "nihon" in Auto mode is committed as those
  // letters and not as kana. The input must be letters only, so "abc1" takes the normal commit
  // below.
  if (preserveLatinRaw && !_converting && !_reconversion && !_text.KanaInput && latinMode && !_text.IsEmpty()) {
    const std::u16string raw = _text.Raw();
    if (std::all_of(raw.begin(), raw.end(), IsAsciiLetter)) {
      ForgetCorrections();
      CommitText(raw, true, u"", false, true);
      UpdateView();
      return;
    }
  }
  if (!_text.IsEmpty()) Commit(u"", false, false, preserveText);
  UpdateView();
}

std::u16string CompositionController::CurrentDisplay(bool final) {
  if (_options.LiveConversion() && _steps.LiveConvert) return _text.Display(final, _steps.LiveConvert);
  return _text.Display(final);
}

// Copies the context that RestoreContext puts back. A new context value has to be added to both
// methods.
CompositionController::CommitContext CompositionController::CurrentContext() const {
  CommitContext context;
  context.LastCommitText = _lastCommitText;
  context.LastCommitEnglish = _lastCommitEnglish;
  context.PrecedingEnglish = _text.PrecedingEnglish;
  context.PrecedingEnglishSentence = _text.PrecedingEnglishSentence;
  context.PrecedingWord = _text.PrecedingWord;
  context.PrecedingNumber = _text.PrecedingNumber;
  context.PrecedingLanguageName = _text.PrecedingLanguageName;
  context.PrecedingEnglishLine = _text.PrecedingEnglishLine;
  context.PrecedingEnglishName = _text.PrecedingEnglishName;
  context.FollowingEnglish = _text.FollowingEnglish;
  context.PrecedingText = _precedingText;
  context.FollowingText = _followingText;
  return context;
}

// Sets up an empty composition under a saved context. It does not go through BeginComposition, so
// the host is not asked for surrounding text that would overwrite the restored values.
void CompositionController::RestoreContext(const CommitContext& context) {
  _lastCommitText = context.LastCommitText;
  _lastCommitEnglish = context.LastCommitEnglish;
  // A reply still pending for the earlier composition must not overwrite them either.
  ++_compositionId;
  _text.Clear();
  _converting = false;
  _spaceStartedConversion = false;
  _tabStartedConversion = false;
  _text.KanaInput = false;
  _text.Punctuation = _options.Punctuation();
  _text.SetTechnicalTokens(_technicalTokens);
  _precedingText = context.PrecedingText;
  _followingText = context.FollowingText;
  _caretBefore.reset();
  _text.PrecedingEnglish = context.PrecedingEnglish;
  _text.PrecedingEnglishSentence = context.PrecedingEnglishSentence;
  _text.PrecedingWord = context.PrecedingWord;
  _text.PrecedingNumber = context.PrecedingNumber;
  _text.PrecedingLanguageName = context.PrecedingLanguageName;
  _text.PrecedingEnglishLine = context.PrecedingEnglishLine;
  _text.PrecedingEnglishName = context.PrecedingEnglishName;
  _text.FollowingEnglish = context.FollowingEnglish;
}

// Falls back to the kana unchanged when there is no converter, nothing to convert or no result, so
// text is not lost.
std::u16string CompositionController::ConvertKana(std::u16string_view kana) {
  if (_steps.Convert) return _steps.Convert(kana);
  if (!_converter || kana.empty()) return std::u16string(kana);
  return _converter->Convert(kana).value_or(std::u16string(kana));
}

// ---- the Space and Tab tests -------------------------------------------------------------------

bool CompositionController::EndsWithEnglish(bool final) {
  if (_text.Mode != DisplayMode::Auto) return false;
  const auto& segments = _text.Segments(final);
  return !segments.empty() && segments.back().IsEnglish;
}

// A chosen alphanumeric mode commits on Space. In Auto mode bare digits such as "2024" do so only
// after English and may otherwise be converted; "3.5" is not all digits and is not held back by
// that rule.
bool CompositionController::SpaceCommitsAlphanumeric() {
  if (!_text.IsAlphanumericAt(true)) return false;
  if (_text.Mode != DisplayMode::Auto) return true;
  if (!_text.IsNumeric() || !AllAsciiDigits(_text.RawView())) return true;
  return _text.PrecedingEnglish == true;
}

bool CompositionController::SpaceCommitsAutoEnglish() {
  return _text.Mode == DisplayMode::Auto && _detector.IsEnglishAtWordEnd(_text.RawView(), _text.EffectiveLevel());
}

// Combines the last three commit tests of SpaceDecision. They must stay in step, so that Tab
// converts only where Space would not commit.
bool CompositionController::SpaceCommitsAsEnglish() {
  return SpaceCommitsAlphanumeric() || EndsWithEnglish(true) || SpaceCommitsAutoEnglish();
}

bool CompositionController::TabStartsConversion() {
  if (_text.Mode == DisplayMode::Auto && !_text.ProtectedSpans().empty()) return false;
  if (_text.PrecedingEnglish != true && PreviewCandidates()) return false;
  // This test changes the text: the typos are fixed first so the English tests see what
  // SpaceDecision would see. The earlier checks return before anything is altered.
  _text.FixTypos();
  return !SpaceCommitsAsEnglish();
}

std::optional<std::vector<std::u16string>> CompositionController::PreviewCandidates() {
  return CompositionViewBuilder::PreviewCandidates(_text.Mode == DisplayMode::Auto, _text.RawView());
}

// Used both for the hint in the view and by TabKey, so Tab accepts a completion under the
// conditions in which it is shown. A detection or misspelling suggestion takes precedence.
std::optional<std::u16string> CompositionController::CurrentCompletion() {
  if (!_steps.FindCompletion || !_options.TabCompletionsAllowed()) return std::nullopt;
  if (_converting || _reconversion || _text.IsEmpty() || _text.Mode != DisplayMode::Auto || _text.KanaInput)
    return std::nullopt;
  if (_text.HasFlips() || _text.Suggestion()) return std::nullopt;
  if (_steps.MisspellingSuggestion && _steps.MisspellingSuggestion()) return std::nullopt;
  return _steps.FindCompletion(_text.RawView(), _text.AllKana(true), _options.Now());
}

// ---- the view --------------------------------------------------------------------------------

std::u16string CompositionController::PredictionKey() { return PredictionList::KeyOf(_text.RawView(), ModeName(_text.Mode)); }

// The view passes blocked when it already shows another offer. TabKey passes false because it has
// tried those offers before it gets here.
void CompositionController::RefreshPredictions(bool blocked) {
  PredictionList::Request request;
  const std::u16string kana = _text.AllKana(false);
  request.Raw = _text.RawView();
  request.ModeName = ModeName(_text.Mode);
  request.Kana = kana;
  request.AlphanumericAtEnd = _text.IsAlphanumericAt(false);
  request.Available = (_steps.PredictEnglish || _steps.PredictJapanese) && _options.Predictions() &&
                      _text.Mode == DisplayMode::Auto;
  request.PredictEnglish = _steps.PredictEnglish;
  request.PredictJapanese = _steps.PredictJapanese;
  _predictions.Update(request, blocked);
}

// Rebuilds the view from the current state and hides it when nothing is composed. A conversion
// without a ConversionView step is shown as ordinary composing text.
void CompositionController::UpdateView() {
  // Held letters count as composing: their view stays up until the hold is decided.
  if (!IsComposing()) {
    _host.Hide();
    return;
  }
  const auto typed = CompositionViewBuilder::TypedKeys(_options.ShowTypedKeys(), _text.RawView());
  if (_converting && _steps.ConversionView) {
    ConvertingState state = _steps.ConversionView();
    state.Typed = typed;
    _host.Show(CompositionViewBuilder::Converting(state));
    return;
  }
  ComposingState state;
  state.Display = CurrentDisplay(false);
  state.AlphanumericAtEnd = _text.IsAlphanumericAt(false);
  state.TabConversion = _options.TabConversion();
  state.TextSuggestion = _text.Suggestion();
  state.Preview = PreviewCandidates();
  if (_steps.MisspellingSuggestion) state.Misspelling = _steps.MisspellingSuggestion();
  // The order matters: a misspelling suppresses the completion, and either of them or a detection
  // suggestion blocks the predictions refreshed next.
  if (!state.Misspelling) state.CompletionHint = CurrentCompletion();
  RefreshPredictions(state.Misspelling || state.TextSuggestion || state.CompletionHint);
  state.Predictions = _predictions.Predictions();
  state.PredictionIndex = _predictions.Index();
  state.Typed = typed;
  _host.Show(CompositionViewBuilder::Composing(state));
}

// ---- the alphanumeric hold -------------------------------------------------------------------

void CompositionController::Hold(const KeyEvent& e) {
  _heldLetters += vk::ToLetter(e.Vk);
  _heldLastKeyTime = e.TimeMs;
  SendHeld(e);
  DecideHeld(false);
}

// Counts the characters that may have to be deleted, and marks the key as replayed so that its
// release follows.
void CompositionController::SendHeld(const KeyEvent& e) {
  _host.Replay(e);
  _replayedDown.insert(e.Vk);
  ++_heldSent;
}

// "e-ma" gives "ma", "ab-" gives an empty part, and letters without a hyphen are returned whole.
std::u16string CompositionController::LastHyphenPart() const {
  const size_t hyphen = _heldLetters.rfind(u'-');
  return hyphen == std::u16string::npos ? _heldLetters : _heldLetters.substr(hyphen + 1);
}

bool CompositionController::IsCompleteRomaji(std::u16string_view lower) const {
  const auto analysis = _detector.Romaji().Analyze(lower, false, true);
  // Complete means valid with no unfinished tail: "ka" passes, while "k" is valid so far but still
  // waits for a vowel.
  return analysis && analysis->IsValid && analysis->Partial.empty();
}

void CompositionController::DecideHeld(bool final) {
  const std::u16string part = LastHyphenPart();
  Verdict verdict;
  // The whole held text is tested first, since a hyphenated word could not be recognised from its
  // last part alone.
  if (_detector.IsHyphenatedEnglishWord(_heldLetters)) {
    verdict = Verdict::English;
  } else if (part.empty()) {
    verdict = Verdict::Undecided;
  } else {
    verdict = _options.ClassifyDirect ? _options.ClassifyDirect(part, final) : Verdict::Undecided;
  }
  if (verdict == Verdict::English && !final && part.size() <= 2 && _heldLetters.size() <= 2) {
    // A lone consonant is too little to call English: it may still become a syllable.
    const auto analysis = _detector.Romaji().Analyze(AsciiLower(part), false, true);
    if (analysis && analysis->IsValid && !analysis->Partial.empty()) verdict = Verdict::Undecided;
  }
  Log::Info(u"英数状態の判定: " + Log::Text(_heldLetters) + u"→ " + ToUtf16(std::string(ToString(verdict))) +
            (final ? u" (打ち終わり)" : u""));
  // Undecided keeps the hold open unless this is the final call. Unknown, or a final call without
  // a Japanese verdict, leaves the letters as English.
  if (verdict == Verdict::Japanese) {
    SwitchHeldToJapanese();
  } else if (verdict == Verdict::English || verdict == Verdict::Unknown || final) {
    ReleaseHeldAsEnglish();
  }
}

// A minus after complete romaji is either a hyphen or a long-vowel mark. After anything else the
// result is false, and HandleKey ends the hold as English before it handles the minus.
bool CompositionController::MinusWhileHolding(const KeyEvent& e) {
  const std::u16string part = LastHyphenPart();
  if (part.empty() || !IsCompleteRomaji(part)) return false;
  // Tested before the minus is added, so only the first hyphen can count as one. A second minus
  // after complete romaji is a long-vowel mark.
  const bool hyphen =
      _heldLetters.find(u'-') == std::u16string::npos && CompositionDetector::IsHyphenPrefix(part);
  _heldLetters += u'-';
  _heldLastKeyTime = e.TimeMs;
  if (hyphen) {
    SendHeld(e);
  } else {
    Log::Decision(u"英数状態でローマ字を検知: " + Log::Text(_heldLetters) + u" (母音の後の長音)");
    // This minus was not sent. If "ra" is no hyphen prefix, "ra-" deletes two characters from the
    // application and composes all three.
    SwitchHeldToJapanese();
  }
  return true;
}

void CompositionController::SwitchHeldToJapanese() {
  // The hold is emptied before the host is called and the composition begins, so neither sees
  // letters still held. The explicit clear is needed because a moved-from string has no guaranteed
  // content.
  const std::u16string held = std::move(_heldLetters);
  const int sent = _heldSent;
  _heldLetters.clear();
  _heldSent = 0;
  if (sent > 0) _host.DeleteBackward(sent);
  if (_options.DirectDecided) _options.DirectDecided(true);
  BeginComposition();
  for (char16_t c : held) {
    if (_text.KanaInput) {
      // A held letter stands for its key: with kana input it is the kana on that key. The
      // minus was judged a long-vowel mark when it switched the hold, and stays one.
      if (const auto kana = KanaDetector::KanaForKey(AsciiToUpper(c), IsAsciiUpper(c))) {
        _text.AppendKana(c, *kana);
        continue;
      }
    }
    _text.Append(c);
  }
}

// Nothing is sent or deleted here because the letters are already in the application; only the
// bookkeeping ends and the English decision is reported.
void CompositionController::ReleaseHeldAsEnglish() {
  _heldLetters.clear();
  _heldSent = 0;
  ForgetCorrections();
  if (_options.DirectDecided) _options.DirectDecided(false);
}

}  // namespace vastrel
