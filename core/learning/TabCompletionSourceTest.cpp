/*
 * Checks the Tab completion sources against a snippet file written for each test, a small romaji
 * converter and a fixed clock, so results depend neither on the user's data nor on the current
 * date. The fixture's Find passes the raw text and the reading separately, which lets a test give
 * pairs that a real conversion might not produce. The cases cover matching, hints, switches and
 * their priority, date forms and the export text.
 */
#include "core/learning/TabCompletionSource.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Strings = std::vector<std::u16string>;

// A tiny romaji reader for the tests: whole syllables only, other letters kept.
std::u16string TestKana(std::u16string_view letters) {
  // No key is the start of another, so the order of rows does not affect the result. A new key
  // that begins with an existing one, such as "an" after "a", would have to be placed before it.
  static const std::pair<std::u16string_view, std::u16string_view> kTable[] = {
      {u"tsu", u"つ"}, {u"tu", u"つ"}, {u"ku", u"く"}, {u"e", u"え"}, {u"a", u"あ"}, {u"ri", u"り"},
      {u"ga", u"が"},  {u"to", u"と"}, {u"u", u"う"},  {u"o", u"お"}, {u"yo", u"よ"}, {u"ro", u"ろ"},
  };
  std::u16string out;
  for (size_t i = 0; i < letters.size();) {
    bool matched = false;
    for (const auto& [romaji, kana] : kTable) {
      if (letters.substr(i).starts_with(romaji)) {
        out += kana;
        i += romaji.size();
        matched = true;
        break;
      }
    }
    // Copying the letter keeps the loop moving and leaves a trace of failure in the output: "xyz"
    // comes back unchanged, which makes UserEntries drop its reading.
    if (!matched) out += letters[i++];
  }
  return out;
}

// source_ holds a plain pointer to the store. Members are destroyed in reverse order, so declaring
// store_ first lets it outlive source_.
class TabCompletionSourceTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // Each name has a purpose: Addr tests case, tsukue a second spelling, arigatou a clash with a
    // built-in, xyz a name without a reading, and long the line break and the cut in the hint.
    Write(dir_ / "snippets.json",
          R"({"Addr":"1-2-3 Tokyo","tsukue":"desk text","arigatou":"Thanks!","xyz":"x y z","long":"line one\r\nline two and some more words here"})");
    store_ = std::make_unique<SnippetStore>(dir_ / "snippets.json");
    source_ = std::make_unique<TabCompletionSource>(store_.get(), TestKana);
  }
  std::optional<TabCompletion> Find(std::u16string_view raw, std::u16string_view kana) {
    return source_->Find(raw, kana, now_);
  }
  std::unique_ptr<SnippetStore> store_;
  std::unique_ptr<TabCompletionSource> source_;
  Timestamp now_ = Timestamp::FromCivil(2025, 1, 5, 9, 5);
};

