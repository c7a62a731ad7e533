/*
 * Gives read-only access to the bytes of a regular file, either mapped or read into a vector. Both
 * public functions open and measure the file through openRegular. When mmap fails, open falls back
 * to reading a copy, so callers see the same span either way.
 */
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kanakanji {

namespace {
// Closes the descriptor on every return path; a mapping stays valid after its descriptor is
// closed.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool openRegular(const std::filesystem::path& path, Fd& fd, size_t& size) {
  fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd.fd < 0) return false;
  struct stat st {};
  if (::fstat(fd.fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<size_t>(st.st_size);
  return true;
}

bool readAll(int fd, uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    // read may deliver fewer bytes than asked, so the loop goes on from what has arrived.
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;  // the file shrank under us
    done += static_cast<size_t>(n);
  }
  return true;
}
}  // namespace

std::shared_ptr<const MappedFile> MappedFile::open(const std::filesystem::path& path) {
  Fd fd;
  size_t size = 0;
  if (!openRegular(path, fd, size)) return nullptr;
  std::shared_ptr<MappedFile> file(new MappedFile());
  // mmap rejects a length of zero, so an empty file keeps the null pointer and size 0.
  if (size == 0) return file;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.fd, 0);
  if (p != MAP_FAILED) {
    file->data_ = static_cast<const uint8_t*>(p);
    file->size_ = size;
    file->mapped_ = true;
    return file;
  }
  file->copy_.resize(size);
  if (!readAll(fd.fd, file->copy_.data(), size)) return nullptr;
  file->data_ = file->copy_.data();
  file->size_ = size;
  return file;
}

MappedFile::~MappedFile() {
  // Only a mapping needs releasing here; in the fallback case data_ points into copy_, which frees
  // itself.
  if (mapped_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& path) {
  Fd fd;
  size_t size = 0;
  if (!openRegular(path, fd, size)) return std::nullopt;
  std::vector<uint8_t> bytes(size);
  if (size > 0 && !readAll(fd.fd, bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace kanakanji
