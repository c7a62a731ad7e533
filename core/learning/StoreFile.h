// Reading and writing of the learning stores' JSON files: strict JSON (a byte-order
// mark allowed), one warning per failure, a damaged file copied aside to
// name + ".broken" before anything can overwrite it, and a file that exists but cannot
// be read never written over. Warnings quote no content of the file unless the log may
// record typed text.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

// How a store treats its file when loading: its own file is copied aside when damaged;
// a file of another installation (read only to merge it) is never touched.
enum class LoadMode { Owned, ReadOnly };

// A store's claim on its file. A file that exists but cannot be read (no permission, a
// folder in its place) still holds the user's data, so the store keeps off it: it runs in
// memory and its saves are skipped, with one warning.
class FileHold final {
 public:
  bool KeptOff() const { return keptOff_; }
  void KeepOff() { keptOff_ = true; }
  // False, with one warning (the first time), while the store keeps off its file.
  bool MaySave(const std::filesystem::path& path, std::string_view warning) const;

 private:
  bool keptOff_ = false;
  mutable std::atomic<bool> told_{false};
};

class StoreFile final {
 public:
  StoreFile() = delete;

  // Missing file: false, silently. Otherwise reads and parses strictly and calls `take`
  // with the document; when reading, parsing or `take` fails (it may throw), logs
  // `warning` + the failure's message and returns false. A file that could not be read
  // makes `hold` keep off it; one that could not be parsed is set aside (".broken").
  static bool Load(const std::filesystem::path& path, std::string_view warning,
                   const std::function<void(const nlohmann::ordered_json&)>& take, LoadMode mode = LoadMode::Owned,
                   FileHold* hold = nullptr);

  // The bytes of a store's file; nullopt when it is missing (silently) or cannot be read
  // (then `warning` + the reason is logged and `hold` keeps off the file).
  static std::optional<std::string> Read(const std::filesystem::path& path, std::string_view warning, FileHold& hold);

  // Strict JSON in document order, in time linear in its size; throws on malformed text.
  static nlohmann::ordered_json Parse(std::string_view text);

  // Writes through a temporary and a move; on failure logs `warning` + the message.
  // Skipped (false) while `hold` keeps off the file.
  static bool Save(const std::filesystem::path& path, std::string_view bytes, std::string_view warning,
                   const FileHold* hold = nullptr);

  // A loaded store holding more than its limit loses its oldest entries at its next save:
  // says so, and keeps the whole file aside once (name + ".trimmed"; an existing copy is
  // never replaced). A file of another installation is not copied.
  static void NoteOverLimit(const std::filesystem::path& path, size_t count, size_t limit, LoadMode mode);

  // Strict typed accessors: throw std::runtime_error on any other JSON type.
  static std::u16string String(const nlohmann::ordered_json& value, std::string_view what);
  static std::optional<std::u16string> NullableString(const nlohmann::ordered_json& value, std::string_view what);
  static int32_t Int32(const nlohmann::ordered_json& value, std::string_view what);
  static bool Bool(const nlohmann::ordered_json& value, std::string_view what);
  static int64_t Time(const nlohmann::ordered_json& value, std::string_view what);  // ISO 8601 to UTC ticks
  static const nlohmann::ordered_json& Object(const nlohmann::ordered_json& value, std::string_view what);
};

}  // namespace vastrel
