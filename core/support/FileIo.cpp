/*
 * Reads whole files, replaces files atomically and makes side copies of them. A write resolves its
 * real target, fills a temporary beside it, flushes and closes that, renames it over the target
 * and last flushes the folder; this order is what keeps a torn file from ever being visible under
 * the target's name. Each system call of that path goes through one wrapper, which lets a
 * process-wide hook fail or skip it. Failures come back as an empty or false result with an
 * optional message.
 */
#include "core/support/FileIo.h"

#include "platform/AtomicReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace vastrel {
namespace {

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
}

std::atomic<FileFaultHook> faultHook{nullptr};
std::atomic<FileFaultHook> readFaultHook{nullptr};

// One system call of the atomic write, passed through the test seam when one is set.
template <class Call>
auto Step(std::string_view name, Call&& call) -> decltype(call()) {
  // Loaded once, so the checks before and after the call use the same hook even if another thread
  // changes it meanwhile.
  const FileFaultHook hook = faultHook.load(std::memory_order_relaxed);
  if (hook == nullptr) return call();
  if (int err = hook(name, false)) {
    if (err == SkipFileCall && name.starts_with("fsync")) return 0;
    errno = err;
    return -1;
  }
  auto result = call();
  // A call that failed by itself keeps its own errno and is not offered to the hook again.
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
  // A bare file name has no parent path, so the current folder is opened instead.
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
  const FileFaultHook hook = readFaultHook.load(std::memory_order_relaxed);
  if (const int refused = hook ? hook("read-open", false) : 0) {
    SetError(error, path.string(), refused);
    // Set again after the message is built, since building it may change errno and callers may
    // read either.
    errno = refused;
    return std::nullopt;
  }
  auto bytes = platform::ReadWholeFile(path);
  if (!bytes) SetError(error, path.string(), errno);
  return bytes;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error, unsigned mode) {
  // Resolved first, so that the temporary lands in the folder of the final target and the rename
  // replaces that file, not a link to it.
  const std::filesystem::path target = platform::ReplacementTarget(path);
  if (target.empty()) {
    SetError(error, path.string(), errno);
    return false;
  }
  // The result is not checked here: if the folder is still missing, creating the temporary fails
  // and reports it.
  std::error_code ec;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  const unsigned keptMode = platform::ReplacementMode(target, mode);
  // When the hook refuses the open, CreateTemporary never runs and the error names this starting
  // value, such as a.json.tmp.
  std::string tmp = target.native() + ".tmp";
  int fd = Step("open", [&] { return platform::CreateTemporary(target, keptMode, tmp); });
  if (fd < 0) {
    SetError(error, tmp, errno);
    return false;
  }
  // Every failure from here on closes the descriptor and removes this write's own temporary.
  auto fail = [&](const std::string& what, bool open) {
    // Saved first because close and unlink can overwrite errno.
    const int err = errno;
    if (open) ::close(fd);
    ::unlink(tmp.c_str());
    SetError(error, what, err);
    return false;
  };
  const char* p = bytes.data();
  size_t left = bytes.size();
  // A write may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
  // content skips it and yields an empty file.
  while (left > 0) {
    ssize_t written = Step("write", [&] { return ::write(fd, p, left); });
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(tmp, true);
    }
    p += written;
    left -= static_cast<size_t>(written);
  }
  // The flush must come before the rename; otherwise a power loss could leave the new name on
  // content that never reached the disk.
  if (Step("fsync", [&] { return ::fsync(fd); }) != 0) return fail(tmp, true);
  // The descriptor is gone after close, whatever it reports.
  if (Step("close", [&] { return ::close(fd); }) != 0) return fail(tmp, false);
  if (Step("rename", [&] { return ::rename(tmp.c_str(), target.c_str()); }) != 0) return fail(target.string(), false);
  SyncDirectory(target);
  return true;
}

void SetFileFaultHookForTesting(FileFaultHook hook) { faultHook.store(hook, std::memory_order_relaxed); }

void SetReadFaultHookForTesting(FileFaultHook hook) { readFaultHook.store(hook, std::memory_order_relaxed); }

namespace {
bool CopyTo(const std::filesystem::path& path, std::string_view suffix, std::filesystem::copy_options options,
            std::string* error) {
  std::error_code ec;
  std::filesystem::copy_file(path, WithSuffix(path, suffix), options, ec);
  if (ec) {
    if (error) *error = path.string() + ": " + ec.message();
    return false;
  }
  return true;
}
}  // namespace

bool SetAside(const std::filesystem::path& path, std::string* error) {
  return CopyTo(path, ".broken", std::filesystem::copy_options::overwrite_existing, error);
}

bool KeepCopyOnce(const std::filesystem::path& path, std::string_view suffix, std::string* error) {
  std::error_code ec;
  // If the check itself fails, exists returns false and the copy is tried, which then reports the
  // error. With copy_options::none it cannot overwrite an existing copy.
  if (std::filesystem::exists(WithSuffix(path, suffix), ec)) return true;
  return CopyTo(path, suffix, std::filesystem::copy_options::none, error);
}

}  // namespace vastrel
