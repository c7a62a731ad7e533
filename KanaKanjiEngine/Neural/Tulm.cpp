/*
 * Loads a language model, shares it within the process and generates text from it one token at a
 * time. A Tulm takes its model from a one-entry cache and wraps a context around it;
 * SharedTulmCache keeps the latest handle in a second cache. Both generation loops tokenise or
 * receive a prompt, call TulmContext::evaluate for the scores of the last position, pick a token,
 * append it and repeat. evaluate remembers the tokens held for each sequence, so a step that
 * extends the last input decodes little more than the new token.
 */
#include "KanaKanjiEngine/Neural/Tulm.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"
#include "platform/Workspace.h"

namespace kanakanji {

namespace {

namespace fs = std::filesystem;

// The two process-wide caches keep one entry each (a request for another key replaces it); an
// entry still used elsewhere stays alive with its user.
template <class Value>
struct SingleEntryCache {
  // Held during loading as well as lookup, so simultaneous requests for one key load it once.
  std::mutex lock;
  std::optional<std::pair<std::string, std::shared_ptr<Value>>> entry;
};

SingleEntryCache<SharedTulmModel>& sharedModelCache() {
  static SingleEntryCache<SharedTulmModel> cache;
  return cache;
}

SingleEntryCache<Tulm>& sharedHandleCache() {
  static SingleEntryCache<Tulm> cache;
  return cache;
}

// The backend is initialised once per process for each runtime in use.
void initialiseBackendOnce(const std::shared_ptr<ModelRuntime>& runtime) {
  static std::mutex m;
  // A weak pointer, so remembering the runtime does not keep a replaced one alive.
  static std::weak_ptr<ModelRuntime> initialised;
  std::lock_guard lock(m);
  if (initialised.lock() == runtime) return;
  runtime->backendInit();
  initialised = runtime;
}

std::shared_ptr<SharedTulmModel> sharedModelFor(const std::string& path) {
  auto& cache = sharedModelCache();
  std::lock_guard lock(cache.lock);
  if (cache.entry && cache.entry->first == path) return cache.entry->second;
  auto runtime = currentModelRuntime();
  initialiseBackendOnce(runtime);
  RuntimeModelParams params = runtime->modelDefaultParams();
  params.use_mmap = true;
  RuntimeModel* model = runtime->modelLoadFromFile(path, params);
  // Thrown before the entry is replaced, so a failed load leaves the previously cached model in
  // place.
  if (!model) throw TulmLoadError(runtime->loadFailureReason(path));
  const RuntimeVocab* vocab = runtime->modelGetVocab(model);
  auto shared = std::make_shared<SharedTulmModel>(runtime, model, vocab);
  cache.entry.emplace(path, shared);
  return shared;
}

// The complete UTF-8 sequences at the start of the bytes (a sequence cut by the last token waits).
std::string completeUtf8Prefix(const std::string& bytes) {
  size_t end = bytes.size();
  // Steps back over at most three continuation bytes to reach the last lead byte. For a text
  // ending in E3 81, the lead E3 needs three bytes but two are there, so both are dropped.
  size_t i = end;
  while (i > 0 && (static_cast<unsigned char>(bytes[i - 1]) & 0xC0) == 0x80 && end - i < 3) --i;
  if (i > 0) {
    const auto lead = static_cast<unsigned char>(bytes[i - 1]);
    const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (end - (i - 1) < need) end = i - 1;
  }
  return bytes.substr(0, end);
}

// Compares over the shorter length, so either side may be the longer one: "k" and "kab" both fit
// "ka", while "ki" does not. An empty list fits nothing, which is why the caller tests for that
// first.
bool compatible(const std::string& generated, const std::vector<std::string>& nexts) {
  for (const auto& n : nexts) {
    const size_t k = std::min(n.size(), generated.size());
    if (generated.compare(0, k, n, 0, k) == 0) return true;
  }
  return false;
}

}  // namespace

std::vector<float> tulmLogSoftmax(const std::vector<float>& row) {
  std::vector<float> out(row.size());
  if (row.empty()) return out;
  // Subtracting the maximum keeps each exponent at or below zero, so large scores cannot overflow.
  // The row {1000, 1000} sums to 2, shift becomes 1000.693, and both results are about -0.693.
  const float m = *std::max_element(row.begin(), row.end());
  double s = 0;
  for (const float v : row) s += std::exp(static_cast<double>(v - m));
  const float shift = m + static_cast<float>(std::log(s));
  for (size_t i = 0; i < row.size(); ++i) out[i] = row[i] - shift;
  return out;
}

// Serves as the key of the handle cache: relative and dotted spellings of one path meet in the
// same key. The clean-up is purely textual, so a symbolic link keeps a key of its own.
std::string tulmURLAbsoluteString(const fs::path& resourceURL) {
  std::error_code ec;
  const fs::path absolute = resourceURL.is_absolute() ? resourceURL : fs::absolute(resourceURL, ec);
  return platform::fileURL(absolute.lexically_normal().string());
}

int inferenceThreadCount(int activeProcessorCount, std::optional<int32_t> performanceCoreCount) {
  const int c = std::max(activeProcessorCount, 1);
  // A usable performance-core count is taken as it is, without the cap of 8 below.
  if (performanceCoreCount && *performanceCoreCount > 0 && *performanceCoreCount <= c) return *performanceCoreCount;
  int n = c;
  // Leaves some processors free for other work: 2 stay 2, 4 give 3, 8 give 6, and 16 give 14,
  // which is then capped at 8.
  if (activeProcessorCount >= 8) n -= 2;
  else if (activeProcessorCount >= 4) n -= 1;
  return std::clamp(n, 1, 8);
}

int inferenceThreadCount() {
  const long active = ::sysconf(_SC_NPROCESSORS_ONLN);
  // This system names no performance-core count; the reserve rule decides.
  return inferenceThreadCount(active > 0 ? static_cast<int>(active) : 1, std::nullopt);
}

TulmContext::TulmContext(std::shared_ptr<SharedTulmModel> model, RuntimeContext* context, RuntimeBatch batch)
    : sharedModel(std::move(model)), context_(context), batch_(std::move(batch)) {}

TulmContext::~TulmContext() {
  // Members are destroyed after this body, so the model is still held while the batch and the
  // context made from it are released.
  runtime().batchFree(batch_);
  runtime().free(context_);
}

int32_t TulmContext::vocabSize() { return runtime().vocabNTokens(sharedModel->vocab); }
int32_t TulmContext::bos() { return runtime().vocabBos(sharedModel->vocab); }
int32_t TulmContext::eos() { return runtime().vocabEos(sharedModel->vocab); }

std::vector<int32_t> TulmContext::tokenize(std::u16string_view text, bool addBOS) {
  const std::string utf8 = toUtf8(text);
  // One slot per byte is the first guess; a tokeniser that needs more answers with a negative
  // count and gets a second call.
  const size_t capacity = utf8.size() + (addBOS ? 1 : 0);
  // The runtime takes lengths as int32_t, so a longer text is refused before the casts could cut
  // its size.
  if (capacity > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return {};
  std::vector<int32_t> tokens(capacity);
  int32_t n = runtime().tokenize(sharedModel->vocab, utf8.data(), static_cast<int32_t>(utf8.size()), tokens.data(),
                                 static_cast<int32_t>(capacity), false, false);
  if (n < 0) {
    // More tokens than bytes: the runtime said how many it needs.
    tokens.resize(static_cast<size_t>(-n));
    n = runtime().tokenize(sharedModel->vocab, utf8.data(), static_cast<int32_t>(utf8.size()), tokens.data(), -n,
                           false, false);
    if (n < 0) return {};
  }
  tokens.resize(static_cast<size_t>(n));
  // The runtime was asked to add no special tokens, so the start token is put in by hand.
  if (addBOS) tokens.insert(tokens.begin(), bos());
  return tokens;
}

// A piece may hold just part of a character, so callers join the raw bytes and trim with
// completeUtf8Prefix before converting to UTF-16.
std::string TulmContext::piece(int32_t token) {
  std::string buffer(16, '\0');
  int32_t n = runtime().tokenToPiece(sharedModel->vocab, token, buffer.data(), static_cast<int32_t>(buffer.size()), 0,
                                     false);
  if (n < 0) {
    buffer.assign(static_cast<size_t>(-n), '\0');
    n = runtime().tokenToPiece(sharedModel->vocab, token, buffer.data(), -n, 0, false);
    if (n < 0) return {};
  }
  buffer.resize(static_cast<size_t>(n));
  return buffer;
}

// Returns the scores for the last rowsWanted tokens, oldest first, reusing what the runtime still
// holds of the sequence. The answer is none for empty tokens, for more rows than tokens, for input
// longer than the context, or when decoding fails.
std::optional<std::vector<std::vector<float>>> TulmContext::evaluate(int32_t seq, const std::vector<int32_t>& tokens,
                                                                     size_t rowsWanted) {
  if (tokens.empty() || rowsWanted > tokens.size() || tokens.size() > runtime().nCtx(context_)) return std::nullopt;
  std::vector<int32_t>& held = prevInputBySeq[seq];
  size_t common = 0;
  while (common < held.size() && common < tokens.size() && held[common] == tokens[common]) ++common;
  // Scores come only from a decode: with five tokens all held and one row wanted, common drops
  // from 5 to 4 and the last token runs again.
  common = std::min(common, tokens.size() - rowsWanted);  // the wanted rows are decoded again
  // Positions past the common start belong to the earlier text and would influence the new scores;
  // held is cut to the same length to keep matching the cache.
  runtime().kvCacheSeqRm(context_, seq, static_cast<int32_t>(common), -1);
  held.resize(common);

  const int32_t vocab = vocabSize();
  const size_t firstRow = tokens.size() - rowsWanted;
  std::vector<std::vector<float>> rows;
  // Long input goes through in slices, since the batch arrays have batchCapacity entries; pos
  // keeps counting over the whole input.
  for (size_t start = common; start < tokens.size(); start += batchCapacity) {
    const size_t end = std::min(tokens.size(), start + static_cast<size_t>(batchCapacity));
    batch_.n_tokens = static_cast<int32_t>(end - start);
    size_t outputs = 0;
    for (size_t i = start; i < end; ++i) {
      const size_t e = i - start;
      batch_.token[e] = tokens[i];
      batch_.pos[e] = static_cast<int32_t>(i);
      batch_.n_seq_id[e] = 1;
      batch_.seq_id[e].assign(1, seq);
      batch_.logits[e] = i >= firstRow ? 1 : 0;
      outputs += i >= firstRow ? 1 : 0;
    }
    const bool decoded = runtime().decode(context_, batch_) == 0;
    const float* logits = decoded ? runtime().getLogits(context_) : nullptr;
    if (!decoded || (outputs > 0 && !logits)) {
      // What the runtime holds of the sequence is no longer known: start it afresh next time.
      runtime().kvCacheSeqRm(context_, seq, 0, -1);
      held.clear();
      return std::nullopt;
    }
    for (size_t r = 0; r < outputs; ++r) {
      // Rows exist just for the entries that asked for scores, so r counts those and not batch
      // positions. They are copied because the next slice decodes again.
      rows.emplace_back(logits + r * static_cast<size_t>(vocab), logits + (r + 1) * static_cast<size_t>(vocab));
    }
    // Recorded after a successful decode, so held never claims tokens the runtime has not
    // processed.
    held.insert(held.end(), tokens.begin() + static_cast<std::ptrdiff_t>(start),
                tokens.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return rows;
}

Tulm::Tulm(const fs::path& resourceURL) : resourceURL_(resourceURL) {
  // Throws TulmLoadError when the model cannot be loaded, so no handle comes into being; a missing
  // context further down does leave a handle.
  auto model = sharedModelFor(resourceURL.string());
  ModelRuntime& runtime = *model->runtime;
  RuntimeContextParams params = runtime.contextDefaultParams();
  const int threads = inferenceThreadCount();
  params.seed = 0;
  // Bounds prompt and generated text together: evaluate refuses longer input, which ends a
  // generation loop.
  params.n_ctx = 1024;
  params.n_threads = threads;
  params.n_threads_batch = threads;
  // The same capacity as the batch below, so a full slice from evaluate fits both.
  params.n_batch = TulmContext::batchCapacity;
  params.flash_attn = false;
  params.no_perf = true;
  RuntimeContext* context = runtime.initFromModel(model->model, params);
  if (!context) return;  // a handle without a context: every operation answers its empty result
  RuntimeBatch batch = runtime.batchInit(TulmContext::batchCapacity, 0, 2);
  tulmContext_ = std::make_unique<TulmContext>(std::move(model), context, std::move(batch));
}

std::shared_ptr<Tulm> Tulm::shared(const fs::path& resourceURL) { return SharedTulmCache::instance(resourceURL); }

std::shared_ptr<Tulm> SharedTulmCache::instance(const fs::path& resourceURL) {
  auto& cache = sharedHandleCache();
  const std::string key = tulmURLAbsoluteString(resourceURL);
  std::lock_guard lock(cache.lock);
  if (cache.entry && cache.entry->first == key) return cache.entry->second;
  // Built under the cache lock, so concurrent callers share one handle. The constructor takes the
  // model cache's lock inside this one; code needing both must keep that order. If construction
  // throws, the old entry stays.
  auto handle = std::make_shared<Tulm>(resourceURL);
  cache.entry.emplace(key, handle);
  return handle;
}

void SharedTulmCache::resetForTesting() {
  {
    auto& cache = sharedHandleCache();
    // This lock is released before the model cache is locked, so the two are not held together
    // here.
    std::lock_guard lock(cache.lock);
    cache.entry.reset();
  }
  auto& models = sharedModelCache();
  std::lock_guard lock(models.lock);
  models.entry.reset();
}

// Takes the highest-scoring token at each step until the end token, a failed evaluation or
// maxCount tokens; the limit counts tokens, not characters. Text produced before a failure is
// still returned.
std::u16string Tulm::pureGreedyDecoding(std::u16string_view pureInput, int maxCount) {
  std::lock_guard lock(inferenceLock_);
  if (!tulmContext_) return {};
  TulmContext& ctx = *tulmContext_;
  std::vector<int32_t> tokens = ctx.tokenize(pureInput, false);
  if (tokens.empty()) return {};
  ctx.prevPromptBySeq.erase(TulmContext::evalSeqId);  // the evaluation sequence no longer holds its prompt
  std::string out;
  for (int step = 0; step < maxCount; ++step) {
    auto rows = ctx.evaluate(TulmContext::evalSeqId, tokens, 1);
    if (!rows) break;
    const auto& row = rows->back();
    // max_element returns the first maximum, so equal scores go to the lowest token id.
    const auto best = static_cast<int32_t>(std::max_element(row.begin(), row.end()) - row.begin());
    if (best == ctx.eos()) break;
    tokens.push_back(best);
    out += ctx.piece(best);
  }
  return toUtf16(completeUtf8Prefix(out));
}

// Extends the prompt by up to count characters, optionally along one of possibleNexts. It takes no
// lock itself, yet changes the batch and held tokens that pureGreedyDecoding uses under
// inferenceLock_, so callers must keep the two from running at once.
std::optional<Tulm::InputContinuation> Tulm::continueInput(const std::vector<int32_t>& promptTokens, int count,
                                                           int minLength, std::optional<float> maxEntropy,
                                                           const std::vector<std::u16string>& possibleNexts) {
  if (!tulmContext_ || promptTokens.empty() || count <= 0) return std::nullopt;
  TulmContext& ctx = *tulmContext_;
  std::vector<std::string> nexts;
  for (const auto& n : possibleNexts) nexts.push_back(toUtf8(n));
  // Kept as UTF-8 because it is searched for in the raw bytes of a piece.
  const std::string endOfInput = toUtf8(std::u16string(1, u'\uEE01'));
  const int32_t eos = ctx.eos();

  std::vector<int32_t> tokens = promptTokens;
  std::string generated;
  size_t characters = 0;
  // Two limits apply: n_len bounds the tokens, count the finished characters.
  for (int step = 0; step < TulmContext::n_len && characters < static_cast<size_t>(count); ++step) {
    auto rows = ctx.evaluate(TulmContext::inputPredictionSeqId, tokens, 1);
    if (!rows) break;
    const std::vector<float> l = tulmLogSoftmax(rows->back());
    // Uncertainty may end the text only once the minimum length is reached. Entropy uses natural
    // logarithms: two equally likely tokens give about 0.693, so a limit of 0.5 stops there.
    if (maxEntropy && characters >= static_cast<size_t>(std::max(minLength, 0))) {
      double entropy = 0;
      for (const float v : l) entropy -= std::exp(static_cast<double>(v)) * v;
      if (entropy > *maxEntropy) break;
    }
    std::vector<int32_t> order(l.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    // The whole ranking is needed because the best tokens may be turned down below; the stable
    // sort keeps equal scores in id order, so results repeat.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return l[a] > l[b]; });
    std::optional<int32_t> chosen;
    std::string chosenPiece;
    bool stop = false;
    for (const int32_t t : order) {
      if (t == eos) {
        if (characters >= static_cast<size_t>(std::max(minLength, 0))) {
          stop = true;
          break;
        }
        continue;  // too short to end yet
      }
      std::string p = ctx.piece(t);
      // An empty piece adds no text, so choosing it would spend a step without progress.
      if (p.empty()) continue;
      if (p.find(endOfInput) != std::string::npos) {
        stop = true;  // the model closes the input: the continuation ends here
        break;
      }
      // Checked on the joined bytes, so a pending text may be spelt out over several tokens.
      if (!nexts.empty() && !compatible(generated + p, nexts)) continue;
      chosen = t;
      chosenPiece = std::move(p);
      break;
    }
    if (stop || !chosen) break;
    tokens.push_back(*chosen);
    generated += chosenPiece;
    // A character still missing bytes is not counted until a later token completes it.
    characters = characterCount(toUtf16(completeUtf8Prefix(generated)));
  }
  std::u16string text = toUtf16(completeUtf8Prefix(generated));
  // The last piece may carry several characters and overshoot count, so the surplus is cut.
  text = firstCharacters(text, count);
  if (text.empty()) return std::nullopt;
  InputContinuation c{text, false};
  if (!nexts.empty()) {
    for (const auto& n : possibleNexts) {
      // Here the whole pending text must be present, unlike the partial match while generating:
      // with "かな" pending and count 1, "か" passes the filter, but the result is none.
      if (text.starts_with(n)) c.consumedPending = true;
    }
    if (!c.consumedPending) return std::nullopt;  // the pending letters would be left dangling
  }
  return c;
}

}  // namespace kanakanji
