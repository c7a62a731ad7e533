// A conversion session's n-gram model slot: turns a model's path prefix, order and discount into a
// scoring context, and keeps the model it built for the next request naming the same one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "CompactNGram/CompactNGram.h"
#include "CompactNGram/NGramContext.h"

namespace kanakanji {

// The n-gram model a request names: the path prefix of its four files, its order and its discount.
struct NGramModelRequest {
  std::u16string prefix;
  int n = 5;
  double d = 0.75;
};

class NGramCache {
 public:
  // The four model files of a prefix, in the order they are checked.
  static constexpr const char* fileSuffixes[4] = {"_c_abc.marisa", "_u_abx.marisa", "_u_xbc.marisa", "_r_xbx.marisa"};

  // None when the prefix is blank, when no candidate prefix has all four files, or when the packaged
  // tokenizer cannot be read (that reason goes to the n-gram log). Never throws.
  std::optional<NGramContext> resolveContext(const NGramModelRequest& request);

  std::optional<CompactNGram> model;
  std::optional<std::u16string> resolvedPrefix;
  int n = 5;
  double d = 0.75;
  bool loadAttempted = false;
  // How many models the cache has built (a rebuild is observable only through it).
  int buildCount = 0;
  // Where the tokenizer comes from: the packaged one unless a test gives another.
  std::function<std::optional<TulmTokenizer>(std::string* errorMessage)> loadTokenizer = [](std::string* why) {
    return TulmTokenizer::load(true, why);
  };
};

// prefix + "|n=" + n + "|d=" + the 64-bit pattern of d as an unsigned decimal.
std::u16string ngramCacheNamespace(std::u16string_view prefix, int n, double d);

}  // namespace kanakanji
