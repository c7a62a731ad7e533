// Test helpers of the learning stores: a fresh temporary folder per test and a view
// of the log entries written since the test began.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "core/session/Log.h"
#include "core/support/FileIo.h"

namespace vastrel::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("vastrel-learning-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    for (auto& c : const_cast<std::string&>(dir_.native()))
      if (c == '<' || c == '>' || c == ' ') c = '_';
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    logStart_ = Log::Snapshot().size();
    logVersion_ = Log::Version();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Read(const std::filesystem::path& p) const { return ReadFileBytes(p).value_or("<missing>"); }
  void Write(const std::filesystem::path& p, std::string_view bytes) const { ASSERT_TRUE(WriteFileAtomic(p, bytes)); }

  // Messages logged since SetUp (the ring keeps the last 1000).
  std::vector<LogEntry> NewLog() const {
    auto all = Log::Snapshot();
    const auto added = static_cast<size_t>(Log::Version() - logVersion_);
    if (added >= all.size()) return all;
    return {all.end() - static_cast<std::ptrdiff_t>(added), all.end()};
  }
  std::vector<std::string> NewWarnings() const {
    std::vector<std::string> out;
    for (const auto& e : NewLog())
      if (e.Level == LogLevel::Warn) out.push_back(e.Message);
    return out;
  }

  std::filesystem::path dir_;
  size_t logStart_ = 0;
  int64_t logVersion_ = 0;
};

// Runs `first` on a thread whose save is held where it creates its temporary (its copy of
// the store already taken) while `second`, a later change and save, runs on this thread.
// The hold ends when `second` returns, or after half a second, since a save that rightly
// waits for the first one to end cannot return before it. Flushes are skipped.
inline void OverlapSaves(const std::function<void()>& first, const std::function<void()>& second) {
  struct Overlap {
    std::mutex m;
    std::condition_variable cv;
    int opens = 0;
    bool secondDone = false;
  };
  static Overlap* overlap = nullptr;
  Overlap state;
  overlap = &state;
  SetFileFaultHookForTesting([](std::string_view call, bool after) {
    if (after) return 0;
    if (call.starts_with("fsync")) return SkipFileCall;
    if (call != "open") return 0;
    std::unique_lock lock(overlap->m);
    if (overlap->opens++ == 0) {
      overlap->cv.notify_all();
      overlap->cv.wait_for(lock, std::chrono::milliseconds(500), [] { return overlap->secondDone; });
    }
    return 0;
  });
  std::thread worker(first);
  {
    std::unique_lock lock(state.m);
    state.cv.wait(lock, [&] { return state.opens > 0; });
  }
  second();
  {
    std::lock_guard lock(state.m);
    state.secondDone = true;
  }
  state.cv.notify_all();
  worker.join();
  SetFileFaultHookForTesting(nullptr);
  overlap = nullptr;
}

}  // namespace vastrel::testing
