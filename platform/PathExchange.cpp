/*
 * Swaps two paths, or renames without overwriting, through a single renameat2 call each, so the
 * kernel does the check and the change together.
 */
#include "platform/PathExchange.h"

#include <fcntl.h>
#include <stdio.h>

namespace platform {

bool exchangePaths(const std::string& first, const std::string& second) {
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
}

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace platform
