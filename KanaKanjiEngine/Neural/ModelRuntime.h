// The slice of the language-model runtime the neural assist calls: parameter records, the decode
// batch, opaque handles and the operations. The product carries a placeholder in which loading a
// model always fails; tests install a deterministic fake.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kanakanji {

// Opaque handles: each runtime defines its own.
struct RuntimeModel;
struct RuntimeVocab;
struct RuntimeContext;

struct RuntimeModelParams {
  bool use_mmap = true;
};

struct RuntimeContextParams {
  uint32_t seed = 0;
  uint32_t n_ctx = 512;
  int32_t n_threads = 1;
  int32_t n_threads_batch = 1;
  uint32_t n_batch = 512;
  bool flash_attn = false;
  bool no_perf = true;
};

// One decode request; entries [0, n_tokens) are in use.
struct RuntimeBatch {
  std::vector<int32_t> token;
  std::vector<int32_t> pos;
  std::vector<int32_t> n_seq_id;
  std::vector<std::vector<int32_t>> seq_id;
  std::vector<int8_t> logits;  // per entry: produce output scores for it
  int32_t n_tokens = 0;
};

class ModelRuntime {
 public:
  virtual ~ModelRuntime() = default;

  virtual void backendInit() = 0;
  virtual void backendFree() = 0;
  virtual RuntimeModelParams modelDefaultParams() = 0;
  // None when the file cannot be loaded; `loadFailureReason` then says why.
  virtual RuntimeModel* modelLoadFromFile(const std::string& path, RuntimeModelParams params) = 0;
  virtual std::string loadFailureReason(const std::string& path) = 0;
  virtual void modelFree(RuntimeModel* model) = 0;
  virtual const RuntimeVocab* modelGetVocab(const RuntimeModel* model) = 0;
  virtual RuntimeContextParams contextDefaultParams() = 0;
  virtual RuntimeContext* initFromModel(RuntimeModel* model, RuntimeContextParams params) = 0;
  virtual void free(RuntimeContext* context) = 0;
  virtual uint32_t nCtx(const RuntimeContext* context) = 0;
  virtual RuntimeBatch batchInit(int32_t capacity, int32_t embeddingSize, int32_t maxSequenceIds) = 0;
  virtual void batchFree(RuntimeBatch& batch) = 0;
  // 0 on success.
  virtual int32_t decode(RuntimeContext* context, const RuntimeBatch& batch) = 0;
  // Rows of vocabNTokens scores, one per entry of the last decode that asked for them; none without.
  virtual const float* getLogits(RuntimeContext* context) = 0;
  // Token ids written, or minus the count needed when the buffer is too small.
  virtual int32_t tokenize(const RuntimeVocab* vocab, const char* text, int32_t textLength, int32_t* tokens,
                           int32_t capacity, bool addSpecial, bool parseSpecial) = 0;
  // Bytes written, or minus the count needed.
  virtual int32_t tokenToPiece(const RuntimeVocab* vocab, int32_t token, char* buffer, int32_t length,
                               int32_t leadingSpacesToStrip, bool renderSpecial) = 0;
  virtual int32_t vocabBos(const RuntimeVocab* vocab) = 0;
  virtual int32_t vocabEos(const RuntimeVocab* vocab) = 0;
  virtual int32_t vocabNTokens(const RuntimeVocab* vocab) = 0;
  // Drops positions [first, end) of a sequence (a negative end: to its end).
  virtual void kvCacheSeqRm(RuntimeContext* context, int32_t seq, int32_t first, int32_t end) = 0;
  virtual void kvCacheSeqCp(RuntimeContext* context, int32_t source, int32_t destination, int32_t first,
                            int32_t end) = 0;
  // Highest cached position of a sequence, negative when it is empty.
  virtual int32_t kvCacheSeqPosMax(RuntimeContext* context, int32_t seq) = 0;
};

// The runtime the assist uses: the placeholder unless another one was installed.
std::shared_ptr<ModelRuntime> currentModelRuntime();
// Installs a runtime (tests install their fake); returns the previous one. Handles already made keep
// the runtime they were made with.
std::shared_ptr<ModelRuntime> installModelRuntime(std::shared_ptr<ModelRuntime> runtime);

}  // namespace kanakanji
