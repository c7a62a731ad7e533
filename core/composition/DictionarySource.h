// The one gate through which the core reads its packaged word lists, and through
// which the user's files of the same name in the data directory extend them.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

// A word sequence that reads nothing until it is enumerated: the packaged words,
// then the user's file of the same name when it exists. Each enumeration reads anew.
class WordSource final {
 public:
  WordSource(std::string name, std::optional<std::filesystem::path> userDirectory)
      : name_(std::move(name)), userDirectory_(std::move(userDirectory)) {}

  // Throws std::logic_error when the packaged file is missing; a user file that exists
  // but cannot be read is logged as a warning after every packaged word.
  void ForEach(const std::function<void(std::u16string&&)>& sink) const;
  std::vector<std::u16string> ToVector() const;

 private:
  std::string name_;
  std::optional<std::filesystem::path> userDirectory_;
};

class DictionarySource final {
 public:
  DictionarySource() = delete;

  // The whole packaged file "Vastrel.dictionaries." + name, decoded by its byte-order
  // mark (UTF-8 without one). Throws std::logic_error "組み込み辞書 <name> が見つかりません。".
  static std::u16string ReadEmbedded(std::string_view name);
  // The same bytes, undecoded; nullopt when the resource is missing.
  static std::optional<std::string_view> EmbeddedBytes(std::string_view name);

  static WordSource Load(std::string name, std::optional<std::filesystem::path> userDirectory);

  // Reads a user's file as text (UTF-8, or by byte-order mark); nullopt when it does not
  // exist, std::runtime_error when it exists and cannot be read.
  static std::optional<std::u16string> ReadUserFile(const std::filesystem::path& path);
};

}  // namespace vastrel
