/*
 * Turns each key from the client into a SessionResult: the edits to apply at the caret and whether
 * the key was consumed. HandleKey first picks out the keys that go straight to the client, then
 * feeds the others through the capture gate to the composition controller. An operation that may
 * edit starts with _host.Begin and reads what the controller did with _host.Result. Track and the
 * code line mirror what reached the client, and the next key is judged by them. CreateDefault
 * wires a session to the shared tables, settings and stores.
 */
#include "core/session/VastrelSession.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/dictionaries/MeaningDictionary.h"
#include "core/dictionaries/MisspellingDictionary.h"
#include "core/dictionaries/TranslationDictionary.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/learning/SnippetStore.h"
#include "core/learning/TabCompletionSource.h"
#include "core/session/ControllerKeys.h"
#include "core/session/ConversionSession.h"
#include "core/session/LineContext.h"
#include "core/session/Log.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"
#include "core/support/Unicode.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

// A steady clock never runs backwards, so the time between two keys cannot come out negative when
// the wall clock is set.
int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\'' || c == u'`'; }
bool IsNavigation(int key) { return (key >= 33 && key <= 40) || key == 46; }

// For events that must not open a composition, such as releases and modifier presses.
const CaptureGate::StartsComposition kNeverStarts = [](const KeyEvent&) { return false; };

// The detector's built-in tables are built on first use, the readings list alone in tens of
// milliseconds; building them with the first session keeps that off the first keys typed.
void BuildDetectorTables() {
  // A static local is initialised once per process, and a second thread arriving meanwhile waits
  // until the tables are built.
  static const bool built = [] {
    (void)CompositionDetector::Particles();
    (void)CompositionDetector::FileExtensions();
    (void)CompositionDetector::DomainSuffixes();
    (void)CompositionDetector::KnownNumeronyms();
    (void)CompositionDetector::SuruForms();
    (void)CompositionDetector::HyphenPrefixes();
    (void)CompositionDetector::HyphenatedWords();
    (void)CompositionDetector::NumericHyphenatedWords();
    (void)CompositionDetector::PromptWords();
    (void)CompositionDetector::PromptJapanese();
    (void)CompositionDetector::ReadableEnglish();
    (void)CompositionDetector::JapaneseOriginWords();
    (void)CompositionDetector::Readings();
    (void)CompositionDetector::Weights();
    return true;
  }();
  (void)built;
}

}  // namespace

VastrelSession::VastrelSession(std::unique_ptr<CompositionDetector> detector,
                               std::shared_ptr<IKanjiConverter> converter, const CompositionOptions& options,
                               SettingsSource settings, Clock clock, ControllerFactory controllerFactory)
    : _detector(std::move(detector)),
      _gate([] {}),
      _settings(std::move(settings)),
      _clock(clock ? std::move(clock) : Clock(&SteadyNowMs)) {
  // The callback reads _codeInput when it is called, so SetCodeInput needs no new controller. It
  // holds `this`, as the clock callback does, so the controller must not outlive the session.
  auto copy = CompositionOptions::ForSession(options, [this] { return _codeInput; });
  // Taken out before `copy` is moved into the factory.
  const auto languages = copy.Languages;
  if (!controllerFactory) controllerFactory = &VastrelSession::MakeController;
  _controller = controllerFactory(_gate, *_detector, std::move(converter), _host, std::move(copy),
                                  [this] { return _clock(); });
  // The segment cache is keyed by the memory's version, so a learned language shows at once.
  if (languages) _controller->Text().MemoryVersion = [languages] { return int64_t{languages->Version()}; };
}

std::unique_ptr<CompositionController> VastrelSession::MakeController(CaptureGate& gate, CompositionDetector& detector,
                                                                       std::shared_ptr<IKanjiConverter> converter,
                                                                       ICompositionHost& host,
                                                                       CompositionOptions options,
                                                                       CompositionController::Clock clock) {
  return MakeCompositionController(gate, detector, std::move(converter), host, std::move(options), std::move(clock));
}

