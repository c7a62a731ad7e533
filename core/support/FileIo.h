// File access of the core: whole-file reads, the atomic write every store uses,
// and setting a damaged file aside before defaults replace it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::string* error = nullptr);

// Writes `bytes` to path + ".tmp", flushes it to disk, then renames it over `path`,
// so a crash leaves either the old or the new content, never a torn file.
// Creates the parent folder when missing. `mode` applies to a newly created file.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                     unsigned mode = 0644);

// Copies `path` to path + ".broken" (replacing an older copy).
bool SetAside(const std::filesystem::path& path, std::string* error = nullptr);

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);

}  // namespace vastrel
