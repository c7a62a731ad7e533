// The text a user is composing: every typed character kept exactly, read into kana units
// as romaji arrives, split into English and Japanese segments and shown in a display mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/composition/CompositionDetector.h"
#include "core/composition/CompositionSegment.h"
#include "core/composition/ProtectedSpan.h"
#include "core/composition/ProtectedSpanScanner.h"
#include "core/composition/UnitList.h"
#include "core/config/SettingsEnums.h"
#include "core/dictionaries/MisspellingDictionary.h"

namespace vastrel {

class RomajiTypoCorrector;

enum class DisplayMode : int32_t {
  Auto = 0,
  Hiragana = 1,
  Katakana = 2,
  FullWidthAlphanumeric = 3,
  HalfWidthAlphanumeric = 4,
  HalfWidthKatakana = 5
};
enum class LetterCase : int32_t { AsTyped = 0, Upper = 1, Capitalized = 2 };

// A misspelling found in the reading: units [StartUnit, EndUnit) hold `Found`.
struct MisspellingMatch {
  int StartUnit = 0;
  int EndUnit = 0;
  Misspelling Found;
  bool operator==(const MisspellingMatch&) const = default;
};

class CompositionText final {
 public:
  explicit CompositionText(CompositionDetector& detector);
  CompositionText(const CompositionText&) = delete;
  CompositionText& operator=(const CompositionText&) = delete;

  // ---- typing ------------------------------------------------------------------------
  void Append(char16_t c);
  void AppendKana(char16_t raw, char16_t kana);
  void RemoveLast();
  void Clear();

  const std::vector<CompositionUnit>& Units() const { return units_.View(); }
  std::u16string_view Pending() const { return pending_; }
  std::u16string Raw() const;
  // Raw with a romaji fix of the last word taken back: the letters the user typed, for a
  // later rewrite of the word as English.
  std::u16string RawAsTyped() const;
  // The raw letters without a copy, for reads within one step: valid until the next edit of
  // the text (anything that holds the letters while the text changes takes Raw()).
  std::u16string_view RawView() const { return RawText(); }
  bool IsEmpty() const { return units_.empty() && pending_.empty(); }
  DetectionLevel EffectiveLevel() const;
  std::u16string Comma() const;
  std::u16string Period() const;
  bool TechnicalTokens() const { return technicalTokens_; }
  void SetTechnicalTokens(bool on);
  CompositionDetector& Detector() const { return detector_; }

  DisplayMode Mode = DisplayMode::Auto;
  LetterCase Case = LetterCase::AsTyped;
  std::function<DetectionLevel()> Level = [] { return DetectionLevel::Balanced; };
  std::optional<DetectionLevel> LevelOverride;
  bool KanaInput = false;
  PunctuationStyle Punctuation = PunctuationStyle::Japanese;
  std::function<bool()> SlashAsMiddleDot = [] { return false; };
  std::optional<bool> PrecedingEnglish;
  bool PrecedingEnglishSentence = false;
  bool PrecedingEnglishName = false;
  std::optional<std::u16string> PrecedingWord;
  // The text before the composition ends in a number and a space.
  bool PrecedingNumber = false;
  // Everything of the line before the composition is ASCII (LanguageContext::IsAsciiLineSoFar).
  bool PrecedingEnglishLine = false;
  // The text before ends with a language's name, which a code in brackets may follow.
  bool PrecedingLanguageName = false;
  std::optional<bool> FollowingEnglish;
  const RomajiTypoCorrector* TypoCorrector = nullptr;
  std::function<bool()> CorrectTypos = [] { return true; };
  // The version of the language memory the detector consults (its answers change with it);
  // unset when there is no memory. Part of the segment cache key.
  std::function<int64_t()> MemoryVersion;

  static const std::vector<std::u16string>& UnitWords();
  static const std::vector<std::pair<char16_t, char16_t>>& Openers();
  // The kana-mode form of a typed symbol, with this text's comma and period.
  std::u16string Symbol(char16_t c) const { return SymbolFor(c, Comma(), Period()); }
  static std::u16string SymbolFor(char16_t c, std::u16string_view comma, std::u16string_view period);
  static std::optional<char16_t> ZSymbol(char16_t c);

