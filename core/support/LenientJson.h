// Lenient JSON reading: a byte-order mark, comments and trailing commas are accepted.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

// Removes // and /* */ comments and commas before } or ], outside strings.
std::string StripJsonExtensions(std::string_view text);

// Parses `text` (UTF-8, UTF-16 or UTF-32 by byte-order mark); nullopt and a message
// in `error` when it is not JSON even after the lenient pre-pass.
std::optional<nlohmann::json> ParseJsonLenient(std::string_view text, std::string* error = nullptr);
// The same, keeping the file's key order.
std::optional<nlohmann::ordered_json> ParseOrderedJsonLenient(std::string_view text, std::string* error = nullptr);

}  // namespace vastrel
