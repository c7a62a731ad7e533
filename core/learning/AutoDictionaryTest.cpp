/*
 * Plays conversions and language choices against a ManualClock and a fake host, then checks
 * counters, registrations and the stored JSON. The fixture's clock starts at 09:00 local time and
 * moves only when a test advances it, so every date boundary is deliberate. The fake host logs
 * each word it is asked about and replies with an answer the test can change midway. Most
 * expectations therefore depend on the exact number of uses and day steps before them.
 */
#include "core/learning/AutoDictionary.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/learning/LearningTestSupport.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

class AutoDictionaryTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // 09:00 local time in a +09:00 zone.
    clock_.Set(Timestamp::FromCivil(2025, 1, 31, 0, 0));
    clock_.SetOffset(540);
  }
  std::filesystem::path File() const { return dir_ / "autodict.json"; }
  std::unique_ptr<AutoDictionary> Make() {
    auto d = std::make_unique<AutoDictionary>(File(), clock_);
    // The lambda reads answer_ when it is called, so a test may change the answer after Make. It
    // captures the fixture, which must outlive the dictionary.
    d->Register = [this](const AutoWord& w) {
      asked_.push_back(w);
      return answer_;
    };
    return d;
  }
  // The manual offset is constant, so 86400 seconds moves the local date by exactly one and keeps
  // the time of day.
  void NextDay() { clock_.AdvanceSeconds(86400); }

  ManualClock clock_;
  AutoRegisterResult answer_ = AutoRegisterResult::Registered;
  std::vector<AutoWord> asked_;
};

const AutoWord kHenkan{AutoWordKind::Word, u"へんかん", u"変換"};

