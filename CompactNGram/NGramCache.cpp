/*
 * Turns a requested prefix, order and discount into a scoring context and rebuilds the held model
 * only when one of them changes. The first candidate prefix with all its files wins; the tokenizer
 * is then loaded anew, before the held model is compared. A call that finds nothing leaves the
 * earlier model and its key fields in place.
 */
#include "CompactNGram/NGramCache.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "CompactNGram/NGramLog.h"
#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

namespace {

bool isBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 ||
         c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

std::u16string trimmed(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  return std::u16string(s.substr(b, e - b));
}

bool hasAllModelFiles(const std::u16string& prefix) {
  const std::string base = toUtf8(prefix);
  for (const char* suffix : NGramCache::fileSuffixes) {
    std::error_code ec;
    // With the error code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    if (!std::filesystem::exists(base + suffix, ec)) return false;
  }
  return true;
}

}  // namespace

std::u16string ngramCacheNamespace(std::u16string_view prefix, int n, double d) {
  // The bit pattern keeps discounts apart that decimal text could round together; 0.75 gives
  // 4604930618986332160.
  const std::string tail = "|n=" + std::to_string(n) + "|d=" + std::to_string(std::bit_cast<uint64_t>(d));
  return std::u16string(prefix) + toUtf16(tail);
}

std::optional<NGramContext> NGramCache::resolveContext(const NGramModelRequest& request) {
  const std::u16string prefix = trimmed(request.prefix);
  if (prefix.empty()) return std::nullopt;
  const int order = request.n < 1 ? 1 : request.n;
  const double discount = request.d;

  std::vector<std::u16string> candidates{prefix};
  std::u16string stripped = prefix;
  while (!stripped.empty() && stripped.back() == u'_') stripped.pop_back();
  // "lm_" gives the candidates "lm_" and "lm"; "___" strips to nothing and stays the only
  // candidate.
  if (!stripped.empty() && stripped != prefix) candidates.push_back(stripped);

  for (const std::u16string& p : candidates) {
    if (!hasAllModelFiles(p)) continue;
    std::string why;
    auto tokenizer = loadTokenizer(&why);
    if (!tokenizer) {
      // The model files are there but the tokenizer is not: no scoring, and the log says why.
      ngramLog("n-gram model " + toUtf8(p) + " unavailable: " + why);
      loadAttempted = true;
      return std::nullopt;
    }
    // A NaN discount differs from itself and so rebuilds on each call, while -0.0 equals 0.0 and
    // reuses the model.
    if (!(model && resolvedPrefix == p && n == order && d == discount)) {
      model.emplace(p, order, discount, *tokenizer);
      resolvedPrefix = p;
      n = order;
      d = discount;
      ++buildCount;
    }
    loadAttempted = true;
    // An order of 5 looks back 4 tokens; raising the order to at least 1 keeps this limit from
    // going negative.
    return NGramContext{*model, *tokenizer, ngramCacheNamespace(p, order, discount), order - 1};
  }
  loadAttempted = true;
  return std::nullopt;
}

}  // namespace kanakanji
