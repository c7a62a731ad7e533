// One input session per client: decides before the composition controller sees a key
// whether it passes through untouched (direct mode, the game profile, switched off, sigil
// words, code lines), feeds the key and its modifier presses through the capture gate,
// turns what the host collected into the call's result, and keeps the sigil-word and
// code-line trackers in step with what reaches the client.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/composition/CompositionDetector.h"
#include "core/session/CaptureGate.h"
#include "core/session/CompositionController.h"
#include "core/session/Host.h"
#include "core/session/ISession.h"
#include "core/session/LineTracker.h"
#include "core/session/SessionFactory.h"
#include "core/session/SessionShared.h"
#include "core/session/SigilWord.h"

namespace vastrel {

class VastrelSession final : public ISession {
 public:
  static constexpr size_t ContextLength = 20;

  using SettingsSource = std::function<std::shared_ptr<const Settings>()>;
  using Clock = std::function<int64_t()>;
  // Builds the session's controller with its conversion, clause and commit steps.
  using ControllerFactory = std::function<std::unique_ptr<CompositionController>(
      CaptureGate& gate, CompositionDetector& detector, std::shared_ptr<IKanjiConverter> converter,
      ICompositionHost& host, CompositionOptions options, CompositionController::Clock clock)>;

  // `options` is copied; in the copy Tab completions are off while code input is on.
  VastrelSession(std::unique_ptr<CompositionDetector> detector, std::shared_ptr<IKanjiConverter> converter,
                 const CompositionOptions& options, SettingsSource settings, Clock clock = {},
                 ControllerFactory controllerFactory = {});

  // A session over the shared stores and the files of `shared`'s data directory. Each
  // creation re-reads the settings, snippets and user dictionary; the word lists and
  // dictionaries are shared with earlier sessions while their files stay the same.
  static std::shared_ptr<VastrelSession> CreateDefault(SessionParts parts,
                                                       std::shared_ptr<SessionShared> shared = SessionShared::Process(),
                                                       Clock clock = {});
  // The controller with every step the core has.
  static std::unique_ptr<CompositionController> MakeController(CaptureGate& gate, CompositionDetector& detector,
                                                                std::shared_ptr<IKanjiConverter> converter,
                                                                ICompositionHost& host, CompositionOptions options,
                                                                CompositionController::Clock clock);

  SessionResult HandleKey(int vk, std::optional<char16_t> ch, bool shift, bool control, bool alt, bool command,
                          const std::optional<std::u16string>& before,
                          const std::optional<std::u16string>& after) override;
  std::optional<SessionResult> HandleRoleKey(int vk) override;
  std::optional<SessionResult> FlipLanguage(const std::optional<std::u16string>& before) override;
  SessionResult CommitPending() override;
  SessionResult PassThrough() override;
  SessionResult CommitForPassThrough(bool preserveLatinRaw, bool preserveText) override;
  SessionResult CommitForPassThrough() { return CommitForPassThrough(false, false); }
  SessionResult CommitCombiningForPassThrough(bool preserveLatinRaw) { return CommitForPassThrough(preserveLatinRaw, true); }
  SessionResult SelectCandidate(int index) override;
  void ForgetLastCommit();

  bool Direct() const override { return _direct; }
  void SetDirect(bool on) override { _direct = on; }
  AppProfile Profile() const override { return _profile; }
  void SetProfile(AppProfile profile) override;
  bool AiPrompt() const override { return _aiPrompt; }
  void SetAiPrompt(bool on) override;
  bool CodeInput() const override { return _codeInput; }
  void SetCodeInput(bool on) override;
  bool CodeJapanese() const override { return _codeJapanese; }
  void SetCodeJapanese(bool on) override { _codeJapanese = on && _codeInput; }
  bool CodeTerminal() const { return _codeTerminal; }
  void SetCodeTerminal(bool on);
  bool CanDeleteSurrounding() const override { return _host.CanDelete; }
  void SetCanDeleteSurrounding(bool on) override { _host.CanDelete = on; }
  bool IsComposing() const { return _controller->IsComposing(); }

  // For hosts that report caret moves; the C interface does not reach them.
  bool SetCodeLine(bool japanese, const std::optional<std::u16string>& before);
  bool CodeEnglishAt(const std::optional<std::u16string>& before);
  void CaretMoved(int passedVk, bool control);
  std::optional<std::u16string> SyncCodeLine(const std::optional<std::u16string>& before);

  CompositionController& Controller() { return *_controller; }
  const LineTracker& CodeLine() const { return _codeLine; }
  const SigilWord& Sigil() const { return _sigil; }

 private:
  // Offers the event to the gate and runs the pump; whether the gate took it.
  bool Feed(const KeyEvent& e, const CaptureGate::StartsComposition& starts);
  // The release of the key just pressed (its press was fed right before).
  void FeedRelease(const KeyEvent& e);
  SessionResult Track(SessionResult result, int vk, std::optional<char16_t> ch, bool modifier);
  void TrackCodeKey(int vk, std::optional<char16_t> ch, bool modifier);
  void ApplyToCodeLine(const SessionResult& result);
  int64_t Now() const { return _clock(); }

  // The controller's commit, selection, flip and forgetting of correctable commits.
  void CommitComposition(bool preserveLatinRaw, bool preserveText);
  void ChooseCandidate(int index);
  bool FlipComposition();
  void ForgetCorrections();

  std::unique_ptr<CompositionDetector> _detector;
  Host _host;
  CaptureGate _gate;
  SettingsSource _settings;
  Clock _clock;
  SigilWord _sigil;
  LineTracker _codeLine;
  std::unique_ptr<CompositionController> _controller;
  bool _direct = false;
  AppProfile _profile = AppProfile::General;
  bool _aiPrompt = false;
  bool _codeInput = false;
  bool _codeTerminal = false;
  bool _codeJapanese = false;
};

}  // namespace vastrel
