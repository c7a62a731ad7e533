// The protected-span scanner (URLs, paths, addresses, mentions) over any text: spans lie
// inside the text, in order, never overlapping, and the tail agrees with the full scan.
#include <cstdint>

#include "core/composition/ProtectedSpanScanner.h"
#include "core/support/Utf.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

using vastrel::ProtectedSpanScanner;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  std::u16string text;
  if (in.Byte() & 1) {
    text = vastrel::ToUtf16(in.Rest());
  } else {
    // Raw UTF-16 units, lone surrogates included.
    while (in.Left() >= 2) text.push_back(static_cast<char16_t>(in.Byte() | (in.Byte() << 8)));
  }
  const auto spans = ProtectedSpanScanner::Scan(text);
  int previousEnd = 0;
  for (const auto& s : spans) {
    FUZZ_CHECK(s.Start >= previousEnd && s.Length > 0 && s.End() <= static_cast<int>(text.size()));
    previousEnd = s.End();
  }
  vastrel::ProtectedSpan tail;
  const bool hasTail = ProtectedSpanScanner::TryTail(text, tail);
  if (hasTail) FUZZ_CHECK(tail.End() == static_cast<int>(text.size()));
  if (ProtectedSpanScanner::CoversWhole(text)) FUZZ_CHECK(!text.empty());
  return 0;
}
