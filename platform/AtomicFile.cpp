/*
 * Publishes new content by filling a temporary beside the target and renaming it over the target
 * as the last step, so a reader finds the old file or the new one. A failure once the temporary
 * exists also removes it. Errors are reported through errno, which is why the cleanup steps save
 * and restore it.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/AtomicReplace.h"

namespace platform {

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error,
                         std::optional<mode_t> mode) {
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = what + ": " + std::strerror(errno);
    return false;
  };
  const std::filesystem::path target = ReplacementTarget(path);
  if (target.empty()) return fail(path);
  std::error_code ec;
  const auto parent = target.parent_path();
  // The result is ignored: a folder that could not be made shows up as a failure to create the
  // temporary in it.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::string tmp;
  const int fd = CreateTemporary(target, mode ? *mode : ReplacementMode(target, PrivateFileMode), tmp);
  if (fd < 0) return fail(target.native() + ".tmp");
  // Only this write's own temporary is ever removed.
  auto discard = [&](const std::string& what) {
    const int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail(what);
  };
  // A failure while the temporary is still open reports its own errno, not close's.
  auto abandon = [&] {
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return discard(tmp);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon();
    }
    // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call offers 6 from
    // offset 4.
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return abandon();
  if (::close(fd) != 0) return discard(tmp);
  if (::rename(tmp.c_str(), target.c_str()) != 0) return discard(target.string());
  return true;
}

std::optional<std::string> readFile(const std::string& path, std::string* error) {
  auto bytes = ReadWholeFile(path);
  if (!bytes && error != nullptr) *error = path + ": " + std::strerror(errno);
  return bytes;
}

}  // namespace platform
