// Turns a Japanese reading into conversion clauses through the host's converter: the
// context offered to it, the small-kana and date joins, and the preference rules that
// pick a clause's first candidate.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/Clause.h"
#include "core/session/CompositionOptions.h"
#include "core/session/ConversionClause.h"
#include "core/session/IKanjiConverter.h"

namespace vastrel {

class ClauseBuilder final {
 public:
  static constexpr std::u16string_view SmallKana = u"ぁぃぅぇぉゃゅょゎァィゥェォャュョヮ";
  static constexpr std::u16string_view SentenceEnds = u"。．！？\n\r";
  static constexpr size_t MaxContextLength = 10;

  // The candidate list of a Japanese clause from its reading and the engine's text.
  using CandidateSource = std::function<std::vector<std::u16string>(std::u16string_view reading,
                                                                    std::u16string_view text)>;
  // The whole-reading conversion (the controller's cached one); absent: the converter's.
  using Converter = std::function<std::optional<std::u16string>(std::u16string_view)>;
  // A clause's extra choice (the math-symbol rule), used when no preference rule gives one.
  using ExtraChoice = std::function<std::optional<std::u16string>(std::vector<Clause>&, size_t)>;

  ClauseBuilder(IKanjiConverter& converter, const CompositionOptions& options);

  std::optional<std::u16string> PrecedingText;
  std::optional<std::u16string> FollowingText;
  // Absent: the engine's text followed by the reading.
  CandidateSource JapaneseCandidates;
  // The first of those candidates alone, for the clauses' text; absent: the whole list.
  CandidateSource FirstJapaneseCandidate;
  Converter Convert;
  ExtraChoice AddMathSymbol;

  struct Piece {
    std::u16string Reading;
    std::optional<std::u16string> Word;
    bool operator==(const Piece&) const = default;
  };

  // The clauses of one Japanese segment: ASCII runs kept literal, the user's words, then the engine.
  std::vector<Clause> ConvertJapanese(std::u16string_view kana) const;
  // The text of those clauses (the live conversion). The choice rules (context, learned choice,
  // symbol-only text, particles, っ after katakana, interjections, がち, the math symbol) read
  // the clauses' readings and selected texts only, and put their choice first or keep the
  // selection, so each clause gets its first candidate alone: a clause whose engine text is
  // known asks the engine for nothing more.
  std::u16string ConvertedText(std::u16string_view kana) const;
  // Undoes the user dictionary's cuts that start inside an engine clause.
  std::vector<Piece> AlignUserWords(std::u16string_view kana, const std::vector<Piece>& pieces) const;
  std::vector<Clause> ConvertWithEngine(std::u16string_view kana) const;
  std::optional<std::vector<ConversionClause>> ConvertWithContext(std::u16string_view kana,
                                                                  const std::u16string& context) const;
  std::optional<std::u16string> ConversionContext() const;
  std::vector<ConversionClause> JoinSmallKana(const std::vector<ConversionClause>& parts) const;
  bool IsInterjection(const std::vector<Clause>& clauses, size_t i) const;
  // The context cues once more over the clauses of a whole composition: each Japanese segment
  // chose its clauses seeing only itself, and a cue often lies in another segment.
  void PreferByContext(std::vector<Clause>& clauses) const;

  static void Prefer(Clause& clause, std::u16string_view text);
  // Full-width digits (letters) in a conversion of a reading typed with ASCII digits
  // (letters) become ASCII.
  static std::u16string NormalizeHalfWidth(std::u16string_view converted, std::u16string_view reading);
  static std::vector<std::u16string> Distinct(const std::vector<std::optional<std::u16string>>& candidates);
  static std::vector<std::u16string> Distinct(const std::vector<std::u16string>& candidates);
  static bool IsKana(char16_t c);
  static bool IsSymbolOnly(std::u16string_view text);
  static bool IsSentencePunctuation(char16_t c);
  static bool IsParticle(std::u16string_view reading);

 private:
  // The conversion history's choice; apart because the learning and word-list headers clash.
  static std::optional<std::u16string> LearnedChoice(const CompositionOptions& options, std::u16string_view reading);
  // `textOnly`: only the clauses' text is read, and the first candidate does for the list.
  std::vector<Clause> ConvertJapanese(std::u16string_view kana, bool textOnly) const;
  std::vector<Clause> ConvertWithEngine(std::u16string_view kana, bool textOnly) const;
  std::vector<std::u16string> CandidatesFor(std::u16string_view reading, std::u16string_view text,
                                            bool textOnly) const;
  std::optional<std::u16string> WholeConversion(std::u16string_view kana) const;
  // The text around clause `i`: what came before the caret, the other clauses, what follows.
  std::u16string Surrounding(const std::vector<Clause>& clauses, size_t i) const;
  // The context rules' choice for clause `i`, when the engine's text of it leaves the rest of the
  // reading after the rule's own in kana, as the choice writes it, and ends its word there as the
  // rule's word would (the same inflection; a particle after a noun).
  std::optional<std::u16string> ContextChoice(const std::vector<Clause>& clauses, size_t i) const;
  std::optional<std::u16string> Choice(const std::vector<Clause>& clauses, size_t i) const;

  IKanjiConverter& _converter;
  const CompositionOptions& _options;
};

}  // namespace vastrel
