#include "core/support/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vastrel {
namespace {

void SetError(std::string* error, const std::string& what, int err) {
  if (error) *error = what + ": " + std::strerror(err);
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
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    SetError(error, tmp.string(), errno);
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, p, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      SetError(error, tmp.string(), err);
      return false;
    }
    p += written;
    left -= static_cast<size_t>(written);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    SetError(error, tmp.string(), err);
    return false;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    SetError(error, path.string(), err);
    return false;
  }
  return true;
}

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
