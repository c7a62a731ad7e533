// The converter's entry points of the neural assist. With the product's placeholder runtime no
// model loads: each entry reports that and gives its empty answer.
#include <algorithm>

#include "CompactNGram/NGramLog.h"
#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/Converter/ConverterModelState.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"
#include "KanaKanjiEngine/Neural/TulmaiConversionLoop.h"

namespace kanakanji {

namespace {

// Ties the converter to a language model: it loads the model on demand and uses it for conversion,
// next-input prediction and typo correction. Everything hangs on a ConverterModelState made at
// first use, which holds what sessions share (model handle, memoization cache, typo searches,
// personalization) and a map of per-session caches. The paths that need the model go through
// getModel, which leaves its outcome in the status, and a null handle ends the request with an
// empty answer. Loading a different model replaces the memoization cache, so that cache must be
// fetched after getModel. Prediction and model typo correction hold the model's inference lock
// while they work on its context.
std::string listText(const std::vector<std::u16string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", \"" : "\"") + toUtf8(items[i]) + "\"";
  return out + "]";
}

// The model's judgement behind the conversion loop's seam.
class TulmCandidateEvaluator : public TulmaiCandidateEvaluator {
 public:
  // Keeps references only, so the model, mode and cache must outlive the evaluator;
  // convertWithModel holds shared pointers to the model and the cache for that reason.
  TulmCandidateEvaluator(Tulm& model, const ConvertRequestOptions::TulmaiMode& mode, TulmaiMemoizationCache& caches)
      : model_(model), mode_(mode), caches_(caches) {}
  // The model call takes a list of candidates, but the loop asks about one at a time, so a list of
  // one is passed.
  CandidateEvaluationResult evaluate(std::u16string_view input, std::optional<int> alignmentPosition,
                                     const Candidate& candidate, const PrefixConstraint& constraint) override {
    return model_.evaluateCandidateWithModel(input, alignmentPosition, {candidate}, mode_.requestRichCandidates,
                                             constraint, mode_.personalizationMode, mode_.versionDependentMode,
                                             caches_);
  }

 private:
  Tulm& model_;
  const ConvertRequestOptions::TulmaiMode& mode_;
  TulmaiMemoizationCache& caches_;
};

}  // namespace

// Makes the state lazily. Const or cleanup methods that must not create it test modelState_ for
// null instead of calling this.
ConverterModelState& KanaKanjiConverter::modelState() {
  if (!modelState_) modelState_ = std::make_shared<ConverterModelState>();
  return *modelState_;
}

// An unseen session ID gets a new entry here. Its typo cache comes from the current searches
// object, because that same object is handed the cache later.
ModelSessionState& KanaKanjiConverter::activeModelSession() {
  ConverterModelState& m = modelState();
  ModelSessionState& s = m.sessions[activeSessionID_];
  if (!s.tulmaiTypoCache) s.tulmaiTypoCache = m.typoSearches->makeSessionCache();
  return s;
}

// Erasing the entry drops the session's conversion, prediction, n-gram and typo caches together,
// while the model and memoization cache stay. Personalization is shared by the sessions, so
// dropping it makes the others rebuild it too.
void KanaKanjiConverter::resetModelSession(const ConversionSessionID& id, bool dropPersonalization) {
  if (!modelState_) return;
  modelState_->sessions.erase(id);
  if (dropPersonalization) modelState_->tulmaiPersonalization.reset();
}

// The static empty string gives the returned reference something lasting to point to before any
// state exists.
const std::string& KanaKanjiConverter::tulmStatus() const {
  static const std::string none;
  return modelState_ ? modelState_->tulmStatus : none;
}

std::shared_ptr<TulmaiMemoizationCache> KanaKanjiConverter::tulmaiMemoizationCache() {
  return modelState().tulmaiMemoizationCache;
}

// Swaps in a new object instead of emptying the old one, so a conversion still holding the old
// pointer keeps a live cache.
void KanaKanjiConverter::purgeTulmaiMemoizationCache() {
  modelState().tulmaiMemoizationCache = std::make_shared<TulmaiMemoizationCache>();
}

// Null brings back the language-model searches. Existing sessions get new typo caches at once,
// since theirs were made by the searches being replaced.
void KanaKanjiConverter::setTypoCorrectionSearches(std::unique_ptr<TypoCorrectionSearches> searches) {
  ConverterModelState& m = modelState();
  m.typoSearches = searches ? std::move(searches) : std::make_unique<LanguageModelTypoCorrectionSearches>();
  for (auto& [id, session] : m.sessions) session.tulmaiTypoCache = m.typoSearches->makeSessionCache();
}

