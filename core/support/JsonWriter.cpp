/*
 * Turns an nlohmann value into JSON text by a recursive walk that appends to one string. Both
 * WriteJson overloads start the same template at depth 0, and object keys as well as string values
 * pass through AppendJsonString, so the output stays ASCII.
 */
#include "core/support/JsonWriter.h"

#include <fmt/format.h>

#include <cmath>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

void AppendHexEscape(std::string& out, char16_t unit) { out += fmt::format("\\u{:04X}", static_cast<unsigned>(unit)); }

// `depth` is the level of the value itself: its members are indented at depth + 1 and its closing
// bracket at depth. Members come in the iteration order of Json, sorted for json and as inserted
// for ordered_json.
template <typename Json>
void Write(std::string& out, const Json& value, bool indented, int depth) {
  auto newline = [&](int level) {
    if (!indented) return;
    out.push_back('\n');
    out.append(static_cast<size_t>(level) * 2, ' ');
  };
  switch (value.type()) {
    case nlohmann::json::value_t::object: {
      // Returns before any newline is written, so an empty object stays "{}" in indented output
      // too.
      if (value.empty()) {
        out += "{}";
        return;
      }
      out.push_back('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        newline(depth + 1);
        AppendJsonString(out, it.key());
        out += indented ? ": " : ":";
        Write(out, it.value(), indented, depth + 1);
      }
      newline(depth);
      out.push_back('}');
      return;
    }
    case nlohmann::json::value_t::array: {
      if (value.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const auto& item : value) {
        if (!first) out.push_back(',');
        first = false;
        newline(depth + 1);
        Write(out, item, indented, depth + 1);
      }
      newline(depth);
      out.push_back(']');
      return;
    }
    case nlohmann::json::value_t::string:
      AppendJsonString(out, value.template get_ref<const std::string&>());
      return;
    case nlohmann::json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return;
    case nlohmann::json::value_t::number_integer:
      out += fmt::format("{}", value.template get<int64_t>());
      return;
    case nlohmann::json::value_t::number_unsigned:
      out += fmt::format("{}", value.template get<uint64_t>());
      return;
    case nlohmann::json::value_t::number_float: {
      double d = value.template get<double>();
      // JSON has no notation for NaN or infinity, so both are written as null.
      if (!std::isfinite(d)) {
        out += "null";
      } else {
        out += fmt::format("{}", d);
      }
      return;
    }
    // Takes null itself and the kinds JSON text cannot express, such as binary.
    default:
      out += "null";
      return;
  }
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (char16_t c : ToUtf16(utf8)) {
    switch (c) {
      // `continue` moves the for loop to the next unit, past the range test below the switch; only
      // `break` reaches that test.
      case u'\\': out += "\\\\"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      case u'\b': out += "\\b"; continue;
      case u'\f': out += "\\f"; continue;
      case u'"': case u'\'': case u'&': case u'+': case u'<': case u'>': case u'`':
        AppendHexEscape(out, c);
        continue;
      default:
        break;
    }
    if (c < 0x20 || c > 0x7E) {
      AppendHexEscape(out, c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

std::string WriteJson(const nlohmann::json& value, bool indented) {
  std::string out;
  Write(out, value, indented, 0);
  return out;
}

std::string WriteJson(const nlohmann::ordered_json& value, bool indented) {
  std::string out;
  Write(out, value, indented, 0);
  return out;
}

}  // namespace vastrel
