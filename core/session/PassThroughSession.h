// A session that lets every key through: no composition, no commits, no view. It stands in
// for the composing session and keeps the mode flags the interface sets.
#pragma once

#include "core/session/ISession.h"

namespace vastrel {

// Key, role, language and commit calls answer with fixed results that ignore their arguments and
// the stored flags, so no flag changes how a key is treated. Most setters just store their value.
// The code flags are linked: choosing a profile also sets code input, and setting code input
// clears Japanese on code lines.
class PassThroughSession final : public ISession {
 public:
  SessionResult HandleKey(int vk, std::optional<char16_t> ch, bool shift, bool control, bool alt, bool command,
                          const std::optional<std::u16string>& before,
                          const std::optional<std::u16string>& after) override;
  std::optional<SessionResult> HandleRoleKey(int vk) override;
  std::optional<SessionResult> FlipLanguage(const std::optional<std::u16string>& before) override;
  SessionResult CommitPending() override;
  SessionResult PassThrough() override;
  SessionResult CommitForPassThrough(bool preserveLatinRaw, bool preserveText) override;
  SessionResult SelectCandidate(int index) override;

  bool Direct() const override { return direct_; }
  void SetDirect(bool on) override { direct_ = on; }
  AppProfile Profile() const override { return profile_; }
  // Overwrites any earlier SetCodeInput, so an explicit choice must come after the profile is set,
  // even when the profile is unchanged.
  void SetProfile(AppProfile profile) override;
  bool AiPrompt() const override { return aiPrompt_; }
  void SetAiPrompt(bool on) override { aiPrompt_ = on; }
  bool CodeInput() const override { return codeInput_; }
  void SetCodeInput(bool on) override;
  bool CodeJapanese() const override { return codeJapanese_; }
  // Turning this on while code input is off stores false, so codeJapanese_ is true only while
  // codeInput_ is.
  void SetCodeJapanese(bool on) override { codeJapanese_ = on && codeInput_; }
  bool CanDeleteSurrounding() const override { return canDelete_; }
  void SetCanDeleteSurrounding(bool on) override { canDelete_ = on; }

 private:
  bool direct_ = false;
  AppProfile profile_ = AppProfile::General;
  bool aiPrompt_ = false;
  bool codeInput_ = false;
  bool codeJapanese_ = false;
  bool canDelete_ = true;
};

}  // namespace vastrel
