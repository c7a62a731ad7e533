#include "core/support/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vastrel {
namespace {

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

std::atomic<FileFaultHook> faultHook{nullptr};

// One system call of the atomic write, passed through the test seam when one is set.
template <class Call>
auto Step(std::string_view name, Call&& call) -> decltype(call()) {
  const FileFaultHook hook = faultHook.load(std::memory_order_relaxed);
  if (hook == nullptr) return call();
  if (int err = hook(name, false)) {
    if (err == SkipFileCall && name.starts_with("fsync")) return 0;
    errno = err;
    return -1;
  }
  auto result = call();
  if (result < 0) return result;
  if (int err = hook(name, true)) {
    errno = err;
    return -1;
  }
  return result;
}

// Makes the rename itself durable. The new content is already in place, so a failure
// here only weakens the guarantee against power loss and is not reported.
void SyncDirectory(const std::filesystem::path& file) {
  const auto dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int fd = Step("open-dir", [&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return;
  (void)Step("fsync-dir", [&] { return ::fsync(fd); });
  (void)Step("close-dir", [&] { return ::close(fd); });
}

}  // namespace

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  auto s = path.native();
  s.append(suffix);
  return std::filesystem::path(s);
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    SetError(error, path.string(), errno);
    return std::nullopt;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) {
    SetError(error, path.string(), errno);
    return std::nullopt;
  }
  return std::move(buffer).str();
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error, unsigned mode) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const auto tmp = WithSuffix(path, ".tmp");
  int fd = Step("open", [&] { return ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode); });
  if (fd < 0) {
    SetError(error, tmp.string(), errno);
    return false;
  }
  // Every failure from here on closes the descriptor and removes the temporary.
  auto fail = [&](const std::filesystem::path& what, bool open) {
    const int err = errno;
    if (open) ::close(fd);
    ::unlink(tmp.c_str());
    SetError(error, what.string(), err);
    return false;
  };
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = Step("write", [&] { return ::write(fd, p, left); });
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(tmp, true);
    }
    p += written;
    left -= static_cast<size_t>(written);
  }
  if (Step("fsync", [&] { return ::fsync(fd); }) != 0) return fail(tmp, true);
  // The descriptor is gone after close, whatever it reports.
  if (Step("close", [&] { return ::close(fd); }) != 0) return fail(tmp, false);
  if (Step("rename", [&] { return ::rename(tmp.c_str(), path.c_str()); }) != 0) return fail(path, false);
  SyncDirectory(path);
  return true;
}

void SetFileFaultHookForTesting(FileFaultHook hook) { faultHook.store(hook, std::memory_order_relaxed); }

bool SetAside(const std::filesystem::path& path, std::string* error) {
  std::error_code ec;
  std::filesystem::copy_file(path, WithSuffix(path, ".broken"), std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    if (error) *error = path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace vastrel
