// The self-check typing driver and the input-check file mode, against a stand-in core.
#include "NorvantaIME/Runtime/SelfCheckDriver.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
  // Each key lists virtual key, code unit and modifiers. "a" and "A" share key 65 and differ in
  // the other two; characters outside the table and the ASCII letters and digits keep key 7.
  // "\r\n" arrives as a single cluster, so it does not match the "\n" entry.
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
  // The edit removes one unit, the "b", and inserts "X"; the key was not consumed, so "c" follows
  // it.
  applyReply(text, SessionResult{false, {{1, u"X"}}, std::nullopt}, u"c");
  EXPECT_EQ(text, u"aXc");  // committed text, then the key itself
  applyReply(text, std::nullopt, u"d");
  EXPECT_EQ(text, u"aXcd");

  std::u16string emoji = u"ab😊";  // two letters and a pair: four units
  applyReply(emoji, SessionResult{true, {{2, u""}}, std::nullopt}, u"x");
  EXPECT_EQ(emoji, u"ab");
  std::u16string cut = u"ab😊";
  // Removing one unit would stop between the halves of the emoji, so the deletion widens to both
  // and leaves "ab".
  applyReply(cut, SessionResult{true, {{1, u""}}, std::nullopt}, u"x");
  EXPECT_EQ(cut, u"ab") << "half a pair was left";
  std::u16string all = u"ab";
  // A deletion count beyond the text, 10 against two units, empties it before "z" is inserted.
  applyReply(all, SessionResult{true, {{10, u"z"}}, std::nullopt}, u"x");
  EXPECT_EQ(all, u"z");
}

TEST(SameTextTest, CanonicalEquivalence) {
  // The right side is an "e" followed by a combining acute accent: different units, but the same
  // text once both are in NFC.
  EXPECT_TRUE(sameText(u"é", u"e\u0301"));
  EXPECT_TRUE(sameText(u"が", u"か\u3099"));
  EXPECT_FALSE(sameText(u"e", u"é"));
  EXPECT_FALSE(sameText(u"ｶ", u"カ"));  // compatibility forms differ
}

TEST(ParseInputChecksTest, LinesTabsAndComments) {
  const auto file = parseInputChecks("# comment\n\nno tab here\nabc\t\n a\tb\tc\n #x\ty\nlast\tend");
  const std::vector<InputCheck> expected = {{u"abc", u""}, {u" a", u"b\tc"}, {u" #x", u"y"}, {u"last", u"end"}};
  EXPECT_EQ(file.checks, expected);
  const std::vector<std::pair<size_t, std::string>> withoutTab = {{3, "no tab here"}};
  EXPECT_EQ(file.linesWithoutTab, withoutTab);
}

// The stand-in core answers every key with the reply set here.
class InputChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `core` is given the same path, and dlopen returns the already loaded library for a file
    // opened twice, so a reply set through this handle is the one `core` meets.
    handle = dlopen(FAKE_CORE_WITH_FREE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    setReply = reinterpret_cast<void (*)(const char*)>(dlsym(handle, "fake_core_set_reply"));
    // Every key swallowed, nothing committed: the produced text stays empty.
    setReply(R"({"consumed":true,"commits":[],"view":null})");
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the function was never looked up.
    // Otherwise the reply is cleared, so it does not carry over into the next test.
    if (setReply != nullptr) setReply(nullptr);
  }
  std::string run(const std::string& content, int* status) {
    // The folder is a local of this method, so it lives until the check has read the file.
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
    // The stream's buffer and size are only dependable after a flush or close, so the close comes
    // before the copy. The buffer then belongs to the caller and is released with free.
    std::fclose(out);
    std::string text(buffer, size);
    free(buffer);
    return text;
  }

  void* handle = nullptr;
  void (*setReply)(const char*) = nullptr;
  // Declared before `core`, which takes it in its constructor: members are initialised in
  // declaration order.
  platform::FakeSystemLog log;
  NativeCore core{FAKE_CORE_WITH_FREE_PATH, log};
};

