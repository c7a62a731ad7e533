/*
 * Turns the model's verdict on one candidate into the next step of the conversion loop.
 * decideNextAction settles a pass or an error at once; it reduces other verdicts to a run of UTF-8
 * bytes and a flag for whether the text ends there. Comparing these with the caller's constraint
 * shows whether the search made progress, which decides between scanning the list for another
 * candidate, converting again and giving up. The constraint is updated in place, so the caller
 * must hand the same object to the next round or repeats go unnoticed.
 */
#include "KanaKanjiEngine/Neural/TulmaiNextAction.h"

#include <algorithm>
#include <array>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

namespace {

// U+EE08 in UTF-8. 0xEE is a lead byte, so in well-formed text a byte search cannot match inside
// another character.
constexpr std::array<uint8_t, 3> kAlignmentSeparator{0xEE, 0xB8, 0x88};

TulmaiNextAction stopWith(PrefixConstraint constraint,
                          std::vector<CandidateEvaluationResult::AlternativeConstraint> alternatives, bool satisfied) {
  TulmaiNextAction a;
  a.kind = TulmaiNextAction::Kind::returnResult;
  a.constraint = std::move(constraint);
  a.alternativeConstraints = std::move(alternatives);
  a.satisfied = satisfied;
  return a;
}

TulmaiNextAction convertAgain() { return {}; }

bool hasLearnedOrUserWord(const Candidate& c) {
  return std::any_of(c.data.begin(), c.data.end(), [](const DicdataElement& e) {
    return e.metadata.contains(DicdataElementMetadata::isLearned) ||
           e.metadata.contains(DicdataElementMetadata::isFromUserDictionary);
  });
}

// The size test must come first, because std::equal reads head.size() bytes of text. The cast
// matters where char is signed: 0xE6 would otherwise compare as a negative number and not match.
bool startsWithBytes(const std::string& text, const std::vector<uint8_t>& head) {
  return text.size() >= head.size() && std::equal(head.begin(), head.end(), text.begin(),
                                                  [](uint8_t b, char c) { return b == static_cast<uint8_t>(c); });
}

// Another candidate of the list that already meets the constraint; combining sound marks are left
// out because their decomposed spelling never matches what the model writes.
TulmaiNextAction retryOrConvertAgain(const std::vector<Candidate>& candidates, int judged,
                                     const std::vector<uint8_t>& bytes, bool endsThere) {
  for (int j = 0; j < static_cast<int>(candidates.size()); ++j) {
    if (j == judged) continue;
    const std::u16string& text = candidates[j].text;
    if (text.find(u'\u3099') != std::u16string::npos || text.find(u'\u309A') != std::u16string::npos) continue;
    const std::string utf8 = toUtf8(text);
    // With endsThere a prefix is not enough: for 東京 (6 bytes) the candidate 東京から (12 bytes) is
    // passed over.
    if (!startsWithBytes(utf8, bytes) || (endsThere && utf8.size() != bytes.size())) continue;
    TulmaiNextAction a;
    a.kind = TulmaiNextAction::Kind::retry;
    a.candidateIndex = j;
    return a;
  }
  return convertAgain();
}

}  // namespace

std::optional<std::vector<uint8_t>> textBeforeAlignmentSeparator(const std::vector<uint8_t>& bytes) {
  // A separator at the very start gives an empty vector, which is not the same answer as nullopt.
  const auto at = std::search(bytes.begin(), bytes.end(), kAlignmentSeparator.begin(), kAlignmentSeparator.end());
  if (at == bytes.end()) return std::nullopt;
  return std::vector<uint8_t>(bytes.begin(), at);
}

TulmaiNextAction decideNextAction(const CandidateEvaluationResult& verdict, int candidateIndex,
                                  const std::vector<Candidate>& candidates, PrefixConstraint& constraint) {
  using Kind = CandidateEvaluationResult::Kind;
  if (verdict.kind == Kind::pass) return stopWith(constraint, verdict.alternativeConstraints, true);
  if (verdict.kind == Kind::error) return stopWith(constraint, {}, false);

  std::vector<uint8_t> given = verdict.prefixConstraint;
  if (verdict.kind == Kind::wholeResult) {
    const std::string s = toUtf8(verdict.text);
    given.assign(s.begin(), s.end());
  }
  const std::optional<std::vector<uint8_t>> beforeSeparator = textBeforeAlignmentSeparator(given);
  const std::vector<uint8_t> bytes = beforeSeparator ? *beforeSeparator : given;
  const bool endsThere = verdict.kind == Kind::wholeResult || beforeSeparator.has_value();

  // The same bytes with a new end mark are progress, not a repeat: 東京 plus separator against an
  // open 東京 tightens the constraint.
  const bool repeats = bytes == constraint.constraint &&
                       (verdict.kind == Kind::fixRequired ? endsThere == constraint.hasEOS : constraint.hasEOS);
  if (repeats) {
    // The search cannot meet the constraint with the words it prefers; a learned or user word may
    // be what stands in the way, so it gets one more try with those words held to the constraint's
    // fixed part only.
    const bool judgedHasOwnWord = candidateIndex >= 0 && candidateIndex < static_cast<int>(candidates.size()) &&
                                  hasLearnedOrUserWord(candidates[candidateIndex]);
    // The flag doubles as the record that the extra try was used, so this path cannot loop. Giving
    // up returns an empty constraint but leaves the caller's as it was.
    if (constraint.ignoreMemoryAndUserDictionary || !judgedHasOwnWord) return stopWith(PrefixConstraint{}, {}, false);
    constraint.ignoreMemoryAndUserDictionary = true;
    return retryOrConvertAgain(candidates, candidateIndex, bytes, endsThere);
  }
  // Equal length counts as growing, so adding just the end mark still scans the list.
  const bool grows = bytes.size() >= constraint.constraint.size() &&
                     std::equal(constraint.constraint.begin(), constraint.constraint.end(), bytes.begin());
  // Assign field by field: the relaxation flag and the fixed prefix have to survive the update.
  constraint.constraint = bytes;
  constraint.hasEOS = endsThere;
  if (!grows) return convertAgain();
  return retryOrConvertAgain(candidates, candidateIndex, bytes, endsThere);
}

}  // namespace kanakanji
