// The user's snippets ("snippets.json"): named texts that Tab completion offers when
// their name, or the reading of their name, is typed.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/learning/StoreFile.h"

namespace vastrel {

class SnippetStore final {
 public:
  using Pair = std::pair<std::u16string, std::u16string>;

  explicit SnippetStore(std::optional<std::filesystem::path> path);
  SnippetStore(const SnippetStore&) = delete;
  SnippetStore& operator=(const SnippetStore&) = delete;

  int Count() const;
  // Sorted by name, ordinal.
  std::vector<Pair> Entries() const;
  std::optional<std::u16string> Get(std::u16string_view name) const;
  static bool IsNameChar(char16_t c) { return c >= 0x21 && c <= 0x7E && c != u';'; }
  static bool IsValidName(std::u16string_view name);
  bool Set(std::u16string_view name, std::u16string_view text);
  void Remove(std::u16string_view name);
  std::string Export() const;
  // Throws std::runtime_error on malformed JSON, before any change.
  int Import(std::string_view json);
  // The reading rules applied to a JSON text, in member order (a repeated name at its
  // first place with its last text). Throws std::runtime_error on malformed JSON.
  static std::vector<Pair> Parse(std::string_view json);
  void Save() const;

  static std::u16string NormalizeLineBreaks(std::u16string_view text);

 private:
  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  mutable std::mutex gate_;
  // Held across a whole save, so concurrent saves publish the newest content last.
  mutable std::mutex saveGate_;
  std::map<std::u16string, std::u16string> snippets_;  // ordinal order of UTF-16 units
};

}  // namespace vastrel
