// One input session per client: what the C interface drives behind a session handle.
#pragma once

#include <optional>
#include <string>

#include "core/config/SettingsEnums.h"
#include "core/session/SessionResult.h"

namespace vastrel {

class ISession {
 public:
  virtual ~ISession() = default;

  // One key press; `ch` is one UTF-16 unit or nothing, `before`/`after` the texts around the caret.
  virtual SessionResult HandleKey(int vk, std::optional<char16_t> ch, bool shift, bool control, bool alt,
                                  bool command, const std::optional<std::u16string>& before,
                                  const std::optional<std::u16string>& after) = 0;
  // A Kana, Convert or NonConvert key taken as a composition key, or nothing.
  virtual std::optional<SessionResult> HandleRoleKey(int vk) = 0;
  // English and Japanese flipped, or nothing when nothing was flipped.
  virtual std::optional<SessionResult> FlipLanguage(const std::optional<std::u16string>& before) = 0;
  // Commits the composition; consumed.
  virtual SessionResult CommitPending() = 0;
  // Nothing happens; not consumed.
  virtual SessionResult PassThrough() = 0;
  // Commits the composition so the host can insert the key itself; not consumed.
  virtual SessionResult CommitForPassThrough(bool preserveLatinRaw, bool preserveText) = 0;
  virtual SessionResult SelectCandidate(int index) = 0;

  virtual bool Direct() const = 0;
  virtual void SetDirect(bool on) = 0;
  virtual AppProfile Profile() const = 0;
  // Stores the profile and switches code input on exactly for Code.
  virtual void SetProfile(AppProfile profile) = 0;
  virtual bool AiPrompt() const = 0;
  virtual void SetAiPrompt(bool on) = 0;
  virtual bool CodeInput() const = 0;
  virtual void SetCodeInput(bool on) = 0;
  virtual bool CodeJapanese() const = 0;
  virtual void SetCodeJapanese(bool on) = 0;
  virtual bool CanDeleteSurrounding() const = 0;
  virtual void SetCanDeleteSurrounding(bool on) = 0;
};

}  // namespace vastrel
