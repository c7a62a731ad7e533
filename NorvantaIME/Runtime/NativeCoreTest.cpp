#include "NorvantaIME/Runtime/NativeCore.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// The stand-in core's own controls, reached through the same loaded library.
struct FakeCoreControls {
  explicit FakeCoreControls(const char* path) : handle(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    setReply = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "fake_core_set_reply"));
    setList = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "fake_core_set_list"));
    frees = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_frees"));
    commits = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_commits"));
    lastVk = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_last_vk"));
    lastScalar = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_last_scalar"));
    lastModifiers = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_last_modifiers"));
    lastBeforeNull = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_last_before_null"));
    lastAfterNull = reinterpret_cast<int (*)()>(dlsym(handle, "fake_core_last_after_null"));
    lastBefore = reinterpret_cast<const char* (*)()>(dlsym(handle, "fake_core_last_before"));
    reset = reinterpret_cast<void (*)()>(dlsym(handle, "fake_core_reset"));
    reset();
  }
  void* handle;
  void (*setReply)(const char*);
  void (*setList)(const char*);
  int (*frees)();
  int (*commits)();
  int (*lastVk)();
  int (*lastScalar)();
  int (*lastModifiers)();
  int (*lastBeforeNull)();
  int (*lastAfterNull)();
  const char* (*lastBefore)();
  void (*reset)();
};

constexpr const char* kReply = R"({"consumed":true,"commits":[{"deleteBefore":0,"text":"x"}],"view":null})";

TEST(NativeCoreTest, TheBundledCoreBindsAllNamesAndAnswers) {
  const testing::TestFolder folder;
  const std::string data = (folder.path() / "data").string();
  fs::create_directories(data);
  setenv("VASTREL_DATA_DIR", data.c_str(), 1);  // before the core first looks for its folder
  // A private copy of the bundle's core: the core fixes its data folder when it first looks for it,
  // so a copy another test of this process already loaded would answer with that test's folder.
  const fs::path copy = folder.path() / "libVastrelNative.so";
  fs::copy_file(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", copy,
                fs::copy_options::overwrite_existing);
  platform::FakeSystemLog log;
  NativeCore core(copy.string(), log);
  ASSERT_TRUE(core.isLoaded());
  EXPECT_EQ(core.boundCount(), 22);
  registerHostCallbacks(core);
  SessionHandle session = core.createSession();
  ASSERT_NE(session, nullptr);
  core.setAppKind(session, AppKind::code);
  const auto key = core.handleKey(session, 65, 'a', 0, u"今日は", u"");
  ASSERT_TRUE(key.has_value());
  EXPECT_TRUE(core.commit(session).has_value());
  core.flipLanguage(session, std::nullopt);  // with nothing composed the core may answer nothing
  EXPECT_TRUE(core.handleMultiScalar(session, u"ab").has_value());
  core.destroySession(session);
  EXPECT_EQ(core.dataDirectory(), data);
  EXPECT_TRUE(log.lines().empty());
}

TEST(NativeCoreTest, AMissingLibraryIsLoggedAndEveryOperationGivesNoResult) {
  platform::FakeSystemLog log;
  const std::string path = "/nonexistent/Frameworks/libVastrelNative.so";
  NativeCore core(path, log);
  EXPECT_FALSE(core.isLoaded());
  EXPECT_EQ(core.boundCount(), 0);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Norvanta: " + path + " を読み込めませんでした: ", 0), 0u) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("No such file"), std::string::npos);

  EXPECT_EQ(core.createSession(), nullptr);
  int dummy = 0;
  EXPECT_FALSE(core.handleKey(&dummy, 65, 'a', 0, u"", u"").has_value());
  EXPECT_FALSE(core.commit(&dummy).has_value());
  EXPECT_FALSE(core.selectCandidate(&dummy, 0).has_value());
  EXPECT_FALSE(core.flipLanguage(&dummy, u"x").has_value());
  EXPECT_FALSE(core.handleMultiScalar(&dummy, u"\u0301").has_value());
  EXPECT_FALSE(core.dataDirectory().has_value());
  EXPECT_TRUE(core.autoDictionaryEntries().empty());
  EXPECT_TRUE(core.builtInPhrases().empty());
  EXPECT_FALSE(core.autoDictionaryForget(AutoWord{AutoWordKind::english, u"a", u"a"}));
  EXPECT_FALSE(core.importVastrel(false).has_value());
  core.destroySession(&dummy);
  core.setAppKind(&dummy, AppKind::ai);
  core.reloadSettings();
  registerHostCallbacks(core);  // nothing bound: nothing called
}

TEST(NativeCoreTest, ALibraryMissingSymbolsBindsWhatItHas) {
  platform::FakeSystemLog log;
  NativeCore core(FAKE_CORE_WITH_FREE_PATH, log);
  FakeCoreControls fake(FAKE_CORE_WITH_FREE_PATH);
  ASSERT_TRUE(core.isLoaded());
  EXPECT_EQ(core.boundCount(), 8);
  EXPECT_EQ(core.functions().initFunction, nullptr);
  SessionHandle session = core.createSession();
  ASSERT_NE(session, nullptr);
  EXPECT_FALSE(core.selectCandidate(session, 1).has_value());
  EXPECT_FALSE(core.flipLanguage(session, u"abc").has_value());
  EXPECT_FALSE(core.autoDictionaryForget(AutoWord{}));
  registerHostCallbacks(core);
  EXPECT_TRUE(log.lines().empty());  // missing names are silent
}

