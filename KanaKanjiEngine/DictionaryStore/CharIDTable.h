// The character-id table ("charID.chid"): the i-th character of a UTF-8 text has the one-byte id i.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kanakanji {

using CharIDMap = std::unordered_map<std::u16string, uint8_t>;

// The id a caller uses for a character without one; no table character is given it by the builder's tables.
inline constexpr uint8_t kNoCharID = 255;

// None for a table that breaks the format (more than 256 characters, or one character twice): ids
// from such a table would not match the tries written with it, so it is refused whole.
std::optional<CharIDMap> parseCharIDTable(std::string_view utf8, std::string* error = nullptr);
// Reads and parses the file; none (with `error` set) when it is missing, unreadable or invalid.
std::optional<CharIDMap> readCharIDTable(const std::filesystem::path& path, std::string* error = nullptr);

// The ids of a reading's characters; none when a character has no id.
std::optional<std::vector<uint8_t>> charIDs(std::u16string_view reading, const CharIDMap& map);

}  // namespace kanakanji