std::shared_ptr<VastrelSession> VastrelSession::CreateDefault(SessionParts parts, std::shared_ptr<SessionShared> shared,
                                                              Clock clock) {
  shared->PrepareDataDirectory();
  shared->ReloadSettings();
  const auto dictionaries = shared->DictionariesDirectory();
  // Read many times a key: the current record by address, no count touched. The view holds
  // the record's owner, as the session does through its settings source (the owner holds no
  // session, so nothing holds itself).
  CompositionOptions::SettingsView settings = [shared](const std::function<void(const Settings&)>& read) {
    read(shared->HeldSettings());
  };
  // Makes a callback that reads one field of the current settings at each call, so a changed
  // setting applies without rebuilding the session.
  const auto setting = [settings](auto field) {
    return [settings, field] { return CompositionOptions::ReadSetting(settings, field); };
  };

  const auto tables = shared->Tables();
  auto detector = std::make_unique<CompositionDetector>(tables->Detector);
  BuildDetectorTables();
  // VASTREL_FRESH=1 decides every key afresh, keeping nothing from the keys before, and builds
  // the live conversion's whole candidate lists: what the kept decisions and the shortened
  // lists are checked against.
  const char* freshSetting = std::getenv("VASTREL_FRESH");
  // Exactly "1" counts; an unset variable or any other value keeps the normal behaviour.
  const bool fresh = freshSetting != nullptr && std::strcmp(freshSetting, "1") == 0;
  if (fresh) detector->Incremental = false;
  // Availability is asked once, here; a checker that becomes available later is not picked up by
  // this session.
  if (parts.WordChecker && parts.WordChecker->IsAvailable()) {
    detector->SpellChecker = parts.WordChecker;
  } else {
    // The built-in checker lives for the process.
    detector->SpellChecker = BuiltInWordChecker::SharedHandle();
  }
  auto languages = shared->Languages();
  detector->Memory = [languages](std::u16string_view lower) { return languages->Get(lower); };
  detector->MemoryVersion = [languages] { return int64_t{languages->Version()}; };
  detector->UseScoredSegmentation = setting([](const Settings& s) { return s.ScoredSegmentation; });
  detector->UseJapanesePunctuationAfterEnglish = setting([](const Settings& s) { return s.JapanesePunctuationAfterEnglish; });
  detector->IsJoinedEnglishPhrase = [](std::u16string_view lower) { return EnglishPhraseSpacing::IsPhrase(lower); };

  CompositionOptions options;
  options.BindSettings(settings, parts.AutoSpacing);
  options.WholeListsForLiveText = fresh;
  options.KeepViewOnRelease = !fresh;
  options.Candidates = tables->Candidates;
  options.ContextRules = tables->ContextRules;
  options.History = shared->History();
  options.UserDictionary = std::make_shared<UserDictionary>(shared->DataDirectory() / "userdict.txt", true, dictionaries);
  options.MoreCandidates = parts.MoreCandidates;
  options.Misspellings = tables->Misspellings;
  options.Languages = languages;
  options.Translations = TranslationDictionary::Shared();
  options.Meanings = MeaningDictionary::Shared();
  // Taken while the detector is still here; it is moved into the session at the end.
  const auto romaji = detector->SharedRomaji();
  options.RomajiTypos = tables->RomajiTypos;
  options.TranslationHistory = shared->Translations();
  // The source reads the store it is given; both live as long as the source.
  auto snippets = std::make_shared<SnippetStore>(shared->DataDirectory() / "snippets.json");
  auto* source = new TabCompletionSource(
      snippets.get(), [romaji](std::u16string_view name) { return romaji->ConvertLenient(name, true); });
  // The source holds a bare pointer to the store. Capturing the shared handle in the deleter keeps
  // the store alive until the source has been deleted; otherwise it would be gone when this
  // function returns.
  options.TabCompletions = std::shared_ptr<TabCompletionSource>(source, [snippets](TabCompletionSource* p) { delete p; });
  options.TabCompletions->Phrases = setting([](const Settings& s) { return s.TabPhrases; });
  options.TabCompletions->BuiltIns = setting([](const Settings& s) { return s.TabBuiltInPhrases; });
  options.TabCompletions->DateTimeAndCalculation = setting([](const Settings& s) { return s.TabDateTimeAndCalculation; });
  options.AutoDictionary = shared->AutoDictionary();

  // The session keeps the shared part alive through its settings source and stores.
  return std::make_shared<VastrelSession>(std::move(detector), std::move(parts.Converter), options,
                                          [shared] { return shared->CurrentSettings(); }, std::move(clock));
}

// ---- keys -------------------------------------------------------------------------------

bool VastrelSession::Feed(const KeyEvent& e, const CaptureGate::StartsComposition& starts) {
  // An empty callback would throw when called, so kNeverStarts stands in. The pump runs before
  // returning, so the caller can read the outcome from _host straight away.
  const bool took = _gate.OnKey(e, starts ? starts : kNeverStarts);
  _controller->Pump();
  return took;
}

void VastrelSession::FeedRelease(const KeyEvent& e) {
  _gate.OnKey(e, kNeverStarts);
  _controller->PumpRelease();
}

