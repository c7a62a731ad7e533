#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"

#include <cstdio>

namespace kanakanji {

namespace {
DictionaryWarningSink& sink() {
  static DictionaryWarningSink s = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  return s;
}
}  // namespace

void dictionaryWarning(std::string_view message) {
  std::string line = "Warning: ";
  line += message;
  if (auto& s = sink()) s(line);
}

DictionaryWarningSink setDictionaryWarningSink(DictionaryWarningSink next) {
  DictionaryWarningSink old = std::move(sink());
  sink() = std::move(next);
  return old;
}

}  // namespace kanakanji
