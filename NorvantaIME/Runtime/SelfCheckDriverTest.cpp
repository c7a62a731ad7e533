// The self-check typing driver and the input-check file mode, against a stand-in core.
#include "NorvantaIME/Runtime/SelfCheckDriver.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "NorvantaIME/Runtime/InputChecks.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

TEST(SyntheticKeyTest, KeysOfCharacters) {
  struct Case {
    std::u16string character;
    SyntheticKey key;
  };
  const Case cases[] = {
      {u"A", {65, 65, 1}},         {u"a", {65, 97, 0}},         {u"7", {55, 55, 0}},
      {u" ", {32, 32, 0}},         {u"\n", {13, 10, 0}},        {u"\t", {9, 9, 0}},
      {u",", {188, 44, 0}},        {u".", {190, 46, 0}},        {u"-", {189, 45, 0}},
      {u"/", {191, 47, 0}},        {u"[", {219, 91, 0}},        {u"]", {221, 93, 0}},
      {u"*", {7, 42, 0}},          {u";", {7, 59, 0}},          {u"あ", {7, 0x3042, 0}},
      {u"😊", {7, 0xD83D, 0}},     {u"\r\n", {7, 13, 0}},       {u"É", {7, 0xC9, 1}},
      {u"é", {7, 0xE9, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(syntheticKeyFor(c.character), c.key) << platform::utf16ToUtf8(c.character);
}

TEST(ApplyReplyTest, EditsThenTheKeyUnlessConsumed) {
  std::u16string text = u"ab";
  applyReply(text, SessionResult{false, {{1, u"X"}}, std::nullopt}, u"c");
  EXPECT_EQ(text, u"aXc");  // committed text, then the key itself
  applyReply(text, std::nullopt, u"d");
  EXPECT_EQ(text, u"aXcd");

  std::u16string emoji = u"ab😊";  // two letters and a pair: four units
  applyReply(emoji, SessionResult{true, {{2, u""}}, std::nullopt}, u"x");
  EXPECT_EQ(emoji, u"ab");
  std::u16string cut = u"ab😊";
  applyReply(cut, SessionResult{true, {{1, u""}}, std::nullopt}, u"x");
  EXPECT_EQ(cut, u"ab") << "half a pair was left";
  std::u16string all = u"ab";
  applyReply(all, SessionResult{true, {{10, u"z"}}, std::nullopt}, u"x");
  EXPECT_EQ(all, u"z");
}

TEST(SameTextTest, CanonicalEquivalence) {
  EXPECT_TRUE(sameText(u"é", u"e\u0301"));
  EXPECT_TRUE(sameText(u"が", u"か\u3099"));
  EXPECT_FALSE(sameText(u"e", u"é"));
  EXPECT_FALSE(sameText(u"ｶ", u"カ"));  // compatibility forms differ
}

TEST(ParseInputChecksTest, LinesTabsAndComments) {
  const auto checks = parseInputChecks("# comment\n\nno tab here\nabc\t\n a\tb\tc\n #x\ty\nlast\tend");
  const std::vector<InputCheck> expected = {{u"abc", u""}, {u" a", u"b\tc"}, {u" #x", u"y"}, {u"last", u"end"}};
  EXPECT_EQ(checks, expected);
}

// The stand-in core answers every key with the reply set here.
class InputChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = dlopen(FAKE_CORE_WITH_FREE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    setReply = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "fake_core_set_reply"));
    // Every key swallowed, nothing committed: the produced text stays empty.
    setReply(R"({"consumed":true,"commits":[],"view":null})");
  }
  void TearDown() override {
    if (setReply != nullptr) setReply(nullptr);
  }
  std::string run(const std::string& content, int* status) {
    testing::TestFolder folder;
    const auto file = folder.path() / "inputs.txt";
    testing::writeFile(file, content);
    return runWith(file.string(), status);
  }
  std::string runWith(const std::string& path, int* status) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    *status = runInputChecks(path, core, out);
    std::fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
  }

  void* handle = nullptr;
  void (*setReply)(const char*) = nullptr;
  platform::FakeSystemLog log;
  NativeCore core{FAKE_CORE_WITH_FREE_PATH, log};
};

TEST_F(InputChecksTest, OneFailureOfThree) {
  int status = -1;
  const auto out = run("a\t\nb\tb\n#c\tc\nno tab\nd\t\n", &status);
  EXPECT_EQ(out, "PASS a\nFAIL b\nexpected: b; actual: \nPASS d\n2/3 input checks passed\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run("a\t\n", &status), "PASS a\n1/1 input checks passed\n");
  EXPECT_EQ(status, 0);
}

TEST_F(InputChecksTest, NothingToCheckOrNoFileFails) {
  int status = -1;
  EXPECT_EQ(run("# only a comment\n\n", &status), "0/0 input checks passed\n");
  EXPECT_EQ(status, 1);
  const auto out = runWith("/nonexistent/inputs.txt", &status);
  EXPECT_EQ(out.rfind("Input check file could not be read: ", 0), 0u) << out;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run("caf\xE9\tcafe\n", &status).rfind("Input check file could not be read: ", 0), 0u);
}

TEST(TypeIntoSessionTest, WithoutACoreEveryKeyPassesThrough) {
  platform::FakeSystemLog log;
  const NativeCore missing("/nonexistent/libVastrelNative.so", log);
  const auto typed = typeIntoSession(missing, u"Ab😊\n", nullptr);
  EXPECT_EQ(typed.produced, u"Ab😊\n");
  EXPECT_FALSE(typed.last.has_value());
  EXPECT_EQ(typeIntoSession(missing, u"", nullptr).produced, u"");
}

}  // namespace
}  // namespace norvanta
