#include "NorvantaIME/Runtime/SessionResult.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "platform/Utf.h"

namespace norvanta {
namespace {

using nlohmann::json;

struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const json& required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) throw DecodeError(std::string("missing key \"") + key + "\"");
  if (it->is_null()) throw DecodeError(std::string("null value for \"") + key + "\"");
  return *it;
}

bool boolAt(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_boolean()) throw DecodeError(std::string("\"") + key + "\" is not a boolean");
  return v.get<bool>();
}

int64_t intAt(const json& object, const char* key) {
  const json& v = required(object, key);
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
      throw DecodeError(std::string("\"") + key + "\" is out of range");
    }
    return static_cast<int64_t>(v.get<uint64_t>());
  }
  if (!v.is_number_integer()) throw DecodeError(std::string("\"") + key + "\" is not an integer");
  return v.get<int64_t>();
}

std::u16string stringOf(const json& v, const char* key) {
  if (!v.is_string()) throw DecodeError(std::string("\"") + key + "\" is not a string");
  return platform::utf8ToUtf16(v.get_ref<const std::string&>());
}

std::u16string stringAt(const json& object, const char* key) { return stringOf(required(object, key), key); }

std::optional<std::u16string> optionalStringAt(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return stringOf(*it, key);
}

std::vector<std::u16string> stringsAt(const json& object, const char* key) {
  const json& v = required(object, key);
  if (!v.is_array()) throw DecodeError(std::string("\"") + key + "\" is not an array");
  std::vector<std::u16string> out;
  out.reserve(v.size());
  for (const json& item : v) out.push_back(stringOf(item, key));
  return out;
}

void requireObject(const json& v, const char* what) {
  if (!v.is_object()) throw DecodeError(std::string(what) + " is not an object");
}

CompositionView decodeView(const json& v) {
  requireObject(v, "\"view\"");
  CompositionView view;
  view.text = stringAt(v, "text");
  view.converting = boolAt(v, "converting");
  view.selectedIndex = intAt(v, "selectedIndex");
  view.selectedClause = intAt(v, "selectedClause");
  view.hint = stringAt(v, "hint");
  view.candidates = stringsAt(v, "candidates");
  view.clauses = stringsAt(v, "clauses");
  view.meaning = optionalStringAt(v, "meaning");
  view.suggestion = optionalStringAt(v, "suggestion");
  return view;
}

}  // namespace

std::optional<SessionResult> decodeSessionResult(std::string_view text, std::string* error) {
  const json document = json::parse(text.begin(), text.end(), nullptr, false);
  if (document.is_discarded()) {
    if (error != nullptr) *error = "the reply is not JSON";
    return std::nullopt;
  }
  try {
    requireObject(document, "the reply");
    SessionResult result;
    result.consumed = boolAt(document, "consumed");
    const json& commits = required(document, "commits");
    if (!commits.is_array()) throw DecodeError("\"commits\" is not an array");
    for (const json& c : commits) {
      requireObject(c, "a commit");
      result.commits.push_back(TextEdit{intAt(c, "deleteBefore"), stringAt(c, "text")});
    }
    if (auto it = document.find("view"); it != document.end() && !it->is_null()) result.view = decodeView(*it);
    return result;
  } catch (const DecodeError& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace norvanta
