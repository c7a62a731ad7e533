/*
 * Drives the C entry points against a scripted session and replaceable services, and checks the
 * JSON text, null or number that the host gets back. The fixture's builder hands one
 * RecordingSession to Create, so a test reads what a call asked of the session straight from that
 * object. Builder, services and host callbacks are process-wide: they must be set before the call
 * that reads them, and TearDown puts them back. Returned strings belong to the caller, who has to
 * free them. The tests without a fixture cover handle churn across threads and the release of
 * returned text.
 */
#include "core/session/CoreInterface.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "core/session/CallbackConverter.h"
#include "core/session/CallbackWordChecker.h"
#include "core/session/CoreServices.h"
#include "core/session/FakeHostCallbacks.h"
#include "core/session/HostCallbacks.h"
#include "core/session/Log.h"
#include "core/session/PassThroughSession.h"
#include "core/session/SessionFactory.h"
#include "core/session/SessionRegistry.h"

namespace vastrel {
namespace {

// Records what the interface asked of the session; can be told to fail.
class RecordingSession final : public ISession {
 public:
  // One key call as it reached the session, with the modifier bits already split into flags. An
  // empty optional means the host gave no character, or null for that text.
  struct Key {
    int vk;
    std::optional<char16_t> ch;
    bool shift, control, alt, command;
    std::optional<std::u16string> before, after;
  };
  // Only commit, pass, select and profile calls leave a label here. Keys and pass-through commits
  // have their own lists, while role keys, flips and the other mode setters leave no trace.
  std::vector<std::string> calls;
  std::vector<Key> keys;
  std::vector<std::pair<bool, bool>> passThroughCommits;
  // Read by the key, role, flip and commit calls alone; selection, pass-through and the mode
  // setters succeed whatever it says.
  bool fail = false;
  std::function<void()> onKey;  // runs inside each key call
  // Holds the modes for this fake: its mode getters and setters forward here, so the tests see the
  // behaviour of PassThroughSession and not an imitation of it.
  PassThroughSession modes;

