// Line and field splitting shared by the core's text dictionaries, and the seam
// through which they read their packaged lists and the user's extension files.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

// Returns the whole text of a packaged list by file name; throws when it is missing.
// Production code passes DictionarySource::ReadEmbedded; tests pass fixtures.
using PackagedReader = std::function<std::u16string(std::string_view name)>;
PackagedReader DefaultPackagedReader();

namespace dictionary_text {

// Pieces between separators, empty ones included ("a\n" gives "a" and "").
std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator);
// Pieces between any of the separators, empty ones dropped.
std::vector<std::u16string_view> SplitAny(std::u16string_view text, std::u16string_view separators);
// The line without the part from the first '#' on.
std::u16string_view StripComment(std::u16string_view line);
std::u16string_view TrimTrailingCr(std::u16string_view line);
// Unicode White_Space (U+3000 included) removed from both ends.
std::u16string_view Trim(std::u16string_view text);

// The first three tab-separated fields of a table line (a fourth and later are ignored);
// nullopt for a blank line, a "#" comment line or a line with fewer than three fields.
std::optional<std::array<std::u16string_view, 3>> ThreeFields(std::u16string_view rawLine);

// The user's file `name` in `directory`, decoded (byte-order mark honoured); nullopt
// when it does not exist. Throws std::runtime_error when it exists and cannot be read.
std::optional<std::u16string> ReadUserFile(const std::filesystem::path& directory, std::string_view name);

}  // namespace dictionary_text
}  // namespace vastrel
