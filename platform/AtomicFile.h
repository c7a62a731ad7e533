// Replacing a file's content so that a crash leaves either the old or the new file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes to "<path>.tmp", flushes it to disk and renames it over `path`, creating the
// parent folder when missing. False (and the old file untouched) on any failure. With `mode`
// the temporary file has exactly that mode before any byte is written (umask and a leftover
// temporary file notwithstanding), so a private file is never readable by others.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         std::optional<mode_t> mode = std::nullopt);

}  // namespace platform
