/*
 * Builds the one-line text of a finding: the non-zero scores with their signs, parted by a space
 * only when both appear.
 */
#include "core/composition/Contribution.h"

#include <fmt/format.h>

#include "core/support/Utf.h"

namespace vastrel {

std::u16string Contribution::ToString() const {
  std::string scores;
  if (japanese_ != 0) scores += fmt::format("JP{:+d}", japanese_);
  if (english_ != 0) scores += fmt::format("{}EN{:+d}", scores.empty() ? "" : " ", english_);
  return source_ + u"(" + ToUtf16(scores) + u": " + reason_ + u")";
}

}  // namespace vastrel