SessionResult VastrelSession::HandleKey(int key, std::optional<char16_t> ch, bool shift, bool control, bool alt,
                                        bool command, const std::optional<std::u16string>& beforeCaret,
                                        const std::optional<std::u16string>& after) {
  std::optional<std::u16string> before = beforeCaret;
  // 1. The tracked code line stands in for a text the client did not give.
  if (_codeInput && !_controller->IsComposing()) {
    // The client's text replaces the tracked line whenever there is one, which corrects any drift;
    // the tracked line is used only in its absence.
    if (before) {
      _codeLine.SetFromText(*before);
    } else {
      before = _codeLine.Text();
    }
  }
  // Kept whole for step 9: a quote or comment opening may lie before the part that step 2 keeps,
  // and without it the line could be classified wrongly.
  const std::optional<std::u16string> line = before;
  // 2. The controller sees only the end of a long code line, never half a surrogate pair.
  if (_codeInput && before && before->size() > ContextLength) {
    // With a line five units over ContextLength the first five are dropped. If the cut falls
    // inside a surrogate pair, its low half goes too and the tail is one unit shorter.
    std::u16string tail = before->substr(before->size() - ContextLength);
    if (IsLowSurrogate(tail.front())) tail.erase(0, 1);
    before = std::move(tail);
  }
  // Shift is left out, since it still produces text.
  const bool modifier = control || alt || command;
  // 3. A quote that closes a string literal reaches the client after the composition.
  if (_codeInput && !_direct && !modifier && ch && IsQuote(*ch)) {
    // Both tests are needed: the line must be a string now and code once the quote is added. An
    // opening quote fails the first, and a quote of another kind inside the string fails the
    // second.
    const auto tracked = _codeLine.Text();
    if (tracked && LineContext::ClassifyText(*tracked) == LineKind::String &&
        LineContext::ClassifyText(*tracked + *ch) == LineKind::Code) {
      SessionResult result = _controller->IsComposing() ? CommitPending() : SessionResult{false, {}, nullptr};
      // The committed text goes onto the code line before the quote, the order in which the client
      // receives them.
      ApplyToCodeLine(result);
      TrackCodeKey(key, ch, false);
      // CommitPending reports the key as consumed; clearing that lets the client type the quote
      // itself.
      result.Consumed = false;
      return result;
    }
  }
  // 4.
  _host.Begin(ch, shift, before, after);
  // Zero stands for no character. The value travels in the event's Scan field, where step 11 reads
  // it back.
  const int32_t code = ch ? static_cast<int32_t>(*ch) : 0;
  const int64_t now = Now();
  // One record serves the whole call, so both checks below see the same settings.
  const auto settings = _settings();
  // 5.
  if (_direct || _profile == AppProfile::Game || !settings->Enabled) return Track(_host.Result(false), key, ch, modifier);
  // 6.
  if (!modifier && !_controller->IsComposing() && ch && settings->SigilWordsDirect &&
      _sigil.PassesThrough(*ch, before ? std::optional<std::u16string_view>(*before) : std::nullopt)) {
    if (_codeInput) TrackCodeKey(key, ch, modifier);
    return Track(_host.Result(false), key, ch, modifier);
  }
  // 7. Command+Return in an AI prompt sends the prompt with the composition in it.
  if (_aiPrompt && key == vk::Return && modifier && _controller->IsComposing()) {
    return Track(CommitPending(), key, ch, false);
  }
  // 8.
  if (_profile == AppProfile::Code && key == vk::Return && !_controller->IsComposing()) _codeJapanese = false;
  // 9. Code itself is typed as it is; comments, strings and prompts go on to the controller.
  if (_codeInput && !_codeJapanese && !_controller->IsComposing() &&
      (!line || LineContext::ClassifyText(*line) == LineKind::Code)) {
    // An unknown line counts as code here, so its keys go to the client too.
    TrackCodeKey(key, ch, modifier);
    return Track(_host.Result(false), key, ch, modifier);
  }
  // 10.
  const int modifierKey = control ? vk::LControl : vk::LMenu;
  // The client reports shift and the modifiers as flags on the key, so their presses are made up
  // here, and only while a composition is open. Alt and command both go in as the left Alt key.
  if (shift && _controller->IsComposing()) Feed(KeyEvent(vk::LShift, 0, false, false, false, now), kNeverStarts);
  if (modifier && _controller->IsComposing()) Feed(KeyEvent(modifierKey, 0, false, false, false, now), kNeverStarts);
  // 11.
  const auto starts = [modifier, shift](const KeyEvent& e) {
    // A shortcut never opens a composition, while Shift+Space does even without a character. A
    // letter needs both a letter key and an ASCII letter as its character; otherwise the character
    // must be one of the starting symbols.
    if (modifier) return false;
    if (e.Vk == vk::Space && shift) return true;
    const auto c = static_cast<char16_t>(e.Scan);
    if (c == 0) return false;
    return (vk::IsLetter(e.Vk) && IsAsciiLetter(c)) || ControllerKeys::StartsWithSymbol(c);
  };
  const bool took = Feed(KeyEvent(key, code, false, false, false, now), starts);
  // A key that the gate took but the controller handed back still has to be typed by the client.
  const bool consumed = took && !_host.ReplayedCurrent;
  // 12.
  FeedRelease(KeyEvent(key, code, false, true, false, now));
  // 13.
  if (!consumed && !_controller->IsComposing()) ForgetLastCommit();
  // 14.
  if (modifier && _controller->IsComposing()) Feed(KeyEvent(modifierKey, 0, false, true, false, now), kNeverStarts);
  // Released after the modifier, the reverse of the order in which they were pressed.
  if (shift && _controller->IsComposing()) Feed(KeyEvent(vk::LShift, 0, false, true, false, now), kNeverStarts);
  // 15.
  SessionResult result = _host.Result(consumed);
  // 16.
  if (_codeInput) {
    // Commits come first and the key itself second, because an unconsumed key lands after the
    // committed text.
    ApplyToCodeLine(result);
    if (!consumed) TrackCodeKey(key, ch, modifier);
  }
  // 17.
  return Track(std::move(result), key, ch, modifier);
}