  // ---- segmentation and display ----------------------------------------------------------
  // Valid until the next edit or the next call with the same flag after one.
  const std::vector<CompositionSegment>& Segments(bool final);
  std::vector<CompositionSegment> ConversionSegments();
  std::optional<std::u16string> KanaForSegment(int segmentIndex);
  std::optional<std::u16string> RawForReading(int segmentIndex, int start, int length);
  std::u16string PendingText(bool final) const;
  std::u16string AllKana(bool final) const;
  std::u16string Display(bool final, const std::function<std::u16string(std::u16string_view)>& convert = {});
  static std::u16string ApplyCase(std::u16string_view text, LetterCase letterCase);
  const std::vector<ProtectedSpan>& ProtectedSpans();
  bool IsProtectedRaw() { return VerifyProtectedRaw(); }
  bool VerifyProtectedRaw();
  bool HasProtectedTail();
  bool IsNumeric() const;
  bool IsAlphanumeric() { return IsAlphanumericAt(false); }
  bool IsAlphanumericAt(bool final);
  std::optional<std::u16string> Suggestion();
  bool IsSlashCommand(const ProtectedSpan& span, std::u16string_view raw) const;

  // ---- typo fixing, misspellings, flips and widths -------------------------------------------
  bool FixTypos();
  std::optional<MisspellingMatch> FindMisspelling(const MisspellingDictionary& dictionary);
  void ReplaceReading(int start, int end, std::u16string_view rightKatakana);
  bool FlipLastWord();
  std::vector<std::pair<std::u16string, bool>> FlippedWords() const;
  bool HasFlips() const { return !FlippedWords().empty(); }
  bool FlipReverted() const { return flipUndone_ && Mode == DisplayMode::Auto && FlippedWords().empty(); }
  std::vector<CompositionSegment> ApplyFlips(std::vector<CompositionSegment> segments, bool final);

  static std::u16string ToKatakana(std::u16string_view hiragana);
  static std::u16string ToHalfWidthKatakana(std::u16string_view katakana);
  static std::u16string ToFullWidth(std::u16string_view text);
  static std::u16string SymbolsToHalfWidth(std::u16string_view text);

  // ---- romaji reading of the pending letters ----------------------------------------------
  void Normalize(bool final);
  void SplitUnitAfterNumber(bool final);
  // A unit or a counter right after a number, rendered as what it counts with.
  std::optional<CompositionSegment> WordCountedAfterNumber(const std::u16string& raw, DetectionLevel level) const;
  // Romaji glued to a measurement ("kara2.5mm", "ha8MB"): the romaji as kana, the number and
  // its unit as typed.
  std::optional<std::vector<CompositionSegment>> RomajiBeforeMeasure(const std::u16string& raw,
                                                                     DetectionLevel level) const;
  // A lower-case code of two or three letters in brackets after a language's name ("(ru)"),
  // kept as typed.
  std::optional<std::vector<CompositionSegment>> CodeAfterLanguageName(const std::u16string& raw,
                                                                       DetectionLevel level) const;
  void SplitEnglishFinalN(char16_t c);
  void RereadSmallTsuAfterEnglishL();

  // ---- English-word tests over the trailing units --------------------------------------------
  std::u16string LettersBefore(int count) const;
  bool EndsWithEnglishWord(std::u16string_view letters) const;
  bool IsLongVowelU(int i) const;
  // With `unreadableOnly`, only an English word whose letters do not read as romaji counts
  // ("github", not "sank", whose さん is Japanese as often as not).
  bool EndsWithEnglishWordFromUnit(int count, std::u16string_view extra, bool unreadableOnly = false) const;
  bool EndsWithWholeEnglishWord(int count, std::u16string_view extra) const;
  bool EndsWithListedAbbreviation(std::u16string_view extra) const;
  static bool IsLetters(std::u16string_view raw);

