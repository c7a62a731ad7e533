// The core's JSON writer for its data files: pure ASCII output (see EscapeJsonString),
// compact or indented by two spaces. nlohmann's own dump() escapes differently.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace vastrel {

// Appends `utf8` as a quoted JSON string: printable ASCII stays, except that
// " ' & + < > ` and everything outside printable ASCII become \uXXXX (upper-case hex,
// surrogate pairs above U+FFFF); backslash, LF, CR, tab, backspace and form feed use
// their two-character escapes.
void AppendJsonString(std::string& out, std::string_view utf8);

std::string WriteJson(const nlohmann::json& value, bool indented = true);
std::string WriteJson(const nlohmann::ordered_json& value, bool indented = true);

}  // namespace vastrel