  SessionResult HandleKey(int vk, std::optional<char16_t> ch, bool shift, bool control, bool alt, bool command,
                          const std::optional<std::u16string>& before,
                          const std::optional<std::u16string>& after) override {
    // Throws before the hook and the recording, so a failed key leaves nothing in keys.
    if (fail) throw std::runtime_error("key failed");
    if (onKey) onKey();
    keys.push_back({vk, ch, shift, control, alt, command, before, after});
    // The answer is the same for every key, which lets the tests compare against one fixed JSON
    // text.
    return {true, {{0, u"k", std::nullopt}}, nullptr};
  }
  std::optional<SessionResult> HandleRoleKey(int vk) override {
    if (fail) throw std::logic_error("role failed");
    // 28 is the one role key this fake knows. The empty result for others is what the interface
    // has to turn into null.
    if (vk != 28) return std::nullopt;
    return SessionResult{true, {}, nullptr};
  }
  std::optional<SessionResult> FlipLanguage(const std::optional<std::u16string>& before) override {
    if (fail) throw std::runtime_error("flip failed");
    if (!before) return std::nullopt;
    // Asks to delete as many UTF-16 units as the given text has and passes that text on as the
    // expected one: "ab" gives a count of 2 and expects "ab".
    return SessionResult{true, {{static_cast<int>(before->size()), u"flipped", *before}}, nullptr};
  }
  SessionResult CommitPending() override {
    // Recorded before the throw, so unlike a failed key a failed commit still shows in calls.
    calls.push_back("commit");
    if (fail) throw std::runtime_error("commit failed");
    return {true, {}, nullptr};
  }
  SessionResult PassThrough() override {
    calls.push_back("pass");
    return {false, {}, nullptr};
  }
  SessionResult CommitForPassThrough(bool latin, bool text) override {
    passThroughCommits.emplace_back(latin, text);
    return {false, {}, nullptr};
  }
  SessionResult SelectCandidate(int index) override {
    calls.push_back("select " + std::to_string(index));
    return {true, {}, nullptr};
  }
  bool Direct() const override { return modes.Direct(); }
  void SetDirect(bool on) override { modes.SetDirect(on); }
  AppProfile Profile() const override { return modes.Profile(); }
  void SetProfile(AppProfile p) override {
    // The label is written even if the profile stays the same, so counting labels shows whether
    // the interface skipped a needless change.
    calls.push_back("profile " + std::to_string(static_cast<int>(p)));
    modes.SetProfile(p);
  }
  bool AiPrompt() const override { return modes.AiPrompt(); }
  void SetAiPrompt(bool on) override { modes.SetAiPrompt(on); }
  bool CodeInput() const override { return modes.CodeInput(); }
  void SetCodeInput(bool on) override { modes.SetCodeInput(on); }
  bool CodeJapanese() const override { return modes.CodeJapanese(); }
  void SetCodeJapanese(bool on) override { modes.SetCodeJapanese(on); }
  bool CanDeleteSurrounding() const override { return modes.CanDeleteSurrounding(); }
  void SetCanDeleteSurrounding(bool on) override { modes.SetCanDeleteSurrounding(on); }
};

// Throws from the calls whose failures the interface has to log. SetAutoRegister, BuiltinPhrases
// and ExternalConverter stay quiet and answer with nothing.
class ThrowingServices final : public ICoreServices {
 public:
  void ResetConversionLearning() override { throw std::runtime_error("disk full"); }
  std::vector<AutoEntry> AutoDictionaryEntries() override { throw std::runtime_error("unreadable"); }
  bool ForgetAutoWord(int, std::u16string_view, std::u16string_view) override { throw std::runtime_error("locked"); }
  void SetAutoRegister(bool) override {}
  void ReloadSettings() override { throw std::runtime_error("bad settings"); }
  std::vector<std::pair<std::u16string, std::u16string>> BuiltinPhrases() override { return {}; }
  std::u16string ImportFromVastrel(bool) override { throw std::runtime_error("no access"); }
  std::optional<std::u16string> ImportFromVastrelOnce() override { throw std::runtime_error("no access"); }
  bool InitExternalConverter(std::u16string_view, const std::optional<std::u16string>&) override {
    throw std::runtime_error("spawn failed");
  }
  std::pair<std::shared_ptr<IKanjiConverter>, CandidateSource> ExternalConverter() override { return {}; }
};

// Answers from a store with two entries, recording what it was asked to forget.
class ListServices final : public ICoreServices {
 public:
  // Owns copies of the texts, since the string views handed to ForgetAutoWord need not stay valid
  // after the call.
  std::vector<std::tuple<int, std::u16string, std::u16string>> forgotten;
  // Empty until SetAutoRegister is called, so a test can tell "never asked" from "switched off".
  std::optional<bool> autoRegister;
  void ResetConversionLearning() override {}
  std::vector<AutoEntry> AutoDictionaryEntries() override {
    return {{0, u"かな", u"仮名"}, {1, u"hello", u"hello"}};
  }
  bool ForgetAutoWord(int kind, std::u16string_view reading, std::u16string_view word) override {
    forgotten.emplace_back(kind, reading, word);
    // Agrees to everything, so a 0 from AutoDictionaryForget must come from the interface's own
    // argument checks.
    return true;
  }
  void SetAutoRegister(bool on) override { autoRegister = on; }
  void ReloadSettings() override {}
  std::vector<std::pair<std::u16string, std::u16string>> BuiltinPhrases() override {
    return {{u"おつ", u"お疲れさまです"}, {u"よろ", u"よろしくお願いします"}};
  }
  std::u16string ImportFromVastrel(bool apply) override { return apply ? u"{\"applied\":1}" : u"{}"; }
  std::optional<std::u16string> ImportFromVastrelOnce() override { return std::nullopt; }
  bool InitExternalConverter(std::u16string_view, const std::optional<std::u16string>&) override { return true; }
  std::pair<std::shared_ptr<IKanjiConverter>, CandidateSource> ExternalConverter() override { return {}; }
};

// Takes ownership of a returned string: copies it, then frees it with the C allocator. Null
// becomes a visible marker, so it can be compared like any other answer and never reaches the
// std::string constructor.
std::string Take(char* s) {
  if (s == nullptr) return "<null>";
  std::string out(s);
  std::free(s);
  return out;
}

// Gives each test one live handle whose session object the test also holds. Other handles made
// through the same builder share that object, so anything that leaks through a wrong handle shows
// up in it.
class CoreInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The builder captures this fixture, so it must be removed before the fixture goes away;
    // TearDown does that.
    SessionFactory::SetBuilder([this](SessionParts parts) {
      // Overwritten by each Create, so it describes the newest handle.
      lastParts = std::move(parts);
      return session;
    });
    handle = CoreInterface::Create();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null handle.
    ASSERT_NE(handle, nullptr);
  }
  void TearDown() override {
    CoreInterface::Destroy(handle);
    SessionFactory::SetBuilder(nullptr);
    // Drops the services a test has set; the next use builds the default ones.
    CoreServices::Set(nullptr);
    // Callbacks left over from Init would give later tests a word checker that they expect to be
    // absent.
    HostCallbacks::SetConversion(nullptr, nullptr, nullptr);
  }
  // Looks at the newest log entry only, so it has to directly follow the call that should have
  // failed. rfind from position 0 matches the start of the message and leaves the rest open.
  bool Logged(std::string_view prefix) {
    const auto entries = Log::Snapshot();
    return !entries.empty() && entries.back().Level == LogLevel::Error && entries.back().Message.rfind(prefix, 0) == 0;
  }

