// Meaning classes of the system dictionary: the corpus's clause heads (base forms) clustered into
// classes by which clause follows which, and the matrix of class-to-class values ("mm.binary") the
// converter adds for each pair of neighbouring clauses, so that 雨が favours 降り over 振り and
// パソコンを favours 買い over 飼い.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::meaning {

// The class of clause heads left unclustered, and of clauses without one: neutral in the matrix.
inline constexpr int kUnclustered = 501;
// Classes are numbered 0 ... kMaxClasses - 1 (500 is the sentence boundary's).
inline constexpr int kMaxClasses = 500;

// How often a clause of head `previous` is followed by one of head `next` (an empty head: a clause
// without one); UTF-8.
struct HeadPair {
  std::string previous;
  std::string next;
  double count = 0;
};

// Reads "previous TAB next TAB count" lines. Throws std::runtime_error naming a malformed line.
std::vector<HeadPair> readHeadPairs(const std::filesystem::path& file);

struct ClusterParameters {
  size_t heads = 6000;   // the most frequent heads are clustered; the rest stay unclustered
  int classes = 400;     // at most kMaxClasses
  // Exchange passes (stops early when a pass moves nothing). 10 did best on both development sets;
  // running to the end (about 30 on the corpus) gains technical phrases and loses general ones.
  int iterations = 10;
  double minCount = 1;   // heads seen less often than this stay unclustered
};

struct Clustering {
  std::unordered_map<std::string, int> classOf;  // clustered head to its class
  // Class-to-class counts of neighbouring clauses, kUnclustered for the rest; row-major over
  // kMaxClasses + 2 (index kMaxClasses + 1 stands for kUnclustered).
  std::vector<double> pairs;
  double logLikelihood = 0;  // of the class bigrams, for reports
  size_t moves = 0;          // words moved in the last pass
};
inline constexpr size_t kPairSide = kMaxClasses + 2;
inline size_t pairIndex(int classId) { return classId == kUnclustered ? kMaxClasses + 1 : static_cast<size_t>(classId); }

// Exchange clustering: starts from the heads dealt round the classes by frequency, then moves each
// head to the class that most raises the likelihood of the class bigrams, pass after pass.
// Deterministic for the same input.
Clustering clusterHeads(const std::vector<HeadPair>& pairs, const ClusterParameters& parameters);

// Writes the head table ("head TAB class", heads by class then by name) and the class pair table
// ("previous TAB next TAB count", counts of at least `minPairCount`; rows "previous TAB * TAB total" and
// "* TAB next TAB total" keep the full totals).
void writeClustering(const Clustering& clustering, const std::filesystem::path& headsFile,
                     const std::filesystem::path& pairsFile, double minPairCount);

// The head table read back: head (UTF-16) to class. Throws std::runtime_error naming a malformed
// line or a class outside 0 ... kMaxClasses - 1 (or 500).
std::unordered_map<std::u16string, int> readMeaningClasses(const std::filesystem::path& file);

// The class pair table read back, with its totals.
struct ClassPairs {
  std::vector<double> pairs;     // kPairSide x kPairSide, index by pairIndex
  std::vector<double> previous;  // row totals
  std::vector<double> next;      // column totals
};
ClassPairs readClassPairs(const std::filesystem::path& file);

// The matrix's values, on the converter's value scale (higher is better). The defaults are the
// build's, tuned on both development sets: rewards only (penalising pairs seen less than expected
// lost general phrases), half a value step per natural-log step (0.3 and 0.8 did less well, 1.2
// lost on both sets), clipped at 3. 3 once lost technical phrases against 1.5; with the later
// word-cost rules in, 2.5 to 10 all gained both sets a little over 1.5 and 2 (地下深くの洞窟,
// 超幾何分布, not 地下不覚の, 長期か分布), so a strong pair is no longer cut short. Retried on the later
// costs: a scale of 0.45 gained 11 development phrases and lost 4 (という, 特に, 戦闘で大変 against 古びた白),
// 0.4 gained 20 and lost 12 with a pinned conversion, 0.6 and up lost; held out 0.45 gave general 64.2 to
// 63.8 and technical 95.0 to 94.9 (contracted 77.5 to 78.0), so the scale stays. The clip (2.5 to 4),
// the prior (10, 40) and minExpected 2 change nothing at 0.5.
struct MatrixParameters {
  double scale = 0.5;        // value per natural-log step of P(next | previous) / P(next)
  double clip = 3.0;         // values are kept within -clip ... +clip
  double prior = 20;         // pseudo-count of the smoothing towards P(next)
  double minExpected = 5;    // a pair neither seen nor expected this often (previous total x P(next)) stays 0
  double negativeShare = 0;  // factor on values below zero (0: only rewards)
  // Taken from every pair of clustered classes, seen or not, for tuning: rewards alone might favour
  // paths cut into more clauses, each cut a chance of a reward. 0.05 ... 0.4 all lost on both
  // development sets, so the build takes none.
  double offset = 0;
};

// The 502 x 502 row-major matrix (previous class, next class); rows and columns of 500 and 501 are 0.
std::vector<float> meaningMatrix(const ClassPairs& pairs, const MatrixParameters& parameters);

// The bytes of "mm.binary": the matrix as little-endian 32-bit floats.
std::string matrixBytes(const std::vector<float>& matrix);

// Whether an entry's meaning weighs in its clause's class (content words, dependent verbs, noun
// suffixes): only those get a class.
bool takesMeaningClass(const DicdataElement& entry);

// Sets the class of each entry that takes one and whose spelling is a clustered head and still has
// `unsetMid`; returns how many changed. For the words that come without a base form (edict's, UniDic's,
// the corpus's), whose spelling is their base form.
size_t assignMeaningClassesBySpelling(std::vector<DicdataElement>& entries,
                                      const std::unordered_map<std::u16string, int>& classes, int unsetMid);

}  // namespace kanakanji::meaning
