// Decides which stretches of typed letters are English (shown as typed) and which are
// romaji Japanese (shown as kana): whole-input shapes, a rule-based span finder, a
// scored best-path search, the special-token detectors and the word tests they share.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/CompositionSegment.h"
#include "core/composition/DictionaryDetector.h"
#include "core/composition/EnglishDetector.h"
#include "core/composition/IWordChecker.h"
#include "core/composition/KanaDetector.h"
#include "core/composition/ProperNouns.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/RomajiSuffixReadings.h"
#include "core/composition/TypoDetector.h"
#include "core/composition/UnitList.h"
#include "core/composition/WordList.h"
#include "core/config/SettingsEnums.h"
#include "core/support/FlatU16Table.h"

namespace vastrel {

using Units = std::vector<CompositionUnit>;
using Segments = std::vector<CompositionSegment>;

// Scoring weights of the best-path search; overridable through the environment.
struct ScoredWeights {
  double EnglishCharScore = 1.0;
  double UnknownCharScore = 0.5;
  double LengthExponent = 2.0;
  double SwitchPenalty = 0.5;
  double AdjacentPenalty = 4.0;
  double UnreadablePenalty = 1.0;
};

struct ScoredSpan {
  int32_t Start = 0;
  int32_t End = 0;
  bool Split = false;
  bool operator==(const ScoredSpan&) const = default;
};

struct ScoredPath {
  double Score = 0;
  std::shared_ptr<const std::vector<ScoredSpan>> English;
  int32_t JapaneseStart = 0;
  bool operator==(const ScoredPath& o) const {
    return Score == o.Score && English == o.English && JapaneseStart == o.JapaneseStart;
  }
};

class CompositionDetector final {
 public:
  // The learned language of a lower-case word: true English, false Japanese, absent unknown.
  using LanguageLookup = std::function<std::optional<bool>(std::u16string_view lower)>;
  using WordTest = std::function<bool(std::u16string_view)>;
  using Switch = std::function<bool()>;
  // Types text character by character into fresh units and pending letters.
  using Typer = std::function<void(std::u16string_view text, Units& units, std::u16string& pending)>;

  // The word tables a detector reads and never changes. Loading them is the dear part of
  // making a detector, so detectors over the same files may share one set.
  struct Tables {
    std::shared_ptr<RomajiDetector> Romaji;
    std::shared_ptr<const DictionaryDetector> Japanese;
    std::shared_ptr<const EnglishDetector> English;
    std::shared_ptr<const TypoDetector> Typo;
    std::shared_ptr<const ProperNouns> Proper;
    std::shared_ptr<const KanaDetector> Kana;
  };
  // The packaged lists with the user's files in `userDictionaryDirectory` (if any).
  static Tables LoadTables(const std::optional<std::filesystem::path>& userDictionaryDirectory);
  explicit CompositionDetector(Tables tables);

  CompositionDetector(std::shared_ptr<RomajiDetector> romaji, std::unique_ptr<DictionaryDetector> japanese,
                      std::unique_ptr<EnglishDetector> english, std::unique_ptr<TypoDetector> typo,
                      std::unique_ptr<ProperNouns> proper, std::unique_ptr<KanaDetector> kana);
  CompositionDetector(const CompositionDetector&) = delete;
  CompositionDetector& operator=(const CompositionDetector&) = delete;
  ~CompositionDetector();

  // Over the packaged lists, extended by the user's files in `userDictionaryDirectory`.
  static std::unique_ptr<CompositionDetector> CreateDefault(
      const std::optional<std::filesystem::path>& userDictionaryDirectory);
  // Over given word lists only (tests, tools): no packaged or user files are read for them.
  static std::unique_ptr<CompositionDetector> FromLists(const std::vector<std::u16string>& japaneseWords,
                                                        const std::vector<std::u16string>& englishWords,
                                                        std::u16string_view properNounsText);

  Segments Segment(const Units& units, std::u16string_view pending, std::optional<bool> precedingEnglish,
                   std::optional<bool> followingEnglish, DetectionLevel level, bool englishSentence,
                   bool kanaInput, bool final, std::optional<std::u16string> precedingWord = std::nullopt);
  Segments FindSpans(const Units& units, std::u16string_view pending, std::optional<bool> precedingEnglish,
                     std::optional<bool> followingEnglish, DetectionLevel level, bool englishSentence,
                     bool kanaInput, bool final, std::optional<std::u16string> precedingWord = std::nullopt);
  Segments FindSpansScoredCore(const Units& units, std::u16string_view pending,
                               std::optional<bool> precedingEnglish, std::optional<bool> followingEnglish,
                               DetectionLevel level, bool englishSentence, bool final,
                               std::optional<std::u16string> precedingWord = std::nullopt);
  Segments FindSpansScored(const Units& units, std::u16string_view pending, std::optional<bool> precedingEnglish,
                           std::optional<bool> followingEnglish, DetectionLevel level, bool englishSentence,
                           bool final, std::optional<std::u16string> precedingWord = std::nullopt);
  static Segments MergeJapanese(const Segments& segments);
  ScoredPath Extend(const ScoredPath& path, int start, int end, const Units& units, std::u16string_view pending,
                    bool split);
  Segments ToSegments(const Units& units, const ScoredPath& path);
  bool CoveredByJapaneseWord(const Units& units, int unit) const;

  // The length of the literal a whole typed word begins with, when the word is one that no
  // romaji reading fits: an option ("-v", "--output=FILE"), a call or manual reference
  // ("stat()", "lsblk(8)"), a quoted literal ("'-R'"), a shell variable ("$HOME"), or letters
  // and digits whose letters are no romaji ("ext4", "E785"). What follows the literal is
  // sentence punctuation only. 0 when the word has no such shape.
  // In an English sentence, hyphen-joined words are literal on weaker evidence.
  size_t LiteralWordLength(std::u16string_view word, bool inEnglishSentence = false) const;
  bool HyphenatedLiteral(std::u16string_view word, bool inEnglishSentence) const;
  bool IsHyphenatedNamePiece(std::u16string_view part) const;
  // Romaji of a word that ends in a long vowel, with a number glued after its "-" ("ki-10",
  // "sa-ba-2"): a Japanese word and a number typed without a space, not a hyphenated name.
  bool IsLongVowelWordBeforeNumber(std::u16string_view core) const;
  static bool IsLetterBeforeNumber(std::u16string_view word);
  static bool IsProgramNotation(std::u16string_view core);
  bool IsDottedName(std::u16string_view core) const;
  // Letters and digits joined by "." or ":" with no space ("Quib.no", "org.example.app",
  // "libzork2.so.1", "pci:0000.00.1f.0"): a name, a version or an address when what comes before
  // the first mark reads as no romaji word. A stop typed after a word that reads
  // ("kanousei.korede", "desu.Linux") ends a Japanese sentence.
  bool IsMarkJoinedName(std::u16string_view core) const;
  // Pieces joined by "/" where a piece is no romaji ("to/dst", "yes/no", "z/VM"): a name or
  // a pair of choices, whose slash is no ・ and whose readable pieces are no kana.
  bool IsSlashJoinedName(std::u16string_view core) const;
  static bool IsHyphenJoinedCapitalisedName(std::u16string_view core);
  // A name with a part in brackets where a piece is no romaji ("http(s)", "section(subdir)"):
  // an optional letter or an argument, no reading with its gloss.
  bool IsNameWithBracketedPart(std::u16string_view core) const;
  // A package name marked with a "+" to install it ("wesnoth+"), whose letters no romaji reads.
  bool IsNameMarkedWithPlus(std::u16string_view core) const;
  // Hex digits with letters between digits twice over ("2ae0a9cb82"): a hash or an address.
  static bool IsHexDigitString(std::u16string_view core);
  // Letters of small kana or English spelling ("la", "xa", "qu", a "c" but in "ch"), which no
  // word typed in romaji holds.
  static bool HasLettersOfNoRomajiRun(std::u16string_view lower);
  // A number and its English ordinal ending ("2nd", "21st", "11th").
  static bool IsOrdinalNumber(std::u16string_view core);
  // A prefix in brackets glued to an English word ("(de)compressed", "(un)mount").
  bool IsBracketedPrefixOfEnglishWord(std::u16string_view core) const;
  // Calls inside calls ("rfc4106(gcm(aes))"): an argument no Japanese is written as.
  static bool IsNestedCall(std::u16string_view core);
  // A manual reference as the head of a hyphenated English word ("fstab(5)-like").
  bool IsManualReferenceBeforeEnglishWord(std::u16string_view core) const;
  std::optional<Segments> WordThenPunctuation(const Units& units, std::u16string_view pending,
                                              std::optional<bool> precedingEnglish,
                                              std::optional<bool> followingEnglish, DetectionLevel level,
                                              bool englishSentence, bool final,
                                              const std::optional<std::u16string>& precedingWord);