  std::shared_ptr<RecordingSession> session = std::make_shared<RecordingSession>();
  SessionParts lastParts;
  void* handle = nullptr;
};

TEST_F(CoreInterfaceTest, ScalarChecksBeforeTheSession) {
  EXPECT_TRUE(CoreInterface::IsInvalidScalar(0xD800));
  EXPECT_TRUE(CoreInterface::IsInvalidScalar(0xDFFF));
  EXPECT_TRUE(CoreInterface::IsInvalidScalar(0x110000));
  EXPECT_TRUE(CoreInterface::IsInvalidScalar(-1));
  // U+10FFFF is the last valid value. 0 is valid too, as it marks a key without a character.
  EXPECT_FALSE(CoreInterface::IsInvalidScalar(0x10FFFF));
  EXPECT_FALSE(CoreInterface::IsInvalidScalar(0));

  // One value of each refused kind: a surrogate, one above the Unicode range and a negative one.
  // Each leads to PassThrough and never becomes a key for the session.
  for (const int scalar : {0xD800, 0x110000, -1}) {
    EXPECT_EQ(Take(CoreInterface::HandleKey(handle, 65, scalar, 0, nullptr, nullptr)),
              R"({"consumed":false,"commits":[],"view":null})");
  }
  EXPECT_EQ(session->calls, (std::vector<std::string>{"pass", "pass", "pass"}));

  // A combining mark commits and lets the host insert it; Latin marks keep the raw letters.
  for (const int scalar : {0x301, 0x20DD, 0x1F600, 0x1D165}) {
    EXPECT_EQ(Take(CoreInterface::HandleKey(handle, 0, scalar, 0, "x", nullptr)),
              R"({"consumed":false,"commits":[],"view":null})");
  }
  // The pairs are the latin and text flags in loop order. U+0301, a mark used on Latin letters,
  // sets both; U+20DD and U+1D165 are marks that set only the second; U+1F600 is no mark and sets
  // neither.
  EXPECT_EQ(session->passThroughCommits,
            (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}, {false, false}, {false, true}}));
  EXPECT_TRUE(session->keys.empty());
}