 private:
  struct Flip {
    int Start = 0;
    int End = 0;
    bool English = false;
    std::u16string Prefix;
    bool operator==(const Flip&) const = default;
  };
  // The settings that change the split, compared field by field (each view of the composition
  // asks for its segments, several times a key).
  struct SegmentKey {
    std::optional<bool> PrecedingEnglish;
    std::optional<bool> FollowingEnglish;
    bool PrecedingEnglishSentence = false;
    std::optional<std::u16string> PrecedingWord;
    bool KanaInput = false;
    bool Final = false;
    bool PrecedingEnglishName = false;
    DetectionLevel Level = DetectionLevel::Balanced;
    int64_t MemoryVersion = -1;
    bool TechnicalTokens = false;
    bool PrecedingNumber = false;
    bool PrecedingEnglishLine = false;
    bool PrecedingLanguageName = false;
    bool operator==(const SegmentKey&) const = default;
  };
  // What the segments were computed from: the units (and the version they were copied at),
  // the pending letters and the settings that change the split.
  struct CacheEntry {
    uint64_t UnitsVersion = 0;
    std::vector<CompositionUnit> Units;
    std::u16string Pending;
    SegmentKey Settings;
    bool HasMemory = false;
    const IWordChecker* Checker = nullptr;
    std::vector<CompositionSegment> Segments;
    // The segments with the flips laid over them, and the flips they were built from.
    std::optional<std::vector<Flip>> FlippedFrom;
    std::vector<CompositionSegment> Flipped;
  };

  void AppendLetter(char16_t c);
  bool ZEndsLetterWord() const;
  bool HyphenOfAVersion(int n) const;
  bool MayOpenMemberArrow(char16_t c) const;
  // A ")" closing the argument of a call typed in this word ("cbc(aes"): the word is a literal
  // about to be finished, no romaji to repair yet; the repair at its commit sees it whole.
  bool ClosesCallArgument(char16_t c) const;
  void AppendTyped(char16_t c);
  void NoteFixBeforeSign(char16_t c);
  void KeepLiteralLettersAsTyped(char16_t c);
  struct FixBeforeSign;
  FixBeforeSign TypedBeforeFix(size_t start, size_t end) const;
  void NoteEndFix(std::optional<FixBeforeSign> typed);
  bool FixStaysLetters(size_t start, size_t end, const std::vector<CompositionUnit>& replacement,
                       bool reachesEnd, std::u16string_view partial, int from);
  static std::u16string WordRaw(const std::vector<CompositionUnit>& word);
  bool HoldsWord(size_t start, const std::vector<CompositionUnit>& word) const;
  void PutWord(FixBeforeSign& fix, bool asTyped);
  bool ReadAsTypedAt(size_t start, size_t sign);
  // What every repair does first: numbers split from their units, laughter kept as letters.
  void TidyBeforeRepair();
  void AddUnit(std::u16string kana, std::u16string raw) { units_.push_back({std::move(kana), std::move(raw)}); }
  void AddLiteral(std::u16string_view raw) { units_.push_back({std::u16string(raw), std::u16string(raw)}); }
  bool FragmentComplete(std::u16string_view lower) const;
  bool WordValid(std::u16string_view lower) const;

  // The settings of a split now; `into` is refilled only where it differs (no copy of the
  // preceding word while it stays). Whether anything differed.
  bool RefreshSegmentSettings(bool final, SegmentKey& into) const;
  const std::u16string& RawText() const;
  std::vector<CompositionSegment> ComputeSegments(bool final);
  void KeepMarksAfterAsciiClosers(std::vector<CompositionSegment>& segments) const;
  void KeepNameAfterEnglishWhole(std::vector<CompositionSegment>& segments) const;
  bool IsRegexOptionGroupBeingTyped(size_t i, std::u16string_view word) const;
  std::vector<CompositionSegment> SegmentWithProtection(const std::vector<CompositionUnit>& units, bool final);
  bool ApplyHalfWidthOpeners(const std::vector<CompositionSegment>& segments, std::vector<CompositionUnit>& units);
  bool PunctuationAfterLiteral(const std::vector<CompositionUnit>& units) const;
  void AppendPunctuationAfterLiteral(std::u16string_view tail, std::vector<CompositionSegment>& segments) const;
  void UnitsInRawRange(const std::vector<CompositionUnit>& units, int from, int to,
                       std::vector<CompositionUnit>& taken, std::u16string& pending) const;
  std::u16string RenderSegments(bool final, const std::function<std::u16string(std::u16string_view)>& convert);

