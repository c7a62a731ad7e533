/*
 * Wraps dlopen and dlsym, turning a failed load into an empty optional.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

namespace platform {

std::optional<DynamicLibrary> DynamicLibrary::open(const std::string& path, std::string* error) {
  // Clears any earlier error, so the message read below belongs to this load.
  dlerror();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* message = dlerror();
    if (error != nullptr) *error = message != nullptr ? message : "";
    return std::nullopt;
  }
  return DynamicLibrary(handle);
}

void* DynamicLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace platform