  static int Score(std::optional<bool> english) { return english ? (*english ? 1 : -1) : 0; }
  static bool IsAsciiSymbol(const CompositionUnit& unit);
  bool KeepsPunctuationAfterEnglish(const Units& units, int i, std::u16string_view pending,
                                    std::optional<bool> precedingEnglish) const;

  void Prepare(const Units& units);
  // While one lives, units given as its list's own vector are known to be that list: preparing
  // them compares only the units edited since the list was last prepared.
  class UnitsFrom final {
   public:
    UnitsFrom(CompositionDetector& detector, const UnitList& units)
        : detector_(detector), before_(detector.unitSource_) {
      detector.unitSource_ = &units;
    }
    ~UnitsFrom() { detector_.unitSource_ = before_; }
    UnitsFrom(const UnitsFrom&) = delete;
    UnitsFrom& operator=(const UnitsFrom&) = delete;

   private:
    CompositionDetector& detector_;
    const UnitList* before_;
  };
  std::u16string Raw(const Units& units, int start, int end) const;
  std::u16string Kana(const Units& units, int start, int end) const;
  CompositionSegment Japanese(const Units& units, int start, int end, std::u16string_view pending) const;
  bool HasUnreadable(const Units& units, int start, int end) const;
  static bool EndsWithLoneSokuon(const Units& units, int end);
  static bool IsLaughter(const Units& units, int k);
  // Uses the prepared tables: the units must be the ones last prepared. A host's checker is
  // left to the full decision unless `askHostChecker`: then a span of small letters it does not
  // know either is refused here, as the full decision would refuse it.
  bool CanBeEnglishSpan(int start, int end, std::u16string_view pending, bool growing,
                        std::optional<std::u16string_view> next, bool askHostChecker = false) const;

  bool IsEnglishSpan(std::u16string_view span, bool atEnd, int before, std::optional<bool> after,
                     bool startOfInput, DetectionLevel level, bool final, bool unreadable,
                     std::optional<std::u16string_view> next, bool endsWord) const;
  bool IsEnglishSpanKana(std::u16string_view span, std::u16string_view kana, bool atEnd, int before,
                         std::optional<bool> after, DetectionLevel level, bool final,
                         std::u16string_view kanaAfter) const;
  bool IsContraction(std::u16string_view span) const;
  bool EndsWithParticleAfterUnknownWord(std::u16string_view lower) const;

  int DotSuffixEnd(const Units& units, int start, std::u16string_view pending, bool final) const;
  int PhraseEnd(const Units& units, int start, std::u16string_view pending,
                const std::optional<std::u16string>& previous) const;
  static std::optional<std::u16string> PreviousWord(const Units& units, int start, const Segments& segments,
                                                    int japaneseStart);
  int CommandEnd(const Units& units, int start, std::u16string_view pending, bool afterEnglishWord) const;
  int UserNameEnd(const Units& units, int start, std::u16string_view pending) const;
  int CapitalizedWordEnd(const Units& units, int start, std::u16string_view pending, bool final) const;
  int HyphenatedWordEnd(const Units& units, int start, std::u16string_view pending) const;
  int AcronymNumberEnd(const Units& units, int start) const;
  int NumeronymEnd(const Units& units, int start, std::u16string_view pending) const;
  int AlphanumericSuffixEnd(const Units& units, int start, std::u16string_view pending, const Segments& segments,
                            int japaneseStart) const;
  int EnglishBeforeParticleAndEnglishTail(const Units& units, int start, std::u16string_view pending) const;
  bool ParticleCanStart(int k, std::u16string_view pending) const;
  // ParticleCanStart kept by unit while the letters it reads are the prepared units' own.
  bool KeptParticleLead(int k, std::u16string_view pending) const;
  // Whether the letters from unit k to the end read as a romaji word (up to a final "n"),
  // answered from the kept readings where they settle it.
  bool RestReadsAsWord(const Units& units, int k, std::u16string_view pending) const;
  bool EnglishAfterParticleAt(int k, std::u16string_view pending) const;
  static bool EndsWithAcronym(std::u16string_view head);
  bool IsAcronymWithLowerTail(std::u16string_view head) const;

