// Reads a run of Latin letters as romaji: syllables with their kana, an unfinished
// tail, or the place and reason where reading fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

struct RomajiToken {
  std::u16string Romaji;  // the letters consumed, exactly as typed
  std::u16string Kana;    // hiragana, or a user-table entry's text

  bool operator==(const RomajiToken&) const = default;
};

struct RomajiAnalysis {
  bool IsValid = true;
  std::vector<RomajiToken> Tokens;
  std::u16string Partial;                       // unfinished tail of a valid analysis
  std::optional<std::u16string> InvalidReason;  // absent when valid
  int32_t StrongYouon = 0;
  int32_t Tsu = 0;
  int32_t Sokuon = 0;
  int32_t LongVowels = 0;

  // The tokens' kana in order; the partial tail is not included.
  std::u16string Kana() const;
  // Total length of the tokens' letters: where an invalid reading failed.
  size_t ReadLength() const;

  bool operator==(const RomajiAnalysis&) const = default;
};

// Analyses are immutable and shared between callers through the caches.
using RomajiAnalysisPtr = std::shared_ptr<const RomajiAnalysis>;

// A syllable and its spellings, the first being the canonical one.
struct KanaSpellings {
  std::u16string Kana;
  std::vector<std::u16string> Spellings;
};
using RomajiTable = std::map<std::u16string, std::u16string>;  // user table: letters to text

class RomajiDetector final {
 public:
  static constexpr size_t CacheLimit = 50000;

  RomajiDetector();
  explicit RomajiDetector(const std::optional<RomajiTable>& custom);
  RomajiDetector(const RomajiDetector&) = delete;
  RomajiDetector& operator=(const RomajiDetector&) = delete;
  RomajiDetector(RomajiDetector&&) noexcept;
  RomajiDetector& operator=(RomajiDetector&&) noexcept;
  ~RomajiDetector();

  // The detector with the user's "romaji.txt" from the user word-list directory.
  static RomajiDetector CreateDefault(const std::optional<std::filesystem::path>& userDictionaryDirectory);
  // Absent without a directory or file; an unreadable file is logged and gives absent.
  static std::optional<RomajiTable> LoadCustomTable(
      const std::optional<std::filesystem::path>& userDictionaryDirectory);
  static RomajiTable ParseCustomTable(std::u16string_view text);

  // The cached reading. The core uses word mode (true, false) and fragment mode (false, true).
  RomajiAnalysisPtr Analyze(std::u16string_view letters, bool strictStart, bool composition) const;
  RomajiAnalysisPtr Analyze(std::u16string_view letters) const { return Analyze(letters, true, false); }
  RomajiAnalysisPtr AnalyzeFragment(std::u16string_view letters) const { return Analyze(letters, false, true); }
  // The uncached reading.
  RomajiAnalysis AnalyzeCore(std::u16string_view letters, bool strictStart, bool composition) const;
  // Word mode, with a final lone "n" read as "ん".
  RomajiAnalysisPtr AnalyzeWord(std::u16string_view word) const;
  // Fragment-mode kana, keeping the letters that cannot be read.
  std::u16string ConvertLenient(std::u16string_view letters, bool final) const;
  // Word-mode kana followed by the partial tail; unreadable letters unchanged.
  std::u16string ToKana(std::u16string_view letters) const;
  // The romaji spellings of a word, up to `limit` (plus the canonical one).
  std::vector<std::u16string> SpellingVariants(std::u16string_view canonical, size_t limit) const;

  static std::vector<std::u16string> OptionsFor(const std::vector<RomajiToken>& tokens, size_t index);
  static std::u16string ReadCRow(std::u16string_view letters);
  static bool IsVowel(char16_t c) { return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u'; }
  static bool IsConsonant(char16_t c) { return c >= u'a' && c <= u'z' && !IsVowel(c); }
  static bool EndsWithVowel(std::u16string_view romaji, char16_t a, char16_t b) {
    return !romaji.empty() && (romaji.back() == a || romaji.back() == b);
  }

  // The load-time tables.
  static const std::vector<KanaSpellings>& Table();
  static const std::vector<KanaSpellings>& CompositionTable();
  static const U16Set& StrongYouonKana();
  static const U16Map<std::u16string>& SpellingToKana();
  static const U16Map<std::u16string>& CompositionSpellingToKana();
  static const U16Set& PartialSpellings();
  static const U16Set& CompositionPartials();
  static const U16Map<std::vector<std::u16string>>& KanaToSpellings();
  static U16Map<std::u16string> BuildSpellingMap(const std::vector<KanaSpellings>& table);
  static U16Set BuildPartials(const U16Map<std::u16string>& spellings);

  // How many letters from a token's start the reading looks at to take it: a token read from
  // this many letters is the token of any text that starts with them.
  size_t TokenLookahead() const { return std::max<size_t>(4, customMaxLength_ + 1); }

  // Entries held by the cache of one mode; for tests and diagnostics.
  size_t CachedCount(bool strictStart, bool composition) const;

 private:
  struct Cache;

  // Reads letters[start..] without caching; the basis of AnalyzeCore and ConvertLenient,
  // which has no use for the reason text (on a long remainder it would cost a copy each time).
  void Read(std::u16string_view letters, size_t start, bool strictStart, bool composition, bool withReason,
            RomajiAnalysis& out) const;
  std::optional<RomajiToken> MatchCustom(std::u16string_view s, size_t i) const;
  Cache& CacheFor(bool strictStart, bool composition) const;

  std::optional<U16Map<std::u16string>> custom_;
  U16Set customPartials_;
  size_t customMaxLength_ = 0;
  std::unique_ptr<Cache> strictCache_;
  std::unique_ptr<Cache> looseCache_;
  std::unique_ptr<Cache> compositionCache_;
};

}  // namespace vastrel
