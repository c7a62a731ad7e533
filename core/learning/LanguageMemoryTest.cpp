/*
 * Checks how learned word languages are stored, held back, merged, trimmed and forgotten, through
 * the returned values, the exact JSON and the logged messages. A manual clock stamps the entries,
 * so a test moves it forward wherever the order of use matters. Tests of the rules alone give no
 * path and stay in memory; the others use a file in the temporary folder the base fixture makes
 * for each test. Typed-text logging is on during each test, since the expected messages quote the
 * word.
 */
#include "core/learning/LanguageMemory.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

class LanguageMemoryTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    // The base goes first: it creates dir_ and marks the point in the log from which NewLog
    // counts.
    TempDirTest::SetUp();
    Log::SetRecordText(true);
  }
  void TearDown() override {
    // The setting belongs to the whole process, so it is switched off again before the next test.
    Log::SetRecordText(false);
    TempDirTest::TearDown();
  }
  std::filesystem::path File() const { return dir_ / "languages.json"; }
  // Reads through NewLog, whose ring holds 1000 entries, so comparing sizes works only in tests
  // that log fewer than that.
  std::vector<std::string> Decisions() const {
    std::vector<std::string> out;
    for (const auto& e : NewLog())
      if (e.Level == LogLevel::Decision) out.push_back(e.Message);
    return out;
  }
  ManualClock clock_;
};

// Gives a distinct, letters-only word for each i, as Remember refuses digits. The base-26 digits
// come lowest first: 0 gives "wx", 1 gives "wbx", 26 gives "wabx".
std::u16string Word(int i) {
  std::u16string w = u"w";
  for (; i > 0; i /= 26) w += static_cast<char16_t>(u'a' + i % 26);
  return w + u"x";
}

TEST_F(LanguageMemoryTest, RememberLowerCasesAndRefusesNonLetterWords) {
  LanguageMemory m(File(), clock_);
  m.Remember(u"Hello", true, false);
  const auto* e = m.Find(u"hello");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(*e, (LanguageMemory::Entry{true, clock_.UtcNow(), 1, false}));
  EXPECT_EQ(Decisions(), std::vector<std::string>{"「hello」は次から英語にします (学習)。"});
  EXPECT_EQ(Read(File()), R"({"hello":{"English":true,"Used":"2025-01-31T08:15:42Z","Count":1,"Explicit":false}})");
  EXPECT_FALSE(m.Get(u"Hello"));  // looked up exactly as given
  EXPECT_EQ(m.Get(u"hello"), true);

  // One letter, an apostrophe, an accented letter, a digit and the empty word are each refused
  // even as an explicit choice, leaving count, version and log as they were.
  for (const char16_t* bad : {u"a", u"don't", u"café", u"abc1", u""}) m.Remember(bad, true, true);
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Version(), 1);
  EXPECT_EQ(Decisions().size(), 1u);
}

// The rows pin down who must wait for a second time: a readable word of two letters, unless chosen
// explicitly, and a common Japanese word in any case. A readable word of three letters counts at
// once.
TEST_F(LanguageMemoryTest, NeedsTwiceRule) {
  struct Case {
    const char* name;
    const char16_t* word;
    bool common, readable, explicitFirst;
    bool activeAfterOne;
  } cases[] = {
      {"two letters readable as romaji, accepted", u"to", false, true, false, false},
      {"two letters readable as romaji, explicit", u"to", false, true, true, true},
      {"three letters readable as romaji", u"tea", false, true, false, true},
      {"common Japanese, even when explicit", u"kana", true, false, true, false},
      {"two letters not readable", u"xq", false, false, false, true},
  };
  for (const auto& c : cases) {
    LanguageMemory m(std::nullopt, clock_);
    // Both tests answer with the row's flag whatever the word, so the row alone decides the
    // outcome.
    m.IsCommonJapanese = [&](std::u16string_view) { return c.common; };
    m.IsReadableRomaji = [&](std::u16string_view) { return c.readable; };
    // The log runs on across the rows, so each row counts from here.
    const size_t before = Decisions().size();
    m.Remember(c.word, true, c.explicitFirst);
    EXPECT_EQ(m.Get(std::u16string_view(c.word)).has_value(), c.activeAfterOne) << c.name;
    EXPECT_EQ(m.Entries().front().Active, c.activeAfterOne) << c.name;
    const std::string w = "「" + ToUtf8(c.word) + "」";
    EXPECT_EQ(Decisions().back(), w + (c.activeAfterOne ? "は次から英語にします (学習)。"
                                                        : "はローマ字としても読めるので、もう一度英字にして確定したら英語にします (学習)。"))
        << c.name;
    // Not explicit, so the count of two alone has to release a held word. A word already active
    // logs nothing new, hence one message in total against two.
    m.Remember(c.word, true, false);
    EXPECT_EQ(m.Get(std::u16string_view(c.word)), true) << c.name;
    EXPECT_EQ(Decisions().size(), before + (c.activeAfterOne ? 1 : 2)) << c.name;
    if (!c.activeAfterOne) {
      EXPECT_EQ(Decisions().back(), w + "は次から英語にします (2 回目の学習)。") << c.name;
    }
    // Japanese entries are never held back.
    m.Remember(c.word, false, false);
    EXPECT_EQ(m.Get(std::u16string_view(c.word)), false) << c.name;
  }
}