  bool IsKnownEnglishWord(std::u16string_view word) const;
  bool IsDictionaryEnglishWord(std::u16string_view word) const;
  // A lower-case word of the less common English tier that is no Japanese word, everyday romaji
  // or word the user keeps as kana; only an English sentence around it may take it as English.
  bool IsRareEnglishWord(std::u16string_view lower) const;
  // A lower-case word spelled with a syllable romaji here writes otherwise ("ti" for chi, "si"
  // for shi, "tu" for tsu, "zi" for ji, "c" before a vowel: "sanitize", "website",
  // "desaturation") whose letters are no Japanese word of their own or word the user keeps
  // as kana: English morphology, which only English around it may take as English.
  bool IsSpelledAsRomajiIsNot(std::u16string_view lower) const;
  bool IsListedEnglishWord(std::u16string_view lower) const;
  bool IsSpellWord(std::u16string_view lower) const;
  static bool IsPediaWord(std::u16string_view lower);
  bool IsKnownCapitalizedWord(std::u16string_view word) const;
  bool IsLongEnglishWord(std::u16string_view raw) const;
  bool IsUnknownEnglishWord(std::u16string_view raw) const;
  bool IsAmbiguousWord(std::u16string_view raw) const;
  // Lower-case letters whose reading is no Japanese word, inflection or word with a particle,
  // only a run of short words with no particle between them ("ansi" as あん and し, "cubin" as
  // く and びん): a term nobody types as Japanese. False when IsJapaneseWord is unbound.
  bool ReadsOnlyAsARunWithoutParticles(std::u16string_view lower) const;
  // Lower-case letters that read through as romaji yet as no Japanese word, inflection, word
  // with a particle or common phrase ("inchoate", "atime"). False when IsJapaneseWord is unbound.
  bool ReadsAsNoJapanese(std::u16string_view lower) const;
  // Three lower-case letters that read as romaji yet are no word of the Japanese lists, everyday
  // romaji or word the user keeps as kana ("oci", "abi"). Their reading may still be a
  // dictionary word (おし, あび), which nobody types alone between English words of an English
  // sentence. False when IsJapaneseWord is unbound.
  bool IsUnlistedThreeLetterReading(std::u16string_view lower) const;
  // Lower-case letters that read as Japanese words with a particle between them ("korewomiru"
  // as これ, を and みる): a phrase, not a term, as a word and a particle after it ("neato" as
  // ねあ and と) need not be. False when IsJapaneseWord is unbound.
  bool ReadsAsAJapanesePhrase(std::u16string_view lower) const {
    return IsJapaneseWord && ReadsAsWordsAroundAParticle(lower, true);
  }
  bool IsDefinitelyEnglish(std::u16string_view raw) const;
  // A known English word written with a "c" outside "ch", which romaji does not use.
  bool IsEnglishWordSpelledWithC(std::u16string_view lower) const;
  // No English word, read whole as a loanword's romaji: four syllables or more, one of them only
  // katakana is typed with ("efekuto", "guriddo").
  bool IsLoanwordInRomaji(std::u16string_view lower) const;
  // Letters with a long-vowel "-" whose kana is one Japanese word ("chi-mu").
  bool IsLongVowelJapaneseWord(std::u16string_view lower) const;
  // Dictionary words joined by hyphens, one of three letters or more ("use-case", "one-time"),
  // as an English sentence keeps them whole.
  bool IsHyphenatedDictionaryWord(std::u16string_view raw) const {
    return IsHyphenatedWordOfDictionaryWords(raw, true, DetectionLevel::Balanced);
  }
  // Letters joined by commas, each piece capitalised ("L,S,Ex,X"): romaji is typed in lower case.
  static bool IsCapitalisedCommaList(std::u16string_view whole);
  static bool IsJoinedCapitalisedPieces(std::u16string_view whole, char16_t mark, size_t shortest);
  // Names joined by commas with no space, none of which reads as romaji ("nmblookup,smbclient"):
  // a list of programs or options, which Japanese never writes with a 、 inside one word.
  bool IsCommaListOfUnreadNames(std::u16string_view whole) const;
  // A shell redirection of a descriptor ("2>&1", ">&2", "2>>").
  static bool IsShellRedirection(std::u16string_view whole);
  // A word whose apostrophe sits between letters after a letter other than "n" ("Ts'o",
  // "O'Reilly", "Drag'n'Drop", "OpenSSL's"): romaji's apostrophe only ends an ん, so the word is
  // written as English, a listed name before it or not.
  static bool IsWordWithAnEnglishApostrophe(std::u16string_view whole, DetectionLevel level);
  // Whether a lone particle committed after `before` stays Japanese when an English word follows.
  static bool KeepsParticleBeforeEnglish(std::u16string_view particle, std::u16string_view before);
  // An article, a possessive, a preposition or "and"/"or" (lower-cased): English goes on after
  // one, a Japanese part does not start there.
  static bool IsWordNeedingMoreEnglish(std::u16string_view lower);
  bool IsEnglishAtWordEnd(std::u16string_view raw, DetectionLevel level) const;
  std::optional<std::u16string> EnglishAutoCorrection(std::u16string_view word) const;
  static bool IsHyphenPrefix(std::u16string_view lower);
  bool IsHyphenatedEnglishWord(std::u16string_view lower) const;
  bool IsPromptEnglishWord(std::u16string_view raw) const;
  static bool IsJapaneseOriginWord(std::u16string_view lower);
  // A word of the Japanese word list (also one the user added), lower-case.
  bool IsListedJapaneseWord(std::u16string_view lower) const { return InJapaneseList(lower); }
  static bool IsSuruForm(std::u16string_view kana);
  bool IsSuruTail(std::u16string_view tail) const;
  bool EndsWithSuruForm(std::u16string_view head) const;
  static bool ContainsJapaneseReading(std::u16string_view kana, std::u16string_view kanaAfter);
  bool StartsWithJapaneseReading(std::u16string_view token) const;
  bool StartsWithRomajiWord(std::u16string_view token) const;
  int KeywordBeforeParticleEnd(const Units& units, int start, int e) const;
  static bool IsStylizedName(std::u16string_view token);
  static int LeadingNumeronym(std::u16string_view token);
  int EnglishCompoundEnd(std::u16string_view raw) const;
  static const std::vector<std::u16string>& Particles();

  static const U16Set& FileExtensions();
  static const U16Set& DomainSuffixes();
  static const U16Set& KnownNumeronyms();
  static const std::vector<std::u16string>& SuruForms();
  static const U16Set& HyphenPrefixes();
  static const U16Set& HyphenatedWords();
  static const U16Set& NumericHyphenatedWords();
  static const U16Set& PromptWords();
  static const U16Set& PromptJapanese();
  static const WordList& ReadableEnglish();
  // The less common English words ("english-words-rare.txt"); a missing list gives no words.
  static const WordList& RareEnglish();
  static const U16Set& JapaneseOriginWords();
  static const U16Set& Readings();
  // The "日本語由来" sections of an english.txt text; exposed for tests.
  static U16Set ParseJapaneseOriginWords(std::u16string_view englishText);

  bool ScoredSegmentation() const;
  // Whether a value of the environment switch turns the scored search on: "1" exactly.
  static bool IsScoredSwitchOn(const char* value);
  static const ScoredWeights& Weights();
  // The environment override of a weight, "VASTREL_SCORED_" + name, or the fallback.
  static double Weight(const char* name, double fallback);
  // The override rule on a given text (absent: unset); exposed for tests.
  static double ParseWeight(const char* text, double fallback);

  const RomajiDetector& Romaji() const { return *romaji_; }
  std::shared_ptr<RomajiDetector> SharedRomaji() const { return romaji_; }
  const ProperNouns& Proper() const { return *proper_; }
  const DictionaryDetector& JapaneseWords() const { return *japanese_; }
  const EnglishDetector& EnglishWords() const { return *english_; }

