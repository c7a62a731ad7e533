/*
 * Implements equality, hashing and rebasing for the outcome of evaluating a candidate, along with
 * the hash of a prefix constraint. The outcome is a tagged value: kind decides which fields count,
 * and each function switches on it and leaves the others out. Equality and hash must consider the
 * same fields, so a field added to one kind has to be added to both.
 */
#include "KanaKanjiEngine/Neural/CandidateEvaluationResult.h"

#include <bit>
#include <functional>
#include <string_view>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"

namespace kanakanji {

namespace {

// 0.0 and -0.0 compare equal but differ in their bits, so both map to 0 to give equal results
// equal hashes.
size_t floatBits(float f) { return f == 0 ? 0 : std::bit_cast<uint32_t>(f); }

void hashBytes(size_t& h, const std::vector<uint8_t>& bytes) {
  // The length goes in first so that neighbouring sequences stay distinct: {1}, {2, 3} and {1, 2},
  // {3} feed different values.
  tulmHashCombine(h, bytes.size());
  for (const uint8_t b : bytes) tulmHashCombine(h, b);
}

std::vector<uint8_t> joinedBytes(const std::vector<uint8_t>& head, const std::vector<uint8_t>& tail) {
  std::vector<uint8_t> out = head;
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace

size_t PrefixConstraint::hash() const {
  size_t h = 0;
  hashBytes(h, constraint);
  tulmHashCombine(h, hasEOS);
  tulmHashCombine(h, ignoreMemoryAndUserDictionary);
  // Presence is hashed separately, so an absent prefix differs from one whose two counts are zero.
  tulmHashCombine(h, fixedPrefix ? 1 : 0);
  if (fixedPrefix) {
    tulmHashCombine(h, static_cast<size_t>(fixedPrefix->byteCount));
    tulmHashCombine(h, static_cast<size_t>(fixedPrefix->rubyCount));
  }
  return h;
}

bool operator==(const CandidateEvaluationResult& a, const CandidateEvaluationResult& b) {
  using Kind = CandidateEvaluationResult::Kind;
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Kind::pass:
      return a.score == b.score && a.alternativeConstraints == b.alternativeConstraints;
    case Kind::fixRequired:
      return a.prefixConstraint == b.prefixConstraint;
    case Kind::wholeResult:
      return a.text == b.text;
    case Kind::error:
      // Errors carry nothing that is compared, so any two are equal; hash likewise mixes in just
      // the tag.
      return true;
  }
  return false;
}

size_t CandidateEvaluationResult::hash() const {
  size_t h = 0;
  switch (kind) {
    case Kind::pass:
      // Each kind mixes in its own number first, which keeps kinds with similar contents apart.
      tulmHashCombine(h, 1);
      tulmHashCombine(h, floatBits(score));
      tulmHashCombine(h, alternativeConstraints.size());
      for (const auto& a : alternativeConstraints) {
        tulmHashCombine(h, floatBits(a.probabilityRatio));
        hashBytes(h, a.prefixConstraint);
      }
      break;
    case Kind::fixRequired:
      tulmHashCombine(h, 2);
      hashBytes(h, prefixConstraint);
      break;
    case Kind::wholeResult:
      tulmHashCombine(h, 3);
      tulmHashCombine(h, std::hash<std::u16string>()(text));
      break;
    case Kind::error:
      tulmHashCombine(h, 0);
      break;
  }
  return h;
}

// Puts the already fixed bytes in front of what was evaluated after them and returns a changed
// copy. The score and probability ratios are kept, and an error comes back as it is.
CandidateEvaluationResult CandidateEvaluationResult::rebased(const std::vector<uint8_t>& fixedBytes) const {
  CandidateEvaluationResult r = *this;
  switch (kind) {
    case Kind::pass:
      for (auto& a : r.alternativeConstraints) a.prefixConstraint = joinedBytes(fixedBytes, a.prefixConstraint);
      break;
    case Kind::fixRequired:
      r.prefixConstraint = joinedBytes(fixedBytes, prefixConstraint);
      break;
    case Kind::wholeResult:
      // The constraints are bytes but text is UTF-16, so the fixed bytes are converted before
      // being joined.
      r.text = toUtf16(std::string_view(reinterpret_cast<const char*>(fixedBytes.data()), fixedBytes.size())) + text;
      break;
    case Kind::error:
      break;
  }
  return r;
}

}  // namespace kanakanji
