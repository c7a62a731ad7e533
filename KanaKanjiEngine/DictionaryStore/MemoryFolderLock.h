// An advisory lock on the learning-memory folder ("memory.lock", flock), so that two processes never
// rewrite or delete the memory files at the same time.
#pragma once

#include <filesystem>
#include <optional>

namespace kanakanji {

class MemoryFolderLock final {
 public:
  // The lock when it was free; none when another holder has it. Throws when the lock file cannot be
  // opened (the folder is missing or not writable).
  static std::optional<MemoryFolderLock> tryAcquire(const std::filesystem::path& folder);
  // Waits for the lock. Holders keep it only for one file update, so the wait is short.
  static MemoryFolderLock acquire(const std::filesystem::path& folder);

  MemoryFolderLock(MemoryFolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  MemoryFolderLock& operator=(MemoryFolderLock&&) = delete;
  MemoryFolderLock(const MemoryFolderLock&) = delete;
  MemoryFolderLock& operator=(const MemoryFolderLock&) = delete;
  ~MemoryFolderLock();

  static constexpr const char* fileName = "memory.lock";

 private:
  explicit MemoryFolderLock(int fd) : fd_(fd) {}
  static std::optional<MemoryFolderLock> lock(const std::filesystem::path& folder, bool wait);
  int fd_ = -1;
};

}  // namespace kanakanji
