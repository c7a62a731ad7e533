// The engine adapter over the real packaged dictionary: conversion, the clause lines the core
// reads, the cache, learning with its deferred save, secure input and the reset.
#include "NorvantaIME/Runtime/NorvantaConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/testdata/ScopedEnvironment.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "platform/MainQueue.h"
#include "platform/SpellChecker.h"
#include "platform/SystemLog.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using kanakanji::Candidate;
using kanakanji::ComposingCount;
using kanakanji::DicdataElement;
using kanakanji::DicdataElementMetadata;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";

class NorvantaConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDictionary / "louds" / "charID.chid")) GTEST_SKIP() << "no system dictionary in the bundle";
    static std::shared_ptr<kanakanji::DicdataStore> store = std::make_shared<kanakanji::DicdataStore>(kDictionary);
    NorvantaConverter::Setup setup;
    setup.dictionary = store;
    setup.dataDirectory = folder.path();
    setup.version = u"0.2.0";
    setup.mainQueue = &queue;
    setup.secureInput = &secure;
    setup.resetCoreLearning = [this] { ++coreResets; };
    converter = std::make_unique<NorvantaConverter>(std::move(setup));
  }

  // Learns the second candidate of `reading` (a choice the learning moves to the front) and answers
  // it; none when the reading has fewer candidates.
  std::optional<std::u16string> learnSecondCandidate(std::u16string_view reading) {
    const auto before = converter->topCandidates(reading);
    if (before.size() < 2) return std::nullopt;
    converter->learn({{std::u16string(reading), before[1]}});
    return before[1];
  }

  // A second adapter over its own dictionary store and data folder, on the fixture's queue.
  std::unique_ptr<NorvantaConverter> anotherAdapter(const fs::path& dataDirectory) {
    NorvantaConverter::Setup setup;
    setup.dictionary = std::make_shared<kanakanji::DicdataStore>(kDictionary);
    setup.dataDirectory = dataDirectory;
    setup.version = u"0.2.0";
    setup.mainQueue = &queue;
    setup.secureInput = &secure;
    return std::make_unique<NorvantaConverter>(std::move(setup));
  }

  bool contains(const std::vector<std::u16string>& list, std::u16string_view text) {
    return std::find(list.begin(), list.end(), text) != list.end();
  }

  // The engine's English candidate texts for a typed word, with `checker` as the platform's.
  std::vector<std::u16string> englishCandidates(std::u16string_view word, platform::SpellChecker& checker) {
    platform::setSharedSpellCheckerForTesting(&checker);
    kanakanji::ComposingText typed;
    typed.insertAtCursorPosition(word, kanakanji::InputStyle::direct());
    const auto english = converter->engine().foreignCandidates(typed.input(), u"en-US", -5);
    platform::setSharedSpellCheckerForTesting(nullptr);
    std::vector<std::u16string> found;
    for (const auto& candidate : english) found.push_back(candidate.text);
    return found;
  }

  testing::TestFolder folder;
  platform::FakeClock clock;
  platform::MainQueue queue{clock};
  platform::SecureInputFlag secure;
  int coreResets = 0;
  std::unique_ptr<NorvantaConverter> converter;
};

TEST_F(NorvantaConverterTest, ConvertsWithThePackagedDictionary) {
  const auto top = converter->topCandidates(u"きょう");
  EXPECT_TRUE(contains(top, u"今日")) << "no 今日 among the candidates of きょう";
  EXPECT_LE(top.size(), NorvantaConverter::kTopCandidateLimit);
  auto sorted = top;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a text was repeated";

  // Every candidate covers the whole reading.
  for (const auto& candidate : converter->candidates(u"きょうはいいてんき")) {
    EXPECT_EQ(candidate.rubyCount(), 9) << platform::utf16ToUtf8(candidate.text);
  }
}

