// A process-wide value built on first use.
#pragma once

#include <exception>
#include <memory>

namespace vastrel {

// The value `build` makes (a std::unique_ptr<T>), built once even when several threads ask at
// once. A failure to build it is kept and rethrown to every caller, so a broken packaged list
// fails the same way each time instead of being rebuilt on every call. One value per call site:
// each lambda has a type of its own.
template <class T, class Build>
const T& BuiltOnce(Build build) {
  struct Holder {
    std::unique_ptr<T> value;
    std::exception_ptr error;
  };
  static const Holder holder = [&] {
    Holder h;
    try {
      h.value = build();
    } catch (...) {
      h.error = std::current_exception();
    }
    return h;
  }();
  if (holder.error) std::rethrow_exception(holder.error);
  return *holder.value;
}

}  // namespace vastrel
