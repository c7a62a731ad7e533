// The engine's one entry point: a converter over one dictionary store, with its own dictionary state,
// named conversion sessions that keep the last lattice for the next request, and the assembly of the
// ranked candidate list.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/CandidateSources/PostCompositionPrediction.h"
#include "KanaKanjiEngine/CandidateSources/SpellChecker.h"
#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/Converter/Lattice.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"

namespace kanakanji {

class Tulm;
class TulmaiMemoizationCache;
class TypoCorrectionSearches;
struct ConverterModelState;
struct ExperimentalTypoCorrectionConfig;
struct ModelSessionState;
struct NextInputPredictionResult;
struct TulmaiPersonalization;
struct TulmaiTypoCandidate;

struct ConversionSessionID {
  std::u16string rawValue;
  friend bool operator==(const ConversionSessionID&, const ConversionSessionID&) = default;
  friend auto operator<=>(const ConversionSessionID&, const ConversionSessionID&) = default;
};

class ConversionSessionError : public std::runtime_error {
 public:
  explicit ConversionSessionError(ConversionSessionID id)
      : std::runtime_error("unknown conversion session"), unknownSession(std::move(id)) {}
  ConversionSessionID unknownSession;
};

class KanaKanjiConverter {
 public:
  explicit KanaKanjiConverter(std::shared_ptr<DicdataStore> dicdataStore);
  KanaKanjiConverter(const std::filesystem::path& dictionaryURL, bool preloadDictionary);
  KanaKanjiConverter(const KanaKanjiConverter&) = delete;
  KanaKanjiConverter& operator=(const KanaKanjiConverter&) = delete;

  ConversionResult requestCandidates(const ComposingText& inputData, const ConvertRequestOptions& options);

  ConversionSessionID createSession();
  void removeSession(const ConversionSessionID& id);
  template <class F>
  auto withSession(const ConversionSessionID& id, F&& operation) {
    if (!sessions_.count(id)) throw ConversionSessionError(id);
    const ConversionSessionID previous = activeSessionID_;
    activeSessionID_ = id;
    struct Restore {
      KanaKanjiConverter* self;
      ConversionSessionID id;
      ~Restore() { self->activeSessionID_ = id; }
    } restore{this, previous};
    return operation();
  }
  const ConversionSessionID& activeSessionID() const { return activeSessionID_; }
  size_t sessionCount() const { return sessions_.size(); }

  void stopComposition();
  void setCompletedData(const Candidate& candidate);
  void updateLearningData(const Candidate& candidate);
  // Learns an accepted next-word prediction after the candidate; its last word becomes the left
  // context of the next learning call.
  void updateLearningData(const Candidate& candidate, const PostCompositionPredictionCandidate& prediction);
  // Writes the learned words to the learning memory's files; the reason when they did not reach
  // them (they are kept for the next commit). Nothing to write is no error.
  std::optional<std::string> commitUpdateLearningData();
  void forgetMemory(const Candidate& candidate);
  void resetMemory();
  void updateLearningConfig(const LearningConfig& config);
  void importDynamicUserDictionary(std::vector<DicdataElement> dictionary, std::vector<DicdataElement> shortcuts);
  void updateUserDictionaryURL(const std::filesystem::path& url, bool forceReload);
  void setKeyboardLanguage(KeyboardLanguage language);
  static std::vector<CompleteAction> getAppropriateActions(const Candidate& candidate);
  Candidate mergeCandidates(const Candidate& left, const Candidate& right) const {
    return converter_.mergeCandidates(left, right);
  }
  void resetStablePredictionCandidateCache() { activeSession().stablePredictionCandidateCache.reset(); }

  // A converter over the dictionary packaged with the engine (the default-dictionary module defines it).
  static std::unique_ptr<KanaKanjiConverter> withDefaultDictionary(bool preloadDictionary);

