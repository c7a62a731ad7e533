// The conversion road of a composition controller: the clauses of the current conversion
// and their keys, the commit with its spacing, the learning from commits, the language
// flip and the correction of the previous commit. It fills the controller's steps;
// `MakeCompositionController` builds a controller with all of them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/session/CandidateLists.h"
#include "core/session/Clause.h"
#include "core/session/ClauseBuilder.h"
#include "core/session/CompositionController.h"
#include "core/session/LearningQueue.h"

namespace vastrel {

class LanguageMemory;
struct MisspellingMatch;

class ConversionSession final {
 public:
  static constexpr size_t CacheLimit = 256;

  // A commit that may still be corrected when the next word shows its language was wrong.
  struct CommitRecord {
    std::u16string Text;
    std::u16string Raw;
    bool English = false;
    bool SpaceIntended = false;
    bool AfterEnglish = false;
    // The space typed after digits or marks before it, taken away before its kana.
    bool SpaceDroppedBefore = false;
    bool operator==(const CommitRecord&) const = default;
  };
  // The last commit of typed letters, as the flip key puts it back into a composition.
  struct FlipRecord {
    std::u16string Text;
    std::u16string Raw;
    CompositionController::CommitContext Context;
    bool operator==(const FlipRecord&) const = default;
  };

  // `learning` absent: the process-wide serial queue.
  ConversionSession(std::shared_ptr<IKanjiConverter> converter, std::shared_ptr<LearningQueue> learning = nullptr);
  ConversionSession(const ConversionSession&) = delete;
  ConversionSession& operator=(const ConversionSession&) = delete;

  // The steps bound to `self`, which they keep alive; call Attach once the controller exists.
  static CompositionController::Steps MakeSteps(const std::shared_ptr<ConversionSession>& self);
  void Attach(CompositionController& controller);

  const std::vector<Clause>& Clauses() const { return _clauses; }
  int32_t SelectedClause() const { return _selectedClause; }
  const std::vector<CommitRecord>& Correctable() const { return _correctable; }
  const std::optional<FlipRecord>& Flippable() const { return _flippable; }

  // ---- conversion and clause editing ---------------------------------------------------
  bool StartConversion(bool preferJapanese);
  bool HandleConversionKey(int vk);
  bool SelectByNumber(int row);
  void NextCandidate(int step);
  void Expand(Clause& clause);
  static std::u16string NormalizeHalfWidth(std::u16string_view converted, std::u16string_view reading);
  void Resize(int delta);
  bool ReadAsJapanese(size_t index);
  void Reconvert(Clause& clause);
  void EnterClauseSelection(int vk);
  std::u16string Convert(std::u16string_view kana);
  std::u16string LiveConvert(std::u16string_view kana);
  bool IsParticlePhraseAfterEnglish(std::u16string_view kana);
  void SelectCandidate(int index);
  std::optional<MisspellingMatch> FindMisspelling();
  void FixMisspelling(const MisspellingMatch& typo);
  std::optional<std::u16string> MisspellingSuggestion();
  ConvertingState View();
  bool KeepConversion();

  // ---- Tab completions and predictions -------------------------------------------------
  std::optional<std::u16string> FindCompletion(std::u16string_view raw, std::u16string_view kana, LocalTime now);
  void AcceptCompletion();
  void CommitPrediction(std::u16string_view prediction);

  // ---- romaji reconversion of a selected text -------------------------------------------
  static bool IsRomajiText(std::u16string_view text);
  std::u16string ConvertRomajiText(std::u16string_view text);
  bool StartRomajiReconversion(const ReconversionSelection& selection);

  // ---- commits -------------------------------------------------------------------------
  bool IsProtectedInput();
  void Commit(std::u16string_view suffix, bool asShown, bool fixEnglish, bool preserveText);
  void CommitProtected(std::u16string_view suffix);
  void CommitText(std::u16string_view text, bool english, std::u16string_view raw, bool chosen, bool preserveText);
  void RecordCorrection(bool converting, std::u16string_view text, std::u16string_view suffix);

