/*
 * Passes each distinct warning line once, up to a limit, to a replaceable sink; one mutex guards
 * the sink and the set of lines already said.
 */
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"

#include <cstdio>
#include <mutex>
#include <unordered_set>

namespace kanakanji {

namespace {
struct WarningState {
  std::mutex mutex;
  DictionaryWarningSink sink = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  // A damaged slot is met again on every lookup of its reading; say so once.
  std::unordered_set<std::string> said;
};

WarningState& state() {
  static WarningState s;
  return s;
}

constexpr size_t kMaxRemembered = 1024;
}  // namespace

void dictionaryWarning(std::string_view message) {
  auto& s = state();
  std::string line = "Warning: ";
  line += message;
  DictionaryWarningSink sink;
  {
    std::lock_guard lock(s.mutex);
    if (s.said.count(line)) return;
    // When the set is full, a new line is still emitted, but at every occurrence.
    if (s.said.size() < kMaxRemembered) s.said.insert(line);
    // The copy is called after the lock is released, so a sink that itself warns does not
    // deadlock.
    sink = s.sink;
  }
  if (sink) sink(line);
}

DictionaryWarningSink setDictionaryWarningSink(DictionaryWarningSink next) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  DictionaryWarningSink old = std::move(s.sink);
  s.sink = std::move(next);
  s.said.clear();
  return old;
}

}  // namespace kanakanji