TEST_F(CoreInterfaceTest, KeyReachesTheSessionWithCharacterFlagsAndTexts) {
  // Bits 1 and 4 arrive as shift and alt, and 16 sets none of the four flags. The stray byte after
  // the first character is not valid UTF-8.
  EXPECT_EQ(Take(CoreInterface::HandleKey(handle, 65, 'a', 1 | 4 | 16, "前\xFF", "")),
            R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"k"}],"view":null})");
  // Scalar 0 stands for a key without a character, so ch must arrive empty. Bits 2 and 8 arrive as
  // control and command.
  Take(CoreInterface::HandleKey(handle, 37, 0, 2 | 8, nullptr, nullptr));
  // Fatal, because the references below index into the list.
  ASSERT_EQ(session->keys.size(), 2u);
  const auto& a = session->keys[0];
  EXPECT_EQ(a.vk, 65);
  EXPECT_EQ(a.ch, u'a');
  EXPECT_TRUE(a.shift);
  EXPECT_FALSE(a.control);
  EXPECT_TRUE(a.alt);
  EXPECT_FALSE(a.command);
  // An invalid byte is replaced by U+FFFD and does not make the call fail, so the valid text
  // before it still reaches the session.
  EXPECT_EQ(a.before, u"前\uFFFD");
  // An empty text stays an empty string; only null becomes a missing one, as the arrow key below
  // shows.
  EXPECT_EQ(a.after, u"");
  const auto& arrow = session->keys[1];
  EXPECT_EQ(arrow.ch, std::nullopt);
  EXPECT_TRUE(arrow.control);
  EXPECT_TRUE(arrow.command);
  EXPECT_FALSE(arrow.shift);
  EXPECT_EQ(arrow.before, std::nullopt);
}