  std::shared_ptr<const IWordChecker> SpellChecker;
  LanguageLookup Memory;
  WordTest IsCommonJapanese;
  // Whether lower-case letters read as one Japanese word; the controller binds it to the
  // romaji typo corrector's readings. Unset: every reading may be a word.
  WordTest IsJapaneseWord;
  Switch UseScoredSegmentation;
  Switch UseJapanesePunctuationAfterEnglish;
  // Whether a lower-case span is a joined phrase of the English phrase table; the session
  // binds it to the phrase-spacing table. Unset: no span is a joined phrase.
  WordTest IsJoinedEnglishPhrase;
  // The version of the language memory behind `Memory`, which changes whenever its answers
  // may; unset without a memory. Decisions are kept from one key to the next only when
  // `Memory` is unset or this is set.
  std::function<int64_t()> MemoryVersion;
  // Keep span decisions from one segmentation to the next (the same letters in the same place
  // decide the same way). Off: every segmentation decides every span afresh, which the tests
  // compare against.
  bool Incremental = true;
  // No English word is longer than this (nor than the longest listed word): longer spans are
  // not tried as words, and the spell checker is never asked about them.
  static constexpr size_t LongestWord = 48;
  // How remaining letters are typed into a fresh composition for the recursive splits; the
  // composition text binds its own typing. Unset: `TypeText`.
  Typer Retype;
  // Plain romaji typing: letter runs read in fragment mode (the unfinished tail stays
  // pending), runs of capitals and unreadable letters as literal units, symbols as their
  // kana-mode forms.
  void TypeText(std::u16string_view text, Units& units, std::u16string& pending) const;

 private:
  // The arguments of one segmentation.
  struct Context {
    const Units* units = nullptr;
    std::u16string_view pending;
    std::optional<bool> precedingEnglish;
    std::optional<bool> followingEnglish;
    DetectionLevel level = DetectionLevel::Balanced;
    bool englishSentence = false;
    bool kanaInput = false;
    bool final = false;
    std::optional<std::u16string> precedingWord;
    int n() const { return static_cast<int>(units->size()); }
  };
  Context BeginSpans(const Units& units, std::u16string_view pending, std::optional<bool> precedingEnglish,
                     std::optional<bool> followingEnglish, DetectionLevel level, bool englishSentence, bool kanaInput,
                     bool final, std::optional<std::u16string> precedingWord);

  // Analyses of lower-case letters.
  RomajiAnalysisPtr Word(std::u16string_view lower) const { return romaji_->Analyze(lower, true, false); }
  RomajiAnalysisPtr Fragment(std::u16string_view lower) const { return romaji_->Analyze(lower, false, true); }
  bool FragmentValid(std::u16string_view lower) const;
  bool FragmentComplete(std::u16string_view lower) const;
  bool FragmentUpToN(std::u16string_view lower) const;
  bool WordValid(std::u16string_view lower) const;
  bool WordComplete(std::u16string_view lower) const;
  bool WordUpToN(std::u16string_view lower) const;
  bool InEnglishList(std::u16string_view lower) const { return english_->Words().ContainsWord(lower); }
  bool InJapaneseList(std::u16string_view lower) const { return japanese_->Words().ContainsWord(lower); }
  bool JapanesePrefix(std::u16string_view lower) const { return japanese_->IsPrefix(lower); }
  std::optional<bool> Learned(std::u16string_view lower) const;
  bool CommonJapanese(std::u16string_view lower) const;

  std::u16string_view RawView(int start, int end) const;
  std::u16string_view KanaView(int start, int end) const;
  std::u16string Text(const Units& units, int start, int end, std::u16string_view pending) const;
  bool IsLetterUnit(const Units& units, int i) const;
  // The end of the run of letter units from `start`.
  int LetterRunEnd(const Units& units, int start) const;
  void TypeInto(std::u16string_view text, Units& units, std::u16string& pending) const;

