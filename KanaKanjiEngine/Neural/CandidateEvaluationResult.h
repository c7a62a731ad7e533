// The model's judgement of a proposed conversion: accept with a score (and other plausible
// continuations), require a new start of the text, a whole result text, or no judgement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kanakanji {

struct CandidateEvaluationResult {
  enum class Kind { pass, fixRequired, wholeResult, error };
  struct AlternativeConstraint {
    float probabilityRatio = 0;
    std::vector<uint8_t> prefixConstraint;
    friend bool operator==(const AlternativeConstraint&, const AlternativeConstraint&) = default;
  };

  Kind kind = Kind::error;
  float score = 0;                                          // pass
  std::vector<AlternativeConstraint> alternativeConstraints;  // pass
  std::vector<uint8_t> prefixConstraint;                      // fixRequired
  std::u16string text;                                        // wholeResult

  static CandidateEvaluationResult pass(float score, std::vector<AlternativeConstraint> alternatives) {
    CandidateEvaluationResult r;
    r.kind = Kind::pass;
    r.score = score;
    r.alternativeConstraints = std::move(alternatives);
    return r;
  }
  static CandidateEvaluationResult fixRequired(std::vector<uint8_t> prefix) {
    CandidateEvaluationResult r;
    r.kind = Kind::fixRequired;
    r.prefixConstraint = std::move(prefix);
    return r;
  }
  static CandidateEvaluationResult wholeResult(std::u16string text) {
    CandidateEvaluationResult r;
    r.kind = Kind::wholeResult;
    r.text = std::move(text);
    return r;
  }
  static CandidateEvaluationResult error() { return {}; }

  // The same case with equal payloads (only the payload of the case counts).
  friend bool operator==(const CandidateEvaluationResult& a, const CandidateEvaluationResult& b);
  size_t hash() const;
  // The result of the part after `fixedBytes`, made relative to the whole text.
  CandidateEvaluationResult rebased(const std::vector<uint8_t>& fixedBytes) const;
};

}  // namespace kanakanji