TEST_F(CoreInterfaceTest, NullForeignAndStaleHandlesAreIgnored) {
  // Valid memory that Create never returned, so the interface has to recognise a handle by looking
  // it up.
  int foreign = 0;
  void* other = CoreInterface::Create();
  // Keeps the value of a destroyed handle, as a host might that calls once too often.
  CoreInterface::Destroy(other);
  for (void* h : {static_cast<void*>(nullptr), static_cast<void*>(&foreign), other}) {
    EXPECT_EQ(CoreInterface::HandleKey(h, 65, 'a', 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(CoreInterface::Commit(h), nullptr);
    EXPECT_EQ(CoreInterface::SelectCandidate(h, 0), nullptr);
    EXPECT_EQ(CoreInterface::RoleKey(h, 28), nullptr);
    EXPECT_EQ(CoreInterface::FlipLanguage(h, "x"), nullptr);
    CoreInterface::SetDirect(h, 1);
    CoreInterface::SetAppKind(h, 1);
    CoreInterface::SetCodeInput(h, 1);
    CoreInterface::SetCodeJapanese(h, 1);
    CoreInterface::SetCanDelete(h, 0);
    CoreInterface::Destroy(h);
  }
  // The session is shared with the live handle, so a selection, commit or profile change that
  // slipped through would be listed here.
  EXPECT_TRUE(session->calls.empty());
  EXPECT_FALSE(session->Direct());
  // Destroying the wrong handles must not take the live one with it.
  EXPECT_TRUE(SessionRegistry::Find(handle));

  // A new handle never reuses a destroyed one.
  void* next = CoreInterface::Create();
  // If the value came back, a host still holding the old handle would reach somebody else's
  // session.
  EXPECT_NE(next, other);
  CoreInterface::Destroy(next);
}

TEST_F(CoreInterfaceTest, AppKindAndModes) {
  CoreInterface::SetCodeJapanese(handle, 1);
  EXPECT_FALSE(session->CodeJapanese()) << "code input is off";

  CoreInterface::SetAppKind(handle, 1);
  EXPECT_EQ(session->Profile(), AppProfile::Code);
  // Choosing the code kind turns code input on by itself, which is what lets the next call switch
  // the code line to Japanese.
  EXPECT_TRUE(session->CodeInput());
  CoreInterface::SetCodeJapanese(handle, 1);
  EXPECT_TRUE(session->CodeJapanese());
  CoreInterface::SetAppKind(handle, 1);  // unchanged: no new profile, code line kept
  EXPECT_TRUE(session->CodeJapanese());

  // Kinds 3 and 0 both map to General and differ only in the AI prompt, so the step from 3 to 0
  // checks that the prompt is updated even when the profile stays the same. -5 stands for numbers
  // out of range.
  const std::pair<int, AppProfile> kinds[] = {{2, AppProfile::Game}, {3, AppProfile::General}, {0, AppProfile::General},
                                              {-5, AppProfile::General}, {1, AppProfile::Code}};
  for (const auto& [kind, profile] : kinds) {
    CoreInterface::SetAppKind(handle, kind);
    EXPECT_EQ(session->Profile(), profile) << kind;
    EXPECT_EQ(session->AiPrompt(), kind == 3) << kind;
    EXPECT_EQ(session->CodeInput(), profile == AppProfile::Code) << kind;
  }
  // The first SetAppKind and the last entry of the table make two; the repeated call in between
  // must not add a third.
  EXPECT_EQ(std::count(session->calls.begin(), session->calls.end(), "profile 1"), 2);

  // Any number other than 0 counts as on, hence 7.
  CoreInterface::SetDirect(handle, 7);
  EXPECT_TRUE(session->Direct());
  CoreInterface::SetCanDelete(handle, 0);
  EXPECT_FALSE(session->CanDeleteSurrounding());
  // Turns off what the code kind had turned on, so the mode can be set apart from the kind.
  CoreInterface::SetCodeInput(handle, 0);
  EXPECT_FALSE(session->CodeInput());
}

TEST_F(CoreInterfaceTest, OptionalResultsAndSelection) {
  // Null here means that the key has no role, while a handled key with nothing to insert still
  // gives JSON, as the next check shows.
  EXPECT_EQ(CoreInterface::RoleKey(handle, 21), nullptr);
  EXPECT_EQ(Take(CoreInterface::RoleKey(handle, 28)), R"({"consumed":true,"commits":[],"view":null})");
  EXPECT_EQ(CoreInterface::FlipLanguage(handle, nullptr), nullptr);
  // The "expect" field appears only when the commit carries such a text; the plain key commit in
  // the other tests has none.
  EXPECT_EQ(Take(CoreInterface::FlipLanguage(handle, "ab")),
            R"({"consumed":true,"commits":[{"deleteBefore":2,"text":"flipped","expect":"ab"}],"view":null})");
  EXPECT_EQ(Take(CoreInterface::SelectCandidate(handle, 3)), R"({"consumed":true,"commits":[],"view":null})");
  EXPECT_EQ(session->calls.back(), "select 3");
}

TEST_F(CoreInterfaceTest, FailuresAreLoggedWithTheirPrefixAndTheSessionStaysUsable) {
  // From here each failing call is followed at once by its log check, since Logged sees only the
  // newest entry.
  session->fail = true;
  EXPECT_EQ(CoreInterface::HandleKey(handle, 65, 'a', 0, nullptr, nullptr), nullptr);
  EXPECT_TRUE(Logged("Mac: 入力の処理で例外: std::runtime_error: key failed (in vastrel_handle_key)"));
  EXPECT_EQ(CoreInterface::Commit(handle), nullptr);
  EXPECT_TRUE(Logged("Mac: 入力の処理で例外: std::runtime_error: commit failed"));
  EXPECT_EQ(CoreInterface::RoleKey(handle, 28), nullptr);
  EXPECT_TRUE(Logged("入力の処理で例外: std::logic_error: role failed"));
  EXPECT_EQ(CoreInterface::FlipLanguage(handle, "x"), nullptr);
  EXPECT_TRUE(Logged("Mac: 反転キーの処理で例外: "));
  // The same handle must answer again after four exceptions, so a failure may not leave the
  // session locked or marked as busy.
  session->fail = false;
  EXPECT_NE(Take(CoreInterface::Commit(handle)), "<null>");

  // Replaces the fixture's builder, so any Create after this line in this test would fail.
  SessionFactory::SetBuilder([](SessionParts) -> std::shared_ptr<ISession> { throw std::runtime_error("no data"); });
  EXPECT_EQ(CoreInterface::Create(), nullptr);
  EXPECT_TRUE(Logged("Mac: 初期化できませんでした: std::runtime_error: no data"));

  // The calls below take no handle and reach the services instead. Their failure value is 0 or
  // null, depending on the return type.
  CoreServices::Set(std::make_shared<ThrowingServices>());
  EXPECT_EQ(CoreInterface::ResetConversionLearning(), 0);
  EXPECT_TRUE(Logged("Mac: 変換の学習を消せませんでした: disk full"));
  EXPECT_EQ(CoreInterface::AutoDictionaryEntries(), nullptr);
  EXPECT_TRUE(Logged("Mac: 自動で登録した語を読めませんでした: unreadable"));
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(0, "a", "b"), 0);
  EXPECT_TRUE(Logged("Mac: 自動登録の除外を保存できませんでした: locked"));
  // The path must not be empty, or the interface would answer 0 before the services could throw.
  EXPECT_EQ(CoreInterface::InitMozc("/usr/bin/helper", nullptr), 0);
  EXPECT_TRUE(Logged("Mozc を使えませんでした: std::runtime_error: spawn failed"));
  EXPECT_EQ(CoreInterface::ReloadSettings(), 0);
  EXPECT_TRUE(Logged("Mac: 設定を読み直せませんでした: std::runtime_error: bad settings"));
  EXPECT_EQ(CoreInterface::ImportVastrel(1), nullptr);
  EXPECT_TRUE(Logged("Mac: Vastrel から引き継げませんでした: no access"));
  EXPECT_EQ(CoreInterface::ImportVastrelOnce(), nullptr);
  EXPECT_TRUE(Logged("Mac: Vastrel から引き継げませんでした: no access"));
}

// A host may call one session from several threads: the calls take turns, each whole.
TEST_F(CoreInterfaceTest, CallsOnOneHandleFromSeveralThreadsTakeTurns) {
  std::atomic<int> inside = 0;
  std::atomic<int> mostInside = 0;
  // The hook runs inside the session's key call, so the number of threads in it at one moment is
  // the number of calls overlapping in the session.
  session->onKey = [&] {
    const int now = ++inside;
    // Raises the maximum to this thread's count. A failed exchange reloads seen, so the loop ends
    // once the value is stored or another thread has stored one at least as high. With turns kept
    // it goes from 0 to 1 and stays there.
    for (int seen = mostInside.load(); now > seen && !mostInside.compare_exchange_weak(seen, now);) {
    }
    for (int i = 0; i < 50; ++i) std::this_thread::yield();  // a window another call could fall into
    --inside;
  };
  constexpr int kThreads = 4;
  constexpr int kKeys = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this] {
      for (int i = 0; i < kKeys; ++i) EXPECT_NE(Take(CoreInterface::HandleKey(handle, 65, 'a', 0, nullptr, nullptr)), "<null>");
    });
  // Joining comes first because the checks read a plain vector, and the hook refers to locals of
  // this test.
  for (auto& th : threads) th.join();
  EXPECT_EQ(mostInside.load(), 1) << "two calls ran inside one session at once";
  // 4 threads with 200 keys each make 800. The fake appends without a lock of its own, so the
  // count also relies on the interface keeping the calls apart.
  EXPECT_EQ(session->keys.size(), static_cast<size_t>(kThreads * kKeys));
}

