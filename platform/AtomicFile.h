// Replacing a file's content so that a crash leaves either the old or the new file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes to a temporary of its own ("<path>.tmp-" and a unique tail), flushes it to disk and
// renames it over `path`, creating the parent folder when missing. A symbolic link is
// written through to its target; the replaced file's permission bits are kept, a new file
// is private to the user. False (and the old file untouched) on any failure.
// With `mode` the file gets exactly that mode instead, set before any byte is written.
bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                         std::optional<mode_t> mode = std::nullopt);

// The whole file, or nullopt with `error` ("<path>: <reason>") and errno set. Never throws:
// a folder in the file's place or a permission refused is an error like any other.
std::optional<std::string> readFile(const std::string& path, std::string* error = nullptr);

}  // namespace platform