// Answers from the held handle when the absolute URLs match. A failed load returns null and
// records the reason, but leaves the earlier handle and its caches in place, so going back to the
// earlier model needs no load.
std::shared_ptr<Tulm> KanaKanjiConverter::getModel(const std::filesystem::path& modelURL) {
  ConverterModelState& m = modelState();
  const std::string url = tulmURLAbsoluteString(modelURL);
  if (m.tulm && tulmURLAbsoluteString(m.tulm->resourceURL()) == url) {
    m.tulmStatus = "load " + url;
    return m.tulm;
  }
  std::shared_ptr<Tulm> handle;
  try {
    handle = SharedTulmCache::instance(modelURL);
  } catch (const std::exception& e) {
    m.tulmStatus = "load " + url + "    " + e.what();
    return nullptr;
  }
  // From here the model has changed: memoized judgements and the sessions' language-model caches
  // came from the earlier one and must not answer for this one.
  m.tulm = handle;
  purgeTulmaiMemoizationCache();
  for (auto& [id, session] : m.sessions) {
    if (session.tulmaiTypoCache) session.tulmaiTypoCache->resetLanguageModelCaches();
  }
  m.tulmStatus = "load " + url;
  return handle;
}

// Null means the conversion runs without personalization. The pointer leads into the shared state,
// so it holds only until another mode is built or resetModelSession drops it.
const TulmaiPersonalization* KanaKanjiConverter::personalizationModels(
    const std::optional<ConvertRequestOptions::TulmaiMode::PersonalizationMode>& mode) {
  if (!mode) return nullptr;
  ConverterModelState& m = modelState();
  if (m.tulmaiPersonalization && m.tulmaiPersonalization->mode == *mode) return &*m.tulmaiPersonalization;
  std::string why;
  auto tokenizer = TulmTokenizer::load(true, &why);
  if (!tokenizer) {
    // Without the tokenizer there is nothing to personalise with; the conversion goes on without it.
    ngramLog("personalization unavailable: " + why);
    return nullptr;
  }
  m.tulmaiPersonalization.emplace(TulmaiPersonalization{
      *mode, CompactNGram(mode->baseNgramLanguageModel, mode->n, mode->d, *tokenizer),
      CompactNGram(mode->personalNgramLanguageModel, mode->n, mode->d, *tokenizer)});
  return &*m.tulmaiPersonalization;
}

std::optional<Kana2Kanji::LatticeResult> KanaKanjiConverter::convertWithModel(
    const ComposingText& inputData, const ConvertRequestOptions::TulmaiMode& tulmaiMode) {
  if (!tulmaiMode.enabled) return std::nullopt;
  const std::shared_ptr<Tulm> model = getModel(tulmaiMode.weightURL);
  if (!model) return std::nullopt;  // the status says why; the plain search answers
  const bool personalized = personalizationModels(tulmaiMode.personalizationMode) != nullptr;
  // Taken after getModel, which may just have replaced the cache; taken earlier, this would be the
  // previous model's.
  const std::shared_ptr<TulmaiMemoizationCache> caches = modelState().tulmaiMemoizationCache;
  TulmCandidateEvaluator evaluator(*model, tulmaiMode, *caches);
  ModelSessionState& session = activeModelSession();
  // The session's previous cache goes in and the new one is stored back below, so successive
  // inputs build on each other. A negative inference limit counts as 0.
  TulmaiConversionResult judged = convertWithModelConstraint(
      converter_, inputData, evaluator, session.tulmaiCache,
      {std::max(tulmaiMode.inferenceLimit, 0), tulmaiMode.requestRichCandidates, personalized, caches.get(),
       tulmaiMode.versionDependentMode},
      *dicdataStoreState_);
  session.tulmaiCache = std::move(judged.cache);
  return Kana2Kanji::LatticeResult{std::move(judged.result), std::move(judged.lattice)};
}

// Turns the accepted candidate into a constraint cache for the input that follows. Without an
// earlier cache it starts from the session's previous input, or from empty text if there was none.
void KanaKanjiConverter::acceptTulmaiCandidate(const Candidate& candidate) {
  ModelSessionState& session = activeModelSession();
  if (session.tulmaiCache) {
    session.tulmaiCache = session.tulmaiCache->acceptingCandidate(candidate);
  } else {
    const auto& previous = activeSession().previousInputData;
    session.tulmaiCache = TulmaiCache::afterFirstAcceptance(candidate, previous ? *previous : ComposingText{});
  }
}