TEST_F(InputChecksTest, OneFailureOfThree) {
  int status = -1;
  // The core swallows every key, so the produced text is empty and only checks expecting nothing
  // pass: "a" and "d" do, "b" does not. The "#c" line is a comment and is missing from the total,
  // which gives 2/3.
  const auto out = run("a\t\nb\tb\n#c\tc\nd\t\n", &status);
  EXPECT_EQ(out, "PASS a\nFAIL b\nexpected: b; actual: \nPASS d\n2/3 input checks passed\n");
  EXPECT_EQ(status, 1);
  EXPECT_EQ(run("a\t\n", &status), "PASS a\n1/1 input checks passed\n");
  EXPECT_EQ(status, 0);
}

// A line without its tab is named with its number, is not typed, and fails the run even when
// every check passed.
TEST_F(InputChecksTest, LineWithoutTabIsReported) {
  int status = -1;
  const auto out = run("a\t\n\nno tab\n", &status);
  EXPECT_EQ(out,
            "line 3 has no tab between the typed text and the expected text: no tab\n"
            "PASS a\n1/1 input checks passed\n");
  EXPECT_EQ(status, 1);
}

TEST_F(InputChecksTest, NothingToCheckSaysSo) {
  testing::TestFolder folder;
  // An empty file and one with only comments and blanks are treated alike: status 1, so a run that
  // checked nothing cannot pass for a success.
  for (const std::string content : {"", "# only a comment\n\n"}) {
    const auto file = folder.path() / "inputs.txt";
    testing::writeFile(file, content);
    int status = -1;
    EXPECT_EQ(runWith(file.string(), &status),
              file.string() + " holds no input checks (lines of typed text, a tab and the expected text)\n"
              "0/0 input checks passed\n") << content;
    EXPECT_EQ(status, 1);
  }
}

// Files that cannot be read: one line and status 1, nothing typed. A folder used to end the
// program with an uncaught exception.
TEST_F(InputChecksTest, UnreadableFiles) {
  testing::TestFolder folder;
  const auto notUtf8 = folder.path() / "latin1.txt";
  // 0xE9 announces a three-byte UTF-8 sequence, but a tab follows instead of a continuation byte,
  // so the text is not valid UTF-8.
  testing::writeFile(notUtf8, "caf\xE9\tcafe\n");
  const auto locked = folder.path() / "locked.txt";
  testing::writeFile(locked, "a\t\n");
  std::filesystem::permissions(locked, std::filesystem::perms::none);
  // Root reads it all the same; then that case says nothing.
  std::FILE* probe = std::fopen(locked.c_str(), "r");
  // Opening the file despite its cleared permissions shows that this user is not bound by them, so
  // no "Permission denied" can be expected.
  const bool rootReadsAnything = probe != nullptr;
  if (probe != nullptr) std::fclose(probe);
  struct Case {
    std::string path;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"/nonexistent/inputs.txt", "No such file or directory"},
      {folder.path().string(), "Is a directory"},
      {notUtf8.string(), "the file is not UTF-8 text"},
  };
  if (!rootReadsAnything) cases.push_back({locked.string(), "Permission denied"});
  for (const auto& c : cases) {
    int status = -1;
    // The whole output is compared, so a PASS, FAIL or summary line after the message would fail
    // the test.
    EXPECT_EQ(runWith(c.path, &status), "Input check file could not be read: " + c.reason + " (" + c.path + ")\n");
    EXPECT_EQ(status, 1) << c.path;
  }
}

TEST(TypeIntoSessionTest, WithoutACoreEveryKeyPassesThrough) {
  platform::FakeSystemLog log;
  const NativeCore missing("/nonexistent/libVastrelNative.so", log);
  // The library path does not exist, so no key function is bound and the null session is never
  // handed to a core. Each character, the surrogate pair included, is appended as typed.
  const auto typed = typeIntoSession(missing, u"Ab😊\n", nullptr);
  EXPECT_EQ(typed.produced, u"Ab😊\n");
  EXPECT_FALSE(typed.last.has_value());
  // An empty text has no characters, so the loop never runs.
  EXPECT_EQ(typeIntoSession(missing, u"", nullptr).produced, u"");
}

}  // namespace
}  // namespace norvanta
