// The clauses of a whole composition: each Japanese segment through the clause builder and
// the candidate lists, each English segment as one clause of English and romaji forms.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/composition/CompositionSegment.h"
#include "core/session/CandidateLists.h"
#include "core/session/Clause.h"
#include "core/session/ClauseBuilder.h"

namespace vastrel {

struct ConversionSources {
  // The typed letters behind a stretch of a segment's kana.
  std::function<std::optional<std::u16string>(int segment, int start, int length)> RawForReading;
  // The kana reading of an English segment.
  std::function<std::optional<std::u16string>(int segment)> KanaForSegment;
  // The Japanese candidates of letters read as complete romaji; empty otherwise.
  std::function<std::vector<std::u16string>(std::u16string_view raw)> RomajiCandidates;
  // Canonical forms of proper nouns; may be null.
  const vastrel::ProperNouns* ProperNouns = nullptr;
  // The letter case the user last chose for an English word (GitHub for github); may be empty.
  std::function<std::optional<std::u16string>(std::u16string_view raw)> LearnedLetterCase;
};

// Empty when no segment gives a clause (an empty Japanese segment is skipped).
std::vector<Clause> BuildClauses(const std::vector<CompositionSegment>& segments, bool preferJapanese,
                                 const ClauseBuilder& builder, const CandidateLists& lists,
                                 const ConversionSources& sources,
                                 const std::map<std::u16string, std::u16string>& keptChoices);

// A clause right after English that starts with a form of する and was converted to
// something not kana: "meeting した" should keep its kana.
bool IsSuruAfterEnglish(const Clause& clause);

}  // namespace vastrel
