// Keeps failures from crossing the C interface: runs a call, and on any failure logs the
// function's fixed prefix and the failure at level Error, then yields the failure value.
// Failures thrown inside the core follow the log's rule: typed text goes into their
// messages only through Log::Text.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace vastrel {

enum class FailureForm {
  Message,      // prefix + the failure's short message
  Description,  // prefix + kind, message and origin
};

// The text logged for a failure: the prefix first, then the chosen form.
std::string FailureText(std::string_view prefix, FailureForm form, std::exception_ptr failure,
                        std::string_view origin);
void LogFailure(std::string_view prefix, FailureForm form, std::exception_ptr failure, std::string_view origin);

template <class R, class F>
R Guarded(std::string_view prefix, FailureForm form, std::string_view origin, R failureValue, F&& call) noexcept {
  try {
    return std::forward<F>(call)();
  } catch (...) {
    try {
      LogFailure(prefix, form, std::current_exception(), origin);
    } catch (...) {
      // Nothing more can be done without risking the host.
    }
    return failureValue;
  }
}

template <class F>
void GuardedVoid(std::string_view prefix, FailureForm form, std::string_view origin, F&& call) noexcept {
  Guarded(prefix, form, origin, 0, [&] {
    std::forward<F>(call)();
    return 0;
  });
}

}  // namespace vastrel