TEST_F(LanguageMemoryTest, SwitchingLanguageStartsAgainAtOne) {
  LanguageMemory m(std::nullopt, clock_);
  // One of the five is explicit, so the switch below also shows that the flag is dropped along
  // with the count.
  for (int i = 0; i < 5; ++i) m.Remember(u"sushi", true, i == 2);
  EXPECT_EQ(m.Find(u"sushi")->Count, 5);
  m.Remember(u"sushi", false, false);
  EXPECT_EQ(*m.Find(u"sushi"), (LanguageMemory::Entry{false, clock_.UtcNow(), 1, false}));
}

TEST_F(LanguageMemoryTest, LimitsTrimTheLeastRecentlyUsed) {
  LanguageMemory m(std::nullopt, clock_);
  for (int i = 0; i < 3000; ++i) {
    clock_.AdvanceSeconds(1);
    m.Remember(Word(i), true, true);
  }
  clock_.AdvanceSeconds(1);
  // Entry 3001 passes the limit of 3000 and the store is cut to 2700. The 301 oldest go, Word(0)
  // to Word(300), which makes Word(301) the first survivor.
  m.Remember(u"newest", false, false);
  EXPECT_EQ(m.Count(), 2700);
  EXPECT_FALSE(m.Find(Word(300)));
  EXPECT_TRUE(m.Find(Word(301)));

  LanguageMemory other(std::nullopt, clock_);
  for (int i = 0; i < 304; ++i) {
    clock_.AdvanceSeconds(1);
    // The "z" keeps these words apart from those already in m, so all 304 count as new.
    other.Remember(u"z" + Word(i), true, true);
  }
  // A merge cuts only to 3000, not to 2700: 2700 + 304 = 3004, so the four oldest go, Word(301) to
  // Word(304).
  EXPECT_EQ(m.MergeFrom(other, true), 304);
  EXPECT_EQ(m.Count(), 3000);
  EXPECT_FALSE(m.Find(Word(304)));
  EXPECT_TRUE(m.Find(Word(305)));
}

