/*
 * Tests the converter, the word checker and the free functions for candidates and registration
 * against a fake host that records the calls it gets and answers from tables. The callback slots
 * and the fake host are shared by the whole process, so the fixture registers and resets them
 * before each test and clears the slots afterwards. Most tests then check two sides: what the
 * caller gets back, and which UTF-8 strings reached the host. Emptying a slot in the middle of a
 * test shows that the change applies to objects that already exist.
 */
#include "core/session/CallbackConverter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/session/CallbackWordChecker.h"
#include "core/session/FakeHostCallbacks.h"
#include "core/session/HostCallbacks.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using testing::FakeHost;

class CallbackConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeHost::Get().Reset();
    HostCallbacks::SetConversion(&FakeHost::Convert, &FakeHost::Candidates, &FakeHost::IsWord);
    HostCallbacks::SetLearn(&FakeHost::Learn);
    HostCallbacks::SetRegister(&FakeHost::Register);
  }
  void TearDown() override {
    // The slots outlive the fixture; left filled, they would carry the fake host into whatever
    // test runs next.
    HostCallbacks::SetConversion(nullptr, nullptr, nullptr);
    HostCallbacks::SetLearn(nullptr);
    HostCallbacks::SetRegister(nullptr);
  }
  FakeHost& host = FakeHost::Get();
  CallbackConverter converter;
};

TEST_F(CallbackConverterTest, ReplyValidation) {
  using Clauses = std::vector<ConversionClause>;
  struct Case {
    std::string name;
    std::u16string reading;
    std::string reply;
    std::optional<Clauses> expected;
  };
  // きょう and は join to きょうは, so the reply accepted for that reading fails for きょうわ. A carriage
  // return before the line feed belongs to the line end and must not show up in the text.
  const Case cases[] = {
      {"two clauses", u"きょうは", "きょう\t今日\nは\tは", Clauses{{u"きょう", u"今日"}, {u"は", u"は"}}},
      {"readings do not join", u"きょうわ", "きょう\t今日\nは\tは", std::nullopt},
      {"empty reading", u"きょうは", "\t今日\nきょうは\t今日は", std::nullopt},
      {"line without a tab", u"きょうは", "きょう\t今日\nは", std::nullopt},
      {"blank lines skipped", u"きょうは", "\nきょう\t今日\n\nは\tは\n", Clauses{{u"きょう", u"今日"}, {u"は", u"は"}}},
      {"empty text", u"かな", "かな\t", Clauses{{u"かな", u""}}},
      {"further tabs belong to the text", u"かな", "かな\tA\tB", Clauses{{u"かな", u"A\tB"}}},
      {"CR LF line ends", u"きょうは", "きょう\t今日\r\nは\tは\r\n", Clauses{{u"きょう", u"今日"}, {u"は", u"は"}}},
      {"CR LF blank line", u"きょうは", "きょう\t今日\r\n\r\nは\tは", Clauses{{u"きょう", u"今日"}, {u"は", u"は"}}},
      {"only blank lines", u"か", "\n\r\n", std::nullopt},
      {"empty reply", u"か", "", std::nullopt},
      {"prefix of the reading", u"きょうは", "きょう\t今日", std::nullopt},
      {"longer than the reading", u"きょう", "きょう\t今日\nは\tは", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replies are looked up by reading and several cases share one, so the table is emptied to
    // keep an earlier reply from answering.
    host.conversions.clear();
    host.conversions[ToUtf8(c.reading)] = c.reply;
    EXPECT_EQ(converter.ConvertClauses(c.reading, std::nullopt), c.expected);
  }
}

TEST_F(CallbackConverterTest, PassesContextAndHandlesMissingAnswers) {
  host.conversions["きょうは"] = "きょう\t今日\nは\tは";
  EXPECT_EQ(converter.Convert(u"きょうは"), u"今日は");
  EXPECT_TRUE(converter.ConvertClauses(u"きょうは", u"これ"));
  ASSERT_EQ(host.convertCalls.size(), 2u);
  EXPECT_EQ(host.convertCalls[0].context, std::nullopt);
  EXPECT_EQ(host.convertCalls[1].context, "これ");

  EXPECT_EQ(converter.Convert(u"なし"), std::nullopt);  // the host returns NULL
  HostCallbacks::SetConversion(nullptr, nullptr, nullptr);
  EXPECT_EQ(converter.ConvertClauses(u"きょうは", std::nullopt), std::nullopt);
  // The third call is the one for なし; the request after the slot was emptied did not reach the
  // host.
  EXPECT_EQ(host.convertCalls.size(), 3u);
}

TEST_F(CallbackConverterTest, LearnSendsClauseLinesOrDropsTheWholeBatch) {
  converter.Learn(u"前", {{u"きょう", u"今日"}, {u"は", u"は"}});
  converter.Learn(std::nullopt, {{u"か", u"蚊"}});
  ASSERT_EQ(host.learnCalls.size(), 2u);
  EXPECT_EQ(host.learnCalls[0].context, "前");
  EXPECT_EQ(host.learnCalls[0].clauses, "きょう\t今日\nは\tは");
  EXPECT_EQ(host.learnCalls[1].context, std::nullopt);

  // Several batches hold a valid clause next to a bad one, to show that the good part is not sent
  // alone.
  const std::vector<std::vector<ConversionClause>> dropped = {
      {},
      {{u"か", u"蚊"}, {u"き", u"木\n"}},
      {{u"か", u"蚊"}, {u"", u"木"}},
      {{u"か", u""}},
      {{u"か\t", u"蚊"}},
      {{u"か", u"蚊\r"}},
  };
  for (const auto& batch : dropped) converter.Learn(std::nullopt, batch);
  EXPECT_EQ(host.learnCalls.size(), 2u);

  HostCallbacks::SetLearn(nullptr);
  converter.Learn(std::nullopt, {{u"か", u"蚊"}});
  EXPECT_EQ(host.learnCalls.size(), 2u);
}

// Even steps empty the slot and odd steps fill it, while the worker keeps sending. A batch may be
// sent or dropped, but one that arrives must be complete. How many arrive depends on timing, so
// the number is not checked.
TEST_F(CallbackConverterTest, LearningOnAWorkerWhileTheHostRegistersAgain) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    while (!done.load()) converter.Learn(std::nullopt, {{u"か", u"蚊"}});
  });
  for (int i = 0; i < 2000; ++i) HostCallbacks::SetLearn(i % 2 == 0 ? nullptr : &FakeHost::Learn);
  done.store(true);
  worker.join();
  std::lock_guard lock(host.gate);
  for (const auto& call : host.learnCalls) EXPECT_EQ(call.clauses, "か\t蚊");
}

