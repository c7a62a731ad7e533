// Loading a shared library by path and finding its functions by name.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The platform's shared-library file suffix.
inline constexpr const char* kSharedLibrarySuffix = ".so";

class DynamicLibrary final {
 public:
  // Opens `path` resolving every symbol at once; on failure `error` holds the loader's
  // message (empty when it gives none). The library is never unloaded.
  static std::optional<DynamicLibrary> open(const std::string& path, std::string* error);

  // The address of `name`, or null with the loader's message in `error` (when given).
  void* symbol(const char* name, std::string* error = nullptr) const;
  const std::string& path() const { return path_; }

 private:
  DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

}  // namespace platform
