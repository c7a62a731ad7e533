// The model runtime of a build without one: no model ever loads, so no other operation is reached.
#pragma once

#include "KanaKanjiEngine/Neural/ModelRuntime.h"

namespace kanakanji {

// Stands in where no model runtime exists, answering each operation with a failure or an empty
// value. A load in Tulm.cpp runs backendInit and modelDefaultParams, gets null from
// modelLoadFromFile, and throws with the text of loadFailureReason. The remaining answers follow
// the conventions of ModelRuntime, so a caller that checks them sees a failure.
class PlaceholderModelRuntime final : public ModelRuntime {
 public:
  void backendInit() override {}
  void backendFree() override {}
  RuntimeModelParams modelDefaultParams() override { return {}; }
  RuntimeModel* modelLoadFromFile(const std::string& path, RuntimeModelParams params) override;
  std::string loadFailureReason(const std::string& path) override;
  void modelFree(RuntimeModel*) override {}
  const RuntimeVocab* modelGetVocab(const RuntimeModel*) override { return nullptr; }
  RuntimeContextParams contextDefaultParams() override { return {}; }
  RuntimeContext* initFromModel(RuntimeModel*, RuntimeContextParams) override { return nullptr; }
  void free(RuntimeContext*) override {}
  // With room for zero tokens, TulmContext::evaluate turns down any input before decoding.
  uint32_t nCtx(const RuntimeContext*) override { return 0; }
  RuntimeBatch batchInit(int32_t, int32_t, int32_t) override { return {}; }
  void batchFree(RuntimeBatch&) override {}
  // Zero would mean success, so a nonzero value is needed here.
  int32_t decode(RuntimeContext*, const RuntimeBatch&) override { return -1; }
  const float* getLogits(RuntimeContext*) override { return nullptr; }
  int32_t tokenize(const RuntimeVocab*, const char*, int32_t, int32_t*, int32_t, bool, bool) override { return 0; }
  int32_t tokenToPiece(const RuntimeVocab*, int32_t, char*, int32_t, int32_t, bool) override { return 0; }
  int32_t vocabBos(const RuntimeVocab*) override { return -1; }
  int32_t vocabEos(const RuntimeVocab*) override { return -1; }
  int32_t vocabNTokens(const RuntimeVocab*) override { return 0; }
  void kvCacheSeqRm(RuntimeContext*, int32_t, int32_t, int32_t) override {}
  void kvCacheSeqCp(RuntimeContext*, int32_t, int32_t, int32_t, int32_t) override {}
  // A negative position is how the interface reports an empty sequence.
  int32_t kvCacheSeqPosMax(RuntimeContext*, int32_t) override { return -1; }
};

}  // namespace kanakanji