// What the core receives: clause lines whose readings, joined, are the reading it asked for.
// The emoji replacer is read from the packaged file when the adapter is made.
TEST_F(NorvantaConverterTest, BuildsTheEmojiReplacerFromThePackagedFile) {
  const auto& replacer = converter->options().textReplacer;
  EXPECT_GT(replacer.emojiGroups().size(), 1500u) << NorvantaConverter::emojiDictionaryURL();
  const auto cats = replacer.getSearchResult(u"猫", {kanakanji::ConverterBehaviorSemantics::ReplacementTarget::emoji}, true);
  EXPECT_TRUE(std::any_of(cats.begin(), cats.end(), [](const auto& item) { return item.text == u"🐱"; }));
}

TEST_F(NorvantaConverterTest, ClauseLinesAsTheCoreReadsThem) {
  HostCallbackServices services;
  services.conversion = converter.get();
  services.mainQueue = &queue;
  installHostCallbackServices(services);
  char* reply = convertCallback("きょうはいいてんきです", nullptr);
  installHostCallbackServices({});
  ASSERT_NE(reply, nullptr);
  const std::string lines = reply;
  free(reply);

  std::string joined;
  std::string text;
  size_t start = 0;
  int count = 0;
  while (start <= lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string line = lines.substr(start, end - start);
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(line.find('\t', tab + 1), std::string::npos) << line;
    joined += line.substr(0, tab);
    text += line.substr(tab + 1);
    ++count;
    start = end + 1;
  }
  EXPECT_EQ(joined, "きょうはいいてんきです");
  EXPECT_GE(count, 2) << lines;
  EXPECT_EQ(text.rfind("今日は", 0), 0u) << lines;
  EXPECT_NE(lines.back(), '\n');
}

Candidate candidateOf(std::u16string text, std::vector<std::pair<std::u16string, std::u16string>> elements) {
  std::vector<DicdataElement> data;
  for (auto& [word, ruby] : elements) data.emplace_back(word, ruby, 0, 0, 0, -10.0f, 0.0f, DicdataElementMetadata::empty);
  return Candidate(std::move(text), -10.0f, ComposingCount::inputCount(0), 0, std::move(data), {}, true, true);
}

// A damaged learning file in "pembrix" is kept aside before the next save replaces it, and the
// engine says so in the system log. The copy holds learnt words too: a reset takes it with them,
// and leaves the folder's other files.
TEST_F(NorvantaConverterTest, ADamagedLearningFileIsKeptReportedAndGoneWithAReset) {
  platform::FakeSystemLog log;
  platform::setSystemLogForTesting(&log);
  ASSERT_TRUE(learnSecondCandidate(u"つとめる"));
  converter->flushLearning();
  const fs::path metadata = converter->learningFolder() / "memory.memorymetadata";
  ASSERT_TRUE(fs::exists(metadata));
  testing::writeFile(metadata, std::string("\x09\x00", 2));
  converter->learn({{u"きょう", u"今日"}});
  converter->flushLearning();
  platform::setSystemLogForTesting(nullptr);
  EXPECT_EQ(testing::readFile(converter->learningFolder() / "memory.memorymetadata.broken"), std::string("\x09\x00", 2));
  const auto lines = log.lines();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Norvanta: Warning: ") && line.find("memory.memorymetadata.broken") != std::string::npos;
  })) << lines.size() << " lines";

  testing::writeFile(converter->learningFolder() / "user.louds", "a user dictionary");
  converter->resetLearning();
  EXPECT_FALSE(fs::exists(converter->learningFolder() / "memory.memorymetadata.broken"));
  EXPECT_FALSE(fs::exists(metadata));
  EXPECT_EQ(testing::readFile(converter->learningFolder() / "user.louds"), "a user dictionary");
}

