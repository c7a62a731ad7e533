/*
 * Implements the host-facing calls on plain C types, translating them to sessions and shared
 * services. A session call looks its handle up in the registry, runs one operation and returns the
 * result as JSON text; other calls store the host's callbacks or reach CoreServices. Failures are
 * caught and logged at this boundary, and the host sees null or 0 instead. Conversion callbacks
 * should be set before Create, which picks a session's converter and word checker at that moment.
 * Returned text belongs to the host until it is handed to Free.
 */
#include "core/session/CoreInterface.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/config/AppPaths.h"
#include "core/config/ProjectInfo.h"
#include "core/config/Settings.h"
#include "core/session/CallbackConverter.h"
#include "core/session/CallbackWordChecker.h"
#include "core/session/CoreServices.h"
#include "core/session/ExternalConverter.h"
#include "core/session/FailureGuard.h"
#include "core/session/HostCallbacks.h"
#include "core/session/LearningQueue.h"
#include "core/session/Log.h"
#include "core/session/SessionFactory.h"
#include "core/session/SessionRegistry.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// How long releasing a session waits for the learning it confirmed to reach the host.
constexpr std::chrono::milliseconds kReleaseLearningWait{1000};

// The fixed prefixes of logged failures, so a log can be searched for them.
constexpr std::string_view kKeyFailure = "Mac: 入力の処理で例外: ";
constexpr std::string_view kResetFailure = "Mac: 変換の学習を消せませんでした: ";
constexpr std::string_view kEntriesFailure = "Mac: 自動で登録した語を読めませんでした: ";
constexpr std::string_view kForgetFailure = "Mac: 自動登録の除外を保存できませんでした: ";
constexpr std::string_view kMozcFailure = "Mozc を使えませんでした: ";
constexpr std::string_view kCreateFailure = "Mac: 初期化できませんでした: ";
constexpr std::string_view kRoleKeyFailure = "入力の処理で例外: ";
constexpr std::string_view kFlipFailure = "Mac: 反転キーの処理で例外: ";
constexpr std::string_view kReloadFailure = "Mac: 設定を読み直せませんでした: ";
constexpr std::string_view kImportFailure = "Mac: Vastrel から引き継げませんでした: ";
constexpr std::string_view kReportFailure = "報告の URL を作れませんでした: ";
// Calls that only store values have no failure of their own; this guards the unexpected.
constexpr std::string_view kOtherFailure = "Mac: ";

// A malloc'ed copy of bytes that are already UTF-8 (or, for paths, the file system's bytes).
char* CopyBytes(std::string_view bytes) {
  // One extra byte holds the terminator. The memory must come from malloc because Free releases it
  // with free.
  auto* out = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, bytes.data(), bytes.size());
  out[bytes.size()] = '\0';
  return out;
}

char* Json(const SessionResult& result) { return CopyBytes(result.ToJson()); }

// Check the handle, run the session operation, write the JSON, all inside one guard.
template <class Op>
char* Run(void* handle, std::string_view origin, Op&& op) {
  // Null stands both for an unknown handle and for an exception, which is logged under the origin
  // name.
  return Guarded<char*>(kKeyFailure, FailureForm::Description, origin, nullptr, [&]() -> char* {
    const auto session = SessionRegistry::Find(handle);
    if (!session) return nullptr;
    // A scoped object: it has to stay alive while op runs, so it is a named local and not a
    // temporary.
    const HelperWaitLimit limit;  // a key never waits for a conversion helper past one reply
    return Json(op(*session));
  });
}

// Setters only store values; an unknown handle does nothing.
template <class Op>
void WithSession(void* handle, std::string_view origin, Op&& op) {
  GuardedVoid(kOtherFailure, FailureForm::Description, origin, [&] {
    if (const auto session = SessionRegistry::Find(handle)) op(*session);
  });
}

template <class T>
std::u16string Digits(T value) {
  // to_string gives only ASCII digits and a sign, so widening each char to a UTF-16 unit is exact:
  // 2 becomes u"2".
  const std::string s = std::to_string(value);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

bool CoreInterface::IsInvalidScalar(int scalar) {
  // The unsigned cast lets one comparison reject negatives too: -1 becomes 0xFFFFFFFF, above
  // 0x10FFFF. Surrogates, 0xD800 to 0xDFFF, are not characters by themselves.
  const auto u = static_cast<uint32_t>(scalar);
  return u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF);
}

