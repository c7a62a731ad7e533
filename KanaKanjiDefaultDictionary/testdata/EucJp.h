// Test helper: text encoded as EUC-JP, the encoding of the mecab-ipadic, edict and kanjidic files.
#pragma once

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <string>
#include <string_view>

namespace kanakanji::testing {

inline std::string toEucJp(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* conv = ucnv_open("EUC-JP", &status);
  std::string out(text.size() * 3 + 1, '\0');
  const int32_t n = ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                    static_cast<int32_t>(text.size()), &status);
  ucnv_close(conv);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace kanakanji::testing