  // ---- learning --------------------------------------------------------------------------
  void Learn();
  void LearnLanguage();
  void LearnFlips();
  void LearnConversion();
  void CountForAutoDictionary();
  void RememberLanguage(LanguageMemory& memory, std::u16string_view word, bool english, bool explicitChoice);
  void CountLearnedLanguage(LanguageMemory& memory, std::u16string_view word, bool english);
  void RememberPhrase(std::u16string_view reading, std::u16string_view text, bool english);
  bool IsLearnable(const Clause& clause) const;

  // ---- flip and correction ---------------------------------------------------------------
  bool FlipLanguage();
  std::optional<std::u16string> CorrectPreviousCommit(std::u16string_view raw, bool english);
  std::u16string_view LineCommitShownBefore(const CommitRecord& last) const;
  // Enter ending a line whose every word after a lone letter opening it is English (`raw`, the
  // word Enter commits as `text`, too): the letter was a field's name, rewritten as typed.
  void CorrectLetterOpeningTheLine(std::u16string_view raw, std::u16string_view text, bool english);
  // Enter ending a line opened by a short word committed as kana, every later word as typed:
  // the word named what the English rest of the line describes, rewritten as typed.
  void CorrectNameOpeningTheLine(std::u16string_view text);
  // Enter committing as kana (`text`) the word typed as `raw` after an English function word
  // shown as kana, on a line that is English otherwise ("Username to use."), or committing it
  // as typed English after such kana words ("Mode とるんでづぺcommand in."): the line's
  // commits go back to their letters where the shared rule says so, `text` with them.
  void CorrectKanaWordsOfAnEnglishLine(std::u16string_view raw, std::u16string& text, bool english);
  // The caret's line as its commits typed and showed it, word by word, with `raw` committed as
  // `text` last; nothing when the commits no longer make up the line or differ nowhere.
  struct LineWords {
    std::u16string Typed;
    std::u16string Shown;
    std::u16string_view Line;  // the line before the caret
  };
  std::optional<LineWords> WordsOfTheLineOnEnter(std::u16string_view raw, std::u16string_view text);
  // Enter replaces the line `words` by `asTyped`, one space between its words; its last word
  // becomes `text`, the commit Enter ends with. `decision` names the change in the log.
  void RewriteLineOnEnter(const LineWords& words, std::u16string& text, const std::u16string& asTyped,
                          std::u16string_view decision);
  // Enter ending a line opened by a short word committed as kana whose letters recur in the
  // English rest: the name and its copies go back to their letters, `text` with them.
  void CorrectRepeatedNameOpeningTheLine(std::u16string_view raw, std::u16string& text);
  // Enter ending a line holding Japanese where lone letters committed as kana pair with other
  // lone letters ("a to b"): the letters go back to what was typed, `text` with them.
  void CorrectLetterNamesOfTheLine(std::u16string_view raw, std::u16string& text);
  // Enter ending a short line of ASCII whose words shown as kana are names an English line
  // uses ("parse re"): the line goes back to its letters, `text` with it.
  void CorrectNameLine(std::u16string_view raw, std::u16string& text);
  // Whether the user has taught a word of `typed` (words one space apart) as Japanese.
  bool AWordTaughtAsJapanese(std::u16string_view typed) const;
  // Whether the user has taught "to", "no" or the article "a" as Japanese: the rules that turn
  // them back to English then leave the line alone.
  bool FunctionWordTaughtAsJapanese() const;
  // Enter ending a line with a comma list whose members committed as kana are names beside the
  // members committed as typed ("chromalin, cin"): those members go back to their letters.
  void CorrectListMembersOfTheLine(std::u16string_view raw, std::u16string& text);
  // The line `words` made, rewritten word by word to `asTyped` (the same words, one space between
  // each): each commit keeps its own text but for a word that changed, `text` the last.
  void RewriteChangedWordsOnEnter(const LineWords& words, std::u16string_view asTyped, std::u16string& text,
                                  std::u16string_view what);
  // Whether the word committed as kana is a value of a comma list after an English label or
  // a short question of an English line, kept as typed.
  bool KeptAsTypedInAnEnglishLine(std::u16string_view raw, std::u16string_view text, bool english);
  // `beforeNextWordOnly`: the space stays only if the next commit is not kana.
  std::u16string_view SpaceTypedAfterTextAsTyped(bool converting, bool chosen, std::u16string_view committed,
                                                 bool& beforeNextWordOnly);
  // The text Enter replaces before the caret: `count` units by `replacement`, closing the
  // commits open to correction.
  void RewriteOnEnter(size_t count, std::u16string replacement);
  // On Enter, "to" committed as と after a line's opening word, with only English after it.
  void CorrectToOfAnEnglishLine(std::u16string_view raw, bool english);
  // On Enter, "no" or "to" committed as typed between two terms after a Japanese word, with an
  // English word ending the line: the particle of a Japanese line, rewritten as kana.
  void CorrectParticleOfAJapaneseLine(std::u16string_view raw, bool english);
  // Commas shown as 、 in a line that turned out all ASCII go back to the commas typed.
  void CorrectCommasOfAnAsciiLine(std::u16string_view text);
  // Called from it: the particles of a line that turned out English, at the line's end.
  void CorrectParticlesOfAnEnglishLine(std::u16string_view raw, bool english);
  void CorrectFunctionWordsOfAnEnglishLine(std::u16string_view text);
  // The same for a line opened by a function word committed as kana, told by the line's commits.
  void CorrectFunctionWordsOpeningAnEnglishLine(std::u16string_view raw, std::u16string_view text);
  // Whether the word Enter commits, shown as kana, is the English word ending an English line.
  bool EnglishWordEndingTheLine(std::u16string_view raw, std::u16string_view text, bool english,
                                bool inEnglishSentence);
  void ForgetLastCommit();
  std::u16string FixEnglishTypo(std::u16string_view text);
  static bool IsSuruRomajiKeepJapanese(const RomajiDetector& romaji, std::u16string_view raw);

