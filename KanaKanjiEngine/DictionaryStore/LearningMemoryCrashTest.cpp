// The learning memory when the process dies for real in the middle of an update: killed after
// each step of a commit, of a forget and of the recovery that finishes an interrupted update, or
// stopped by a write that fails part-way through a file (a full disk). A new process then reads
// whole, consistent files holding the words from before the update or after it, and its own
// next update takes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <set>

#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/LearningMemoryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;
using testing::u16;
using testing::writeBytes;
using Step = LongTermLearningMemory::UpdateStep;

DicdataElement element(std::u16string word, std::u16string ruby) {
  return DicdataElement(std::move(word), std::move(ruby), 1285, 1285, 501, -5, 0, DicdataElementMetadata::empty);
}

constexpr int64_t kDay0 = int64_t{19000} * 86400;

// Runs `body` in a child process and returns how it ended: its exit code, or 128 + the signal.
int inChild(const std::function<void()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class LearningMemoryCrash : public ::testing::Test {
 protected:
  static constexpr int kKilled = 42;

  TempDir dictionary;
  TempDir memory;
  CharIDMap table = testing::katakanaTable();
  std::vector<DicdataElement> firstWords, secondWords;
  std::map<std::string, std::string> committed;  // the folder after the first words were committed

  void SetUp() override {
    writeBytes(dictionary.path() / "louds" / "charID.chid", testing::kKatakana);
    // Enough readings for two shards, so the shard steps repeat.
    const auto chars = detail::graphemeClusters(u16(testing::kKatakana));
    for (int i = 0; i < 2100; ++i) {
      firstWords.push_back(element(u"f" + u16(std::to_string(i)),
                                   chars[static_cast<size_t>(i / 46)] + chars[static_cast<size_t>(i % 46)]));
    }
    for (int i = 0; i < 30; ++i) {
      secondWords.push_back(element(u"s" + u16(std::to_string(i)),
                                    chars[static_cast<size_t>(70 + i % 10)] + chars[static_cast<size_t>(i / 10)]));
    }
    auto m = open();
    learn(*m, firstWords);
    ASSERT_TRUE(m->commitToLongTermMemory());
    for (const auto& e : fs::directory_iterator(memory.path())) {
      committed[e.path().filename().string()] = readBytes(e.path());
    }
  }

  // A manager on day 1000 of the memory's calendar, not yet pointed at the folder.
  std::unique_ptr<LearningManager> make() {
    return std::make_unique<LearningManager>(
        dictionary.path(), [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kDay0 + 86400000)); });
  }
  LearningConfig config() const { return LearningConfig{LearningType::inputAndOutput, 65536, memory.path()}; }
  std::unique_ptr<LearningManager> open() {
    auto m = make();
    m->applyConfig(config());
    return m;
  }
  static void learn(LearningManager& m, const std::vector<DicdataElement>& words) {
    for (const auto& w : words) m.updateMemory({}, std::span<const DicdataElement>(&w, 1));
  }
  void restore() {
    fs::remove_all(memory.path());
    for (const auto& [name, bytes] : committed) writeBytes(memory.path() / name, bytes);
  }
  // The words a new process finds, each once; {"damaged"} when the files disagree.
  std::set<std::u16string> reopenedWords(const std::string& where) {
    auto m = open();
    EXPECT_FALSE(m->memoryCollapsed()) << where;
    EXPECT_FALSE(fs::exists(memory.path() / ".pause")) << where;
    const auto stored = testing::readLiveMemory(memory.path(), table);
    if (!stored) return {u"damaged"};
    std::set<std::u16string> out;
    for (const auto& [reading, word, count] : testing::wordCounts(*stored)) {
      EXPECT_EQ(count, 1) << where << ": a word counted twice";
      out.insert(word);
    }
    return out;
  }
  static std::set<std::u16string> words(std::initializer_list<const std::vector<DicdataElement>*> lists) {
    std::set<std::u16string> out;
    for (const auto* list : lists) {
      for (const auto& w : *list) out.insert(w.word);
    }
    return out;
  }
  // After whatever happened, a new process's own update must take.
  void expectNextUpdateTakes(const std::string& where) {
    const auto before = reopenedWords(where);
    auto m = open();
    const DicdataElement extra[] = {element(u"extra", u"ヲン")};
    m->updateMemory({}, extra);
    m->commitToLongTermMemory();
    auto expected = before;
    expected.insert(u"extra");
    EXPECT_EQ(reopenedWords(where + ", then updated"), expected);
  }
  // The steps one update makes, counted in a process of its own.
  int stepCount(const std::function<void(LearningManager&)>& update) {
    restore();
    auto m = open();
    int steps = 0;
    m->setFaultHook([&](Step) { ++steps; });
    update(*m);
    return steps;
  }
  // Kills a process running `update` after its step k, for every k.
  void killAtEveryStep(const std::function<void(LearningManager&)>& update, const std::set<std::u16string>& old,
                       const std::set<std::u16string>& updated, int pauseStep) {
    const int steps = stepCount(update);
    ASSERT_GT(steps, pauseStep);
    for (int k = 0; k < steps; ++k) {
      const std::string where = "killed after step " + std::to_string(k + 1) + " of " + std::to_string(steps);
      restore();
      const int status = inChild([&] {
        auto m = open();
        int seen = 0;
        m->setFaultHook([&](Step) {
          if (seen++ == k) ::_exit(kKilled);
        });
        update(*m);
      });
      ASSERT_EQ(status, kKilled) << where;
      // Once ".pause" is written the new files are complete, and the next process installs them.
      EXPECT_EQ(reopenedWords(where), k >= pauseStep ? updated : old) << where;
      expectNextUpdateTakes(where);
    }
  }
};

