// A tuning aid for the language detection: types words or phrases into a fresh
// composition and records how it renders them, and compares two such reports.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/CompositionDetector.h"

namespace vastrel {

class RomajiTypoCorrector;

struct WordChange {
  std::u16string Word;
  std::u16string Now;
  std::u16string Next;

  // The first rendering kept the word in Latin letters.
  bool NowEnglish() const;
  bool operator==(const WordChange&) const = default;
};

// What surrounds one composition.
struct JudgeContext {
  std::optional<bool> PrecedingEnglish;
  std::optional<bool> FollowingEnglish;
  bool PrecedingEnglishSentence = false;
  std::optional<std::u16string> PrecedingWord;
  bool PrecedingNumber = false;
  bool PrecedingLanguageName = false;
  bool PrecedingEnglishLine = false;
  DetectionLevel Level = DetectionLevel::Balanced;
  // Full technical-token scan (AI-prompt clients); otherwise lower-camel-case identifiers only.
  bool TechnicalTokens = false;
  // JudgeLine: rewrite earlier words when a later one shows they were read in the wrong
  // language, as the controller's correction of the previous commit does.
  bool CorrectPrevious = true;
  // The known Japanese words a romaji rewrite must produce; any word when absent.
  std::shared_ptr<const RomajiTypoCorrector> RomajiTypos;
};

class WordJudge final {
 public:
  WordJudge() = delete;

  // The final rendering of one word typed into an empty composition text with no context.
  static std::u16string Judge(CompositionDetector& detector, std::u16string_view word);
  // A line of words separated by spaces, each typed as its own composition (a space ends
  // a composition), primed from the line so far as the controller primes a composition
  // from the text before the caret, with earlier words corrected as the controller does.
  static std::u16string JudgeLine(CompositionDetector& detector, std::u16string_view line, const JudgeContext& base);
  // One report line per distinct word that passes IsWord: word, tab, rendering, line feed.
  static std::u16string JudgeAll(CompositionDetector& detector, const std::vector<std::u16string>& words);
  static bool IsWord(std::u16string_view word);
  static std::map<std::u16string, std::u16string> Parse(std::u16string_view text);
  static std::vector<WordChange> Changes(const std::map<std::u16string, std::u16string>& now,
                                         const std::map<std::u16string, std::u16string>& next);

  // Typed text as a composition shows it at commit, and whether it commits as English.
  struct Typed {
    std::u16string Shown;
    bool English = false;
  };
  static Typed Type(CompositionDetector& detector, std::u16string_view raw, const JudgeContext& context);
  // The final segments of typed text: protected spans kept literal, the gaps between
  // them segmented by the detector, and every Japanese segment's kana completed with its
  // pending letters.
  static Segments ComposeSegments(CompositionDetector& detector, std::u16string_view raw, const JudgeContext& context);
  // English and protected segments as typed, Japanese segments as kana.
  static std::u16string Render(const Segments& segments);
};

}  // namespace vastrel