 private:
  CompositionController& Controller() { return *_controller; }
  CompositionText& Text() { return _controller->Text(); }
  const CompositionOptions& Options() const { return _controller->Options(); }
  Clause* Selected();
  void PrepareBuilder();
  std::optional<std::u16string> LearnedText(std::u16string_view reading) const;
  std::u16string HistoryVersion() const;
  std::u16string JoinedText() const;

  std::shared_ptr<IKanjiConverter> _converter;
  std::shared_ptr<LearningQueue> _learning;
  CompositionController* _controller = nullptr;
  std::unique_ptr<ClauseBuilder> _builder;
  std::unique_ptr<CandidateLists> _lists;
  std::vector<Clause> _clauses;
  int32_t _selectedClause = 0;
  std::map<std::u16string, std::u16string> _keptChoices;
  std::unordered_map<std::u16string, std::u16string> _conversionCache;
  std::unordered_map<std::u16string, std::u16string> _liveCache;
  std::vector<CommitRecord> _correctable;
  // The kana commit that opened the caret's line, asked again at the line's end.
  std::optional<CommitRecord> _lineOpener;
  // Every commit of the caret's line, its text beside its letters; trusted only while the
  // texts still make up the line before the caret.
  std::vector<CommitRecord> _lineCommits;
  std::optional<FlipRecord> _flippable;
  std::optional<std::pair<int32_t, std::u16string>> _pendingReplace;
  // The space last committed after digits or marks left as typed: it parts them from an
  // English word, but not from kana committed right after it.
  bool _spaceBeforeNextWord = false;
  // The completion last found for the composition, as Tab would accept it.
  std::vector<std::u16string> _completionChoices;
  std::u16string _completionKind;
};

// A controller with the whole conversion road. `learning` absent: the shared serial queue.
std::unique_ptr<CompositionController> MakeCompositionController(
    CaptureGate& gate, CompositionDetector& detector, std::shared_ptr<IKanjiConverter> converter,
    ICompositionHost& host, std::optional<CompositionOptions> options = std::nullopt,
    CompositionController::Clock nowMs = {}, std::shared_ptr<LearningQueue> learning = nullptr);

}  // namespace vastrel
