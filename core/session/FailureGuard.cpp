#include "core/session/FailureGuard.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <typeinfo>

#include "core/session/Log.h"

namespace vastrel {
namespace {

std::string Demangle(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

struct Parts {
  std::string kind;
  std::string message;
};

// Messages of the core's own failures name typed text only through Log::Text. A JSON parse
// error quotes the bytes it read, which may be what the user typed or learned, so that
// quote is kept out unless the user allowed typed text in the log.
Parts Inspect(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
    return {"unknown", ""};
  } catch (const nlohmann::json::exception& e) {
    return {Demangle(typeid(e)), Log::RecordText() ? std::string(e.what()) : "JSON error " + std::to_string(e.id)};
  } catch (const std::exception& e) {
    return {Demangle(typeid(e)), e.what()};
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return {type != nullptr ? Demangle(*type) : "unknown", "a failure that is not a standard exception"};
  }
}

}  // namespace

std::string FailureText(std::string_view prefix, FailureForm form, std::exception_ptr failure,
                        std::string_view origin) {
  const Parts parts = Inspect(failure);
  std::string text(prefix);
  if (form == FailureForm::Message) {
    text += parts.message;
  } else {
    text += parts.kind;
    text += ": ";
    text += parts.message;
    text += " (in ";
    text += origin;
    text += ")";
  }
  return text;
}

void LogFailure(std::string_view prefix, FailureForm form, std::exception_ptr failure, std::string_view origin) {
  Log::Error(std::string_view(FailureText(prefix, form, failure, origin)));
}

}  // namespace vastrel
