/*
 * Takes an exclusive flock on a file inside the folder, creating that file if needed. tryAcquire
 * and acquire share lock() and differ only in whether it blocks. The returned object owns the open
 * descriptor, and the lock lasts until it is destroyed.
 */
#include "KanaKanjiEngine/DictionaryStore/MemoryFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kanakanji {

std::optional<MemoryFolderLock> MemoryFolderLock::lock(const std::filesystem::path& folder, bool wait) {
  const std::filesystem::path path = folder / fileName;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    throw std::filesystem::filesystem_error("cannot open the memory lock", path,
                                            std::error_code(errno, std::generic_category()));
  }
  int rc;
  do {
    // A signal can interrupt a waiting flock with EINTR, which is no failure, so the call is
    // repeated.
    rc = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(fd);
    // Held elsewhere is an expected outcome of the non-blocking call; other errors throw.
    if (err == EWOULDBLOCK) return std::nullopt;
    throw std::filesystem::filesystem_error("cannot lock the memory folder", path,
                                            std::error_code(err, std::generic_category()));
  }
  return MemoryFolderLock(fd);
}

std::optional<MemoryFolderLock> MemoryFolderLock::tryAcquire(const std::filesystem::path& folder) {
  return lock(folder, false);
}

MemoryFolderLock MemoryFolderLock::acquire(const std::filesystem::path& folder) {
  auto held = lock(folder, true);
  if (!held) {
    throw std::filesystem::filesystem_error("cannot lock the memory folder", folder / fileName,
                                            std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  return std::move(*held);
}

MemoryFolderLock::~MemoryFolderLock() {
  // A moved-from object holds -1, so the descriptor is closed once, by its last owner.
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

}  // namespace kanakanji