  std::optional<Segments> WholeInputShapes(const Context& c, std::u16string_view whole);
  std::optional<Segments> UnknownWordThenJapanese(const Units& units, std::u16string_view pending,
                                                  const Segments& segments, DetectionLevel level,
                                                  std::u16string_view whole) const;
  bool WholeIsUnknownEnglishWord(const Units& units, std::u16string_view pending, std::u16string_view whole) const;
  // IsKnownEnglishWord of the whole input, asked once per segmentation by the rules that test
  // it (a long whole hashes its letters in every list it is looked up in).
  bool KnownWhole(std::u16string_view whole) const;
  mutable std::u16string knownWholeText_;
  // Whether the lower-case letters are within one edit of a Japanese word's start.
  bool NearJapaneseWord(const std::u16string& lower) const;
  // The last letters the typo search compared and found near no word.
  mutable std::u16string typoNoneNear_;
  mutable int8_t knownWhole_ = -1;
  // Whether the word-mode reading of the lower-case letters reads at least three of them.
  bool WordReadingReachesThree(std::u16string_view lower) const;
  bool ShowsUnreadLetters(const Units& units, std::u16string_view pending, const Segments& segments,
                          DetectionLevel level, std::u16string_view whole) const;
  bool NoRunReadsAsRomajiOnly(std::u16string_view whole) const;
  bool IsParticleSplitOfEnglishWord(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished English word whose romaji reading leaves consonants unread ("not" as の and "t",
  // "many" as ま and "ny"): no romaji and no English word of its own follows the kana.
  bool IsKanaThenConsonantsOfEnglishWord(const Segments& segments, std::u16string_view pending,
                                         DetectionLevel level, std::u16string_view whole) const;
  bool IsTermNoJapaneseReads(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished identifier whose capitalised inner word is read as a capital and kana
  // ("OSAtomic" as OSA, とみ and "c", "DPMSInfo" as DPMSI and んふぉ): the capital opens an English
  // word of the name. A particle after an acronym ("IMEwo", "PCmade") is no English word.
  bool IsCamelHumpReadAsKana(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished capitalised English word split into romaji and English ("Password" as ぱっ and
  // "sword", "Children" as "Child" and れ): a capital opens a word, not a romaji run inside it.
  // A finished lower-case word no romaji reads that is two English words run together, shown
  // as kana beside letters ("modeline" as "model" and いね, "infile" as いん and "file"): the
  // letters were the name; a piece spelled as a Japanese word ("pythondame") keeps its kana.
  bool IsUnreadCompoundOfEnglishWords(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished lower-case word spelled with a "v" that reads as no Japanese word ("verity" as
  // ゔぇり and "ty", "ivoke" as いゔぉけ): romaji words are not typed with ゔ, so the letters
  // were a name; a loanword the dictionary reads with ゔ keeps its kana.
  bool IsWordSpelledWithVNoJapaneseReads(const Segments& segments, DetectionLevel level,
                                         std::u16string_view whole) const;
  // A finished word of letters with no vowel that shows kana ("nl" as んl, "nss" as んっs):
  // romaji writes every syllable but ん with a vowel, so letters left beside kana ("n", "nn"
  // and "xn" read whole) make a command or a code.
  bool IsVowellessWordReadInPart(const Segments& segments, std::u16string_view pending, DetectionLevel level,
                                 std::u16string_view whole) const;
  // A finished part of small letters that reads whole as a romaji run, shown with an English
  // word that took the consonant of the syllable after it ("sofutoweakyoukyuusha" as そふと,
  // "weak" and ようきゅうしゃ): typed as one part it was Japanese throughout.
  bool IsEnglishInsideARomajiRun(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished part of small letters that reads whole as romaji, shown with an English word
  // whose letters are IME romaji of a loanword ("win" of "winchesuta-", "re-sumo" of
  // "deinta-re-sumo-do"), opening the part or cut out between kana with no particle beside it.
  bool IsLoanwordSpellingInsideARomajiRun(const Segments& segments, DetectionLevel level,
                                          std::u16string_view whole) const;
  // Letters spelling a syllable only loanwords are typed with (v and a vowel, thi, dhi, fa,
  // wi, tsa, a "-" after a vowel), looked for from `from` on.
  static bool HasLoanwordSyllable(std::u16string_view lower, size_t from);
  // Small letters with a "v" that read whole as a long loanword typed in IME romaji
  // ("vichentsa", "kurosuviru"): four syllables or more, a loanword syllable past the first letter.
  bool ReadsAsLongLoanword(std::u16string_view lower) const;
  // Small letters that read whole as a word, or as IME romaji of loanwords ("sofutowea",
  // "endhian") without the letters of small kana or foreign sounds (c, l, q, v, x).
  bool ReadsAsRomajiRun(std::u16string_view lower) const;
  // An English word of four or more letters that reads as romaji, between kana with no
  // particle ending the kana before it or opening the kana after it (nor a verb ending after).
  bool IsRomajiWordCarvedBetweenKana(std::u16string_view before, std::u16string_view word,
                                     std::u16string_view after) const;
  // That part as one Japanese segment, each "-" the long-vowel mark.
  CompositionSegment RomajiRunReadWhole(std::u16string_view whole) const;
  // A finished capitalised word read as its head in letters and kana after it ("Uにたりあん",
  // "Manちゃ", "Branでんぶrg"): a name no romaji user types so. Japanese glued to a known term
  // ("Dockerかいはつ"), or a particle or a suru form glued to a romaji name ("Sakuraで"), keeps
  // the cut.
  bool IsCapitalisedNameCutIntoKana(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  bool IsSplitCapitalisedEnglishWord(const Segments& segments, DetectionLevel level,
                                     std::u16string_view whole) const;
  // A word with an English contraction or possessive ending ("it'll", "PGP's", "don't"),
  // sentence punctuation after it allowed: romaji's apostrophe only ends an ん ("kan'i").
  static bool IsContractionOrPossessive(std::u16string_view whole, DetectionLevel level);
  static bool IsOrdinalOfALetter(std::u16string_view whole, DetectionLevel level);
  static bool IsConsonantBeforeAFinalN(std::u16string_view whole, DetectionLevel level);
  // A Latin abbreviation of English prose, small letters each with its dot ("i.e.,", "e.g."):
  // no romaji ends a lone vowel or consonant with 。 twice over.
  static bool IsLatinAbbreviation(std::u16string_view whole, DetectionLevel level);
  // A finished English function word right after English that no Japanese part is typed as
  // alone ("in", "an", "on": "Zoom in", "Save an image"); particles such as "to" and "no" are
  // not among them, so "Linux to Windows" keeps its particle. After a number ("30 do") the
  // reading is a counter, so only a word of letters before counts.
  static bool IsFunctionWordAfterEnglish(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                         const std::optional<std::u16string>& precedingWord, bool final,
                                         DetectionLevel level);
  // A finished "be" right after a modal verb or "to" shown in letters ("must be", "can be",
  // "to be"): べ alone is no Japanese word, and no Japanese part follows a modal.
  static bool IsBeAfterAModal(std::u16string_view whole, std::optional<bool> precedingEnglish,
                              const std::optional<std::u16string>& precedingWord, bool final, DetectionLevel level);
  // A particle spelled as an English word right after an English function word ("for no
  // reason", "with no arguments", "has to"): a Japanese particle follows a term, never "for".
  static bool IsParticleAfterAnEnglishFunctionWord(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                                   const std::optional<std::u16string>& precedingWord, bool final,
                                                   DetectionLevel level);
  // "no" or "to" opening an aside after English ("empty (no elements"): a particle follows the
  // term it marks, so it cannot open a bracket.
  static bool IsParticleOpeningAnAsideAfterEnglish(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                                   bool final, DetectionLevel level);
  // A finished "ha" right after an English word other than those English must follow with
  // more ("the", "of"): the topic particle, inside an English sentence too.
  static bool IsTopicParticleAfterEnglishTerm(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                              const std::optional<std::u16string>& precedingWord, bool final,
                                              DetectionLevel level);
  // A lone letter finished after English: inside an English sentence any letter names a letter
  // or a variable ("exactly n days", "the characters d, o, and x"); after any English word or
  // literal a small one typed in letters is a key or a name's letter ("internalname n", "ESC
  // n"), for a lone vowel or ん is no Japanese word after English.
  static bool IsLetterAfterEnglish(std::u16string_view whole, bool englishSentence, std::optional<bool> precedingEnglish,
                                   bool final, bool kanaInput, DetectionLevel level);
  // Inside an English sentence so far, a finished lower-case word of the less common English
  // tier ("tannin", "unpin") whose letters are no Japanese word (not "mono" as もの): a word of
  // the sentence, however its letters read.
  bool IsRareEnglishWordOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                            std::optional<bool> precedingEnglish, bool final,
                                            DetectionLevel level) const;
  // Inside an English sentence, "no" glued to a dictionary English word of four letters or more
  // ("nodate", "noauto"): an option's negated form, not a word after the particle の.
  bool IsNegatedOptionOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                          std::optional<bool> precedingEnglish, bool final,
                                          DetectionLevel level) const;
  // A finished capitalised word of letters inside an English sentence, not opening it ("the
  // Site Manager", "the Unitarian church"): a name or a title word, which romaji amid English
  // is not typed as; a word the user turned to kana keeps its kana.
  bool IsCapitalisedWordInsideAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                std::optional<bool> precedingEnglish, bool final,
                                                DetectionLevel level) const;
  // A finished lower-case word inside an English sentence whose romaji reading is no Japanese
  // word, phrase of words or inflection ("foo", "paginate" as ぱぎなて, "moduli" as もづぃ) is
  // a word of the sentence, not kana nobody says.
  bool IsUnreadWordOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                       std::optional<bool> precedingEnglish, bool final, DetectionLevel level) const;
  // A finished word inside an English sentence spelled as romaji is not (IsSpelledAsRomajiIsNot:
  // "Retrieve the sanitize log"): a word of the sentence, however its letters read.
  bool IsWordSpelledAsEnglishOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                 std::optional<bool> precedingEnglish, bool final,
                                                 DetectionLevel level) const;
  // A known English word of four letters or more ending an English sentence with its full stop
  // ("the name of site.", "Defaults to cyan."): no next word comes to show it was English, and
  // an English sentence does not end in one Japanese word, even one that is also a suru form
  // ("site"). A word the user turned to kana keeps its kana.
  bool IsEnglishWordEndingAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                            std::optional<bool> precedingEnglish, bool final,
                                            DetectionLevel level) const;
  // A finished lower-case word right after an English word that must be followed by more
  // English ("of ansi", "for no", "the mono"): a particle or a mere run of short Japanese words
  // cannot stand there.
  bool IsWordAfterEnglishFunctionWord(std::u16string_view whole, bool englishSentence,
                                      std::optional<bool> precedingEnglish,
                                      const std::optional<std::u16string>& precedingWord, bool final,
                                      DetectionLevel level) const;
  bool ReadsAsKnownWords(std::u16string_view lower) const;
  bool IsTermWithNoJapaneseReading(std::u16string_view lower) const;
  // A finished word spelled with a "c" romaji never types alone whose reading stops short
  // ("iconv", "func", "siteconf") and that no English word opens: a name, not a Japanese word
  // and a stray key.
  bool IsUnreadEndSpelledWithC(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished word whose rendering would leave two or more letters unread beside its kana
  // ("mikarg" as みか and rg, "pomeqt" as ぽめqt): a name no reading fits, kept as typed. A
  // known English word or name of three letters or more beside the kana is that word's own
  // letters; a Japanese word before stray keys or one begun syllable ("sorewk", "nots") is
  // romaji mistyped or still being typed.
  bool LeavesLettersUnreadBesideKana(const Segments& segments, std::u16string_view pending, DetectionLevel level,
                                     std::u16string_view whole) const;
  // A finished word read as kana up to a last "l", "x" or "q" ("simaq", "mokul" as もくl): those
  // letters open only small kana or no syllable of their own, and no Japanese word ends in a
  // small kana, so the word is a name, not a Japanese word still being typed ("watashik").
  bool EndsInALetterOpeningNoWholeSyllable(const Segments& segments, DetectionLevel level,
                                           std::u16string_view whole) const;
  // A finished word of letters split into kana and pieces of letters that are no word ("mar" and
  // かうと of "markauto"), with no particle after a piece: a name no reading fits, kept as typed.
  bool IsKanaBesideUnwordedLetters(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // Whether kana glued after a term is Japanese that follows a term: a particle alone or before
  // a word, a particle of its own, or a suru ending.
  bool IsJapaneseAfterATerm(std::u16string_view lowerTail) const;
  size_t EndOfEnglishWordAfterCapitals(std::u16string_view whole) const;
  // A finished word read as an English word and kana that is no Japanese ("blockio" as block
  // and きお): one word, as typed.
  bool IsEnglishWordBeforeKanaThatIsNoWord(const Segments& segments, DetectionLevel level,
                                           std::u16string_view whole) const;
  // A finished word whose reading opens with a small kana ("lookup" as ぉおくp, "loopaes", "len"):
  // no Japanese word opens with one, so the letters were English.
  static bool IsOpenedBySmallKana(const Segments& segments, DetectionLevel level, std::u16string_view whole);
  // A capitalised finished word read with a small vowel typed as "l" and a vowel ("Zeilenga" as
  // ぜいぇんが): romaji writes a name's sounds with full kana, so the "l" is the name's letter.
  bool IsCapitalisedWordWithLVowel(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A finished word read as kana ending in っ before an English part ("summary" as すっ and
  // "mary"): the doubled consonant is cut in two, which no Japanese typed beside a term shows.
  bool IsWordCutThroughADoubledConsonant(const Segments& segments, DetectionLevel level,
                                         std::u16string_view whole) const;
  bool IsEnglishWordAfterJoinedTo(std::u16string_view lowerTail) const;
  // Lower-case letters that read as a Japanese word, alone, inflected, with a particle or as a
  // run of words typed as one part (the host's word tests decide; IsJapaneseWord must be bound).
  bool ReadsAsJapaneseWords(std::u16string_view lower) const;
  bool JoinsWordAndParticle(std::u16string_view lower) const;
  // Japanese words, a particle, then Japanese words or, unless `wordAfter`, nothing.
  bool ReadsAsWordsAroundAParticle(std::u16string_view lower, bool wordAfter = false) const;
  // The most dictionary English words of three letters or more that lower-case letters are
  // wholly made of, 0 when no such words make them.
  size_t EnglishWordsMaking(std::u16string_view lower) const;
  // Whether the letters are two dictionary English words of four letters or more each.
  bool SplitsIntoTwoLongEnglishWords(std::u16string_view lower) const;
  // A finished word of small letters read partly as kana that is English words run together
  // and reads as no Japanese words: three or more anywhere ("filebasicinfo"), two after English
  // ("rclone cryptdecode"), where two of four letters or more each need only read as no single
  // Japanese word ("the namenode"). A name made of English words, as typed.
  bool IsRunOfEnglishWords(const Segments& segments, DetectionLevel level, std::u16string_view whole,
                           std::optional<bool> precedingEnglish) const;
  // A finished word read as an English head and a kana tail that is itself an English word
  // ("Lowercase" as "Lower" and かせ), after English or capitalised: a compound, whatever its
  // tail reads as. A tail that is a particle, a listed or common Japanese word keeps its kana.
  bool IsCompoundOfTwoEnglishWords(const Segments& segments, DetectionLevel level, std::u16string_view whole,
                                   std::optional<bool> precedingEnglish) const;
  // A finished word read as an English head and a kana tail that reads as no Japanese and
  // opens with no particle ("whitespace" as "whites" and ぱせ, "Whitespace"), after English or
  // capitalised: the tail is the rest of one English word. A capitalised word's tail that reads
  // only as a run of one- or two-kana words ("European" as "Euro" and ぺあん) is the rest of a name,
  // and so is any tail after a head that is an article or a preposition ("Theodore").
  bool IsEnglishHeadThenUnwordedKana(const Segments& segments, DetectionLevel level, std::u16string_view whole,
                                     std::optional<bool> precedingEnglish) const;
  bool ReadsOnlyAsTinyWords(std::u16string_view lower) const;
  // A finished word of small letters whose opening letters read as no romaji ("perl" of
  // "perlreapi", "lcd" of "lcdnone", "rg" of "rgba") before kana: a program's or library's name
  // with the rest of a name glued on. Japanese glued to such a name opens with a particle or
  // is a word of its own ("perlno", "sshsetsuzoku"), and keeps its kana; an English word of
  // four letters or more after the name ("none") is the rest of the name even where its
  // letters open with a particle's. Unread letters beside English pieces, with no kana shown at
  // all, are one name as well.
  bool IsNameGluedToUnreadPrefix(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  bool IsEnglishSpelledWithC(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A dot-led word after English ("insert .na before .TS", "a .gz file"): a roff request or a
  // file extension, never a Japanese full stop and romaji.
  static bool IsDotLedWordAfterEnglish(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                       DetectionLevel level);
  // A word of English pieces joined by hyphens ("use-case", "pkt-line", "Two-byte") inside an
  // English sentence or capitalised, where "-" would otherwise be the long-vowel mark.
  bool IsHyphenatedWordOfEnglishPieces(std::u16string_view whole, bool englishSentence, DetectionLevel level) const;
  // Inside an English sentence, a hyphenated word whose pieces are all dictionary words, one of
  // them three letters or more ("one-to-one", "add-on", "pop-up"): short pieces read as romaji
  // too, but a long vowel's "-" ("no-to", "fo-matto") joins no such pieces.
  bool IsHyphenatedWordOfDictionaryWords(std::u16string_view whole, bool englishSentence, DetectionLevel level) const;
  // Inside an English sentence, a hyphenated word opened by a prefix English builds words with
  // ("non-latin", "auto-possessification", "multi-Threaded"), each later piece of four letters
  // or more and an English word or no Japanese reading: a long vowel's "-" ("re-zaa", "o-to")
  // joins kana of Japanese, never such a prefix and an unread word.
  bool IsHyphenatedWordAfterEnglishPrefix(std::u16string_view whole, bool englishSentence, DetectionLevel level) const;
  // A word of letters with a hyphen right after a syllable-closing "n" ("min-time", "run-time"):
  // romaji types ー after a vowel, and no Japanese word lengthens ん, so the hyphen joins words.
  static bool IsHyphenAfterSyllabicN(std::u16string_view whole, DetectionLevel level);
  // Inside an English sentence, a hyphenated word with a listed English term no Japanese word
  // reads ("time" of "time-min"), its other pieces of three letters or English: those short
  // pieces ("min") go with the term, not with romaji.
  bool IsHyphenatedWordWithAnUnreadTerm(std::u16string_view whole, bool englishSentence, DetectionLevel level) const;
  // The word that ends an English sentence keeps its full stop (and any closing bracket) as
  // typed, whatever the word is: a digit, a short term, an abbreviation ("fd.", "(default: 64).");
  // a word read as kana ends a Japanese sentence.
  std::optional<Segments> WordThenSentenceStop(const Units& units, std::u16string_view pending,
                                               std::optional<bool> precedingEnglish,
                                               std::optional<bool> followingEnglish, DetectionLevel level,
                                               bool englishSentence, bool final,
                                               const std::optional<std::u16string>& precedingWord);
  // A known English word opening an aside inside an English sentence ("aspect (can be 0)"):
  // the bracket opens no Japanese, so the word is read as it would be without it, and keeps
  // the bracket as typed where it reads as English; a word read as kana ("(chuui") keeps the
  // reading the bracket gives it.
  std::optional<Segments> WordOpeningAnAsideOfAnEnglishSentence(const Units& units, std::u16string_view pending,
                                                                std::optional<bool> precedingEnglish,
                                                                std::optional<bool> followingEnglish,
                                                                DetectionLevel level, bool englishSentence, bool final,
                                                                const std::optional<std::u16string>& precedingWord);
  // A finished word of letters after English read as kana before English letters
  // ("manpage" as まん and "page", "subdirectories" with と inside): the typing conventions put
  // a space between a Japanese part and an ASCII token, so it was one English word. Elsewhere
  // romaji glued before English ("korewopush") stays as it reads.
  bool IsKanaBeforeEnglishInOneWord(const Segments& segments, std::u16string_view pending, DetectionLevel level,
                                    std::u16string_view whole, std::optional<bool> precedingEnglish) const;
  // A finished word of letters that is an English word with a prefix ("unhold", "autocrypt"),
  // a daemon's "d" ("teamd") or an ending such as "-ize" ("canonicalize"), read partly as kana:
  // English as a whole, wherever it stands.
  bool IsEnglishWordWithAffix(const Segments& segments, DetectionLevel level, std::u16string_view whole) const;
  // A name of a short lower-case lead before capitals ("cuRAND", "iOS", "bogoMIPS"): romaji
  // glued before an acronym ends in a particle or is a Japanese word ("noPC", "konoOS").
  bool IsLowerLeadBeforeCapitals(std::u16string_view whole, DetectionLevel level) const;
  // A capitalised English word joined by hyphens to short dictionary words ("Drop-in",
  // "Opt-out"): a capital opens no romaji, so "-in" is no long vowel and い, ん.
  bool IsCapitalisedHyphenatedCompound(std::u16string_view whole, DetectionLevel level) const;
  // A finished hyphenated word with a piece of capitals, a capital after its first piece
  // ("Wake-on-LAN", "Default-Grouping") or a piece no romaji reads ("gimp-data"): a name, whose
  // hyphens are no long-vowel marks, wherever it stands.
  bool IsHyphenatedNameNoRomajiReads(std::u16string_view whole, DetectionLevel level) const;
  Segments SegmentRest(const Context& c, std::u16string first, std::u16string_view rest);
  int DetectorEnd(const Context& c, int i, std::optional<bool> preceded, const Segments& segments,
                  int japaneseStart, const std::optional<std::u16string>& previous, bool scored) const;
  bool GenericSpanAccepted(const Context& c, int i, int j, std::optional<bool> preceded, int before) const;
  bool DecideGenericSpan(const Context& c, int i, int j, std::optional<bool> preceded, int before,
                         std::optional<bool> following, bool symbolSuffix, bool unreadable) const;
  // The longest a span can be and still be a word (spell-checked or listed), and the last
  // unit end from unit i within it.
  size_t WordLimit() const;
  int LastWordSizedEnd(int i) const;
  Segments Tail(const Context& c, Segments segments, int japaneseStart, int before) const;

  // Possibly shared with other detectors: read only. The typo and kana tables refer to the
  // Japanese words and the romaji reader, so they are declared (and released) after them.
  std::shared_ptr<RomajiDetector> romaji_;
  std::shared_ptr<const DictionaryDetector> japanese_;
  std::shared_ptr<const EnglishDetector> english_;
  std::shared_ptr<const TypoDetector> typo_;
  std::shared_ptr<const ProperNouns> proper_;
  std::shared_ptr<const KanaDetector> kana_;

  const Units* preparedUnits_ = nullptr;
  // The list named by a living UnitsFrom, and the list (by identity) and version last prepared.
  const UnitList* unitSource_ = nullptr;
  uint64_t preparedListId_ = 0;
  uint64_t preparedListVersion_ = 0;
  std::vector<int32_t> preparedUnreadableBefore_;  // Prepare's own, kept for its capacity
  std::vector<int32_t> preparedUpper_, preparedNonLetters_, preparedApostrophes_, preparedUnreadable_;
  std::vector<bool> preparedSymbolSuffix_;
  std::vector<int32_t> preparedLetterRunEnd_;
  std::u16string preparedRaw_, preparedKana_;
  std::vector<int32_t> preparedRawOffsets_, preparedKanaOffsets_;
  mutable std::vector<int8_t> preparedCovered_;  // CoveredByJapaneseWord per unit: -1 not yet asked
  // The listed readings of three kana or more that begin at a unit of the prepared units: their
  // ends as bits by length in units (up to kReadingUnits), found by one walk that stops where
  // no reading goes on. Kept while the units the walk read stay; a walk that reached the last
  // unit is walked again.
  static constexpr int kReadingUnits = 17;
  struct ReadingWalk {
    int32_t Reach = -1;  // the units read, [start, Reach); -1: not walked
    bool Complete = false;
    uint32_t Ends = 0;
  };
  mutable std::vector<ReadingWalk> readingWalks_;
  // Every start of a listed reading, with whether it is a whole reading itself: one look-up
  // tells a walk both whether to go on and whether it found a reading.
  static const FlatU16Map<bool>& ReadingStarts();
  uint32_t ReadingEndsFrom(int start, const FlatU16Map<bool>& starts) const;
  uint64_t preparedCount_ = 0;  // counts the texts prepared
  // The romaji readings from each place of the prepared letters and the pending ones,
  // lower-cased, for the tests that read the rest of the composition.
  mutable RomajiSuffixReadings tailReadings_;
  mutable uint64_t tailReadingsPrepared_ = 0;
  mutable std::u16string tailReadingsPending_;
  // By letter of the same text: how many letters from there begin a listed English word or
  // name (-1 not yet asked); kept while those letters and the one after them stay.
  mutable std::vector<int16_t> wordPrefixes_;
  RomajiSuffixReadings& TailReadings(std::u16string_view pending) const;
  size_t WordPrefixAt(size_t offset, std::u16string_view pending) const;

  // Generic-search decisions by everything they depend on, valid while the spell checker, its
  // answer generation and the memory's version stay the same.
  struct MemoValidity {
    const IWordChecker* Checker = nullptr;
    uint64_t CheckerGeneration = 0;
    bool HasMemory = false;
    int64_t MemoryVersion = -1;
    bool operator==(const MemoValidity&) const = default;
  };
  bool spanMemoOn_ = false;
  MemoValidity spanMemoValidity_;
  mutable FlatU16Map<bool> spanMemo_;
  mutable FlatU16Map<bool> commonJapaneseMemo_;
  // A checker whose answers are worth keeping (the host's) is asked once per word: the
  // answers hold, as the span decisions made from them do, until the checker is replaced or
  // its answer generation changes (the host registered its callbacks again).
  struct KeptSpellAnswers {
    const IWordChecker* Checker = nullptr;
    uint64_t Generation = 0;
    FlatU16Map<bool> Answers;
  };
  mutable KeptSpellAnswers keptSpellAnswers_;
  bool AskSpellChecker(std::u16string_view lower) const;
  mutable std::u16string spanMemoKey_;
  void BeginSpanMemo();
  // The generic search's answer at a unit over the ends that read neither the last unit nor
  // the pending letters (the largest accepted end, or -1), by unit: valid while the units up to
  // and including the last end it read stay the same. One slot per final flag, preceded-by-
  // English value and before-score.
  static constexpr int kSummarySlots = 2 * 3 * 4;
  struct StableSummary {
    std::array<int32_t, kSummarySlots> Top;  // the last end asked; -1: nothing kept
    std::array<int32_t, kSummarySlots> End;
    StableSummary() { Top.fill(-1); }
  };
  std::vector<StableSummary> summaries_;
  DetectionLevel summaryLevel_ = DetectionLevel::Balanced;
  void KeepStableSummaries(size_t stableUnits, size_t previousUnits);
  void KeepStableParticleLeads(size_t stableLetters);
  // Generic-span decisions by start unit and length in units, for spans that end before the
  // last unit and are no head before a run of symbols: they read only the units [i, j] and the
  // context flags, so they hold while those units stay, without building and hashing a key.
  // -1: not yet asked.
  // One more slot past the decisions: whether the span's letters and the first letter of the
  // next unit let it be English at all (the quick refusal before the full decision), which
  // reads no pending letter and so holds for the spans that end just before the last unit too.
  static constexpr int kShapeSlot = kSummarySlots;
  using SpanDecisionSlots = std::array<int8_t, kSummarySlots + 1>;
  mutable std::vector<std::vector<SpanDecisionSlots>> keptSpanDecisions_;
  mutable DetectionLevel keptSpanLevel_ = DetectionLevel::Balanced;
  int8_t* KeptSpanDecision(const Context& c, int i, int j, std::optional<bool> preceded, int before) const;
  SpanDecisionSlots& KeptSpanSlots(const Context& c, int i, int j) const;
  // Whether a span that ends before the last unit's end can be English: the quick refusal of
  // the full decision, kept by start and length while the units it read stay.
  bool MayBeEnglishSpan(const Context& c, int i, int j) const;
  // Tests of the whole input's leading letters (by their count) and of its leading units (by
  // their count), kept while those stay the same: -1 not yet asked.
  struct PrefixTests {
    std::vector<int8_t> KnownWord;   // IsKnownEnglishWord of the first i letters
    std::vector<int8_t> WordUpToN;   // WordUpToN of the first i letters, lower-cased
    std::vector<int8_t> UnknownHead; // the head tests of UnknownWordThenJapanese for units [0, k)
    // Whether the letters from unit k begin a particle, kept while those letters stay.
    std::vector<int8_t> ParticleLead;
    // IsKnownEnglishWord and IsLongEnglishWord of the m letters from each letter offset.
    std::vector<std::vector<int8_t>> KnownFrom;
    std::vector<std::vector<int8_t>> LongFrom;
  };
  mutable PrefixTests prefixTests_;
  template <typename Test>
  bool PrefixTest(std::vector<int8_t>& cache, size_t i, size_t stableUpTo, const Test& test) const;
  bool KnownPrefix(std::u16string_view whole, size_t i) const;
  bool WordUpToNPrefix(std::u16string_view whole, size_t i) const;
  // IsKnownEnglishWord of the m letters from `offset` of the prepared units' letters followed
  // by `pending`.
  bool KnownWordAt(size_t offset, size_t m, std::u16string_view pending) const;
  bool LongWordAt(size_t offset, size_t m, std::u16string_view pending) const;
  // Whether KnownWordAt holds for a length in (shortest, longest].
  bool KnownWordLonger(size_t offset, size_t shortest, size_t longest, std::u16string_view pending) const;
  bool WordTestAt(std::vector<std::vector<int8_t>>& table, size_t offset, size_t m, std::u16string_view pending,
                  bool (CompositionDetector::*test)(std::u16string_view) const) const;
  int StableSpanEnd(const Context& c, int i, int top, std::optional<bool> preceded, int before);
  // The rule-based search's step at a unit inside a run of lower-case letters, kept from one
  // key to the next: the end it found (or -1) and the units it read, [0, Horizon). Steps whose
  // rules read the last unit, the pending letters or the rest of the input are not kept. One
  // slot per final flag and preceded-by-English value.
  // A step too near the end to be kept whole still keeps that the rules before the generic
  // search found nothing, with the units they read, [0, RulesHorizon).
  struct KeptStep {
    int32_t Horizon = -1;  // -1: nothing kept
    int32_t End = -1;
    int32_t RulesHorizon = -1;  // -1: nothing kept
  };
  std::vector<std::array<KeptStep, 4>> keptSteps_;
  DetectionLevel keptStepLevel_ = DetectionLevel::Balanced;
  // Whether the step at unit i is one that can be kept: the rules before the generic search
  // all pass over it without reading past a bounded window; and the whole step when the
  // generic search does too (the step starts a word's length before the last unit).
  bool KeepableStart(const Context& c, int i) const;
  bool WordBeforeLastUnit(const Context& c, int i) const;
  // The slot of a step with a keepable start, or null.
  KeptStep* KeptStepSlot(const Context& c, int i, bool preceded);
  // Keeps in `kept` that the rules before the generic search found nothing at unit i, where
  // what they read is bounded.
  void KeepRulesRefusal(const Context& c, int i, KeptStep& kept) const;
  // The units the English-particle-English rule reads at unit i when it can be shown to find
  // nothing there, or -1 when it may read the rest of the input.
  int EnglishTailRuleHorizon(const Context& c, int i) const;
  static size_t LongestParticle();
  // The units the generic search and the crossing-word test read for a step at unit i that
  // ended at `end`, or -1 when they read the last unit or the pending letters.
  int GenericStepHorizon(const Context& c, int i, int end) const;
  bool LongerThanAnyWord(const Context& c, int i, int j) const;
};

}  // namespace vastrel