// Kinds other than 1 and 2 become General. That includes 3, which SetAppKind additionally treats
// as an AI prompt.
int CoreInterface::ProfileOfAppKind(int kind) {
  switch (kind) {
    case 1: return static_cast<int>(AppProfile::Code);
    case 2: return static_cast<int>(AppProfile::Game);
    default: return static_cast<int>(AppProfile::General);
  }
}

int CoreInterface::Init(vastrel_convert_callback convert, vastrel_candidates_callback candidates,
                        vastrel_is_word_callback isWord) {
  HostCallbacks::SetConversion(convert, candidates, isWord);
  return 1;
}

int CoreInterface::InitLearning(vastrel_learn_callback learn) {
  HostCallbacks::SetLearn(learn);
  return 1;
}

// Passing null also switches automatic registration off. The result is 1 even if that switch
// fails, since the guard only logs it.
int CoreInterface::InitAutoDictionary(vastrel_register_auto_word_callback registerWord) {
  HostCallbacks::SetRegister(registerWord);
  GuardedVoid(kOtherFailure, FailureForm::Description, "vastrel_init_auto_dictionary",
              [&] { CoreServices::Current()->SetAutoRegister(registerWord != nullptr); });
  return 1;
}

int CoreInterface::ResetConversionLearning() {
  return Guarded(kResetFailure, FailureForm::Message, "vastrel_reset_conversion_learning", 0, [] {
    CoreServices::Current()->ResetConversionLearning();
    return 1;
  });
}

char* CoreInterface::AutoDictionaryEntries() {
  return Guarded<char*>(kEntriesFailure, FailureForm::Message, "vastrel_auto_dictionary_entries", nullptr, [] {
    std::u16string text;
    // One line per entry: kind, reading and word separated by tabs. The newline goes before each
    // entry but the first, so the text has no trailing line break.
    for (const auto& e : CoreServices::Current()->AutoDictionaryEntries()) {
      if (!text.empty()) text += u'\n';
      text += Digits(e.Kind) + u"\t" + e.Reading + u"\t" + e.Word;
    }
    return HostCallbacks::ToUtf8(text);
  });
}

int CoreInterface::AutoDictionaryForget(int kind, const char* reading, const char* word) {
  return Guarded(kForgetFailure, FailureForm::Message, "vastrel_auto_dictionary_forget", 0, [&] {
    const auto w = HostCallbacks::FromUtf8(word);
    // Rejects a missing or empty word and any kind outside 0 to 2 before the services are touched.
    // The host gets the same 0 as for an entry that could not be forgotten or for an exception.
    if (!w || w->empty() || kind < 0 || kind > 2) return 0;
    // A missing reading stands for the word itself.
    const auto r = HostCallbacks::FromUtf8(reading).value_or(*w);
    return CoreServices::Current()->ForgetAutoWord(kind, r, *w) ? 1 : 0;
  });
}

int CoreInterface::InitMozc(const char* helperPath, const char* profileDir) {
  return Guarded(kMozcFailure, FailureForm::Description, "vastrel_init_mozc", 0, [&] {
    const auto helper = HostCallbacks::FromUtf8(helperPath);
    if (!helper || helper->empty()) return 0;
    // The profile directory is passed on as an optional, so only the helper path is required here.
    return CoreServices::Current()->InitExternalConverter(*helper, HostCallbacks::FromUtf8(profileDir)) ? 1 : 0;
  });
}

void* CoreInterface::Create() {
  return Guarded<void*>(kCreateFailure, FailureForm::Description, "vastrel_create", nullptr, [] {
    SessionParts parts;
    // The external converter and its candidate source come as a pair and must be used together;
    // mixing one with the host's callbacks would list candidates from a different engine.
    auto [external, candidates] = CoreServices::Current()->ExternalConverter();
    if (external) {
      parts.Converter = std::move(external);
      parts.MoreCandidates = std::move(candidates);
      parts.AutoSpacing = false;
    } else {
      // Without an external converter, conversion and further candidates go through the host's
      // callbacks, and automatic spacing is on only in this case.
      parts.Converter = std::make_shared<CallbackConverter>();
      parts.MoreCandidates = [](std::u16string_view reading) { return MoreCandidates(reading); };
      parts.AutoSpacing = true;
    }
    // Decided now: a session keeps the checker it was created with.
    if (HostCallbacks::IsWord() != nullptr) parts.WordChecker = std::make_shared<CallbackWordChecker>();
    auto session = SessionFactory::Create(std::move(parts));
    // Registers the session only if the factory made one, so a non-null handle always stands for a
    // registered session.
    return session ? SessionRegistry::Add(std::move(session)) : nullptr;
  });
}

