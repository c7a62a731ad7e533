// A stretch of typed input that stays exactly as typed: a URL, path, e-mail address,
// mention or technical token.
#pragma once

#include <cstdint>

namespace vastrel {

enum class ProtectedKind : int32_t { Mention = 0, Url = 1, Email = 2, PosixPath = 3, WindowsPath = 4, Technical = 5 };

struct ProtectedSpan {
  int32_t Start = 0;
  int32_t Length = 0;
  ProtectedKind Kind = ProtectedKind::Mention;

  int32_t End() const { return Start + Length; }
  bool operator==(const ProtectedSpan&) const = default;
};

}  // namespace vastrel