  void KeepLaughter();
  std::optional<Misspelling> FindInReading(const MisspellingDictionary& dictionary, std::u16string_view reading);
  MisspellingDictionary::Progress& ProgressFor(const MisspellingDictionary& dictionary, std::u16string_view reading);
  void KeepLaughterAt(int end, bool withPending);
  std::vector<bool> EnglishMask();
  // Whether the detection, reading the letters from `from` to `to` as typed up to here, leaves
  // every one of them as typed (English or a literal).
  bool KeptAsTyped(int from, int to);
  bool ContainsEnglishWord(std::u16string_view letters, int first) const;
  bool IsLiveFlip(const Flip& flip, std::u16string_view raw) const;
  bool OverlapsFlip(int from, int to) const;
  CompositionSegment JapanesePart(std::u16string_view raw, int from, int to) const;
  int EnglishWordStart(std::u16string_view raw, const std::vector<std::pair<int, int>>& bounds,
                       const std::vector<CompositionSegment>& segments, int end) const;

  UnitList units_;
  std::u16string pending_;
  CompositionDetector& detector_;
  std::array<std::optional<CacheEntry>, 2> segmentsCache_;
  // One field of every unit joined, with where each unit's part ends in it: a key re-reads only
  // the units from the first one that changed.
  struct JoinedUnits {
    std::u16string Text;
    std::vector<int> Ends;
    uint64_t Version = 0;
    const std::u16string& Join(const UnitList& units, std::u16string CompositionUnit::*field);
  };
  mutable JoinedUnits rawJoined_;   // the typed text (with the pending letters after it)
  mutable JoinedUnits kanaJoined_;  // the units' kana
  std::optional<std::u16string> protectedCacheRaw_;
  std::vector<ProtectedSpan> protectedCache_;
  // The last scan for protected spans, and which of its spans are slash commands.
  ProtectedSpanScanner::Kept protectedScan_;
  std::vector<bool> slashCommands_;
  std::vector<Flip> flips_;
  struct MisspellingFind {
    const MisspellingDictionary* Dictionary = nullptr;
    int Count = 0;
    std::u16string Reading;
    std::optional<Misspelling> Found;
  };
  std::vector<MisspellingFind> misspellingFinds_;
  // What the searches learned about the readings of the last runs, for the next key's search.
  struct MisspellingProgress {
    const MisspellingDictionary* Dictionary = nullptr;
    int Count = 0;
    MisspellingDictionary::Progress Learned;
  };
  std::vector<MisspellingProgress> misspellingProgress_;
  // Moves whenever either cache's segments are computed or flipped again.
  uint64_t segmentsGeneration_ = 0;
  // The last misspelling found and what it was found from: the view asks twice per key.
  struct MisspellingAnswer {
    const MisspellingDictionary* Dictionary = nullptr;
    int Count = 0;
    uint64_t UnitsVersion = 0;
    uint64_t SegmentsGeneration = 0;
    const std::vector<CompositionSegment>* Segments = nullptr;
    std::u16string Pending;
    bool TechnicalTokens = false;
    bool KanaInput = false;
    std::optional<MisspellingMatch> Found;
    bool operator==(const MisspellingAnswer& o) const {
      return Dictionary == o.Dictionary && Count == o.Count && UnitsVersion == o.UnitsVersion &&
             SegmentsGeneration == o.SegmentsGeneration && Segments == o.Segments && Pending == o.Pending &&
             TechnicalTokens == o.TechnicalTokens && KanaInput == o.KanaInput;
    }
  };
  std::optional<MisspellingAnswer> misspellingAnswer_;
  std::optional<MisspellingMatch> SearchMisspelling(const MisspellingDictionary& dictionary,
                                                    const std::vector<CompositionSegment>& segments);
  bool technicalTokens_ = false;
  bool flipUndone_ = false;
  // A romaji typo fix of the word just before a sign, as typed, until the sign shows whether
  // it ends the word or joins it into a literal (a dotted name, a path), which keeps its letters.
  struct FixBeforeSign {
    size_t Start = 0;  // the word's first unit
    size_t Sign = 0;   // the sign's unit, right after the fixed word
    std::vector<CompositionUnit> Typed;
    std::vector<CompositionUnit> Fixed;
    bool AsTyped = false;
  };
  std::optional<FixBeforeSign> lastEndFix_;
  std::optional<FixBeforeSign> fixBeforeSign_;
};

}  // namespace vastrel
