// Reading and writing of the learning stores' JSON files: strict JSON (a byte-order
// mark allowed), one warning per failure, and a damaged file copied aside to
// name + ".broken" before anything can overwrite it.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

// How a store treats its file when loading: its own file is copied aside when damaged;
// a file of another installation (read only to merge it) is never touched.
enum class LoadMode { Owned, ReadOnly };

class StoreFile final {
 public:
  StoreFile() = delete;

  // Missing file: false, silently. Otherwise reads and parses strictly and calls `take`
  // with the document; when reading, parsing or `take` fails (it may throw), logs
  // `warning` + the failure's message, sets the file aside and returns false.
  static bool Load(const std::filesystem::path& path, std::string_view warning,
                   const std::function<void(const nlohmann::ordered_json&)>& take, LoadMode mode = LoadMode::Owned);

  // Strict JSON in document order, in time linear in its size; throws on malformed text.
  static nlohmann::ordered_json Parse(std::string_view text);

  // Writes through ".tmp" and a move; on failure logs `warning` + the message.
  static bool Save(const std::filesystem::path& path, std::string_view bytes, std::string_view warning);

  // Strict typed accessors: throw std::runtime_error on any other JSON type.
  static std::u16string String(const nlohmann::ordered_json& value, std::string_view what);
  static std::optional<std::u16string> NullableString(const nlohmann::ordered_json& value, std::string_view what);
  static int32_t Int32(const nlohmann::ordered_json& value, std::string_view what);
  static bool Bool(const nlohmann::ordered_json& value, std::string_view what);
  static int64_t Time(const nlohmann::ordered_json& value, std::string_view what);  // ISO 8601 to UTC ticks
  static const nlohmann::ordered_json& Object(const nlohmann::ordered_json& value, std::string_view what);
};

}  // namespace vastrel
