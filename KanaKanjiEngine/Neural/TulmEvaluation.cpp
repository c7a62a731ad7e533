// Candidate evaluation: what the model is asked about a proposed conversion, the caches in front of
// it, and the minimal reading of its scores.
#include <algorithm>
#include <cmath>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/Tulm.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"

namespace kanakanji {

namespace {

using Mode = ConvertRequestOptions::TulmaiVersionDependentMode;

std::vector<uint8_t> utf8Bytes(std::u16string_view text) {
  const std::string s = toUtf8(text);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// A fixed prefix is counted in bytes and may end inside a character, so the conversion starts from
// raw bytes rather than from a cut text.
std::u16string repairedText(const std::vector<uint8_t>& bytes) {
  return toUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The longest run of whole characters at the start of the text whose bytes begin the constraint.
std::u16string addressedPrefix(std::u16string_view text, const std::vector<uint8_t>& constraint) {
  std::u16string out;
  size_t used = 0;
  for (const Character& c : characters(text)) {
    const std::string bytes = toUtf8(c.text());
    // A character counts only when all its bytes fit. With 東京か against 東京 plus one more byte, か
    // would need 9 bytes of 7, so the answer is 東京.
    if (used + bytes.size() > constraint.size()) break;
    if (!std::equal(bytes.begin(), bytes.end(), constraint.begin() + static_cast<std::ptrdiff_t>(used))) break;
    used += bytes.size();
    out += c.text();
  }
  return out;
}

// Puts the fixed text at the end of the left context, a missing context counting as empty. The
// prompt builder keeps the last characters of an overlong context, so older text is dropped before
// the fixed text is.
Mode withLeftContextExtended(const Mode& mode, const std::u16string& fixedText) {
  Mode m = mode;
  if (m.kind == Mode::Kind::v3) m.v3.leftSideContext = m.v3.leftSideContext.value_or(u"") + fixedText;
  else m.v2.leftSideContext = m.v2.leftSideContext.value_or(u"") + fixedText;
  return m;
}

// A candidate token is kept while the model's favourite is at most twice as likely.
constexpr float kDisagreement = 0.6931472f;  // ln 2
// Alternatives at least a tenth as likely as the candidate's token, a few per position.
constexpr float kAlternativeRatio = 0.1f;
constexpr size_t kAlternativesPerPosition = 2;
// Applied once to the alternatives of all positions together, after they are sorted by ratio.
constexpr size_t kAlternativesAtMost = 8;

}  // namespace

// Cuts off the fixed prefix, builds prompt and cache key from what remains, and runs the model
// unless the cache answers. The walk over the candidate's tokens stops at the first clear
// disagreement with a required start; otherwise the candidate passes with its summed log
// probabilities. Only the first of `candidates` is judged. Results are computed and stored
// relative to the remainder, and the fixed bytes are put in front on return.
CandidateEvaluationResult Tulm::evaluateCandidateWithModel(
    std::u16string_view input, std::optional<int> alignmentPosition, const std::vector<Candidate>& candidates,
    bool requestRichCandidates, const PrefixConstraint& prefixConstraint,
    const std::optional<ConvertRequestOptions::TulmaiMode::PersonalizationMode>& personalization,
    const Mode& versionDependentConfig, TulmaiMemoizationCache& memoizationCache) {
  // Held to the end, because the runtime context, the recorded prompts and the caller's cache are
  // all read and changed below.
  std::lock_guard lock(inferenceLock_);
  if (!tulmContext_ || candidates.empty()) return CandidateEvaluationResult::error();
  TulmContext& ctx = *tulmContext_;
  const Candidate& candidate = candidates.front();

  // The part of the input not yet fixed.
  std::u16string katakana = toKatakana(input);
  Mode mode = versionDependentConfig;
  std::vector<DicdataElement> elements = candidate.data;
  std::u16string remainder = candidate.text;
  PrefixConstraint keyConstraint = prefixConstraint;
  std::vector<uint8_t> fixedBytes;
  bool cut = false;
  const std::vector<uint8_t> candidateBytes = utf8Bytes(candidate.text);
  // Each count is checked before it slices anything: the bytes against both candidate and
  // constraint, the ruby against the input. If one is out of range, nothing is cut and the whole
  // candidate is judged.
  if (const auto& fixed = prefixConstraint.fixedPrefix;
      fixed && fixed->byteCount >= 0 && fixed->rubyCount >= 0 &&
      static_cast<size_t>(fixed->byteCount) <= candidateBytes.size() &&
      static_cast<size_t>(fixed->rubyCount) <= characterCount(katakana) &&
      static_cast<size_t>(fixed->byteCount) <= prefixConstraint.constraint.size()) {
    cut = true;
    const auto b = static_cast<size_t>(fixed->byteCount);
    fixedBytes.assign(prefixConstraint.constraint.begin(), prefixConstraint.constraint.begin() + static_cast<std::ptrdiff_t>(b));
    mode = withLeftContextExtended(mode, repairedText(fixedBytes));
    size_t sum = 0, drop = 0;
    // Drops the leading words that lie wholly inside the fixed bytes. For 東京 and か with 6 fixed
    // bytes, 6 fits and 9 does not, so only か stays.
    while (drop < elements.size()) {
      const size_t next = sum + toUtf8(elements[drop].word).size();
      if (next > b) break;
      sum = next;
      ++drop;
    }
    elements.erase(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(drop));
    remainder = repairedText(std::vector<uint8_t>(candidateBytes.begin() + static_cast<std::ptrdiff_t>(b), candidateBytes.end()));
    katakana = katakana.substr(characterOffset(katakana, static_cast<size_t>(fixed->rubyCount)));
    // Turns negative when the position lies inside the fixed part; the prompt and the check below
    // then leave the separator out.
    if (alignmentPosition) *alignmentPosition -= fixed->rubyCount;
    keyConstraint.constraint.assign(prefixConstraint.constraint.begin() + static_cast<std::ptrdiff_t>(b),
                                    prefixConstraint.constraint.end());
    keyConstraint.fixedPrefix.reset();
  }
  const auto finish = [&](const CandidateEvaluationResult& r) { return cut ? r.rebased(fixedBytes) : r; };

  std::u16string userDictionaryText;
  for (const auto& e : elements) {
    if (e.metadata.contains(DicdataElementMetadata::isFromUserDictionary)) {
      userDictionaryText += e.word + u"(" + toKatakana(e.ruby) + u")";
    }
  }
  const std::u16string prompt = makeTulmConversionPrompt(katakana, alignmentPosition, userDictionaryText, mode);
  std::u16string evaluated = remainder;
  // Mirrors the condition under which the prompt gets its separator, so both texts carry the
  // marker or neither does. `remainder` stays without it for the comparison with the constraint.
  if (mode.kind == Mode::Kind::v3 && mode.v3.enableAlignmentSeparator && alignmentPosition && *alignmentPosition >= 0 &&
      static_cast<size_t>(*alignmentPosition) < characterCount(katakana)) {
    evaluated += tulm_marker::alignment;
  }
  const std::u16string normalizedPrompt = normalizeTulmPrompt(prompt);
  const auto recorded = ctx.prevPromptBySeq.find(TulmContext::evalSeqId);
  // With reuse, tokens the constraint already demands are not compared with the model's favourite
  // again. Rich requests are excluded because skipped positions would list no alternatives.
  const bool reusesAddressedPrefix =
      !requestRichCandidates &&
      normalizedPrompt == (recorded == ctx.prevPromptBySeq.end() ? std::u16string() : recorded->second);

  // The reuse flag is part of the key because it changes which tokens are compared, so the same
  // question can end differently with and without it.
  TulmEvaluationCacheKey key{prompt, evaluated, remainder, keyConstraint, requestRichCandidates, reusesAddressedPrefix, {}};
  for (const auto& e : elements) {
    key.candidateSegments.push_back({e.word, e.ruby, e.metadata.contains(DicdataElementMetadata::isLearned)});
  }
  // Personalisation is not part of the key, so a personalised call must neither read an entry here
  // nor store one below.
  if (!personalization) {
    if (auto hit = memoizationCache.evaluationCache.lookup(key)) {
      // A hit records the prompt as a decode would, so the next question gets the same reuse flag
      // either way.
      ctx.prevPromptBySeq[TulmContext::evalSeqId] = normalizedPrompt;
      return finish(*hit);
    }
  }

  std::vector<int32_t> promptTokens;
  if (auto cached = memoizationCache.evaluationPromptTokenCache.lookup(prompt)) {
    promptTokens = std::move(*cached);
  } else {
    promptTokens = ctx.tokenize(normalizedPrompt, true);
    memoizationCache.evaluationPromptTokenCache.insert(prompt, promptTokens);
  }
  const std::vector<int32_t> candidateTokens = ctx.tokenize(normalizeTulmPrompt(evaluated), false);
  size_t agreedTokens = 0;
  if (reusesAddressedPrefix) {
    const auto agreed = ctx.tokenize(normalizeTulmPrompt(addressedPrefix(remainder, keyConstraint.constraint)), false);
    // A prefix tokenised alone can split differently at its end than inside the whole candidate.
    // Unless its tokens are exactly the candidate's first ones, no comparison is skipped.
    if (agreed.size() <= candidateTokens.size() && std::equal(agreed.begin(), agreed.end(), candidateTokens.begin())) {
      agreedTokens = agreed.size();
    }
  }

  // The row before each candidate token predicts it; the row after the last one predicts the end.
  std::vector<int32_t> all = promptTokens;
  all.insert(all.end(), candidateTokens.begin(), candidateTokens.end());
  const auto rows = ctx.evaluate(TulmContext::evalSeqId, all, candidateTokens.size() + 1);
  // Leaves before the prompt is recorded or a result is cached, so a failed decode is not
  // remembered as an answer.
  if (!rows) return CandidateEvaluationResult::error();
  const int32_t eos = ctx.eos();

  CandidateEvaluationResult result;
  std::vector<uint8_t> agreedBytes;
  float score = 0;
  std::vector<CandidateEvaluationResult::AlternativeConstraint> alternatives;
  bool decided = false;
  for (size_t i = 0; i < candidateTokens.size() && !decided; ++i) {
    const std::vector<float> l = tulmLogSoftmax((*rows)[i]);
    const int32_t wanted = candidateTokens[i];
    if (wanted < 0 || static_cast<size_t>(wanted) >= l.size()) return CandidateEvaluationResult::error();
    const float lw = l[static_cast<size_t>(wanted)];
    // Tokens below agreedTokens skip the comparison but still add to the score and to agreedBytes.
    if (i >= agreedTokens) {
      int32_t best = -1;
      for (size_t t = 0; t < l.size(); ++t) {
        // The end token is no rival inside the candidate; whether the text may end is judged after
        // the last token.
        if (static_cast<int32_t>(t) == eos) continue;
        if (best < 0 || l[t] > l[static_cast<size_t>(best)]) best = static_cast<int32_t>(t);
      }
      // A difference of logs is the log of the ratio: 0.5 against 0.2 gives ln 2.5, about 0.92,
      // and is refused, while 0.5 against 0.3 gives about 0.51 and is kept.
      if (best >= 0 && best != wanted && l[static_cast<size_t>(best)] - lw > kDisagreement) {
        std::vector<uint8_t> fix = agreedBytes;
        const std::string p = ctx.piece(best);
        fix.insert(fix.end(), p.begin(), p.end());
        result = CandidateEvaluationResult::fixRequired(std::move(fix));
        decided = true;
        break;
      }
      if (requestRichCandidates) {
        std::vector<std::pair<float, int32_t>> here;
        for (size_t t = 0; t < l.size(); ++t) {
          const auto tt = static_cast<int32_t>(t);
          if (tt == wanted || tt == eos) continue;
          // The ratio can reach 2, since a rival up to twice as likely was let through above.
          const float ratio = std::exp(l[t] - lw);
          if (ratio >= kAlternativeRatio) here.emplace_back(ratio, tt);
        }
        std::stable_sort(here.begin(), here.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (here.size() > kAlternativesPerPosition) here.resize(kAlternativesPerPosition);
        for (const auto& [ratio, t] : here) {
          std::vector<uint8_t> prefix = agreedBytes;
          const std::string p = ctx.piece(t);
          prefix.insert(prefix.end(), p.begin(), p.end());
          alternatives.push_back({ratio, std::move(prefix)});
        }
      }
    }
    score += lw;
    const std::string p = ctx.piece(wanted);
    agreedBytes.insert(agreedBytes.end(), p.begin(), p.end());
  }
  if (!decided) {
    // Without hasEOS the candidate may be the start of something longer, so the last row is left
    // unread.
    if (keyConstraint.hasEOS) {
      const std::vector<float> l = tulmLogSoftmax(rows->back());
      const auto best = static_cast<int32_t>(std::max_element(l.begin(), l.end()) - l.begin());
      // An end token outside the row counts as impossible, so the favourite wins and the candidate
      // is refused.
      const float le = eos >= 0 && static_cast<size_t>(eos) < l.size() ? l[static_cast<size_t>(eos)] : -INFINITY;
      if (best != eos && l[static_cast<size_t>(best)] - le > kDisagreement) {
        std::vector<uint8_t> fix = agreedBytes;
        const std::string p = ctx.piece(best);
        fix.insert(fix.end(), p.begin(), p.end());
        result = CandidateEvaluationResult::fixRequired(std::move(fix));
        decided = true;
      } else {
        score += le;
      }
    }
    if (!decided) {
      // The stable sort keeps earlier positions first among equal ratios, which decides who
      // survives the cut.
      std::stable_sort(alternatives.begin(), alternatives.end(),
                       [](const auto& a, const auto& b) { return a.probabilityRatio > b.probabilityRatio; });
      if (alternatives.size() > kAlternativesAtMost) alternatives.resize(kAlternativesAtMost);
      result = CandidateEvaluationResult::pass(score, std::move(alternatives));
    }
  }
  // Reached by passes and required fixes alike, so a follow-up question with the same prompt can
  // skip the tokens its constraint demands.
  ctx.prevPromptBySeq[TulmContext::evalSeqId] = normalizedPrompt;
  if (!personalization) memoizationCache.evaluationCache.insert(key, result);
  return finish(result);
}

}  // namespace kanakanji