TEST_F(AutoDictionaryTest, RegistersAfterThreeUsesOnTwoDaysWithOneExplicitChoice) {
  auto d = Make();
  // These uses already satisfy the count (3) and the explicit choice (1); only the second date is
  // missing.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(d->RecordConversion(u"へんかん", u"変換", i == 0, false));
  EXPECT_TRUE(asked_.empty());  // one day only
  NextDay();
  // The fourth use adds the second date, so it registers without being explicit itself.
  EXPECT_EQ(d->RecordConversion(u"へんかん", u"変換", false, false), kHenkan);
  EXPECT_EQ(asked_, std::vector<AutoWord>{kHenkan});
  EXPECT_EQ(d->Registered(), std::vector<AutoWord>{kHenkan});
  EXPECT_EQ(d->RegisteredLines(), u"0\tへんかん\t変換");
  EXPECT_EQ(d->CounterCount(), 0);
  EXPECT_EQ(d->RegisteredToday(), 1);
  // Registered words are not counted again.
  d->RecordConversion(u"へんかん", u"変換", true, false);
  EXPECT_EQ(d->CounterCount(), 0);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(AutoDictionaryTest, WithoutAnExplicitChoiceNothingIsRegistered) {
  auto d = Make();
  // The clock also steps after the last round, so the loop leaves 4 x 3 = 12 uses behind and the
  // clock on a fifth date.
  for (int day = 0; day < 4; ++day, NextDay())
    for (int i = 0; i < 3; ++i) d->RecordConversion(u"へんかん", u"変換", false, false);
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(d->FindCounter(AutoDictionary::Key(AutoWordKind::Word, u"へんかん", u"変換"))->Count, 12);
  // Uses and dates have long been sufficient, so a single explicit choice tips it over.
  d->RecordConversion(u"へんかん", u"変換", true, false);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(AutoDictionaryTest, AtMostThreeRegistrationsPerLocalDay) {
  auto d = Make();
  const std::u16string readings[] = {u"いち", u"にい", u"さん", u"よん"};
  for (const auto& r : readings) d->RecordConversion(r, u"語" + r, true, false);
  // Each word now has two uses on one date, so none is ready yet.
  for (const auto& r : readings) d->RecordConversion(r, u"語" + r, true, false);
  NextDay();
  // The third use on a second date makes all four words ready. The first three take the day's
  // quota and the fourth keeps its counter.
  for (const auto& r : readings) d->RecordConversion(r, u"語" + r, true, false);
  EXPECT_EQ(d->Registered().size(), 3u);
  EXPECT_EQ(d->CounterCount(), 1);
  // 23:59 local the same day is still the same local date...
  clock_.AdvanceSeconds(14 * 3600 + 59 * 60);
  d->RecordConversion(u"よん", u"語よん", false, false);
  EXPECT_EQ(d->Registered().size(), 3u);
  // ...but one minute later it is a new day, although the UTC date has not changed.
  clock_.AdvanceSeconds(60);
  // Local midnight on 2 February is 15:00 UTC on 1 February, which shows that the quota follows
  // the local date.
  EXPECT_EQ(d->Today(), "2025-02-02");
  d->RecordConversion(u"よん", u"語よん", false, false);
  EXPECT_EQ(d->Registered().size(), 4u);
  EXPECT_EQ(d->Registered().front().Reading, u"よん");
}

TEST_F(AutoDictionaryTest, CompetingChoicesAndDictionaryWordsResetCounters) {
  auto d = Make();
  const auto key = AutoDictionary::Key(AutoWordKind::Word, u"かみ", u"紙");
  d->RecordConversion(u"かみ", u"紙", true, false);
  d->RecordConversion(u"かみ", u"紙", true, false);
  // Picking another word for the same reading discards both earlier uses of the first one.
  d->RecordConversion(u"かみ", u"神", true, false);
  EXPECT_FALSE(d->FindCounter(key));
  NextDay();
  d->RecordConversion(u"かみ", u"紙", false, false);
  const auto* c = d->FindCounter(key);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Count, 1);
  // The date from before the reset is gone too; otherwise 2025-01-31 would still count towards
  // MinDays.
  EXPECT_EQ(c->Days, std::vector<std::string>{"2025-02-01"});
  EXPECT_EQ(d->CounterCount(), 1);  // 神 was reset by 紙
  d->RecordConversion(u"かみ", u"紙", false, true);
  EXPECT_FALSE(d->FindCounter(key));
  EXPECT_EQ(d->CounterCount(), 0);
}

TEST_F(AutoDictionaryTest, WordCandidates) {
  // The rows show that a reading must be hiragana (the long mark is allowed) of at least two
  // characters, and that a word must not be kana only, empty or contain white space. Length 32
  // passes for a reading and 33 fails.
  struct Case {
    std::u16string reading, word;
    bool ok;
  } cases[] = {
      {u"へんかん", u"変換", true},
      {u"らーめん", u"ラーメン屋", true},
      {u"へんかん", u"へんかん", false},
      {u"へんかん", u"ヘンカン", false},
      {u"ヘンカン", u"変換", false},
      {u"へんかn", u"変換", false},
      {u"へん1", u"変換", false},
      {u"へ", u"屁", false},
      {std::u16string(32, u'あ'), u"亜", true},
      {std::u16string(33, u'あ'), u"亜", false},
      {u"へんかん", std::u16string(33, u'変'), false},
      {u"へんかん", u"変 換", false},
      {u"へんかん", u"変\t換", false},
      {u"へんかん", u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AutoDictionary::IsWordCandidate(c.reading, c.word), c.ok) << ToUtf8(c.reading) << " " << ToUtf8(c.word);
}

TEST_F(AutoDictionaryTest, LanguageChoices) {
  auto d = Make();
  // One reason for rejection each: two letters are below MinLetters, 33 exceed MaxWordLength, then
  // an apostrophe and a non-ASCII letter.
  for (const std::u16string& w : std::vector<std::u16string>{u"hi", std::u16string(33, u'a'), u"don't", u"naïve"}) {
    d->RecordLanguage(w, true, true);
    EXPECT_EQ(d->CounterCount(), 0) << ToUtf8(w);
  }
  d->RecordLanguage(u"Deploy", true, true);
  ASSERT_TRUE(d->FindCounter(u"e\tdeploy"));
  // Choosing the other language for the same spelling removes the English counter and starts a
  // Japanese one.
  d->RecordLanguage(u"deploy", false, true);
  EXPECT_FALSE(d->FindCounter(u"e\tdeploy"));
  EXPECT_TRUE(d->FindCounter(u"j\tdeploy"));
}

TEST_F(AutoDictionaryTest, AlreadyPresentWordsAreIgnoredForGood) {
  auto d = Make();
  answer_ = AutoRegisterResult::AlreadyPresent;
  // The third use, on the second date, asks the host. The fourth finds the word ignored, so only
  // one question is recorded.
  for (int day = 0; day < 2; ++day, NextDay())
    for (int i = 0; i < 2; ++i) d->RecordLanguage(u"kubernetes", true, true);
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(d->IsIgnored(AutoWordKind::English, u"kubernetes", u"kubernetes"));
  d->RecordLanguage(u"kubernetes", true, true);
  EXPECT_EQ(d->CounterCount(), 0);

  // "Later" keeps the counter, so the next use asks again.
  answer_ = AutoRegisterResult::Later;
  d->RecordLanguage(u"terraform", true, true);
  d->RecordLanguage(u"terraform", true, true);
  NextDay();
  // Third use on a second date, so the host is asked again: one question for the previous word
  // plus this one.
  d->RecordLanguage(u"terraform", true, true);
  EXPECT_EQ(asked_.size(), 2u);
  d->RecordLanguage(u"terraform", true, false);
  EXPECT_EQ(asked_.size(), 3u);

  // A failing host keeps the use counted.
  d->Register = [](const AutoWord&) -> AutoRegisterResult { throw std::runtime_error("host down"); };
  // Fifth use of the word: two, one and one came before it. The exception does not reach the
  // caller.
  d->RecordLanguage(u"terraform", true, false);
  EXPECT_EQ(d->FindCounter(u"e\tterraform")->Count, 5);
  EXPECT_EQ(NewWarnings().back(), "自動登録できませんでした: host down");
}

TEST_F(AutoDictionaryTest, ForgetBlocksTheLowerCasedKey) {
  auto d = Make();
  for (int day = 0; day < 2; ++day, NextDay())
    for (int i = 0; i < 2; ++i) d->RecordLanguage(u"Swift", true, true);
  ASSERT_EQ(d->Registered().size(), 1u);
  // The reading is left empty and the case differs, yet the entry is found because the key comes
  // from the lower-cased word.
  EXPECT_TRUE(d->Forget(AutoWordKind::English, u"", u"SWIFT"));
  EXPECT_TRUE(d->Registered().empty());
  EXPECT_TRUE(d->IsIgnored(AutoWordKind::English, u"swift", u"swift"));
  // The registration is already gone, so there is nothing left to remove.
  EXPECT_FALSE(d->Forget(AutoWordKind::English, u"", u"swift"));
}

TEST_F(AutoDictionaryTest, CountersAreTrimmedToTheMostRecent) {
  auto d = std::make_unique<AutoDictionary>(std::nullopt, clock_);
  // A host must be set or nothing would be counted. It is not consulted here, as each word has one
  // use and no explicit choice.
  d->Register = [](const AutoWord&) { return AutoRegisterResult::Later; };
  // Writes i in base 26, lowest digit first, after a prefix that satisfies MinLetters. The results
  // are distinct: 26 gives "zzzab" and 1 gives "zzzb".
  auto word = [](int i) {
    std::u16string w = u"zzz";
    for (; i > 0; i /= 26) w += static_cast<char16_t>(u'a' + i % 26);
    return w;
  };
  for (int i = 0; i <= 2000; ++i) {
    // Gives every counter its own Last, so the order of age has no ties.
    clock_.AdvanceSeconds(1);
    d->RecordLanguage(word(i), true, false);
  }
  EXPECT_EQ(d->CounterCount(), 1800);
  // 2001 words cut to 1800 lose the 201 oldest, numbers 0 to 200.
  EXPECT_FALSE(d->FindCounter(u"e\t" + word(200)));
  EXPECT_TRUE(d->FindCounter(u"e\t" + word(201)));
}

TEST_F(AutoDictionaryTest, WithoutHostOrWhenDisabledNothingIsCounted) {
  auto d = std::make_unique<AutoDictionary>(File(), clock_);
  d->RecordConversion(u"へんかん", u"変換", true, false);
  d->RecordLanguage(u"deploy", true, true);
  EXPECT_EQ(d->CounterCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));

  auto e = Make();
  e->Enabled = [] { return false; };
  e->RecordConversion(u"へんかん", u"変換", true, false);
  EXPECT_EQ(e->CounterCount(), 0);
}

TEST_F(AutoDictionaryTest, FileKeepsLocalTimesAndReadsBack) {
  Log::SetRecordText(true);
  {
    // The block destroys this dictionary before the file is read and opened again below.
    auto d = Make();
    d->RecordConversion(u"へんかん", u"変換", true, false);
    d->RecordConversion(u"へんかん", u"変換", false, false);
    NextDay();
    d->RecordConversion(u"へんかん", u"変換", false, false);
    d->RecordLanguage(u"deploy", true, true);
    // Forgetting a word that was never registered still puts its key on the ignored list.
    d->Forget(AutoWordKind::Japanese, u"", u"Sushi");
  }
  Log::SetRecordText(false);
  EXPECT_EQ(NewLog().back().Message, "よく使う語を自動で登録しました: 「へんかん」→「変換」 (Word)");
  EXPECT_EQ(Read(File()),
            R"({"Counters":{"e\tdeploy":{"Count":1,"Explicit":1,"Days":["2025-02-01"],"Last":"2025-02-01T09:00:00\u002B09:00"}},)"
            R"("Registered":[{"Kind":0,"Reading":"\u3078\u3093\u304B\u3093","Word":"\u5909\u63DB","Added":"2025-02-01T09:00:00\u002B09:00"}],)"
            R"("Ignored":["j\tsushi"]})");
  auto again = Make();
  EXPECT_EQ(again->Registered(), std::vector<AutoWord>{kHenkan});
  EXPECT_EQ(again->RegisteredToday(), 1);
  EXPECT_EQ(again->ToJson(), Read(File()));
  // The same instant seen from another zone is still one registration of that instant.
  clock_.SetOffset(-300);
  // Five hours behind UTC, 00:00 UTC on 1 February is 19:00 on 31 January. The registration and
  // today both move to that date, so the count stays at one.
  EXPECT_EQ(again->RegisteredToday(), 1);
  EXPECT_EQ(again->FindCounter(u"e\tdeploy")->Last, clock_.UtcNow());

  // Kind is stored as a number, so a name makes the data unreadable; the dictionary then starts
  // empty and a ".broken" file is left.
  Write(File(), R"({"Counters":{},"Registered":[{"Kind":"Word"}],"Ignored":[]})");
  auto broken = Make();
  EXPECT_TRUE(broken->Registered().empty());
  EXPECT_TRUE(NewWarnings().back().starts_with("自動登録のデータを読めませんでした: "));
  EXPECT_TRUE(std::filesystem::exists(WithSuffix(File(), ".broken")));
}

}  // namespace
}  // namespace vastrel
