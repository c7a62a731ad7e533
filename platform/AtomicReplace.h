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
