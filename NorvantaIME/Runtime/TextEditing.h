// Applying the core's edits to text before the caret without ever cutting a character in half.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "NorvantaIME/Runtime/SessionResult.h"

namespace norvanta {

// How many UTF-16 units an edit really removes from `before` (the text up to the caret):
// `deleteBefore` clipped to what exists, and widened by one when the cut would land inside
// a surrogate pair, so the whole pair goes.
size_t unitsToDelete(std::u16string_view before, int64_t deleteBefore);

// Deletes and inserts at the end of `before`, the caret being there. True when the deletion
// had to be widened to keep a pair whole (a sign that the core counted wrongly).
bool applyTextEdit(std::u16string& before, const TextEdit& edit);

}  // namespace norvanta
