// A deterministic model runtime for tests: a byte-level vocabulary (id = byte + 3; 0 unknown, 1 start,
// 2 end), output scores from a script over each sequence's tokens, and a record of every call.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KanaKanjiEngine/Neural/ModelRuntime.h"

namespace kanakanji {

// Created by a successful load and deleted in modelFree, so each loaded model must be freed
// exactly once.
struct RuntimeModel {
  std::string path;
};
// The vocabulary functions answer from constants and ignore this object; it only gives
// modelGetVocab something to point at.
struct RuntimeVocab {
  int unused = 0;
};
struct RuntimeContext {
  // The index in each list is the token's position, so the next token of a sequence must arrive at
  // a position equal to the list's size.
  std::map<int32_t, std::vector<int32_t>> cached;  // per sequence, the tokens at positions 0...
  // One row of 259 scores for each token of the latest decode that asked for them, in batch order.
  std::vector<float> logits;
};

class FakeModelRuntime final : public ModelRuntime {
 public:
  // Three special ids plus 256 byte values make 259.
  static constexpr int32_t unk = 0, bos = 1, eos = 2, vocabularySize = 259;
  // Taking an unsigned char keeps bytes from 0x80 up positive: 0xE3 becomes 227 + 3 = 230, where a
  // signed char would give a negative id.
  static int32_t byteToken(unsigned char b) { return static_cast<int32_t>(b) + 3; }
  static std::vector<int32_t> tokensOf(const std::string& utf8) {
    std::vector<int32_t> out;
    for (const char c : utf8) out.push_back(byteToken(static_cast<unsigned char>(c)));
    return out;
  }

  // The preferred next token for a sequence's tokens so far (none: every token alike).
  using Script = std::function<std::optional<int32_t>(const std::vector<int32_t>& sequence)>;

  std::set<std::string> loadablePaths;
  bool contextFails = false;
  // Without a preference every score in the row stays 0.
  Script script = [](const std::vector<int32_t>&) { return std::optional<int32_t>(); };
  // Rules for the common script: after start + `context` bytes, the model writes `continuation`
  // byte by byte and then ends.
  void expect(const std::string& context, const std::string& continuation) {
    // Replaces any script set before. Rules add up over several calls, and the script refers to
    // this object, so it must not outlive it.
    rules_.emplace_back(context, continuation);
    script = [this](const std::vector<int32_t>& seq) { return byRules(seq); };
  }

  // The rule script stays installed, but without rules it has no preference for any sequence.
  void forgetRules() { rules_.clear(); }

  // Failed loads are listed too, since the path is recorded before it is checked.
  std::vector<std::string> loadCalls;
  int backendInits = 0;
  int decodeCalls = 0;
  // Counts tokens actually added to a sequence, including those before a position mismatch in the
  // same batch.
  int decodedTokens = 0;
  int positionMismatches = 0;
  std::vector<RuntimeBatch> batches;
  // Contexts created and not yet freed, so a test can check that none is left over.
  std::vector<RuntimeContext*> liveContexts;