  // What may follow a committed candidate, best first, at most 10: emoji of its words, its last
  // words completed into longer ones, and the next-word rows of the dictionary (at most three
  // particles among those). Changes nothing.
  std::vector<PostCompositionPredictionCandidate> requestPostCompositionPredictionCandidates(
      const Candidate& leftSideCandidate, const ConvertRequestOptions& options);
  // Types the rest of an accepted completion's reading into the composing text (whose cursor must
  // be at its end, and whose reading the completion must continue); false changes nothing.
  bool acceptPredictionCandidate(const Candidate& candidate, ComposingText& composingText);
  // The next-word rows after the last word of each candidate, scored after it, best first, at most `limit`.
  std::vector<PostCompositionPredictionCandidate> nextWordCandidates(const std::vector<Candidate>& after, int limit,
                                                                     DicdataStore& dicdataStore) const;
  static PendingRomajiSplit splitPendingRomaji(std::u16string_view text, const InputStyle& inputStyle) {
    return kanakanji::splitPendingRomaji(text, inputStyle);
  }
  const std::optional<StablePredictionCandidateCacheEntry>& stablePredictionCandidateCache() const;

  // The searched lattice for the text, reusing the active session's lattice where the text allows;
  // none for an empty convert target. Always equal to a conversion from scratch.
  std::optional<Kana2Kanji::LatticeResult> convertToLattice(const ComposingText& inputData, int N_best,
                                                            const ConvertRequestOptions::TulmaiMode& tulmaiMode,
                                                            bool needTypoCorrection);

  // Whole-input variants, shortcuts and English (also used by the assembly).
  std::vector<Candidate> wholeInputVariantCandidates(const ComposingText& inputData,
                                                     const ConvertRequestOptions& options) const;
  static float katakanaLikelihoodFactor(std::u16string_view text);
  std::vector<Candidate> userShortcutCandidates(std::u16string_view reading);
  std::vector<Candidate> foreignCandidates(const std::vector<ComposingText::InputElement>& input,
                                           std::u16string_view language, float penalty);
  std::vector<Candidate> englishDictionaryCandidates(std::u16string_view text, int composingCount, float penalty);

  DicdataStore& dicdataStore() { return *store_; }
  DicdataStoreState& dicdataStoreState() { return *dicdataStoreState_; }
  const std::optional<DicdataElement>& lastData() const;
  // Statistics of the last lattice conversion: how many start positions were looked up in full or in
  // part, and how many words kept their search.
  struct LatticeStatistics {
    enum class Path { full, unchanged, changed } path = Path::full;
    int fullLookups = 0;
    int partialLookups = 0;
    // Words whose search the request kept from the previous one, and words it searched.
    int keptSearches = 0;
    int newSearches = 0;
  };
  const LatticeStatistics& lastLatticeStatistics() const { return lastStatistics_; }

  // The system checker behind English completions (the default knows no words); its answers go
  // through the process-wide completion cache.
  void setSpellChecker(std::shared_ptr<SystemSpellChecker> checker) { checker_.checker = std::move(checker); }

  // The neural assist's entry points: the model handle of a model file (none when it cannot be
  // loaded, with the reason in the status text), the memoisation of its answers, the personalisation
  // models, next-input prediction and the language-model typo correction.
  std::shared_ptr<Tulm> getModel(const std::filesystem::path& modelURL);
  const std::string& tulmStatus() const;
  void purgeTulmaiMemoizationCache();
  std::shared_ptr<TulmaiMemoizationCache> tulmaiMemoizationCache();
  NextInputPredictionResult predictNextInputText(std::u16string_view leftSideContext, const ComposingText& composingText,
                                                 int count, int minLength, std::optional<float> maxEntropy,
                                                 const ConvertRequestOptions& options, const InputStyle& inputStyle,
                                                 bool debugPossibleNexts = false);
  std::vector<TulmaiTypoCandidate> experimentalRequestTypoCorrection(std::u16string_view leftSideContext,
                                                                     const ComposingText& composingText,
                                                                     const ConvertRequestOptions& options,
                                                                     const InputStyle& inputStyle,
                                                                     const ExperimentalTypoCorrectionConfig& config);
  const TulmaiPersonalization* personalizationModels(
      const std::optional<ConvertRequestOptions::TulmaiMode::PersonalizationMode>& mode);
  void setTypoCorrectionSearches(std::unique_ptr<TypoCorrectionSearches> searches);

