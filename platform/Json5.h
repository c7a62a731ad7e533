// Reading JSON written by hand: JSON5 syntax (comments, trailing commas, single quotes,
// unquoted keys, hexadecimal and signed numbers) on top of plain JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Rewrites JSON5 text as plain JSON; Infinity and NaN, which JSON cannot hold, become null.
// Nothing when the text is malformed in a way the rewrite can see (an unterminated string or comment).
std::optional<std::string> json5ToJson(std::string_view text);

// Parses JSON5 text (a UTF-8 byte-order mark is skipped); nothing when it does not parse.
std::optional<nlohmann::json> parseJson5(std::string_view text);

}  // namespace platform
