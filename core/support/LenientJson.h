// Lenient JSON reading: a byte-order mark, comments and trailing commas are accepted.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

// Removes // and /* */ comments and commas before } or ], outside strings.
std::string StripJsonExtensions(std::string_view text);

// Parses `text` (UTF-8, UTF-16 or UTF-32 by byte-order mark); nullopt and a message
// in `error` when it is not JSON even after the lenient pre-pass.
std::optional<nlohmann::json> ParseJsonLenient(std::string_view text, std::string* error = nullptr);
// The same, keeping the file's key order. Both take time linear in the text's size.
std::optional<nlohmann::ordered_json> ParseOrderedJsonLenient(std::string_view text, std::string* error = nullptr);

// Strict JSON (no byte-order mark, comments or trailing commas), keeping the key order, in
// time linear in the text's size. On failure the library's message, which quotes the text
// around the fault, and the fault's byte position.
std::optional<nlohmann::ordered_json> ParseOrderedJsonStrict(std::string_view text, std::string* error = nullptr,
                                                             size_t* errorPosition = nullptr);

// Settings and snippet files are a few kilobytes; one far beyond any real one is a mistake
// (or an attack) and is not read, so it cannot stall every session creation.
inline constexpr size_t MaxSettingsFileBytes = size_t{8} << 20;
// Throws std::length_error naming the file when `text` is larger than the cap.
void CheckSettingsFileSize(std::string_view text, std::string_view name);

}  // namespace vastrel
