// dictbuilder [--general-costs UNIDIC_COSTS] IPADIC_FOLDER CHARID_FILE OUT_FOLDER [WORD_COUNTS [WRITING_PRIORS [PARAMETERS]]]
// PARAMETERS, for tuning: "weight,perNat,unseenPenalty,kanaUsualPenalty,commonBonus[,numberPenalty[,phraseInitialParticle[,newKatakanaPenalty[,newCompoundPenalty[,unseenParticleSplitPenalty[,generalWeight[,generalSpread[,generalAbsentPenalty[,generalUnseenPenalty]]]]]]]]]".
// UNIDIC_COSTS (costs/unidic-costs.tsv) mixes a general-Japanese prior into the word costs.
// Writes the engine's system dictionary folder from mecab-ipadic's CSVs and matrix.def.
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"

int main(int argc, char** argv) {
  std::string generalCostsFile;
  if (argc >= 3 && std::string(argv[1]) == "--general-costs") {
    generalCostsFile = argv[2];
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  if (argc < 4 || argc > 7) {
    std::fprintf(stderr, "usage: dictbuilder [--general-costs UNIDIC_COSTS] IPADIC_FOLDER CHARID_FILE OUT_FOLDER [WORD_COUNTS [WRITING_PRIORS [PARAMETERS]]]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  try {
    kanakanji::ipadic::CorpusCostParameters parameters;
    kanakanji::ipadic::GeneralCosts generalCosts;
    if (!generalCostsFile.empty()) {
      generalCosts = kanakanji::ipadic::readGeneralCosts(generalCostsFile);
      parameters.generalCosts = &generalCosts;
    }
    if (argc == 7) {
      double* fields[] = {&parameters.weight, &parameters.perNat, &parameters.unseenPenalty, &parameters.kanaUsualPenalty,
                          &parameters.commonBonus, &parameters.numberPenalty, &parameters.phraseInitialParticle,
                          &parameters.newKatakanaPenalty, &parameters.newCompoundPenalty,
                          &parameters.unseenParticleSplitPenalty, &parameters.generalWeight, &parameters.generalSpread,
                          &parameters.generalAbsentPenalty, &parameters.generalUnseenPenalty};
      size_t i = 0;
      for (const char* p = argv[6]; *p && i < std::size(fields); ++i) {
        char* end = nullptr;
        *fields[i] = std::strtod(p, &end);
        if (end == p) throw std::runtime_error("bad PARAMETERS");
        p = *end == ',' ? end + 1 : end;
      }
    }
    const auto report = kanakanji::ipadic::buildSystemDictionary(argv[1], argv[2], argv[3], argc >= 5 ? argv[4] : "",
                                                                 argc >= 6 ? argv[5] : "", parameters);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("dictbuilder: %zu entries in %zu tries, %zu connection rows (%zu lines, %zu duplicates folded, "
                "%zu readings outside the character table; %zu costs from corpus counts, %zu penalised, %zu added, %zu writing priors, %zu numerals penalised, %zu phrase-initial particles) in %.1f s\n",
                report.entries, report.tries, report.connectionRows, report.csvLines, report.duplicates,
                report.unmappedReadings, report.corpusSeen, report.corpusPenalised, report.corpusAdded, report.priorsApplied, report.numbersPenalised,
                report.phraseInitialParticles, seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dictbuilder: %s\n", e.what());
    return 1;
  }
}