SessionResult VastrelSession::Track(SessionResult result, int key, std::optional<char16_t> ch, bool modifier) {
  // Edits are mirrored before the key. Committing "日本語" with an unconsumed space first makes the
  // boundary false, then the space makes it true. A pure deletion gives no text to follow, so the
  // tracker gives up its state.
  for (const auto& edit : result.Commits) {
    if (!edit.Text.empty()) {
      _sigil.Append(edit.Text);
    } else if (edit.DeleteBefore > 0) {
      _sigil.Lose();
    }
  }
  if (!result.Consumed) {
    if (modifier) {
      // A shortcut may change the text or move the caret in ways the key does not show.
      _sigil.Lose();
    } else {
      _sigil.OnKey(key, ch);
    }
  }
  return result;
}

void VastrelSession::TrackCodeKey(int key, std::optional<char16_t> ch, bool modifier) { _codeLine.OnKey(key, ch, modifier); }

void VastrelSession::ApplyToCodeLine(const SessionResult& result) {
  // Order matters: each edit deletes back from where the previous one left the caret.
  for (const auto& edit : result.Commits) _codeLine.ApplyEdit(edit.DeleteBefore, edit.Text);
}

void VastrelSession::ForgetLastCommit() {
  ForgetCorrections();
  _host.ForgetCommitted();
}

std::optional<SessionResult> VastrelSession::HandleRoleKey(int key) {
  // No result means the key was not handled here and the caller has to deal with it; that includes
  // these keys when nothing is being composed.
  if (key != vk::Kana && key != vk::Convert && key != vk::NonConvert) return std::nullopt;
  if (!_settings()->SeparateKeyRoles || !_controller->IsComposing() || _direct) return std::nullopt;
  return HandleKey(key, std::nullopt, false, false, false, false, std::nullopt, std::nullopt);
}

std::optional<SessionResult> VastrelSession::FlipLanguage(const std::optional<std::u16string>& before) {
  if (_direct || _profile == AppProfile::Game || !_settings()->Enabled) return std::nullopt;
  _host.Begin(std::nullopt, false, before, std::nullopt);
  // Without a flip there is no result, and neither the code line nor the sigil tracker is touched.
  if (!FlipComposition()) return std::nullopt;
  SessionResult result = _host.Result(true);
  if (_codeInput) ApplyToCodeLine(result);
  return Track(std::move(result), 0, std::nullopt, false);
}

// Ends the composition for good: the context is reset and the sigil tracker starts at a fresh
// boundary. A caller that passes the result to Track moves that boundary again by the committed
// text.
SessionResult VastrelSession::CommitPending() {
  _host.Begin(std::nullopt, false, std::nullopt, std::nullopt);
  CommitComposition(false, false);
  _controller->ResetContext();
  _sigil.Start();
  return _host.Result(true);
}

