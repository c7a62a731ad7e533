// The handle of one loaded neural model: its inference context and the lock that serialises all
// inference on it. Handles and loaded model files are shared process-wide, one of each at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"
#include "KanaKanjiEngine/Neural/CandidateEvaluationResult.h"
#include "KanaKanjiEngine/Neural/ModelRuntime.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"
#include "KanaKanjiEngine/Neural/TulmaiMemoizationCache.h"

namespace kanakanji {

// A model file that cannot be loaded (missing, unreadable, or no runtime in this build).
class TulmLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The loaded model file, freed when the last handle lets go of it.
class SharedTulmModel {
 public:
  SharedTulmModel(std::shared_ptr<ModelRuntime> runtime, RuntimeModel* model, const RuntimeVocab* vocab)
      : runtime(std::move(runtime)), model(model), vocab(vocab) {}
  ~SharedTulmModel() { runtime->modelFree(model); }
  SharedTulmModel(const SharedTulmModel&) = delete;
  SharedTulmModel& operator=(const SharedTulmModel&) = delete;

  const std::shared_ptr<ModelRuntime> runtime;
  RuntimeModel* const model;
  const RuntimeVocab* const vocab;
};

class TulmContext {
 public:
  TulmContext(std::shared_ptr<SharedTulmModel> sharedModel, RuntimeContext* context, RuntimeBatch batch);
  ~TulmContext();
  TulmContext(const TulmContext&) = delete;
  TulmContext& operator=(const TulmContext&) = delete;

  static constexpr int32_t n_len = 64;
  static constexpr int32_t evalSeqId = 0;
  static constexpr int32_t inputPredictionSeqId = 1;
  static constexpr int32_t batchCapacity = 512;

  // Through the runtime, with the sequence-start token first when asked; empty for a text too long
  // for the runtime's 32-bit lengths.
  std::vector<int32_t> tokenize(std::u16string_view text, bool addBOS);
  // The UTF-8 bytes a token stands for.
  std::string piece(int32_t token);

  // Makes the runtime's cache of a sequence hold exactly `tokens`: the common prefix with what it
  // held stays, the rest is decoded. Answers the output-score rows of the last `rowsWanted` tokens
  // (each vocabSize long), or none when a decode fails or a row is missing.
  std::optional<std::vector<std::vector<float>>> evaluate(int32_t seq, const std::vector<int32_t>& tokens,
                                                           size_t rowsWanted);
  int32_t vocabSize();
  int32_t bos();
  int32_t eos();

  std::map<int32_t, std::vector<int32_t>> prevInputBySeq;
  std::map<int32_t, std::u16string> prevPromptBySeq;
  const std::shared_ptr<SharedTulmModel> sharedModel;

 private:
  ModelRuntime& runtime() { return *sharedModel->runtime; }
  RuntimeContext* context_;
  RuntimeBatch batch_;
};

class Tulm {
 public:
  // The process-wide handle of a model file; throws TulmLoadError when it cannot be loaded.
  static std::shared_ptr<Tulm> shared(const std::filesystem::path& resourceURL);
  explicit Tulm(const std::filesystem::path& resourceURL);  // throws TulmLoadError
  Tulm(const Tulm&) = delete;
  Tulm& operator=(const Tulm&) = delete;

  const std::filesystem::path& resourceURL() const { return resourceURL_; }
  TulmContext* tulmContext() { return tulmContext_.get(); }
  std::mutex& inferenceLock() { return inferenceLock_; }

  CandidateEvaluationResult evaluateCandidateWithModel(
      std::u16string_view input, std::optional<int> alignmentPosition, const std::vector<Candidate>& candidates,
      bool requestRichCandidates, const PrefixConstraint& prefixConstraint,
      const std::optional<ConvertRequestOptions::TulmaiMode::PersonalizationMode>& personalization,
      const ConvertRequestOptions::TulmaiVersionDependentMode& versionDependentConfig,
      TulmaiMemoizationCache& memoizationCache);

  std::u16string pureGreedyDecoding(std::u16string_view pureInput, int maxCount);
  void endSession() {}

  // The generation of next-input prediction, with the inference lock already held and a context at
  // hand: greedy continuation of the prompt tokens on the prediction sequence, at most `count`
  // characters, whose start agrees with one of `possibleNexts` when there are any.
  struct InputContinuation {
    std::u16string text;
    bool consumedPending = false;  // the text starts with one of the possible nexts
  };
  std::optional<InputContinuation> continueInput(const std::vector<int32_t>& promptTokens, int count, int minLength,
                                                 std::optional<float> maxEntropy,
                                                 const std::vector<std::u16string>& possibleNexts);

 private:
  std::filesystem::path resourceURL_;
  std::unique_ptr<TulmContext> tulmContext_;
  std::mutex inferenceLock_;
};

// The process-wide handle cache (key: the model URL's absolute text), one entry at a time.
class SharedTulmCache {
 public:
  static std::shared_ptr<Tulm> instance(const std::filesystem::path& resourceURL);  // throws TulmLoadError
  // Forgets both process-wide caches (tests start from nothing).
  static void resetForTesting();
};

// Natural-log probabilities of one row of output scores.
std::vector<float> tulmLogSoftmax(const std::vector<float>& row);

// The absolute text of a model file's URL ("file://" and the percent-encoded absolute path).
std::string tulmURLAbsoluteString(const std::filesystem::path& resourceURL);

// Threads for inference: the performance cores when known and within the active cores, else the
// active cores less a reserve (2 from 8 cores, 1 from 4), within 1...8.
int inferenceThreadCount(int activeProcessorCount, std::optional<int32_t> performanceCoreCount);
int inferenceThreadCount();

}  // namespace kanakanji