TEST(NativeCoreTest, EveryReplyIsReleasedExactlyOnceReadableOrNot) {
  platform::FakeSystemLog log;
  NativeCore core(FAKE_CORE_WITH_FREE_PATH, log);
  FakeCoreControls fake(FAKE_CORE_WITH_FREE_PATH);
  SessionHandle session = core.createSession();

  fake.setReply(kReply);
  auto good = core.handleKey(session, 65, 'A', 1, u"前の文", std::nullopt);
  ASSERT_TRUE(good.has_value());
  EXPECT_EQ(good->commits[0].text, u"x");
  EXPECT_EQ(fake.frees(), 1);
  EXPECT_EQ(fake.lastVk(), 65);
  EXPECT_EQ(fake.lastScalar(), 'A');
  EXPECT_EQ(fake.lastModifiers(), 1);
  EXPECT_STREQ(fake.lastBefore(), "前の文");
  EXPECT_EQ(fake.lastBeforeNull(), 0);
  EXPECT_EQ(fake.lastAfterNull(), 1);

  fake.setReply(R"({"consumed":true,"commits":[],"view":{"text":"a","hint":null}})");
  EXPECT_FALSE(core.commit(session).has_value());
  EXPECT_EQ(fake.frees(), 2);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Norvanta: 結果を読めませんでした: ", 0), 0u) << log.lines()[0];

  fake.setReply(nullptr);  // a null reply: nothing to release
  EXPECT_FALSE(core.commit(session).has_value());
  EXPECT_EQ(fake.frees(), 2);
}

TEST(NativeCoreTest, WithoutVastrelFreeTextsAreStillRead) {
#if defined(__SANITIZE_ADDRESS__)
  // A core without vastrel_free cannot take its texts back: they are leaked on purpose.
  __lsan::ScopedDisabler keepLeaks;
#endif
  platform::FakeSystemLog log;
  NativeCore core(FAKE_CORE_NO_FREE_PATH, log);
  FakeCoreControls fake(FAKE_CORE_NO_FREE_PATH);
  EXPECT_EQ(core.boundCount(), 7);
  fake.setReply(kReply);
  EXPECT_TRUE(core.commit(core.createSession()).has_value());
  fake.setList("/data/dir");
  EXPECT_EQ(core.dataDirectory(), "/data/dir");
}

TEST(NativeCoreTest, KeysWithSeveralCharacters) {
  platform::FakeSystemLog log;
  NativeCore core(FAKE_CORE_WITH_FREE_PATH, log);
  FakeCoreControls fake(FAKE_CORE_WITH_FREE_PATH);
  fake.setReply(kReply);
  SessionHandle session = core.createSession();

  EXPECT_TRUE(core.handleMultiScalar(session, u"\u0301e").has_value());  // a combining mark goes as a key
  EXPECT_EQ(fake.lastVk(), 7);
  EXPECT_EQ(fake.lastScalar(), 0x301);
  EXPECT_EQ(fake.lastModifiers(), 0);
  EXPECT_EQ(fake.lastBeforeNull(), 1);
  EXPECT_EQ(fake.lastAfterNull(), 1);
  EXPECT_EQ(fake.commits(), 0);
  core.handleMultiScalar(session, u"\u20DD");  // enclosing mark
  EXPECT_EQ(fake.lastScalar(), 0x20DD);
  core.handleMultiScalar(session, u"\U0001D165");  // a spacing mark beyond the BMP
  EXPECT_EQ(fake.lastScalar(), 0x1D165);

  for (const char16_t* chars : {u"ab", u"", u"´a"}) {
    const int before = fake.commits();
    EXPECT_TRUE(core.handleMultiScalar(session, chars).has_value());
    EXPECT_EQ(fake.commits(), before + 1);
  }
}

TEST(NativeCoreTest, AutomaticWordAndPhraseLists) {
  platform::FakeSystemLog log;
  NativeCore core(FAKE_CORE_WITH_FREE_PATH, log);
  FakeCoreControls fake(FAKE_CORE_WITH_FREE_PATH);
  fake.setList("1\tfoo\tbar\tbaz\n0\t\tword\n\n3\tx\ty\na\tx\ty\n1\tx\n1\tx\t\n+2\tかな\t仮名\n 1\tx\ty\n");
  EXPECT_EQ(core.autoDictionaryEntries(), (std::vector<AutoWord>{{AutoWordKind::english, u"foo", u"bar\tbaz"},
                                                                  {AutoWordKind::word, u"", u"word"},
                                                                  {AutoWordKind::japanese, u"かな", u"仮名"}}));
  EXPECT_EQ(fake.frees(), 1);

  fake.setList("a\tb\tc\n\tabc\tdef\nabc\nabc\t\n\t\t\nよろ\tよろしくお願いします");
  EXPECT_EQ(core.builtInPhrases(),
            (Pairs{{u"a", u"b\tc"}, {u"abc", u"def"}, {u"よろ", u"よろしくお願いします"}}));
}

}  // namespace
}  // namespace norvanta