// A save that fails says why in the system log, once per failure and without the learnt words, and
// the words wait for the next flush instead of being dropped.
TEST_F(NorvantaConverterTest, AFailedSaveIsLoggedAndTriedAgainAtTheNextFlush) {
  platform::FakeSystemLog log;
  platform::setSystemLogForTesting(&log);
  const auto learnt = learnSecondCandidate(u"つとめる");
  ASSERT_TRUE(learnt);
  const fs::path memory = converter->learningFolder();
  fs::remove_all(memory);
  testing::writeFile(memory, "a file where the learning folder belongs");
  converter->flushLearning();
  EXPECT_TRUE(converter->learningDirty());
  converter->flushLearning();
  fs::remove(memory);
  fs::create_directory(memory);
  converter->flushLearning();
  platform::setSystemLogForTesting(nullptr);
  EXPECT_FALSE(converter->learningDirty());
  EXPECT_TRUE(fs::exists(memory / "memory.memorymetadata"));

  const std::string lead = "Norvanta: 学習データを保存できませんでした: ";
  int failures = 0;
  for (const auto& line : log.lines()) {
    if (line.starts_with(lead)) ++failures;
    EXPECT_EQ(line.find("learning memory not saved"), std::string::npos) << line;
    EXPECT_EQ(line.find(platform::utf16ToUtf8(*learnt)), std::string::npos) << line;
  }
  EXPECT_EQ(failures, 2);
}

// The engine's English candidates take their completions from the platform's spell checker.
TEST_F(NorvantaConverterTest, EnglishCandidatesCompleteThroughThePlatformSpellChecker) {
  platform::FakeSpellChecker fake({"program", "progress", "tokyo"});
  kanakanji::CompletionCache::shared().clear();  // answers of other checkers are remembered process-wide
  const auto found = englishCandidates(u"prog", fake);
  EXPECT_TRUE(contains(found, u"program") && contains(found, u"progress")) << found.size() << " candidates";
  EXPECT_FALSE(contains(found, u"tokyo"));
  EXPECT_GT(fake.calls(), 0);
}

// The same road with the system's Hunspell dictionary: its answer is remembered, so asking again
// costs the checker nothing.
TEST_F(NorvantaConverterTest, EnglishCompletionsFromHunspellAreCached) {
  const auto hunspell = platform::HunspellSpellChecker::english();
  if (!hunspell) GTEST_SKIP() << "no English Hunspell dictionary";
  kanakanji::CompletionCache::shared().clear();
  const auto found = englishCandidates(u"progr", *hunspell);
  EXPECT_TRUE(contains(found, u"program")) << found.size() << " candidates";
  const auto key = kanakanji::CompletionCache::key({0, 5}, u"progr", u"en-US");
  const auto cached = kanakanji::CompletionCache::shared().find(key);
  ASSERT_TRUE(cached && *cached);
  EXPECT_TRUE(contains(**cached, u"program"));
  // Another checker is not asked: the remembered answer serves.
  platform::FakeSpellChecker empty({});
  EXPECT_EQ(englishCandidates(u"progr", empty), found);
  EXPECT_EQ(empty.calls(), 0);
}

using testing::ScopedEnvironment;

// Without the core's answer the adapter picks the folder the core would pick: a run given its own
// folder (VASTREL_DATA_DIR) never reaches the user's "pembrix".
TEST(AdapterDataDirectoryTest, FollowsTheCoresRuleWhenTheCoreCannotSay) {
  struct Case {
    std::optional<std::string> fromCore;
    const char* chosen;  // VASTREL_DATA_DIR
    fs::path expected;
  };
  const Case cases[] = {
      {std::string("/core/answer"), "/run/own", "/core/answer"},
      {std::nullopt, "/run/own", "/run/own"},
      {std::nullopt, "", "/xdg/Norvanta"},
      {std::nullopt, nullptr, "/xdg/Norvanta"},
      {std::string(), "/run/own", "/run/own"},
  };
  const ScopedEnvironment xdg("XDG_DATA_HOME", "/xdg");
  for (const auto& c : cases) {
    const ScopedEnvironment chosen("VASTREL_DATA_DIR", c.chosen);
    EXPECT_EQ(coreDataDirectory(c.fromCore), c.expected) << (c.chosen ? c.chosen : "(unset)");
  }
}

