#include "core/support/LenientJson.h"

#include "core/support/Utf.h"

namespace vastrel {
namespace {

template <typename Json>
std::optional<Json> Parse(std::string_view text, std::string* error) {
  std::string clean = StripJsonExtensions(DecodeTextUtf8(text));
  try {
    return Json::parse(clean);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace

std::string StripJsonExtensions(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  const size_t n = in.size();
  // Index in `out` of the last comma outside strings, not yet followed by a value.
  std::string::size_type pendingComma = std::string::npos;
  while (i < n) {
    char c = in[i];
    if (c == '"') {
      pendingComma = std::string::npos;
      out.push_back(c);
      ++i;
      while (i < n) {
        char d = in[i++];
        out.push_back(d);
        if (d == '\\' && i < n) {
          out.push_back(in[i++]);
        } else if (d == '"') {
          break;
        }
      }
      continue;
    }
    if (c == '/' && i + 1 < n && in[i + 1] == '/') {
      while (i < n && in[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && in[i + 1] == '*') {
      size_t end = in.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      out.push_back(' ');
      continue;
    }
    if (c == ',') {
      pendingComma = out.size();
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      if (pendingComma != std::string::npos) out[pendingComma] = ' ';
      pendingComma = std::string::npos;
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      pendingComma = std::string::npos;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::optional<nlohmann::json> ParseJsonLenient(std::string_view text, std::string* error) {
  return Parse<nlohmann::json>(text, error);
}

std::optional<nlohmann::ordered_json> ParseOrderedJsonLenient(std::string_view text, std::string* error) {
  return Parse<nlohmann::ordered_json>(text, error);
}

}  // namespace vastrel