TEST_F(LearningMemoryCrash, ACommitKilledAtEveryStep) {
  const auto update = [this](LearningManager& m) {
    learn(m, secondWords);
    m.commitToLongTermMemory();
  };
  // Three files and two shards written, then ".pause" (step 6).
  killAtEveryStep(update, words({&firstWords}), words({&firstWords, &secondWords}), 5);
}

TEST_F(LearningMemoryCrash, AForgetKilledAtEveryStep) {
  const std::vector<DicdataElement> gone(firstWords.begin(), firstWords.begin() + 3);
  auto remaining = words({&firstWords});
  for (const auto& w : gone) remaining.erase(w.word);
  killAtEveryStep([&](LearningManager& m) { m.forget(gone); }, words({&firstWords}), remaining, 5);
}

TEST_F(LearningMemoryCrash, ARecoveryKilledAtEveryStep) {
  // A commit that died just after ".pause": the next process to open the folder finishes it, and
  // may itself die at any step of that.
  const auto interrupted = [this] {
    restore();
    ASSERT_EQ(inChild([&] {
                auto m = open();
                learn(*m, secondWords);
                m->setFaultHook([](Step s) {
                  if (s == Step::createdPause) ::_exit(kKilled);
                });
                m->commitToLongTermMemory();
              }),
              kKilled);
  };
  const auto both = words({&firstWords, &secondWords});
  interrupted();
  const auto snapshot = [&] {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(memory.path())) files[e.path().filename().string()] = readBytes(e.path());
    return files;
  }();
  const auto reinstate = [&] {
    fs::remove_all(memory.path());
    for (const auto& [name, bytes] : snapshot) writeBytes(memory.path() / name, bytes);
  };
  int steps = 0;
  {
    auto m = make();
    m->setFaultHook([&](Step) { ++steps; });
    m->applyConfig(config());
    EXPECT_FALSE(m->memoryCollapsed());
  }
  ASSERT_GT(steps, 0);
  for (int k = 0; k < steps; ++k) {
    const std::string where = "recovery killed after step " + std::to_string(k + 1) + " of " + std::to_string(steps);
    reinstate();
    ASSERT_EQ(inChild([&] {
                auto m = make();
                int seen = 0;
                m->setFaultHook([&](Step) {
                  if (seen++ == k) ::_exit(kKilled);
                });
                m->applyConfig(config());
              }),
              kKilled)
        << where;
    EXPECT_EQ(reopenedWords(where), both) << where;
  }
}

TEST_F(LearningMemoryCrash, AWriteThatFailsPartWayThroughAFile) {
  // Learn the sizes of the files one commit writes, then make the disk too small at each of them.
  std::set<size_t> sizes;
  {
    restore();
    auto m = open();
    learn(*m, secondWords);
    ASSERT_TRUE(m->commitToLongTermMemory());
    for (const auto& e : fs::directory_iterator(memory.path())) sizes.insert(static_cast<size_t>(e.file_size()));
  }
  const auto old = words({&firstWords});
  const auto both = words({&firstWords, &secondWords});
  for (const size_t size : sizes) {
    for (bool retry : {false, true}) {
      const size_t limit = size / 2;
      const std::string where =
          "files limited to " + std::to_string(limit) + " bytes" + (retry ? ", then retried" : ", then killed");
      restore();
      const int status = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
        rlimit original{};
        ::getrlimit(RLIMIT_FSIZE, &original);
        rlimit small = original;
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
        testing::CapturedWarnings warnings;
        auto m = open();
        learn(*m, secondWords);
        m->commitToLongTermMemory();
        ::setrlimit(RLIMIT_FSIZE, &original);
        if (retry) m->commitToLongTermMemory();
        ::_exit(kKilled);
      });
      ASSERT_EQ(status, kKilled) << where;
      const auto seen = reopenedWords(where);
      if (retry) {
        EXPECT_EQ(seen, both) << where;
      } else {
        EXPECT_TRUE(seen == old || seen == both) << where;
      }
      expectNextUpdateTakes(where);
    }
  }
}

}  // namespace
}  // namespace kanakanji