// A host callback that calls back into the session it is serving would find the session
// half-way through a call: the inner call does nothing, and nothing waits for itself.
TEST_F(CoreInterfaceTest, ACallIntoTheSessionFromInsideItsOwnCallIsRefused) {
  std::vector<std::string> inner;
  session->onKey = [&] {
    // Runs on the thread that is still inside HandleKey for this handle. Waiting for the session
    // here would never end, so the refusal has to come at once, as null.
    inner.push_back(Take(CoreInterface::Commit(handle)));
    inner.push_back(Take(CoreInterface::SelectCandidate(handle, 0)));
  };
  EXPECT_EQ(Take(CoreInterface::HandleKey(handle, 65, 'a', 0, nullptr, nullptr)),
            R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"k"}],"view":null})");
  EXPECT_EQ(inner, (std::vector<std::string>{"<null>", "<null>"}));
  EXPECT_TRUE(session->calls.empty()) << "the inner calls did not run";
  // The outer key is still completed and recorded once, untouched by the refused calls.
  EXPECT_EQ(session->keys.size(), 1u);
  session->onKey = nullptr;
  EXPECT_EQ(Take(CoreInterface::Commit(handle)), R"({"consumed":true,"commits":[],"view":null})")
      << "the session serves the next call";
}

TEST_F(CoreInterfaceTest, ListsAndForgetRules) {
  auto services = std::make_shared<ListServices>();
  CoreServices::Set(services);
  // Fields are separated by tabs and entries by line feeds, with no line feed after the last
  // entry.
  EXPECT_EQ(Take(CoreInterface::AutoDictionaryEntries()), "0\tかな\t仮名\n1\thello\thello");
  EXPECT_EQ(Take(CoreInterface::BuiltinPhrases()), "おつ\tお疲れさまです\nよろ\tよろしくお願いします");
  // Kinds outside 0 to 2 and an empty or null word are turned down before the services are asked,
  // which is why forgotten stays empty.
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(3, "a", "b"), 0);
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(-1, "a", "b"), 0);
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(0, "a", ""), 0);
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(0, "a", nullptr), 0);
  EXPECT_TRUE(services->forgotten.empty());
  // A null reading is accepted, and the word takes its place: the services get "hello" for both.
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(1, nullptr, "hello"), 1);
  EXPECT_EQ(CoreInterface::AutoDictionaryForget(2, "かな", "仮名"), 1);
  ASSERT_EQ(services->forgotten.size(), 2u);
  EXPECT_EQ(services->forgotten[0], std::make_tuple(1, std::u16string(u"hello"), std::u16string(u"hello")));
  EXPECT_EQ(services->forgotten[1], std::make_tuple(2, std::u16string(u"かな"), std::u16string(u"仮名")));

  // These services accept any path, so the 0 for a null or empty one is the interface's own
  // refusal.
  EXPECT_EQ(CoreInterface::InitMozc(nullptr, nullptr), 0);
  EXPECT_EQ(CoreInterface::InitMozc("", nullptr), 0);
  EXPECT_EQ(CoreInterface::InitMozc("/opt/helper", nullptr), 1);
  EXPECT_EQ(Take(CoreInterface::ImportVastrel(1)), "{\"applied\":1}");
  // Null without a failure: the one-time import had nothing to report.
  EXPECT_EQ(CoreInterface::ImportVastrelOnce(), nullptr);

  // Succeeds with or without a callback; what changes is whether automatic registration is on.
  EXPECT_EQ(CoreInterface::InitAutoDictionary(&testing::FakeHost::Register), 1);
  EXPECT_EQ(services->autoRegister, true);
  EXPECT_EQ(CoreInterface::InitAutoDictionary(nullptr), 1);
  EXPECT_EQ(services->autoRegister, false);
}