 private:
  struct PositionNodes {
    LatticeDualIndexMap::DualIndex index;
    std::vector<LatticeNodePtr> nodes;  // in canonical order
  };
  struct SessionState {
    std::optional<ComposingText> previousInputData;
    Lattice lattice;
    std::vector<PositionNodes> rawNodes;  // the words of each start position, as looked up
    // Whether rawNodes were looked up for previousInputData: the model-assisted conversion answers
    // inputs with words of its own, after which the kept words belong to an older input.
    bool rawNodesCurrent = false;
    bool rawTypoCorrection = false;
    int rawNBest = 0;  // the search depth the words' kept search was made with
    std::optional<Candidate> completedData;
    std::optional<StablePredictionCandidateCacheEntry> stablePredictionCandidateCache;
    // The start every path of this composition continues: the committed part's last word once the
    // caller committed one (setCompletedData), else the sentence start.
    RegisteredNodePtr bos;
    std::optional<DicdataElement> lastData;
  };
  SessionState& activeSession();
  ConverterModelState& modelState();
  ModelSessionState& activeModelSession();
  void resetModelSession(const ConversionSessionID& id, bool dropPersonalization);
  // The model-assisted conversion, when the request asks for it and a model loads; none when the
  // plain search is to answer.
  // An accepted candidate becomes the fixed start of the session's next model-assisted conversion.
  void acceptTulmaiCandidate(const Candidate& candidate);
  std::optional<Kana2Kanji::LatticeResult> convertWithModel(const ComposingText& inputData,
                                                            const ConvertRequestOptions::TulmaiMode& tulmaiMode);
  ConversionResult assembleConversionResult(const ComposingText& inputData, Kana2Kanji::LatticeResult latticeResult,
                                            const ConvertRequestOptions& options);
  std::vector<Candidate> specialCandidates(const ComposingText& inputData, const ConvertRequestOptions& options) const;
  static Candidate firstClauseCandidate(const CandidateData& data);
  // Completions of the best path's last clauses, the cached ones that still fit, and the cached
  // model continuation (KanaKanjiConverterPrediction.cpp).
  std::vector<Candidate> predictionCandidates(const CandidateData& prepart, const ComposingText& composingText,
                                              const std::optional<std::u16string>& requiredPrefix,
                                              const ConvertRequestOptions& options);
  std::vector<Candidate> reusableStablePredictions(std::u16string_view convertTarget, const InputStyle& inputStyle);
  // The neural assist's next-input prediction (predicted text, suffix count). Without a model it
  // answers an empty text, which ends the model continuation of the completions.
  std::pair<std::u16string, int> nextInputText(std::u16string_view leftSideContext,
                                               const ComposingText& composingText, int count,
                                               const ConvertRequestOptions& options,
                                               const InputStyle& inputStyle);
  static bool readingMatchesInput(const Candidate& candidate, std::u16string_view convertTarget);

  std::shared_ptr<DicdataStore> store_;
  Kana2Kanji converter_;
  std::unique_ptr<DicdataStoreState> dicdataStoreState_;
  SpellChecker checker_;
  std::map<KeyboardLanguage, bool> checkerInitialized_;
  std::map<ConversionSessionID, SessionState> sessions_;
  ConversionSessionID activeSessionID_;
  LatticeStatistics lastStatistics_;
  std::shared_ptr<ConverterModelState> modelState_;  // made on first use
};

}  // namespace kanakanji
