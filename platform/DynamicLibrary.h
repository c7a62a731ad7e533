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

  void* symbol(const char* name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform
