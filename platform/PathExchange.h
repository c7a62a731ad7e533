// Putting one file-system object in the place of another in a single step.
#pragma once

#include <string>

namespace platform {

// Exchanges the two paths atomically (both must exist, on one file system); false with errno
// set when the system refuses, e.g. a file system without the exchange.
bool exchangePaths(const std::string& first, const std::string& second);

// Renames `from` to `to` only when nothing exists at `to`; false with errno set otherwise.
bool renameWithoutReplacing(const std::string& from, const std::string& to);

}  // namespace platform
