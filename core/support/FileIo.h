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

// Test seam of WriteFileAtomic, null outside tests: called before (`after` false) and
// after each of its system calls ("open", "write", "fsync", "close", "rename",
// "open-dir", "fsync-dir", "close-dir"). A non-zero return is an errno value that makes
// the call fail: before it, without making it; after it, once it took effect.
// SkipFileCall before a flush ("fsync", "fsync-dir") skips it as if it succeeded, which
// spares tests the disk.
constexpr int SkipFileCall = -1;
using FileFaultHook = int (*)(std::string_view call, bool after);
void SetFileFaultHookForTesting(FileFaultHook hook);

// Copies `path` to path + ".broken" (replacing an older copy).
bool SetAside(const std::filesystem::path& path, std::string* error = nullptr);

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);

}  // namespace vastrel