// Gives the predicted text and how many trailing characters of the convert target it replaces: for
// "いいt" a result of "てんき" with 1 drops the "t" and makes "いいてんき". The refusals for mode and
// version also clear the cached prediction.
NextInputPredictionResult KanaKanjiConverter::predictNextInputText(
    std::u16string_view leftSideContext, const ComposingText& composingText, int count, int minLength,
    std::optional<float> maxEntropy, const ConvertRequestOptions& options, const InputStyle& inputStyle,
    bool debugPossibleNexts) {
  ModelSessionState& session = activeModelSession();
  const auto& mode = options.tulmaiMode;
  if (!mode.enabled) {
    session.predictiveInputCache.reset();
    ngramLog("tulm mode is disabled");
    return {};
  }
  if (mode.versionDependentMode.kind != ConvertRequestOptions::TulmaiVersionDependentMode::Kind::v3) {
    session.predictiveInputCache.reset();
    ngramLog("input prediction requires tulm-v3 models");
    return {};
  }
  const std::u16string& target = composingText.convertTarget();
  // The weight URL and version mode are part of the key, so a prediction of one model never
  // continues under another.
  PredictiveInputCacheContext context{std::u16string(leftSideContext), inputStyle, mode.weightURL, mode.versionDependentMode};
  if (session.predictiveInputCache && session.predictiveInputCache->context == context) {
    if (auto cached = session.predictiveInputCache->continuation(target, count)) return {*cached, 0};
  }
  // Cleared before the load, so that a model that fails to load leaves no old prediction behind.
  session.predictiveInputCache.reset();

  const std::shared_ptr<Tulm> model = getModel(mode.weightURL);
  if (!model) {
    ngramLog("tulm-v3 model unavailable");
    return {};
  }
  const PendingRomajiSplit split = splitPendingRomaji(target, inputStyle);
  if (debugPossibleNexts) ngramLog("possibleNexts: " + listText(split.possibleNexts));

  // Handles are shared between converters through SharedTulmCache, so the lock is held until the
  // return, over both tokenizing and generating.
  std::lock_guard lock(model->inferenceLock());
  if (TulmContext* ctx = model->tulmContext(); ctx && count > 0) {
    if (auto prompt = makeTulmInputPredictionPrompt(leftSideContext, split.stableText, mode.versionDependentMode)) {
      std::vector<std::u16string> nexts;
      for (const auto& n : split.possibleNexts) {
        if (!n.empty()) nexts.push_back(n);
      }
      const std::vector<int32_t> tokens = ctx->tokenize(normalizeTulmPrompt(*prompt), true);
      // The model writes on in katakana after the katakana input (the possible nexts are katakana
      // too); the prediction extends the convert target, so it is answered in hiragana.
      if (auto continuation = model->continueInput(tokens, count, minLength, maxEntropy, nexts)) {
        // Pending letters are replaced only if the continuation begins with their kana; otherwise
        // 0 leaves them standing.
        const int suffix = continuation->consumedPending ? split.suffixCount : 0;
        const std::u16string text = toHiragana(continuation->text);
        session.predictiveInputCache = PredictiveInputCacheEntry{context, target, suffix, text};
        return {text, suffix};
      }
    }
  }
  // Reached when there is no context, no prompt, no continuation or a count of 0 or less. The
  // number of pending letters is still reported.
  session.predictiveInputCache.reset();
  return {u"", split.suffixCount};
}

// The n-gram choice comes first and works with the neural mode off, as it needs only its own
// files; the other choice needs the mode on and a loaded model.
std::vector<TulmaiTypoCandidate> KanaKanjiConverter::experimentalRequestTypoCorrection(
    std::u16string_view leftSideContext, const ComposingText& composingText, const ConvertRequestOptions& options,
    const InputStyle& inputStyle, const ExperimentalTypoCorrectionConfig& config) {
  ConverterModelState& m = modelState();
  if (const auto* ngram = std::get_if<ExperimentalTypoCorrectionConfig::NGramLanguageModel>(&config.languageModel)) {
    ModelSessionState& session = activeModelSession();
    auto context = session.ngramCache.resolveContext({ngram->prefix, ngram->n, ngram->d});
    if (!context) return {};
    return m.typoSearches->ngramTypoCandidates(*context, leftSideContext, composingText, inputStyle, config,
                                               *session.tulmaiTypoCache);
  }
  if (!options.tulmaiMode.enabled) return {};
  const std::shared_ptr<Tulm> model = getModel(options.tulmaiMode.weightURL);
  if (!model) {
    ngramLog("typo correction: no model: " + m.tulmStatus);
    return {};
  }
  // Fetched after the load check, so a failed load leaves the session's metrics as they were.
  ModelSessionState& session = activeModelSession();
  std::lock_guard lock(model->inferenceLock());
  if (!model->tulmContext()) {
    ngramLog("typo correction: the model has no inference context");
    return {};
  }
  // The counts of an earlier request never pass for this one's.
  session.tulmaiTypoCache->lastMetrics = {};
  return m.typoSearches->modelTypoCandidates(*model, leftSideContext, composingText, inputStyle, config,
                                             *session.tulmaiTypoCache);
}

}  // namespace kanakanji