TEST_F(TabCompletionSourceTest, PhrasesMatchWholeNamesAndReadings) {
  struct Case {
    const char16_t* raw;
    const char16_t* kana;
    std::optional<std::u16string> phrase;
  } cases[] = {
      {u"yoro", u"よろ", u"よろしくお願いいたします。"},
      {u"yorosi", u"よろし", std::nullopt},  // readings never match as prefixes
      {u"addr", u"あっdr", u"1-2-3 Tokyo"},
      {u"ADDR", u"", u"1-2-3 Tokyo"},
      {u"Addr", u"", u"1-2-3 Tokyo"},
      {u"tukue", u"つくえ", u"desk text"},  // same reading as the name tsukue
      {u"arigatou", u"ありがとう", u"Thanks!"},  // the snippet hides built-in row 6
      {u"arigatoo", u"ありがとう", u"Thanks!"},
      {u"ryo", u"りょ", u"了解しました。"},
      {u"xy", u"xy", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = Find(c.raw, c.kana);
    if (!c.phrase) {
      // Checks the kind rather than an empty result, since another source may still answer.
      EXPECT_FALSE(found && found->Kind == TabCompletionKind::Phrase) << ToUtf8(c.raw);
      continue;
    }
    ASSERT_TRUE(found) << ToUtf8(c.raw);
    EXPECT_EQ(*found, (TabCompletion{TabCompletionKind::Phrase, {*c.phrase}})) << ToUtf8(c.raw);
  }
  const auto& entries = source_->UserEntries(*store_);
  // Addr and xyz are expected first and last of five although xyz is fourth in the JSON, so the
  // indexes do not follow the order of the file.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0], (TabCompletionSource::UserEntry{u"addr", u"", u"1-2-3 Tokyo"}));  // "あっdr" keeps letters
  EXPECT_EQ(entries[4], (TabCompletionSource::UserEntry{u"xyz", u"", u"x y z"}));
  EXPECT_EQ(&source_->UserEntries(*store_), &entries);
}

TEST_F(TabCompletionSourceTest, HintsAndTheYoroExample) {
  const auto yoro = Find(u"yoro", u"よろ");
  ASSERT_TRUE(yoro);
  EXPECT_EQ(yoro->Hint(), u"Tab → よろしくお願いいたします。");
  const auto longText = Find(u"long", u"");
  ASSERT_TRUE(longText);
  // CR LF shows as one space, and the 30 units end inside "more".
  EXPECT_EQ(longText->Hint(), u"Tab → line one line two and some mor…");
  const auto calc = Find(u"1000*3", u"");
  ASSERT_TRUE(calc);
  EXPECT_EQ(calc->Hint(), u"Tab → 3000　(Tab で次の形)");
}

TEST_F(TabCompletionSourceTest, SwitchesAndPriority) {
  // Raw and kana are the same here because digits and signs have no reading; no phrase matches, so
  // the calculator gets its turn.
  EXPECT_EQ(Find(u"1+2", u"1+2")->Kind, TabCompletionKind::Calculation);
  EXPECT_EQ(Find(u"kyou", u"きょう")->Kind, TabCompletionKind::DateTime);
  EXPECT_FALSE(Find(u"", u"きょう"));

  // Switching off Phrases silences snippets and built-ins together, while dates still answer.
  source_->Phrases = [] { return false; };
  EXPECT_FALSE(Find(u"yoro", u"よろ"));
  EXPECT_FALSE(Find(u"addr", u""));
  EXPECT_TRUE(Find(u"kyou", u"きょう"));
  source_->Phrases = [] { return true; };
  // With only BuiltIns off, the user's own snippet is still found.
  source_->BuiltIns = [] { return false; };
  EXPECT_FALSE(Find(u"yoro", u"よろ"));
  EXPECT_TRUE(Find(u"addr", u""));
  source_->DateTimeAndCalculation = [] { return false; };
  EXPECT_FALSE(Find(u"kyou", u"きょう"));
  EXPECT_FALSE(Find(u"1+2", u"1+2"));

  // With neither a store nor a converter, the built-in phrases still work.
  TabCompletionSource bare(nullptr, nullptr);
  EXPECT_EQ(bare.Find(u"yoro", u"よろ", now_)->Choices.front(), u"よろしくお願いいたします。");
}

// The dates sit on edges: stepping back from 1 March into a leap day, stepping over New Year, and
// a minute before midnight. The times show which forms pad with zeros and which do not.
TEST_F(TabCompletionSourceTest, DateAndTimeForms) {
  struct Case {
    const char16_t* kana;
    Timestamp now;
    Strings expected;
  } cases[] = {
      {u"きのう", Timestamp::FromCivil(2024, 3, 1, 12, 0),
       {u"2024/02/29", u"2月29日(木)", u"2024-02-29", u"2024年2月29日(木)", u"2/29(木)"}},
      {u"きょう", Timestamp::FromCivil(2025, 1, 5, 23, 59),
       {u"2025/01/05", u"1月5日(日)", u"2025-01-05", u"2025年1月5日(日)", u"1/5(日)"}},
      {u"あさって", Timestamp::FromCivil(2024, 12, 31, 0, 0),
       {u"2025/01/02", u"1月2日(木)", u"2025-01-02", u"2025年1月2日(木)", u"1/2(木)"}},
      {u"いま", Timestamp::FromCivil(2025, 1, 5, 0, 7), {u"00:07", u"0時7分", u"2025/01/05 00:07"}},
      {u"いま", Timestamp::FromCivil(2025, 1, 5, 9, 5), {u"09:05", u"9時5分", u"2025/01/05 09:05"}},
  };
  for (const auto& c : cases) EXPECT_EQ(TabCompletionSource::DateTimeCompletions(c.kana, c.now), c.expected) << ToUtf8(c.kana);
  EXPECT_FALSE(TabCompletionSource::DateTimeCompletions(u"らいしゅう", now_));
}

TEST(TabCompletionBuiltInsTest, ExportText) {
  const std::u16string text = TabCompletionSource::BuiltInPhrasesText();
  EXPECT_EQ(TabCompletionSource::BuiltInPhrases().size(), 19u);
  EXPECT_TRUE(text.starts_with(u"よろ\tよろしくお願いいたします。\nよろしく\t"));
  EXPECT_TRUE(text.ends_with(u"\nりょ\t了解しました。"));
  // 19 rows need 18 separators, so this also catches a line break after the last row.
  EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'), 18);
}

}  // namespace
}  // namespace vastrel
