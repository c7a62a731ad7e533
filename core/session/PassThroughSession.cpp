#include "core/session/PassThroughSession.h"

namespace vastrel {

SessionResult PassThroughSession::HandleKey(int, std::optional<char16_t>, bool, bool, bool, bool,
                                            const std::optional<std::u16string>&,
                                            const std::optional<std::u16string>&) {
  return PassThrough();
}

std::optional<SessionResult> PassThroughSession::HandleRoleKey(int) { return std::nullopt; }

std::optional<SessionResult> PassThroughSession::FlipLanguage(const std::optional<std::u16string>&) {
  return std::nullopt;
}

// Nothing is ever composed, so committing consumes the call and changes nothing.
SessionResult PassThroughSession::CommitPending() { return SessionResult{true, {}, nullptr}; }

SessionResult PassThroughSession::PassThrough() { return SessionResult{false, {}, nullptr}; }

SessionResult PassThroughSession::CommitForPassThrough(bool, bool) { return PassThrough(); }

SessionResult PassThroughSession::SelectCandidate(int) { return SessionResult{true, {}, nullptr}; }

void PassThroughSession::SetProfile(AppProfile profile) {
  profile_ = profile;
  SetCodeInput(profile == AppProfile::Code);
}

void PassThroughSession::SetCodeInput(bool on) {
  codeInput_ = on;
  // Japanese on a code line ends whenever code input is switched either way.
  codeJapanese_ = false;
}

}  // namespace vastrel