  void backendInit() override { ++backendInits; }
  void backendFree() override {}
  RuntimeModelParams modelDefaultParams() override { return {}; }
  RuntimeModel* modelLoadFromFile(const std::string& path, RuntimeModelParams) override {
    loadCalls.push_back(path);
    if (!loadablePaths.count(path)) return nullptr;
    return new RuntimeModel{path};
  }
  std::string loadFailureReason(const std::string& path) override { return "the fake has no model at " + path; }
  void modelFree(RuntimeModel* model) override { delete model; }
  const RuntimeVocab* modelGetVocab(const RuntimeModel*) override { return &vocab_; }
  RuntimeContextParams contextDefaultParams() override { return {}; }
  RuntimeContext* initFromModel(RuntimeModel*, RuntimeContextParams) override {
    if (contextFails) return nullptr;
    auto* c = new RuntimeContext;
    liveContexts.push_back(c);
    return c;
  }
  void free(RuntimeContext* context) override {
    // The entry is removed before the delete, so the list never holds a dangling pointer.
    std::erase(liveContexts, context);
    delete context;
  }
  uint32_t nCtx(const RuntimeContext*) override { return 1024; }
  // Every array gets room for the full capacity, and each token gets its own list of sequence ids.
  RuntimeBatch batchInit(int32_t capacity, int32_t, int32_t maxSequenceIds) override {
    RuntimeBatch b;
    b.token.resize(static_cast<size_t>(capacity));
    b.pos.resize(static_cast<size_t>(capacity));
    b.n_seq_id.resize(static_cast<size_t>(capacity));
    b.seq_id.assign(static_cast<size_t>(capacity), std::vector<int32_t>(static_cast<size_t>(maxSequenceIds)));
    b.logits.resize(static_cast<size_t>(capacity));
    return b;
  }
  void batchFree(RuntimeBatch& b) override { b = {}; }
  // Records the batch, then appends its tokens one at a time and scores those that ask for it. It
  // stops with 1 at the first wrong position; tokens before that one stay in their sequences.
  int32_t decode(RuntimeContext* context, const RuntimeBatch& batch) override {
    ++decodeCalls;
    RuntimeBatch copy;
    // Only the filled part is copied, as the arrays are sized for the capacity. This happens
    // before any check, so a rejected batch is recorded as well.
    for (int32_t i = 0; i < batch.n_tokens; ++i) {
      copy.token.push_back(batch.token[i]);
      copy.pos.push_back(batch.pos[i]);
      copy.n_seq_id.push_back(batch.n_seq_id[i]);
      copy.seq_id.push_back(batch.seq_id[i]);
      copy.logits.push_back(batch.logits[i]);
    }
    copy.n_tokens = batch.n_tokens;
    batches.push_back(copy);
    context->logits.clear();
    for (int32_t i = 0; i < batch.n_tokens; ++i) {
      // Only the first sequence id of a token is used. An unknown id starts an empty sequence,
      // whose first token must be at position 0.
      auto& seq = context->cached[batch.seq_id[i][0]];
      if (batch.pos[i] != static_cast<int32_t>(seq.size())) {
        ++positionMismatches;  // the caller lost track of what the sequence holds
        return 1;
      }
      seq.push_back(batch.token[i]);
      ++decodedTokens;
      // The script sees the sequence including this token. Tokens that do not ask for scores add
      // no row, so the second row starts at offset 259 wherever its token stands in the batch.
      if (batch.logits[i]) {
        std::vector<float> row(vocabularySize, 0.0f);
        // A preferred id outside the vocabulary is ignored and leaves the row flat.
        if (auto preferred = script(seq); preferred && *preferred >= 0 && *preferred < vocabularySize) {
          row[static_cast<size_t>(*preferred)] = 10.0f;
        }
        context->logits.insert(context->logits.end(), row.begin(), row.end());
      }
    }
    return 0;
  }
  // The pointer leads into the context's own vector, so the next decode on that context
  // invalidates it.
  const float* getLogits(RuntimeContext* context) override {
    return context->logits.empty() ? nullptr : context->logits.data();
  }
  int32_t tokenize(const RuntimeVocab*, const char* text, int32_t length, int32_t* tokens, int32_t capacity,
                   bool addSpecial, bool) override {
    const int32_t needed = length + (addSpecial ? 1 : 0);
    // Nothing is written when the room is too small; the negated size tells the caller what to
    // allocate. Five bytes plus the start token with a capacity of 5 return -6.
    if (needed > capacity) return -needed;
    int32_t n = 0;
    if (addSpecial) tokens[n++] = bos;
    for (int32_t i = 0; i < length; ++i) tokens[n++] = byteToken(static_cast<unsigned char>(text[i]));
    return n;
  }
  // Special and out-of-range ids produce no text. A piece is a single byte without a terminator,
  // so a multi-byte character is only complete once its pieces are joined.
  int32_t tokenToPiece(const RuntimeVocab*, int32_t token, char* buffer, int32_t length, int32_t, bool) override {
    if (token < 3 || token >= vocabularySize) return 0;
    if (length < 1) return -1;
    buffer[0] = static_cast<char>(token - 3);
    return 1;
  }
  int32_t vocabBos(const RuntimeVocab*) override { return bos; }
  int32_t vocabEos(const RuntimeVocab*) override { return eos; }
  int32_t vocabNTokens(const RuntimeVocab*) override { return vocabularySize; }
  // Removes the positions from first up to but not including end; a negative end means to the end
  // of the sequence. With five tokens, first 2 and end -1 keep positions 0 and 1.
  void kvCacheSeqRm(RuntimeContext* context, int32_t seq, int32_t first, int32_t end) override {
    auto& s = context->cached[seq];
    const auto from = static_cast<size_t>(std::max(first, 0));
    const size_t to = end < 0 ? s.size() : std::min(s.size(), static_cast<size_t>(end));
    // A range that starts past the last token is empty and removes nothing.
    if (from < to) s.erase(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to));
  }
  // The position range is ignored: the whole source replaces whatever the destination held.
  void kvCacheSeqCp(RuntimeContext* context, int32_t source, int32_t destination, int32_t, int32_t) override {
    context->cached[destination] = context->cached[source];
  }
  // Gives -1 for an empty or unknown sequence, so adding 1 always yields the next position to
  // decode.
  int32_t kvCacheSeqPosMax(RuntimeContext* context, int32_t seq) override {
    return static_cast<int32_t>(context->cached[seq].size()) - 1;
  }

 private:
  std::optional<int32_t> byRules(const std::vector<int32_t>& seq) const {
    if (seq.empty() || seq[0] != bos) return std::nullopt;
    std::string text;
    for (size_t i = 1; i < seq.size(); ++i) {
      // A special token after the start means the text has already ended, so no rule applies.
      if (seq[i] < 3) return std::nullopt;
      text += static_cast<char>(seq[i] - 3);
    }
    // The first fitting rule wins, in the order they were added. With context "ab" and
    // continuation "cd", "ab" gives "c", "abc" gives "d" and "abcd" gives the end token, while
    // "abx" fits nothing.
    for (const auto& [context, continuation] : rules_) {
      if (text.size() < context.size() || text.compare(0, context.size(), context) != 0) continue;
      const size_t k = text.size() - context.size();
      if (k > continuation.size() || text.compare(context.size(), k, continuation, 0, k) != 0) continue;
      if (k == continuation.size()) return eos;
      return byteToken(static_cast<unsigned char>(continuation[k]));
    }
    return std::nullopt;
  }
  RuntimeVocab vocab_;
  std::vector<std::pair<std::string, std::string>> rules_;
};

}  // namespace kanakanji