void CoreInterface::Destroy(void* handle) {
  GuardedVoid(kOtherFailure, FailureForm::Description, "vastrel_destroy", [&] {
    // Removal comes first, so that the wait below also covers learning the session hands over
    // while it is being released. A null handle skips the wait.
    SessionRegistry::Remove(handle);
    // What the session confirmed reaches the host's learner before the release returns, so a
    // host that saves its learning after closing its sessions (as at a stop) loses none of it.
    // Bounded: a learner that blocks must not hang the host's release.
    if (handle != nullptr) DrainSharedLearningQueueFor(kReleaseLearningWait);
  });
}

// Sorts the scalar before the session sees it as a key: invalid values pass through, combining
// marks and characters beyond 16 bits commit the composition first, and the rest become an
// ordinary key. The order matters because the later casts rely on the earlier checks.
char* CoreInterface::HandleKey(void* handle, int vk, int scalar, int modifiers, const char* before,
                               const char* after) {
  return Run(handle, "vastrel_handle_key", [&](ISession& session) {
    if (IsInvalidScalar(scalar)) return session.PassThrough();
    const auto c = static_cast<char32_t>(scalar);
    // The host inserts the mark itself; the composition is committed before it.
    if (IsCombiningMark(c)) return session.CommitForPassThrough(c >= 0x300 && c <= 0x36F, true);
    // Such a character needs two UTF-16 units and cannot fit the single char16_t below; U+1F600 is
    // one example.
    if (c > 0xFFFF) return session.CommitForPassThrough(false, false);
    // Scalar 0 means the key carries no character, so the session gets nullopt and has only vk to
    // go by.
    const std::optional<char16_t> ch = scalar > 0 ? std::optional<char16_t>(static_cast<char16_t>(c)) : std::nullopt;
    // Modifiers are a bit set, passed as four flags for 1, 2, 4 and 8; a value of 5 sets the first
    // and third.
    return session.HandleKey(vk, ch, (modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0,
                             (modifiers & 8) != 0, HostCallbacks::FromUtf8(before), HostCallbacks::FromUtf8(after));
  });
}

// Doesn't use Run because the session may return no result. The host then gets null, the same as
// for an unknown handle or a failure.
char* CoreInterface::RoleKey(void* handle, int vk) {
  return Guarded<char*>(kRoleKeyFailure, FailureForm::Description, "vastrel_role_key", nullptr, [&]() -> char* {
    const auto session = SessionRegistry::Find(handle);
    if (!session) return nullptr;
    const HelperWaitLimit limit;
    const auto result = session->HandleRoleKey(vk);
    return result ? Json(*result) : nullptr;
  });
}

char* CoreInterface::Commit(void* handle) {
  return Run(handle, "vastrel_commit", [](ISession& session) { return session.CommitPending(); });
}

// The index is passed on unchecked here; its range is the session's to judge.
char* CoreInterface::SelectCandidate(void* handle, int index) {
  return Run(handle, "vastrel_select_candidate", [index](ISession& s) { return s.SelectCandidate(index); });
}

void CoreInterface::SetDirect(void* handle, int on) {
  WithSession(handle, "vastrel_set_direct", [on](ISession& s) { s.SetDirect(on != 0); });
}

void CoreInterface::SetAppKind(void* handle, int kind) {
  WithSession(handle, "vastrel_set_app_kind", [kind](ISession& s) {
    const auto profile = static_cast<AppProfile>(ProfileOfAppKind(kind));
    // Only a change of profile touches code input, which resets the code-line tracking.
    if (profile != s.Profile()) s.SetProfile(profile);
    // Set on every call, so moving from kind 3 to kind 0 clears the prompt flag even though both
    // map to General and the profile is untouched.
    s.SetAiPrompt(kind == 3);
  });
}

// Null again covers no result as well as failure. The text before the cursor is optional and goes
// to the session as it was given or absent.
char* CoreInterface::FlipLanguage(void* handle, const char* before) {
  return Guarded<char*>(kFlipFailure, FailureForm::Description, "vastrel_flip_language", nullptr, [&]() -> char* {
    const auto session = SessionRegistry::Find(handle);
    if (!session) return nullptr;
    const HelperWaitLimit limit;
    const auto result = session->FlipLanguage(HostCallbacks::FromUtf8(before));
    return result ? Json(*result) : nullptr;
  });
}

void CoreInterface::SetCodeJapanese(void* handle, int on) {
  // Japanese on a code line only while code input is on.
  WithSession(handle, "vastrel_set_code_japanese", [on](ISession& s) { s.SetCodeJapanese(on != 0 && s.CodeInput()); });
}

// Call this before SetCodeJapanese when turning both on: that call reads the current code input
// state, and while it is off it stores false.
void CoreInterface::SetCodeInput(void* handle, int on) {
  WithSession(handle, "vastrel_set_code_input", [on](ISession& s) { s.SetCodeInput(on != 0); });
}

void CoreInterface::SetCanDelete(void* handle, int on) {
  WithSession(handle, "vastrel_set_can_delete", [on](ISession& s) { s.SetCanDeleteSurrounding(on != 0); });
}

int CoreInterface::ReloadSettings() {
  return Guarded(kReloadFailure, FailureForm::Description, "vastrel_reload_settings", 0, [] {
    CoreServices::Current()->ReloadSettings();
    return 1;
  });
}

char* CoreInterface::BuiltinPhrases() {
  return Guarded<char*>(kOtherFailure, FailureForm::Description, "vastrel_builtin_phrases", nullptr, [] {
    std::u16string text;
    // Same layout as the dictionary entries, with two fields: reading, tab, phrase, and a newline
    // only between lines.
    for (const auto& [reading, phrase] : CoreServices::Current()->BuiltinPhrases()) {
      if (!text.empty()) text += u'\n';
      text += reading + u"\t" + phrase;
    }
    return HostCallbacks::ToUtf8(text);
  });
}

char* CoreInterface::DataDirectory() {
  // Copies the path's bytes directly, without the UTF-16 conversion that the other texts go
  // through.
  return Guarded<char*>(kOtherFailure, FailureForm::Description, "vastrel_data_directory", nullptr,
                        [] { return CopyBytes(AppPaths::DataDirectory().string()); });
}

char* CoreInterface::ImportVastrel(int apply) {
  return Guarded<char*>(kImportFailure, FailureForm::Message, "vastrel_import_vastrel", nullptr, [apply] {
    return HostCallbacks::ToUtf8(CoreServices::Current()->ImportFromVastrel(apply != 0));
  });
}

char* CoreInterface::ImportVastrelOnce() {
  return Guarded<char*>(kImportFailure, FailureForm::Message, "vastrel_import_vastrel_once", nullptr, []() -> char* {
    // The optional separates a run that has nothing to report, returned as null, from one that
    // produced JSON.
    const auto json = CoreServices::Current()->ImportFromVastrelOnce();
    return json ? HostCallbacks::ToUtf8(*json) : nullptr;
  });
}

char* CoreInterface::ReportUrl(const char* platform) {
  // Declared outside the try so that the handler can fill it. A plain guard would not do, because
  // its fallback is a fixed value and this one has to be built.
  std::u16string url;
  try {
    // A missing platform name becomes Mac, and the same name is used for both the label and the
    // environment text.
    const std::u16string name = HostCallbacks::FromUtf8(platform).value_or(u"Mac");
    const Settings settings = Settings::Load(AppPaths::ConfigFile());
    url = ProjectInfo::ReportUrl(name + u" (プレビュー版)", ProjectInfo::CoreVersion(),
                                 ProjectInfo::Environment(settings, name));
  } catch (...) {
    LogFailure(kReportFailure, FailureForm::Description, std::current_exception(), "vastrel_report_url");
    // The address all the same: it needs nothing that can fail.
    url = ProjectInfo::ReportUrl(u"", u"", u"");
  }
  return HostCallbacks::ToUtf8(url);
}

// Pairs with the malloc in CopyBytes. Null is accepted, so a host can pass on any result without
// checking it.
void CoreInterface::Free(char* text) { std::free(text); }

}  // namespace vastrel
