/*
 * Calls the host callbacks directly, as the core would, with scripted services installed, and
 * checks the replies, the work queued and the calls that reach the services. The fixture installs
 * its services before each test and puts the defaults back afterwards, because the installed set
 * is shared by the whole process. The later tests exercise the word check cache itself: its reset
 * time, its capacity and its use from several threads.
 */
#include "NorvantaIME/Runtime/HostCallbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/MainQueue.h"

namespace norvanta {
namespace {

using Pairs = std::vector<ClausePair>;

// Returns whatever the test has set and keeps the readings it was asked for and the pairs it was
// taught.
class ScriptedConversion final : public ConversionService {
 public:
  Pairs clauses;
  std::vector<std::u16string> candidates;
  std::vector<Pairs> learned;
  std::vector<std::u16string> asked;

  Pairs segment(std::u16string_view reading) override {
    asked.emplace_back(reading);
    return clauses;
  }
  std::vector<std::u16string> topCandidates(std::u16string_view reading) override {
    asked.emplace_back(reading);
    return candidates;
  }
  void learn(const Pairs& pairs) override { learned.push_back(pairs); }
};

// Records each word that gets past the argument checks and answers with a code the test can
// change.
class RecordingRegistration final : public WordRegistration {
 public:
  std::vector<AutoWord> words;
  int answer = kRegistered;
  int registerWord(const AutoWord& word) override {
    words.push_back(word);
    return answer;
  }
};

// Takes a reply the way the core does: copied, then released with free().
std::optional<std::string> take(char* reply) {
  // Null and an empty text stay distinct, since the callbacks give them different meanings.
  if (reply == nullptr) return std::nullopt;
  std::string out(reply);
  std::free(reply);
  return out;
}

class HostCallbacksTest : public ::testing::Test {
 protected:
  // queue_ and cache_ take the clock and spell checker declared before them; members are built in
  // declaration order, so that order must stay.
  HostCallbacksTest() : queue_(clock_), spell_({"hello", "Hello", "keyboard"}), cache_(clock_, spell_) {}
  void SetUp() override { installHostCallbackServices({&conversion_, &registration_, &cache_, &queue_}); }
  // The services point into this fixture, so they are uninstalled before its members go away.
  void TearDown() override { installHostCallbackServices({}); }