// Unlike CommitPending, this keeps the context and leaves the key to the client. It does not
// update the sigil tracker or the code line.
SessionResult VastrelSession::CommitForPassThrough(bool preserveLatinRaw, bool preserveText) {
  _host.Begin(std::nullopt, false, std::nullopt, std::nullopt);
  CommitComposition(preserveLatinRaw, preserveText);
  return _host.Result(false);
}

SessionResult VastrelSession::PassThrough() {
  _host.Begin(std::nullopt, false, std::nullopt, std::nullopt);
  return _host.Result(false);
}

SessionResult VastrelSession::SelectCandidate(int index) {
  _host.Begin(std::nullopt, false, std::nullopt, std::nullopt);
  ChooseCandidate(index);
  return _host.Result(true);
}

// ---- the controller's operations ----------------------------------------------------------

void VastrelSession::CommitComposition(bool preserveLatinRaw, bool preserveText) {
  _controller->CommitPending(preserveLatinRaw, preserveText);
}

void VastrelSession::ChooseCandidate(int index) { _controller->SelectCandidate(index); }

bool VastrelSession::FlipComposition() { return _controller->FlipLanguage(); }

void VastrelSession::ForgetCorrections() { _controller->ForgetLastCommit(); }

// ---- modes --------------------------------------------------------------------------------

void VastrelSession::SetProfile(AppProfile profile) {
  _profile = profile;
  // Any profile other than Code turns code input off, so a caller wanting it under another profile
  // must call SetCodeInput afterwards.
  SetCodeInput(profile == AppProfile::Code);
}

void VastrelSession::SetAiPrompt(bool on) {
  _aiPrompt = on;
  _controller->SetTechnicalTokens(on);
}

void VastrelSession::SetCodeInput(bool on) {
  _codeInput = on;
  // Words typed in code are not the user's vocabulary.
  _controller->SuppressAutoDictionary = on;
  // Runs even when the value is unchanged, so repeating the call also empties the tracked line.
  _codeLine.SetFromText(u"");
  _codeJapanese = false;
}

void VastrelSession::SetCodeTerminal(bool on) {
  // Here only a real change drops the Japanese line.
  if (on != _codeTerminal) _codeJapanese = false;
  _codeTerminal = on;
}

bool VastrelSession::SetCodeLine(bool japanese, const std::optional<std::u16string>& before) {
  if (!_codeInput || _direct || _controller->IsComposing()) return false;
  // The tracked line is brought up to date even when the call then changes nothing and returns
  // false.
  const auto text = SyncCodeLine(before);
  if (japanese) {
    if (_codeJapanese) return false;
    // In a comment or string the keys reach the controller anyway, so there is nothing to switch.
    // An unknown line is allowed through.
    if (text && LineContext::ClassifyText(*text) != LineKind::Code) return false;
    // Besides the switch back below, this is cleared by SetCodeInput, a changed SetCodeTerminal,
    // CaretMoved, and a Return outside a composition in the Code profile.
    _codeJapanese = true;
    Log::Info(u"コードの行: 日本語で入力 (改行しても続ける。キャレットが別の場所に移るか、もう一度押すまで)");
    return true;
  }
  if (!_codeJapanese) return false;
  _codeJapanese = false;
  Log::Info(u"コードの行: 英数に戻す");
  return true;
}

bool VastrelSession::CodeEnglishAt(const std::optional<std::u16string>& before) {
  if (!_codeInput || _direct || _controller->IsComposing()) return false;
  const auto text = SyncCodeLine(before);
  if (_codeJapanese) return false;
  // An unknown line is classified as an empty one, where step 9 of HandleKey takes it for code
  // outright.
  return LineContext::ClassifyText(text.value_or(u"")) == LineKind::Code;
}

void VastrelSession::CaretMoved(int passedVk, bool control) {
  if (!_codeJapanese) return;
  // Ordinary typing moves the caret too and must not end the Japanese line: a letter key leaves it
  // on, while Tab, a navigation key or anything with control ends it. A move reported with key 0
  // ends it except in a terminal.
  if (control || passedVk == vk::Tab || IsNavigation(passedVk) || (passedVk == 0 && !_codeTerminal)) {
    _codeJapanese = false;
    Log::Info(u"コードの行: キャレットが別の場所に移ったので英数に戻す");
  }
}

std::optional<std::u16string> VastrelSession::SyncCodeLine(const std::optional<std::u16string>& before) {
  if (before) {
    // The client's text wins and becomes the tracked line; without it the result is the tracked
    // line, which may itself be absent.
    _codeLine.SetFromText(*before);
    return before;
  }
  return _codeLine.Text();
}

}  // namespace vastrel