TEST_F(CoreInterfaceTest, SessionPartsFollowTheCallbacksAtCreation) {
  // Describes the handle from SetUp, made while no host callbacks were set: there is no word
  // checker, but a callback converter is still supplied.
  EXPECT_EQ(lastParts.WordChecker, nullptr);
  EXPECT_TRUE(lastParts.AutoSpacing);
  EXPECT_NE(dynamic_cast<CallbackConverter*>(lastParts.Converter.get()), nullptr);

  // The fake host is one shared object, so answers from earlier tests have to be cleared first.
  testing::FakeHost::Get().Reset();
  testing::FakeHost::Get().candidates["か"] = "蚊\n課";
  CoreInterface::Init(nullptr, &testing::FakeHost::Candidates, &testing::FakeHost::IsWord);
  // The parts are put together at creation, so the new callbacks show only in a handle made after
  // Init.
  void* h = CoreInterface::Create();
  EXPECT_NE(dynamic_cast<CallbackWordChecker*>(lastParts.WordChecker.get()), nullptr);
  // Fatal, because calling an empty function object on the next line would throw.
  ASSERT_TRUE(lastParts.MoreCandidates);
  // The host gives its candidates as one text with a line feed between them, and the source splits
  // it into two.
  EXPECT_EQ(lastParts.MoreCandidates(u"か"), (std::vector<std::u16string>{u"蚊", u"課"}));
  CoreInterface::Destroy(h);
}

