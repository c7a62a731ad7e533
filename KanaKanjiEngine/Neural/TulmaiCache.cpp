/*
 * Carries the outcome of one conversion into the next as a byte prefix that the new result has to
 * begin with. Accepting a candidate records it as settled result and as prefix; startingConstraint
 * later checks both against the new input and builds the constraint. The methods return new values
 * and leave the cache they are called on unchanged.
 */
#include "KanaKanjiEngine/Neural/TulmaiCache.h"

#include <algorithm>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

namespace {

std::vector<uint8_t> utf8BytesOfWords(const std::vector<DicdataElement>& data) {
  std::u16string words;
  for (const auto& e : data) words += e.word;
  const std::string s = toUtf8(words);
  return {s.begin(), s.end()};
}

// The size test has to come first, since std::equal reads head.size() bytes from both. An empty
// head matches everything.
bool bytesStartWith(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& head) {
  return bytes.size() >= head.size() && std::equal(head.begin(), head.end(), bytes.begin());
}

}  // namespace

TulmaiCache TulmaiCache::acceptingCandidate(const Candidate& candidate) const {
  TulmaiCache out = *this;
  out.satisfyingCandidate = candidate;
  out.evaluatedSatisfyingCandidate = candidate;
  out.prefixCandidate = candidate;
  return out;
}

TulmaiCache TulmaiCache::afterFirstAcceptance(const Candidate& candidate, const ComposingText& previousInput) {
  TulmaiCache out;
  out.inputData = previousInput;
  return out.acceptingCandidate(candidate);
}

std::optional<Candidate> TulmaiCache::validPrefixCandidate(std::u16string_view convertTarget) const {
  if (!prefixCandidate) return std::nullopt;
  // Readings are compared in katakana, so the hiragana input is converted first.
  if (!toKatakana(convertTarget).starts_with(joinedRubies(prefixCandidate->data))) return std::nullopt;
  return prefixCandidate;
}

PrefixConstraint TulmaiCache::startingConstraint(std::u16string_view convertTarget) const {
  PrefixConstraint result;  // the old flags are never carried over
  if (satisfyingCandidate) {
    // Elements whose reading is no longer at the front are skipped, not ended on.
    const std::vector<Character> rest = characters(toKatakana(convertTarget));
    size_t at = 0;
    std::u16string words;
    for (const auto& e : satisfyingCandidate->data) {
      const std::vector<Character> ruby = characters(e.ruby);
      // Cannot wrap around: at grows only by readings that fitted into what was left. An element
      // with an empty reading fits everywhere, so its word is kept.
      const size_t left = rest.size() - at;
      if (ruby.size() <= left && std::equal(ruby.begin(), ruby.end(), rest.begin() + static_cast<std::ptrdiff_t>(at))) {
        words += e.word;
        at += ruby.size();
      }
    }
    const std::string s = toUtf8(words);
    result.constraint.assign(s.begin(), s.end());
  } else if (convertTarget.starts_with(inputData.convertTarget())) {
    // Without a settled candidate the old bytes still hold if the input only grew or stayed the
    // same; otherwise the constraint stays empty.
    result.constraint = prefixConstraint.constraint;
  }

  const std::optional<Candidate> prefix = validPrefixCandidate(convertTarget);
  if (!prefix) return result;
  const std::vector<uint8_t> wordBytes = utf8BytesOfWords(prefix->data);
  // The accepted words win over a settled result that disagrees: with 今日 accepted and 京は settled,
  // the constraint becomes 今日 alone.
  if (!bytesStartWith(result.constraint, wordBytes)) result = PrefixConstraint{wordBytes, false, false, std::nullopt};
  // Bytes of the words, then characters of the reading: 今日 read キョウ gives 6 and 3.
  result.fixedPrefix = PrefixConstraint::FixedPrefix{static_cast<int>(wordBytes.size()),
                                                     static_cast<int>(characters(joinedRubies(prefix->data)).size())};
  return result;
}

TulmaiCache TulmaiCache::replacingResult(const ComposingText& newInput, const PrefixConstraint& constraint,
                                         const Candidate& satisfying) const {
  TulmaiCache out;
  out.prefixConstraint = constraint;
  out.satisfyingCandidate = satisfying;
  out.evaluatedSatisfyingCandidate = satisfying;
  out.prefixCandidate = validPrefixCandidate(newInput.convertTarget());
  out.inputData = newInput;
  // The lattice moves together with the input it was built for, which may be older than newInput.
  out.cachedLattice = cachedLattice;
  out.cachedLatticeInputData = cachedLatticeInputData;
  return out;
}

}  // namespace kanakanji
