// The conversion text the user last confirmed for each reading ("conversions.json"),
// offered first the next time the reading is converted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/Clock.h"
#include "core/learning/OrderedMap.h"
#include "core/learning/StoreFile.h"
#include "core/learning/Timestamp.h"

namespace vastrel {

class ConversionHistory final {
 public:
  struct Entry {
    std::u16string Text;
    Timestamp Used;
  };
  struct Listed {
    std::u16string Reading;
    std::u16string Text;
    Timestamp Used;
    bool operator==(const Listed&) const = default;
  };

  static constexpr size_t MaxEntries = 5000;
  static constexpr size_t TrimmedEntries = 4500;

  // Without a path the store lives in memory only. Loads the file when it exists.
  explicit ConversionHistory(std::optional<std::filesystem::path> path, const Clock& clock = Clock::System(),
                    LoadMode mode = LoadMode::Owned);
  ConversionHistory(const ConversionHistory&) = delete;
  ConversionHistory& operator=(const ConversionHistory&) = delete;

  std::optional<std::u16string> Get(std::u16string_view reading) const;
  void Remember(std::u16string_view reading, std::u16string_view text);
  void Forget(std::u16string_view reading);
  // Most recently used first; ties in store order.
  std::vector<Listed> Entries() const;
  void Clear();
  // The number of entries of `other` that add to or improve this store; applied only with `save`.
  int MergeFrom(const ConversionHistory& other, bool save);
  int ForgetSince(Timestamp since);
  void Save() const;

  int Count() const { return static_cast<int>(entries_.Size()); }
  int32_t Version() const { return version_; }
  const std::optional<std::filesystem::path>& Path() const { return path_; }

  // The file's text for the current content (compact, pure ASCII).
  std::string ToJson() const;

 private:
  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  const Clock* clock_;
  OrderedMap<Entry> entries_;
  int32_t version_ = 0;
};

}  // namespace vastrel
