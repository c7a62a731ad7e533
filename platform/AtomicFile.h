// Replacing a file's content so that a crash leaves either the old or the new file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Writes to "<path>.tmp", flushes it to disk and renames it over `path`, creating the
// parent folder when missing. False (and the old file untouched) on any failure.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

}  // namespace platform