TEST(ClauseSplitTest, ShortHiraganaWordsJoinTheClauseBefore) {
  struct Case {
    const char* name;
    Candidate best;
    std::u16string reading;
    std::vector<ClausePair> expected;
  };
  const Case cases[] = {
      {"one element", candidateOf(u"今日", {{u"今日", u"キョウ"}}), u"きょう", {{u"きょう", u"今日"}}},
      {"particle joins",
       candidateOf(u"今日は晴れ", {{u"今日", u"キョウ"}, {u"は", u"ハ"}, {u"晴れ", u"ハレ"}}),
       u"きょうははれ",
       {{u"きょうは", u"今日は"}, {u"はれ", u"晴れ"}}},
      {"four hiragana stay apart",
       candidateOf(u"本ありがとう", {{u"本", u"ホン"}, {u"ありがと", u"アリガト"}}),
       u"ほんありがと",
       {{u"ほん", u"本"}, {u"ありがと", u"ありがと"}}},
      {"katakana never joins",
       candidateOf(u"本ペン", {{u"本", u"ホン"}, {u"ペン", u"ペン"}}),
       u"ほんぺん",
       {{u"ほん", u"本"}, {u"ぺん", u"ペン"}}},
      {"first element always starts a clause", candidateOf(u"は", {{u"は", u"ハ"}}), u"は", {{u"は", u"は"}}},
      {"readings that do not add up give one clause",
       candidateOf(u"今日は", {{u"今日", u"キョウ"}, {u"は", u"ハ"}}),
       u"きょうわ",
       {{u"きょうわ", u"今日は"}}},
      {"no elements give one clause", candidateOf(u"😊", {}), u"えがお", {{u"えがお", u"😊"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(clausesOfCandidate(c.best, c.reading), c.expected) << c.name;
}

TEST_F(NorvantaConverterTest, CacheKeepsTheLatestSixtyFourReadings) {
  std::vector<std::u16string> readings;
  for (char16_t a : std::u16string(u"あいうえおかきくけこさしすせそた")) {
    for (char16_t b : std::u16string(u"かさたな")) readings.push_back(std::u16string{a, b});
  }
  readings.push_back(u"ねこ");
  ASSERT_EQ(readings.size(), 65u);
  for (const auto& r : readings) converter->candidates(r);
  EXPECT_EQ(converter->requestCount(), 65);
  EXPECT_EQ(converter->cachedReadings(), 64u);

  converter->candidates(readings[1]);  // still cached
  EXPECT_EQ(converter->requestCount(), 65);
  converter->candidates(readings[0]);  // evicted, converted anew (evicting the second)
  EXPECT_EQ(converter->requestCount(), 66);
  converter->candidates(readings[1]);
  EXPECT_EQ(converter->requestCount(), 67);

  const std::u16string longReading(257, u'あ');
  converter->candidates(longReading);
  converter->candidates(longReading);
  EXPECT_EQ(converter->requestCount(), 69);
}

TEST_F(NorvantaConverterTest, LearningPutsTheChosenCandidateFirstAndSavesOnceLater) {
  const auto before = converter->topCandidates(u"つとめる");
  ASSERT_GE(before.size(), 2u);
  const std::u16string chosen = before[1];

  converter->learn({{u"つとめる", chosen}});
  EXPECT_EQ(converter->topCandidates(u"つとめる").front(), chosen);
  EXPECT_TRUE(converter->learningDirty());

  // A second learning 10 s later joins the pending save, which comes 30 s after the first.
  clock.advanceSeconds(10);
  converter->learn({{u"きょう", u"今日"}});
  EXPECT_EQ(queue.pendingCount(), 1u);
  clock.advanceSeconds(19);
  queue.runDue();
  EXPECT_TRUE(converter->learningDirty());
  clock.advanceSeconds(1.5);
  queue.runDue();
  EXPECT_FALSE(converter->learningDirty());
  EXPECT_FALSE(converter->saveScheduled());
  EXPECT_FALSE(fs::is_empty(converter->learningFolder())) << "nothing written to the learning folder";
}

// What was learnt and saved is what a new adapter over the same folder answers after a restart.
TEST_F(NorvantaConverterTest, SavedLearningIsWhatTheNextStartAnswers) {
  const auto before = converter->topCandidates(u"つとめる");
  ASSERT_GE(before.size(), 2u);
  converter->learn({{u"つとめる", before[1]}});
  ASSERT_EQ(converter->topCandidates(u"つとめる").front(), before[1]);
  converter->flushLearning();
  converter.reset();

  NorvantaConverter::Setup setup;
  setup.dictionary = std::make_shared<kanakanji::DicdataStore>(kDictionary);
  setup.dataDirectory = folder.path();
  setup.mainQueue = &queue;
  setup.secureInput = &secure;
  NorvantaConverter restarted(std::move(setup));
  restarted.warmUp();
  EXPECT_EQ(restarted.topCandidates(u"つとめる").front(), before[1]);
}

TEST_F(NorvantaConverterTest, WordsOutsideTheCandidatesAreNotLearnt) {
  converter->learn({{u"つとめる", u"努め留"}});
  EXPECT_FALSE(converter->learningDirty());
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(NorvantaConverterTest, NothingIsLearntUnderSecureInput) {
  const auto before = converter->topCandidates(u"つとめる");
  ASSERT_GE(before.size(), 2u);
  const int requests = converter->requestCount();
  secure.setEnabled(true);
  converter->learn({{u"つとめる", before[1]}});
  EXPECT_FALSE(converter->learningDirty());
  EXPECT_EQ(queue.pendingCount(), 0u);
  EXPECT_EQ(converter->requestCount(), requests) << "the cache was reset or the engine asked";
  secure.setEnabled(false);
  EXPECT_EQ(converter->topCandidates(u"つとめる"), before);
}

TEST_F(NorvantaConverterTest, ResetForgetsLearningAndTheCoreIsToldToo) {
  // Before any conversion the reset first converts once, so the engine knows its folder.
  converter->resetLearning();
  EXPECT_EQ(converter->requestCount(), 1);
  EXPECT_EQ(coreResets, 1);

  const auto before = converter->topCandidates(u"つとめる");
  ASSERT_GE(before.size(), 2u);
  converter->learn({{u"つとめる", before[1]}});
  converter->flushLearning();
  converter->resetLearning();
  EXPECT_FALSE(converter->learningDirty());
  EXPECT_EQ(converter->cachedReadings(), 0u);
  EXPECT_EQ(converter->topCandidates(u"つとめる").front(), before.front());
  EXPECT_EQ(coreResets, 2);
  // The pending save finds nothing to write.
  clock.advanceSeconds(31);
  queue.runDue();
  EXPECT_FALSE(converter->learningDirty());
}

// The start-up warm-up only loads: a warmed-up adapter answers exactly as a fresh one, also for
// readings that begin or repeat what it converted while warming up, and it still learns.
TEST_F(NorvantaConverterTest, WarmUpChangesNoAnswer) {
  testing::TestFolder otherFolder;
  const auto adapter = anotherAdapter(otherFolder.path());
  NorvantaConverter& warmed = *adapter;
  warmed.warmUp();
  EXPECT_EQ(warmed.requestCount(), 0);
  EXPECT_EQ(warmed.cachedReadings(), 0u);

  const std::u16string_view readings[] = {
      u"きょうは", u"きょうはいいてんきですね", u"きょうはいいてんきですねえ", u"わたしのなまえ",
      u"あしたかいぎにさんかします", u"つとめる", u"にほんごをにゅうりょくする",
  };
  for (const auto reading : readings) {
    const auto fresh = converter->candidates(reading);
    const auto answer = warmed.candidates(reading);
    ASSERT_EQ(answer.size(), fresh.size()) << platform::utf16ToUtf8(reading);
    for (size_t i = 0; i < fresh.size(); ++i) {
      EXPECT_EQ(answer[i].text, fresh[i].text) << platform::utf16ToUtf8(reading) << " #" << i;
      EXPECT_EQ(answer[i].value, fresh[i].value) << platform::utf16ToUtf8(reading) << " #" << i;
    }
    EXPECT_EQ(warmed.segment(reading), converter->segment(reading)) << platform::utf16ToUtf8(reading);
  }

  const auto before = warmed.topCandidates(u"つとめる");
  ASSERT_GE(before.size(), 2u);
  warmed.learn({{u"つとめる", before[1]}});
  EXPECT_EQ(warmed.topCandidates(u"つとめる").front(), before[1]);
}

// A sentence typed kana by kana, as the core asks while the user types: each run so far, then the
// clauses of its best conversion; now and then a kana taken back and typed again.
struct TypedRead {
  std::u16string reading;
  bool learnSecond = false;  // learn the run's second candidate after this key
};

std::vector<TypedRead> typedReadings(std::u16string_view sentence, size_t learnAt) {
  std::vector<TypedRead> keys;
  for (size_t n = 1; n <= sentence.size(); ++n) {
    keys.push_back({std::u16string(sentence.substr(0, n)), n == learnAt});
    if (n % 7 == 0) {
      keys.push_back({std::u16string(sentence.substr(0, n - 1))});
      keys.push_back({std::u16string(sentence.substr(0, n))});
    }
  }
  return keys;
}

// Each conversion builds on the lattice the engine kept from the reading before; what it answers
// must be what a conversion from scratch answers, candidate for candidate, key after key, through
// clauses, Backspace and learning.
TEST_F(NorvantaConverterTest, KeptLatticesAnswerAsConversionsFromScratch) {
  testing::TestFolder freshFolder;
  const auto adapter = anotherAdapter(freshFolder.path());
  NorvantaConverter& fresh = *adapter;
  fresh.setKeepsLattices(false);

  const std::u16string_view sentences[] = {
      u"きょうはいいてんきなのでこうえんをさんぽしてからかえりました",
      u"わたしはあしたとうきょうへいってかいぎにさんかするよていです",
      u"にほんごのにゅうりょくはむずかしいけれどおもしろい",
  };
  auto same = [&](std::u16string_view reading) {
    const auto kept = converter->candidates(reading);
    const auto scratch = fresh.candidates(reading);
    ASSERT_EQ(kept.size(), scratch.size()) << platform::utf16ToUtf8(reading);
    for (size_t i = 0; i < kept.size(); ++i) {
      ASSERT_TRUE(kept[i] == scratch[i]) << platform::utf16ToUtf8(reading) << " #" << i << ": "
                                         << platform::utf16ToUtf8(kept[i].text) << " / "
                                         << platform::utf16ToUtf8(scratch[i].text);
    }
  };
  for (size_t s = 0; s < std::size(sentences); ++s) {
    for (const auto& key : typedReadings(sentences[s], 9 + 4 * s)) {
      ASSERT_NO_FATAL_FAILURE(same(key.reading));
      const auto clauses = converter->segment(key.reading);
      ASSERT_EQ(clauses, fresh.segment(key.reading)) << platform::utf16ToUtf8(key.reading);
      for (const auto& clause : clauses) ASSERT_NO_FATAL_FAILURE(same(clause.first));
      if (key.learnSecond) {
        const auto top = converter->topCandidates(key.reading);
        ASSERT_GE(top.size(), 2u);
        converter->learn({{key.reading, top[1]}});
        fresh.learn({{key.reading, top[1]}});
      }
    }
  }
  EXPECT_GT(converter->requestCount(), 100);
}

}  // namespace
}  // namespace norvanta