TEST_F(LanguageMemoryTest, MergeRules) {
  const Timestamp t0 = clock_.UtcNow();
  // One tick is the smallest step, so the rows test the exact border between newer and equal.
  const Timestamp older{t0.Ticks - 1}, newer{t0.Ticks + 1};
  using E = LanguageMemory::Entry;
  struct Case {
    const char* name;
    E mine;
    E theirs;
    int count;
    E result;
  } cases[] = {
      {"other language, same time", {true, t0, 1, false}, {false, t0, 4, true}, 0, {true, t0, 1, false}},
      {"other language, newer", {true, t0, 3, true}, {false, newer, 1, false}, 1, {false, newer, 1, false}},
      {"same language, larger count", {true, t0, 1, false}, {true, older, 3, false}, 1, {true, t0, 3, false}},
      {"same language, newer", {true, t0, 5, false}, {true, newer, 1, false}, 1, {true, newer, 5, false}},
      {"same language, explicit", {true, t0, 2, false}, {true, t0, 2, true}, 1, {true, t0, 2, true}},
      {"same language, nothing better", {true, t0, 2, true}, {true, older, 1, false}, 0, {true, t0, 2, true}},
  };
  for (const auto& c : cases) {
    // The entries are written as JSON because Remember starts a count at 1 and stamps the clock's
    // time, while the rows need free values. "Later" is an unknown member that loading must skip,
    // and "fresh" has no members, so it loads with defaults.
    Write(dir_ / "mine.json", "{\"word\":{\"English\":" + std::string(c.mine.English ? "true" : "false") +
                                  ",\"Used\":\"" + c.mine.Used.ToIsoUtc() + "\",\"Count\":" + std::to_string(c.mine.Count) +
                                  ",\"Explicit\":" + (c.mine.Explicit ? "true" : "false") + "}}");
    Write(dir_ / "theirs.json", "{\"word\":{\"English\":" + std::string(c.theirs.English ? "true" : "false") +
                                    ",\"Used\":\"" + c.theirs.Used.ToIsoUtc() + "\",\"Count\":" +
                                    std::to_string(c.theirs.Count) + ",\"Explicit\":" +
                                    (c.theirs.Explicit ? "true" : "false") + ",\"Later\":\"x\"},\"fresh\":{}}");
    LanguageMemory mine(dir_ / "mine.json", clock_);
    LanguageMemory theirs(dir_ / "theirs.json", clock_);
    // Also shows that a difference of one tick survives being written as text and read back.
    ASSERT_EQ(*mine.Find(u"word"), c.mine) << c.name;
    const std::string before = Read(dir_ / "mine.json");
    EXPECT_EQ(mine.MergeFrom(theirs, false), c.count + 1) << c.name;  // "fresh" is always new
    EXPECT_EQ(Read(dir_ / "mine.json"), before) << c.name;
    EXPECT_EQ(mine.Version(), 0) << c.name;
    // The same number as the trial run above proves that run left memory alone too; otherwise
    // "fresh" would no longer be new here.
    EXPECT_EQ(mine.MergeFrom(theirs, true), c.count + 1) << c.name;
    EXPECT_EQ(*mine.Find(u"word"), c.result) << c.name;
    EXPECT_EQ(*mine.Find(u"fresh"), (E{false, Timestamp{0}, 0, false})) << c.name;
    EXPECT_EQ(mine.Entries().back().Count, 1) << c.name;  // a stored 0 is shown as 1
    EXPECT_EQ(mine.Version(), 1) << c.name;
  }
}

// "yes" is a string where a boolean belongs. That one wrong type rejects the whole file, and its
// bytes are kept under ".broken".
TEST_F(LanguageMemoryTest, UnreadableFileGivesAnEmptyMemoryAndABrokenCopy) {
  Write(File(), R"({"hello":{"English":"yes"}})");
  LanguageMemory m(File(), clock_);
  EXPECT_EQ(m.Count(), 0);
  ASSERT_EQ(NewWarnings().size(), 1u);
  EXPECT_TRUE(NewWarnings()[0].starts_with("英語 / 日本語の学習データを読めませんでした: "));
  EXPECT_EQ(Read(WithSuffix(File(), ".broken")), R"({"hello":{"English":"yes"}})");
}

TEST_F(LanguageMemoryTest, RemoveClearAndForgetSince) {
  LanguageMemory m(File(), clock_);
  m.Remember(u"alpha", true, false);
  clock_.AdvanceSeconds(1);
  m.Remember(u"beta", true, false);
  const int v = m.Version();
  const std::u16string none[] = {u"gamma"};
  m.Remove(none);
  EXPECT_EQ(m.Version(), v);
  // The limit is inclusive: beta was used at exactly this time and goes, alpha one second earlier
  // and stays.
  EXPECT_EQ(m.ForgetSince(clock_.UtcNow()), 1);
  EXPECT_EQ(m.Version(), v + 1);
  EXPECT_TRUE(m.Find(u"alpha"));
  m.Clear();
  // Clearing writes an empty object and leaves the file in place.
  EXPECT_EQ(Read(File()), "{}");
}

}  // namespace
}  // namespace vastrel
