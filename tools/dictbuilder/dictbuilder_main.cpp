// dictbuilder IPADIC_FOLDER CHARID_FILE OUT_FOLDER
// Writes the engine's system dictionary folder from mecab-ipadic's CSVs and matrix.def.
#include <chrono>
#include <cstdio>
#include <exception>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: dictbuilder IPADIC_FOLDER CHARID_FILE OUT_FOLDER\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    const auto report = kanakanji::ipadic::buildSystemDictionary(argv[1], argv[2], argv[3]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("dictbuilder: %zu entries in %zu tries, %zu connection rows (%zu lines, %zu duplicates folded, "
                "%zu readings outside the character table) in %.1f s\n",
                report.entries, report.tries, report.connectionRows, report.csvLines, report.duplicates,
                report.unmappedReadings, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dictbuilder: %s\n", e.what());
    return 1;
  }
}
