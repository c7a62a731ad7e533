// The candidate lists of conversion clauses: the sources of a Japanese clause in order,
// the special candidates added after the engine's choice (old kana, typed letters,
// mathematical symbols, emoji last), English-clause forms and the notes beside the list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/Clause.h"
#include "core/session/CompositionOptions.h"

namespace vastrel {

class RomajiDetector;
class ProperNouns;

class CandidateLists final {
 public:
  // The engine's conversion of a whole reading (the controller's cached one).
  using Converter = std::function<std::optional<std::u16string>(std::u16string_view)>;

  CandidateLists(const CompositionOptions& options, Converter convert);

  std::vector<std::u16string> JapaneseCandidates(std::u16string_view reading,
                                                 const std::optional<std::u16string>& inContext) const;
  // The first of JapaneseCandidates alone, its sources asked in the same order only until one
  // gives a text: a clause with the engine's text in context needs no whole conversion.
  std::vector<std::u16string> FirstJapaneseCandidate(std::u16string_view reading,
                                                     const std::optional<std::u16string>& inContext) const;
  // The candidate dictionary's emoji for the reading, in reverse of its order.
  std::vector<std::u16string> EmojiBlock(std::u16string_view reading) const;
  void MoveEmojiLast(Clause& clause) const;
  // The × or ÷ form to prefer; + - = forms go to second place and give nothing.
  std::optional<std::u16string> AddMathSymbol(std::vector<Clause>& clauses, size_t i,
                                              std::u16string_view precedingText) const;

  // English translations of a Japanese clause, a repeatedly chosen one in second place.
  void AddTranslations(Clause& clause) const;
  // The meaning shown beside the selected candidate.
  std::optional<std::u16string> CandidateMeaning(const Clause& clause) const;

  // The Japanese candidates of letters that read as complete romaji; empty otherwise.
  std::vector<std::u16string> RomajiCandidates(const RomajiDetector& romaji, std::u16string_view raw) const;

  static void AddOldKana(Clause& clause);
  static void AddRawCandidates(Clause& clause);
  // The typed letters, their proper-noun form when one is known, Capitalised, UPPER, full width.
  static std::vector<std::u16string> EnglishCandidates(std::u16string_view raw,
                                                       const ProperNouns* properNouns = nullptr);
  static bool IsMathSymbol(std::u16string_view reading, std::u16string_view text);
  static std::optional<std::vector<std::optional<std::u16string>>> CandidateNotes(const Clause& clause);
  static std::u16string ToHalfWidth(std::u16string_view text);
  static bool IsJapaneseText(std::u16string_view text);

 private:
  // The translation history's words for a reading, most chosen first; apart because the
  // learning and word-list headers clash.
  static std::vector<std::pair<std::u16string, int32_t>> LearnedTranslations(const CompositionOptions& options,
                                                                             std::u16string_view reading);
  const CompositionOptions& _options;
  Converter _convert;
};

}  // namespace vastrel
