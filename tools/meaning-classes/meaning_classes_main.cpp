// meaning-classes [--heads N] [--classes C] [--iterations I] [--min-pair-count M] HEAD_PAIRS OUT_CLASSES OUT_CLASS_PAIRS
// Clusters the clause heads of HEAD_PAIRS (costs/meaning_classes.py's output) into meaning classes
// and writes the head table and the class pair table the dictionary build reads.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "KanaKanjiDefaultDictionary/MeaningClasses.h"

// Reads options as name and value pairs until the first argument that doesn't start with "--",
// then takes exactly three file names. The pairs read from the first file go through clustering,
// and the result is written to the other two. A bad command line returns 2 before any file is
// touched, while an exception from reading, clustering or writing is printed and returns 1.
int main(int argc, char** argv) {
  kanakanji::meaning::ClusterParameters parameters;
  double minPairCount = 1;
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    char* end = nullptr;
    const double v = std::strtod(argv[i + 1], &end);
    if (option.rfind("--", 0) != 0) break;
    if (*end != '\0' || v < 0) {
      std::fprintf(stderr, "meaning-classes: bad value for %s\n", option.c_str());
      return 2;
    }
    // The casts drop fractions, so 2.9 heads become 2; only the minimum pair count keeps its
    // fraction.
    if (option == "--heads") parameters.heads = static_cast<size_t>(v);
    else if (option == "--classes") parameters.classes = static_cast<int>(v);
    else if (option == "--iterations") parameters.iterations = static_cast<int>(v);
    else if (option == "--min-pair-count") minPairCount = v;
    else {
      std::fprintf(stderr, "meaning-classes: unknown option %s\n", option.c_str());
      return 2;
    }
  }
  // With "--heads 500 A B C", argc is 6 and i stops at 3, leaving 3. An option placed after the
  // file names, or one without its value, fails here.
  if (argc - i != 3) {
    std::fprintf(stderr,
                 "usage: meaning-classes [--heads N] [--classes C] [--iterations I] [--min-pair-count M] "
                 "HEAD_PAIRS OUT_CLASSES OUT_CLASS_PAIRS\n");
    return 2;
  }
  try {
    const auto pairs = kanakanji::meaning::readHeadPairs(argv[i]);
    const auto clustering = kanakanji::meaning::clusterHeads(pairs, parameters);
    // The minimum count is passed only to the writer, so it doesn't change which pairs the
    // clustering sees.
    kanakanji::meaning::writeClustering(clustering, argv[i + 1], argv[i + 2], minPairCount);
    std::fprintf(stderr, "meaning-classes: %zu heads in %d classes from %zu pairs; log-likelihood %.6g, %zu moved in the last pass\n",
                 clustering.classOf.size(), parameters.classes, pairs.size(), clustering.logLikelihood, clustering.moves);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "meaning-classes: %s\n", e.what());
    return 1;
  }
  return 0;
}
