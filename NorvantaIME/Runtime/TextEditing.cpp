/*
 * Finds where a deletion would cut the text, moves the cut off the middle of a surrogate pair, and
 * edits the caller's string in place.
 */
#include "NorvantaIME/Runtime/TextEditing.h"

#include <algorithm>

namespace norvanta {
namespace {
bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

size_t unitsToDelete(std::u16string_view before, int64_t deleteBefore) {
  if (deleteBefore <= 0) return 0;
  size_t n = deleteBefore >= static_cast<int64_t>(before.size()) ? before.size() : static_cast<size_t>(deleteBefore);
  const size_t cut = before.size() - n;
  // For "a😀b" less 2 units, cut is 2, between the halves, so n becomes 3.
  if (cut > 0 && cut < before.size() && isLow(before[cut]) && isHigh(before[cut - 1])) ++n;
  return n;
}

bool applyTextEdit(std::u16string& before, const TextEdit& edit) {
  const size_t n = unitsToDelete(before, edit.deleteBefore);
  // Clipped the same way as in unitsToDelete, so only the extra surrogate unit can make n larger.
  const size_t asked = edit.deleteBefore <= 0 ? 0 : std::min<uint64_t>(edit.deleteBefore, before.size());
  const bool widened = n > asked;
  before.erase(before.size() - n);
  before += edit.text;
  return widened;
}

}  // namespace norvanta