TEST(CoreInterfaceFixedTest, HandlesCreatedAndDestroyedFromSeveralThreads) {
  // The handles are what is tested here; light sessions keep it quick.
  SessionFactory::SetBuilder([](SessionParts) { return std::make_shared<PassThroughSession>(); });
  // Compared with the count at the end, so handles that exist for other reasons do not matter.
  const size_t before = SessionRegistry::Count();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        void* h = CoreInterface::Create();
        // The answer itself is of no interest, and std::free accepts null as well.
        std::free(CoreInterface::HandleKey(h, 65, 'a', 0, nullptr, nullptr));
        CoreInterface::Destroy(h);
        // Other threads are creating handles meanwhile. If values were reused, this call could
        // land in one of their sessions and return text.
        EXPECT_EQ(CoreInterface::Commit(h), nullptr);
      }
    });
  }
  for (auto& th : threads) th.join();
  SessionFactory::SetBuilder({});
  // 800 handles were made and destroyed, so the registry must be back where it started.
  EXPECT_EQ(SessionRegistry::Count(), before);
}

// Whether `p`, of `size` bytes, went back to the C allocator. The sanitizer poisons freed
// memory; the C library hands a chunk freed by this thread to its next request of that size.
bool Released(char* p, size_t size) {
#if defined(__SANITIZE_ADDRESS__)
  return __asan_address_is_poisoned(p);
#else
  // The size must match the original request, or the allocator may serve this one from a different
  // set of blocks.
  void* again = std::malloc(size);
  std::free(again);
  return again == p;
#endif
}

// What the host releases with vastrel_free goes back to the C allocator; NULL is ignored.
TEST(CoreInterfaceFixedTest, FreeReleasesTheCoresStringsAndIgnoresNull) {
  // Whether a freed block is handed out again depends on what the allocator still caches from
  // earlier tests of this process: with its cache for that size full (filled here on purpose),
  // the block goes elsewhere. So the check runs in a fresh process of this test alone.
  const size_t phrasesSize = [] {
    char* text = CoreInterface::BuiltinPhrases();
    // Counts the terminating zero, as the size is later used for an allocation of the same length.
    // 0 marks a null text.
    const size_t size = text == nullptr ? 0 : std::strlen(text) + 1;
    CoreInterface::Free(text);
    return size;
  }();
  ASSERT_GT(phrasesSize, 0u);
  std::vector<void*> cached;
  // All 16 blocks are held at once before any is freed; freeing each right away could hand out the
  // same block again and again.
  for (int i = 0; i < 16; ++i) cached.push_back(std::malloc(phrasesSize));
  for (void* p : cached) std::free(p);
  // Makes gtest start the test binary anew for each exit check instead of forking this process
  // with its heap as it is.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code: 0 for released, 1 for not released and 2 for no text
  // to test with. Only 0 passes.
  EXPECT_EXIT(
      {
        char* text = CoreInterface::BuiltinPhrases();
        if (text == nullptr) std::exit(2);
        const size_t size = std::strlen(text) + 1;
        CoreInterface::Free(text);
        std::exit(Released(text, size) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The exit is reached only if Free returns; a crash would end the child with a signal and fail
  // the check.
  EXPECT_EXIT(
      {
        CoreInterface::Free(nullptr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vastrel
