// File access of the core: whole-file reads, the atomic write every store uses,
// and setting a damaged file aside before defaults replace it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

// The whole file, or nullopt with `error` (and errno) set; a folder in its place fails with EISDIR.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::string* error = nullptr);

// Writes `bytes` to a temporary of its own (path + ".tmp-" + a unique tail) in the same
// folder, flushes it to disk, then renames it over `path`, so a crash leaves either the old
// or the new content, never a torn file, and two writers never share a temporary. A
// symbolic link is written through: its final target is replaced and the link stays. The
// replaced file's permission bits are kept; a new file gets `mode` (private by default).
// Creates the parent folder when missing.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error = nullptr,
                     unsigned mode = 0600);

// Test seam of WriteFileAtomic, null outside tests: called before (`after` false) and
// after each of its system calls ("open", "write", "fsync", "close", "rename",
// "open-dir", "fsync-dir", "close-dir"). A non-zero return is an errno value that makes
// the call fail: before it, without making it; after it, once it took effect.
// SkipFileCall before a flush ("fsync", "fsync-dir") skips it as if it succeeded, which
// spares tests the disk.
constexpr int SkipFileCall = -1;
using FileFaultHook = int (*)(std::string_view call, bool after);
void SetFileFaultHookForTesting(FileFaultHook hook);
// The same for ReadFileBytes, apart so that a write's fault matrix never meets a read: its
// one call is "read-open", which a non-zero return fails (e.g. EACCES, which a test run as
// root cannot cause otherwise).
void SetReadFaultHookForTesting(FileFaultHook hook);

// Copies `path` to path + ".broken" (replacing an older copy).
bool SetAside(const std::filesystem::path& path, std::string* error = nullptr);

// Copies `path` to path + `suffix` unless such a copy exists already, so the first copy is
// never replaced. True when the copy exists afterwards.
bool KeepCopyOnce(const std::filesystem::path& path, std::string_view suffix, std::string* error = nullptr);

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);

}  // namespace vastrel
