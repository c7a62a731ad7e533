/*
 * Checks look-up, parsing and loading against small fixture lists, hand-filled dictionaries and
 * user files in temporary folders. Fixture() goes through the Load overload that takes a reader,
 * so the tables shared across the process play no part. Expected lists fix the order as well as
 * the content, and several tests rely on the fixture's total of 11 readings.
 */
#include "core/dictionaries/CandidateDictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vastrel::testing::FixturePackaged;
using vastrel::testing::LogCapture;
using vastrel::testing::TempDir;
using Strings = std::vector<std::u16string>;

CandidateDictionary Fixture(const std::optional<std::filesystem::path>& user = std::nullopt) {
  return CandidateDictionary::Load(user, FixturePackaged());
}

// One reading with the result expected from each table; an empty list means that no prefix matched
// there.
struct LookupCase {
  const char* name;
  std::u16string reading;
  Strings words;
  Strings emoji;
};

TEST(CandidateDictionaryTest, OneTableLookupWithEndings) {
  const auto d = Fixture();
  // For はしからは the split before は leaves はしから, which is unlisted, and the split after はし leaves
  // からは, which is not one ending. はしご finds no words because ご is no ending, yet the emoji table
  // lists it whole.
  const LookupCase cases[] = {
      {"listed reading", u"はし", {u"橋", u"箸", u"端", u"嘴"}, {u"🍜", u"🥡", u"🥢", u"🌉"}},
      {"particle carried over", u"はしを", {u"橋を", u"箸を", u"端を", u"嘴を"}, {u"🍜を", u"🥡を", u"🥢を", u"🌉を"}},
      {"two-character ending", u"はしから", {u"橋から", u"箸から", u"端から", u"嘴から"}, {u"🍜から", u"🥡から", u"🥢から", u"🌉から"}},
      {"rest that is no single ending", u"はしからは", {}, {}},
      {"unlisted longer reading, no 1-char prefix", u"はしご", {}, {u"🪜"}},
      {"one-character reading alone", u"い", {u"位", u"胃", u"井", u"意"}, {}},
      {"one-character prefix of a longer reading", u"いを", {}, {}},
      {"empty reading", u"", {}, {}},
      {"katakana is another key", u"ハシ", {}, {}},
      {"symbol reading", u".", {u"。", u"．"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.LookupWords(c.reading), c.words);
    EXPECT_EQ(d.LookupEmoji(c.reading), c.emoji);
  }
}

TEST(CandidateDictionaryTest, LongerListedKeyWinsOverEnding) {
  CandidateDictionary d;
  // Without the はしを line, the same reading would give 橋を and 箸を through the ending を.
  d.AddText(u"はし 橋 箸\nはしを 端を\n");
  EXPECT_THAT(d.LookupWords(u"はしを"), ElementsAre(u"端を"));
}

TEST(CandidateDictionaryTest, CombinedLookupPutsWordsFirstAndDropsRepeats) {
  CandidateDictionary d;
  d.AddText(u"はし 橋 箸 🥢\n");
  d.AddTabText(u"はし\t🍜\t🥢\n");
  // 🥢 is in both tables and keeps its place among the words, so only 🍜 is added after them.
  EXPECT_THAT(d.Lookup(u"はし"), ElementsAre(u"橋", u"箸", u"🥢", u"🍜"));
  // Each table splits on its own: only the emoji table knows はしご.
  d.AddTabText(u"はしご\t🪜\n");
  EXPECT_THAT(d.Lookup(u"はしごを"), ElementsAre(u"🪜を"));
}

TEST(CandidateDictionaryTest, SpaceListLineRules) {
  CandidateDictionary d;
  // The comment cuts the first え line down to 絵, and the second one adds only 重. Lines with a
  // reading but no candidate leave no entry, hence the count of 2.
  d.AddText(u"ぽつん #ぽつり\r\nあ　亜 阿\tア\r\nひとつ\n\nえ 絵 #柄\nえ 絵 重\n");
  EXPECT_FALSE(d.Contains(u"ぽつん"));  // one piece before the comment
  EXPECT_FALSE(d.Contains(u"ひとつ"));
  EXPECT_THAT(d.LookupWords(u"あ"), ElementsAre(u"亜", u"阿", u"ア"));  // U+3000, tab and CR split
  EXPECT_THAT(d.LookupWords(u"え"), ElementsAre(u"絵", u"重"));         // merged, no repeat
  EXPECT_EQ(d.Count(), 2);
}

TEST(CandidateDictionaryTest, TabListKeepsEmoticonsWhole) {
  const auto d = Fixture();
  EXPECT_THAT(d.LookupEmoji(u"えがお"), ElementsAre(u"😊", u"(´▽｀)", u"(#^.^#)"));
  EXPECT_THAT(d.LookupEmoji(u"わらい"), ElementsAre(u"( ^ω^ )", u"(# ^ ^ #)"));
  // If '#' were sought only at the very start of the raw line, this indented text would have
  // become a reading.
  EXPECT_FALSE(d.Contains(u"# indented comment"));
}

TEST(CandidateDictionaryTest, LoadsEveryPackagedListWithoutUserFolder) {
  const auto d = Fixture();
  EXPECT_THAT(d.LookupWords(u"りなっくす"), ElementsAre(u"Linux"));
  EXPECT_THAT(d.LookupWords(u"ぎっとはぶ"), ElementsAre(u"GitHub"));
  EXPECT_THAT(d.LookupWords(u"とうてん"), ElementsAre(u"読点", u"当店", u"、"));
  // Words: はし あつい い とうてん . りなっくす わいふぁい ぎっとはぶ; emoji only: えがお わらい はしご.
  EXPECT_EQ(d.Count(), 11);
}

TEST(CandidateDictionaryTest, MissingPackagedListFailsTheLoad) {
  TempDir empty;
  // An empty folder stands in for the packaged lists. Unlike a failing user file, this error
  // reaches the caller.
  EXPECT_THROW(CandidateDictionary::Load(std::nullopt, FixturePackaged(empty.path())), std::logic_error);
}

TEST(CandidateDictionaryTest, UserFilesExtendThePackagedLists) {
  TempDir user;
  // The first three bytes are a UTF-8 byte-order mark. Left in place, they would become part of
  // the first reading, and はし棒 would not turn up under はし.
  user.Write("candidates.txt", "\xEF\xBB\xBFはし 箸 はし棒\nくるま 車\n");
  user.Write("emoji.txt", "はし\t🌁\n");
  const auto d = Fixture(user.path());
  // A repeated packaged candidate neither duplicates nor moves; new ones follow.
  EXPECT_THAT(d.LookupWords(u"はし"), ElementsAre(u"橋", u"箸", u"端", u"嘴", u"はし棒"));
  EXPECT_THAT(d.LookupWords(u"くるま"), ElementsAre(u"車"));  // byte-order mark dropped
  EXPECT_THAT(d.LookupEmoji(u"はし"), ElementsAre(u"🍜", u"🥡", u"🥢", u"🌉", u"🌁"));
}

TEST(CandidateDictionaryTest, UnreadableUserEmojiFileStillLoadsUserCandidates) {
  TempDir user;
  std::filesystem::create_directories(user / "emoji.txt");  // a folder cannot be read as a list
  user.Write("candidates.txt", "くるま 車\n");
  LogCapture log;
  const auto d = Fixture(user.path());
  EXPECT_THAT(d.LookupWords(u"くるま"), ElementsAre(u"車"));
  auto warnings = log.Warnings();
  // Stops here on a wrong count, since the next line reads the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; the
  // rest of the message depends on the system.
  EXPECT_EQ(warnings[0].rfind("ユーザーの絵文字辞書を読めませんでした: ", 0), 0u) << warnings[0];
}

TEST(CandidateDictionaryTest, DictionariesOverOneSharedBaseKeepTheirAdditionsApart) {
  // Both dictionaries hold the same base, so an addition written there by one would show up in the
  // other.
  auto base = CandidateDictionary::BuildPackaged(FixturePackaged());
  CandidateDictionary a(base);
  CandidateDictionary b(base);
  a.AddText(u"はし 箸 はし棒\nくるま 車\n");
  EXPECT_THAT(a.LookupWords(u"はしを"), ElementsAre(u"橋を", u"箸を", u"端を", u"嘴を", u"はし棒を"));
  EXPECT_THAT(b.LookupWords(u"はし"), ElementsAre(u"橋", u"箸", u"端", u"嘴"));
  EXPECT_TRUE(a.Contains(u"くるま"));
  EXPECT_FALSE(b.Contains(u"くるま"));
  // Only くるま is a new reading. はし棒 is a further candidate of はし and does not raise the count.
  EXPECT_EQ(a.Count(), 12);
  EXPECT_EQ(b.Count(), 11);
  EXPECT_THAT(base->Words.at(u"はし"), ElementsAre(u"橋", u"箸", u"端", u"嘴"));
}

TEST(CandidateDictionaryTest, MissingUserFilesAreSkippedSilently) {
  TempDir user;
  LogCapture log;
  const auto d = Fixture(user.path());
  // A user file that does not exist is a normal state, told apart from one that exists but fails
  // to read.
  EXPECT_THAT(log.Warnings(), IsEmpty());
  EXPECT_EQ(d.Count(), 11);
}

}  // namespace
}  // namespace vastrel
