/*
 * Passes log lines to one process-wide sink that can be swapped, with a mutex guarding both the
 * swap and the calls.
 */
#include "CompactNGram/NGramLog.h"

#include <cstdio>
#include <mutex>

namespace kanakanji {

namespace {

std::mutex& ngramLogMutex() {
  static std::mutex m;
  return m;
}

NGramLogSink& ngramLogSink() {
  static NGramLogSink sink = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  return sink;
}

}  // namespace

void ngramLog(std::string_view line) {
  // The lock stays held while the sink runs, so a sink must not log or replace the sink itself.
  std::lock_guard lock(ngramLogMutex());
  if (ngramLogSink()) ngramLogSink()(line);
}

NGramLogSink setNGramLogSink(NGramLogSink sink) {
  std::lock_guard lock(ngramLogMutex());
  NGramLogSink previous = std::move(ngramLogSink());
  ngramLogSink() = std::move(sink);
  return previous;
}

}  // namespace kanakanji