TEST_F(CallbackConverterTest, WordChecker) {
  host.words = {"hello"};
  const CallbackWordChecker checker;
  EXPECT_TRUE(checker.IsAvailable());
  EXPECT_TRUE(checker.IsWord(u"hello"));
  EXPECT_FALSE(checker.IsWord(u"helo"));
  EXPECT_FALSE(checker.IsWord(u"a"));
  EXPECT_FALSE(checker.IsWord(u""));
  // The single letter and the empty string are missing here: the checker turns them down without
  // asking the host.
  EXPECT_EQ(host.isWordCalls, (std::vector<std::string>{"hello", "helo"}));
  EXPECT_EQ(checker.AutoCorrection(u"helo"), std::nullopt);

  // Every registration, even of the same callback, may bring other answers.
  const uint64_t generation = checker.AnswerGeneration();
  HostCallbacks::SetConversion(&FakeHost::Convert, &FakeHost::Candidates, &FakeHost::IsWord);
  // The same three callbacks were registered again, so a cache that compared pointers would miss
  // the change; the generation moves with the registration itself.
  EXPECT_NE(checker.AnswerGeneration(), generation);
  HostCallbacks::SetConversion(nullptr, nullptr, nullptr);
  EXPECT_FALSE(checker.IsAvailable());
  EXPECT_FALSE(checker.IsWord(u"hello"));
}

TEST_F(CallbackConverterTest, WordCheckerHandsTheHostUtf8OfEveryWord) {
  // Short ASCII words take a path of their own: the host must see the same bytes for them as
  // for long ones, other scripts and broken surrogates.
  const std::u16string words[] = {u"ok", u"hello", std::u16string(63, u'a'), std::u16string(64, u'b'),
                                  u"caf\u00e9", u"\u65e5\u672c", std::u16string(u"x\xD800y"), u"it's"};
  const CallbackWordChecker checker;
  std::vector<std::string> expected;
  // The expected bytes come from ToUtf8, so the lone surrogate is held to the same conversion as
  // other text. Each word has at least two characters, because a single letter would not reach the
  // host.
  for (const auto& w : words) {
    checker.IsWord(w);
    expected.push_back(ToUtf8(w));
  }
  EXPECT_EQ(host.isWordCalls, expected);
}

TEST_F(CallbackConverterTest, MoreCandidates) {
  host.candidates["か"] = "A\n\nB\n";
  // The carriage return goes with the line end, but the space after B is part of the candidate and
  // stays.
  host.candidates["き"] = "A\r\nB \r\n\r\n";
  EXPECT_EQ(MoreCandidates(u"か"), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_EQ(MoreCandidates(u"き"), (std::vector<std::u16string>{u"A", u"B "}));
  EXPECT_TRUE(MoreCandidates(u"く").empty());
  HostCallbacks::SetConversion(nullptr, nullptr, nullptr);
  EXPECT_TRUE(MoreCandidates(u"か").empty());
}

TEST_F(CallbackConverterTest, RegisterAutoWord) {
  // Pairs of host reply and expected result: 1 and 2 pass through, while 3, -1 and 0 all come back
  // as 0.
  const std::pair<int, int> replies[] = {{1, 1}, {2, 2}, {3, 0}, {-1, 0}, {0, 0}};
  for (const auto& [reply, result] : replies) {
    host.registerReply = reply;
    EXPECT_EQ(RegisterAutoWord(2, u"かな", u"仮名"), result) << reply;
  }
  ASSERT_FALSE(host.registerCalls.empty());
  EXPECT_EQ(host.registerCalls[0].kind, 2);
  EXPECT_EQ(host.registerCalls[0].reading, "かな");
  EXPECT_EQ(host.registerCalls[0].word, "仮名");
  HostCallbacks::SetRegister(nullptr);
  EXPECT_EQ(RegisterAutoWord(0, u"a", u"b"), 0);
}

TEST(HostCallbacksTest, TakeAndGiveStrings) {
  EXPECT_EQ(HostCallbacks::TakeUtf8(nullptr), std::nullopt);
  // The byte FF cannot occur in valid UTF-8; it becomes U+FFFD and the rest of the string is kept.
  EXPECT_EQ(HostCallbacks::TakeUtf8(FakeHost::Dup("ok\xFF")), u"ok\uFFFD");
  EXPECT_EQ(HostCallbacks::FromUtf8(nullptr), std::nullopt);
  // An empty string is a value of its own, unlike null, which means there is no string.
  EXPECT_EQ(HostCallbacks::FromUtf8(""), u"");
  char* s = HostCallbacks::ToUtf8(u"😀é");
  EXPECT_STREQ(s, "😀é");
  // The string from ToUtf8 belongs to the caller, who releases it with std::free.
  std::free(s);
}

}  // namespace
}  // namespace vastrel
