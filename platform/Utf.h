// UTF-8 and UTF-16 conversion at the application's edges; bad input becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The lines of a text split at LF, empty lines left out (the line exchanges with the core).
std::vector<std::string_view> nonEmptyLines(std::string_view text);

}  // namespace platform
