// The steps every atomic replacement of a file shares (the core's stores, the application's
// files and the engine's learning memory): which file is replaced, with which mode, and a
// temporary of its own next to it; and the plain whole-file read beside it. Header-only,
// since those libraries do not link each other.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

// Files that hold what the user typed are readable by the user alone.
constexpr unsigned PrivateFileMode = 0600;

// The file a write to `path` replaces: `path`, or the end of its chain of symbolic links, so
// that the user's link keeps pointing at the new content. Empty (errno ELOOP) on a loop.
inline std::filesystem::path ReplacementTarget(const std::filesystem::path& path) {
  std::filesystem::path target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer) return target;  // the rename then fails
    const std::filesystem::path next(std::string(buffer, static_cast<size_t>(n)));
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  errno = ELOOP;
  return {};
}

// The permission bits the replacement gets: those of the file it replaces, else `mode`.
inline unsigned ReplacementMode(const std::filesystem::path& target, unsigned mode) {
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  return mode;
}

// Creates "<target>.tmp-XXXXXX", unique to this write, in the target's folder (so the rename
// stays on one file system) with permission bits `mode`. The descriptor, or -1 with errno.
inline int CreateTemporary(const std::filesystem::path& target, unsigned mode, std::string& temporary) {
  temporary = target.native() + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkostemp makes 0600; a failed change keeps that, which is never looser than asked.
  if ((mode & 07777) != 0600) (void)::fchmod(fd, mode & 07777);
  return fd;
}

// Whether `name` is a temporary CreateTemporary made for a file named `stem`: `stem`, ".tmp-" and
// the six letters or digits mkostemp puts in place of its X's, nothing more.
inline bool IsTemporaryOf(std::string_view name, std::string_view stem) {
  constexpr std::string_view marker = ".tmp-";
  if (name.size() != stem.size() + marker.size() + 6 || !name.starts_with(stem)) return false;
  if (name.substr(stem.size(), marker.size()) != marker) return false;
  for (const char c : name.substr(stem.size() + marker.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Removes, directly in `folder` (never below it), the temporaries of writes cut off between
// creating and renaming: names CreateTemporary makes for a file `isOwn` accepts, regular files
// (never a link) of this user last modified before `cutoff`, so a write still running in another
// process keeps its own. The number removed.
template <typename IsOwn>
int SweepStaleTemporaries(const std::filesystem::path& folder, IsOwn isOwn,
                          std::filesystem::file_time_type cutoff) {
  int removed = 0;
  std::error_code ec;
  // Stepping with an error code: a folder that cannot be read to the end ends the sweep, never
  // the start-up that asked for it.
  for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    const std::filesystem::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    const auto at = name.rfind(".tmp-");
    if (at == std::string::npos || !IsTemporaryOf(name, std::string_view(name).substr(0, at))) continue;
    if (!isOwn(std::string_view(name).substr(0, at))) continue;
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    std::error_code timeError;
    const auto modified = std::filesystem::last_write_time(entry.path(), timeError);
    if (timeError || modified >= cutoff) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

// The whole file, or nullopt with errno set; a folder in the file's place fails (EISDIR).
inline std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      errno = err;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace platform