  platform::FakeClock clock_;
  platform::MainQueue queue_;
  platform::FakeSpellChecker spell_;
  WordCheckCache cache_;
  ScriptedConversion conversion_;
  RecordingRegistration registration_;
};

TEST_F(HostCallbacksTest, ConversionRepliesAreClauseLines) {
  conversion_.clauses = {{u"きょう", u"今日"}, {u"は", u"は"}, {u"はれ", u"晴れ"}};
  const auto reply = take(convertCallback("きょうははれ", "context is ignored"));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(*reply, "きょう\t今日\nは\tは\nはれ\t晴れ");
  // Three clauses need two line feeds, with none after the last.
  EXPECT_EQ(std::count(reply->begin(), reply->end(), '\n'), 2);
  EXPECT_EQ(conversion_.asked.back(), u"きょうははれ");

  // An empty reading is passed on as it is: the line simply starts with the tab.
  conversion_.clauses = {{u"", u"x"}, {u"あ", u"亜"}};
  EXPECT_EQ(take(convertCallback("あ", nullptr)), "\tx\nあ\t亜");  // the core rejects this one itself

  conversion_.clauses = {};
  EXPECT_EQ(take(convertCallback("ん", nullptr)), std::nullopt);
  EXPECT_EQ(take(convertCallback(nullptr, nullptr)), std::nullopt);
}

TEST_F(HostCallbacksTest, CandidateRepliesAreLinesAndEmptyNotNull) {
  conversion_.candidates = {u"今日", u"京", u"きょう"};
  EXPECT_EQ(take(candidatesCallback("きょう")), "今日\n京\nきょう");
  conversion_.candidates = {};
  // The empty list gives an empty reply, while a null reading gives null.
  EXPECT_EQ(take(candidatesCallback("きょう")), "");
  EXPECT_EQ(take(candidatesCallback(nullptr)), std::nullopt);
}

TEST_F(HostCallbacksTest, LearningIsParsedAtOnceAndAppliedOnlyOnTheMainQueue) {
  struct Case {
    const char* text;
    Pairs pairs;
  };
  const Case cases[] = {
      {"かな\t仮名", {{u"かな", u"仮名"}}},
      {"かな\t仮\t名", {{u"かな", u"仮\t名"}}},
      {"\t仮名\nかな\t\nかな\n\nきょう\t今日", {{u"きょう", u"今日"}}},
  };
  for (const Case& c : cases) {
    conversion_.learned.clear();
    learnCallback(nullptr, c.text);
    EXPECT_TRUE(conversion_.learned.empty());  // not before the main queue runs
    // All the pairs of one text travel in a single task, so exactly one runs.
    EXPECT_EQ(queue_.runDue(), 1u);
    ASSERT_EQ(conversion_.learned.size(), 1u) << c.text;
    EXPECT_EQ(conversion_.learned[0], c.pairs) << c.text;
  }
  // Texts that yield no pair must not even queue a task.
  for (const char* nothing : {"", "\t仮名", "かな\t", "no tab"}) {
    learnCallback("ctx", nothing);
    EXPECT_EQ(queue_.pendingCount(), 0u) << nothing;
  }
  learnCallback("ctx", nullptr);
  EXPECT_EQ(queue_.pendingCount(), 0u);
}

// The worker has finished before the check, so an empty list shows that it left the pairs on the
// queue and did not deliver them itself.
TEST_F(HostCallbacksTest, LearningFromAWorkerThreadArrivesOnThePumpingThread) {
  std::thread worker([] { learnCallback(nullptr, "かな\t仮名"); });
  worker.join();
  EXPECT_TRUE(conversion_.learned.empty());
  queue_.runDue();
  EXPECT_EQ(conversion_.learned.size(), 1u);
}

// Kinds 3 and -1 lie outside 0 to 2, and a null word is refused too; none of them may reach the
// service.
TEST_F(HostCallbacksTest, RegistrationChecksItsArguments) {
  EXPECT_EQ(registerCallback(3, "a", "a"), kNotRegistered);
  EXPECT_EQ(registerCallback(-1, "a", "a"), kNotRegistered);
  EXPECT_EQ(registerCallback(1, "a", nullptr), kNotRegistered);
  EXPECT_TRUE(registration_.words.empty());

  registration_.answer = kAlreadyPresent;
  // The missing reading is filled with the word itself, and the service's answer comes back
  // unchanged.
  EXPECT_EQ(registerCallback(1, nullptr, "sushi"), kAlreadyPresent);
  EXPECT_EQ(registerCallback(0, "のるばんた", "Norvanta"), kAlreadyPresent);
  EXPECT_EQ(registration_.words, (std::vector<AutoWord>{{AutoWordKind::english, u"sushi", u"sushi"},
                                                        {AutoWordKind::word, u"のるばんた", u"Norvanta"}}));
}

TEST_F(HostCallbacksTest, TheDefaultServicesAnswerNothing) {
  installHostCallbackServices({});
  const auto services = hostCallbackServices();
  ASSERT_NE(services.conversion, nullptr);
  // Keeps the default conversion and registration but puts back the fixture's cache and queue, so
  // the test can run the queued learning itself.
  installHostCallbackServices({services.conversion, services.registration, &cache_, &queue_});
  EXPECT_EQ(take(convertCallback("きょう", nullptr)), std::nullopt);
  EXPECT_EQ(take(candidatesCallback("きょう")), "");
  EXPECT_EQ(registerCallback(1, nullptr, "word"), kNotRegistered);
  learnCallback(nullptr, "かな\t仮名");
  queue_.runDue();  // nothing to learn into: harmless
}

TEST_F(HostCallbacksTest, WordCheckIsCaseSensitiveAndCached) {
  EXPECT_EQ(isWordCallback("hello"), 1);
  EXPECT_EQ(isWordCallback("Hello"), 1);
  EXPECT_EQ(isWordCallback("helol"), 0);
  // Three different spellings cost one check each. The repeats below add none, which shows that a
  // negative answer is cached as well.
  EXPECT_EQ(spell_.calls(), 3);
  EXPECT_EQ(isWordCallback("hello"), 1);
  EXPECT_EQ(isWordCallback("helol"), 0);
  EXPECT_EQ(cache_.spellCheckCount(), 3);  // hits do not reach the spell checker
  EXPECT_EQ(spell_.calls(), 3);
  EXPECT_EQ(isWordCallback(nullptr), 0);
}

// The reset belongs to the whole cache, not to each word: "keyboard", stored at 290 s, is
// forgotten at 300 s. The lookup then sets the next reset to 600 s, so at 599 s the word is still
// cached.
TEST_F(HostCallbacksTest, TheCacheIsForgottenAtEachResetTime) {
  EXPECT_TRUE(cache_.isWord("hello"));  // first lookup: the reset time is set 300 s ahead
  clock_.advanceSeconds(290);
  EXPECT_TRUE(cache_.isWord("keyboard"));  // cached 10 s before the reset
  EXPECT_TRUE(cache_.isWord("hello"));
  EXPECT_EQ(cache_.spellCheckCount(), 2);
  clock_.advanceSeconds(10);
  EXPECT_TRUE(cache_.isWord("keyboard"));  // checked anew right after it
  EXPECT_EQ(cache_.spellCheckCount(), 3);
  clock_.advanceSeconds(299);
  EXPECT_TRUE(cache_.isWord("keyboard"));
  EXPECT_EQ(cache_.spellCheckCount(), 3);
}

// The cache may hold exactly kCapacity words. The next new one empties it first and is then stored
// alone, so the size drops to 1.
TEST_F(HostCallbacksTest, AFullCacheIsEmptiedBeforeTheNextStore) {
  for (size_t i = 0; i < WordCheckCache::kCapacity; ++i) cache_.isWord("w" + std::to_string(i));
  EXPECT_EQ(cache_.cacheSize(), WordCheckCache::kCapacity);
  cache_.isWord("one more");
  EXPECT_EQ(cache_.cacheSize(), 1u);
}

TEST(WordCheckCacheTest, ConcurrentCallersGetConsistentAnswers) {
  platform::FakeClock clock;
  std::set<std::string> known;
  for (int i = 0; i < 50; ++i) known.insert("good" + std::to_string(i));
  platform::FakeSpellChecker spell(known);
  WordCheckCache cache(clock, spell);
  // Atomic because all the threads count into it; gtest assertions wait until they have joined.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value, since the loop variable changes while the threads
    // run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        // Each thread goes through all 50 numbers four times, starting one further along than the
        // thread before, so the same words are looked up at about the same time.
        const int i = (round + t) % 50;
        if (!cache.isWord("good" + std::to_string(i))) ++wrong;
        if (cache.isWord("bad" + std::to_string(i))) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // 50 good and 50 bad words, each stored once however many threads missed it.
  EXPECT_EQ(cache.cacheSize(), 100u);
  // A word can be missed by two callers at once, never more often than there are callers.
  EXPECT_GE(cache.spellCheckCount(), 100);
  // 100 words times 8 threads, the case where every thread misses every word once.
  EXPECT_LE(cache.spellCheckCount(), 800);
  EXPECT_EQ(cache.spellCheckCount(), spell.calls());
}

// Repeats the concurrent test with a real dictionary and with the clock moving, so lookups also
// meet a cache that is being emptied. Answers must stay right whether they come from the cache or
// from Hunspell.
TEST(WordCheckCacheTest, HunspellBehindTheCacheUnderConcurrentUse) {
  auto hunspell = platform::HunspellSpellChecker::english();
  ASSERT_NE(hunspell, nullptr);
  platform::FakeClock clock;
  WordCheckCache cache(clock, *hunspell);
  const std::pair<const char*, bool> words[] = {{"hello", true},  {"world", true}, {"helol", false},
                                                {"wrold", false}, {"typing", true}, {"Tokyo", true},
                                                {"nihongo", false}, {"keyboard", true}};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 100; ++round) {
        // Steps of 3 through 8 words visit each of them once in every 8 rounds, with a different
        // starting word for each thread.
        const auto& [word, correct] = words[(round * 3 + t) % 8];
        if (cache.isWord(word) != correct) ++wrong;
        // Happens in rounds 0, 25, 50 and 75 of each thread; 301 s is just past the 300 s reset
        // interval.
        if (round % 25 == 0) clock.advanceSeconds(301);  // resets race with lookups
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace norvanta
