// How often the user chose each English translation for a reading ("translations.json"),
// so that earlier choices come first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/learning/OrderedMap.h"
#include "core/learning/StoreFile.h"

namespace vastrel {

class TranslationHistory final {
 public:
  explicit TranslationHistory(std::optional<std::filesystem::path> path, LoadMode mode = LoadMode::Owned);
  TranslationHistory(const TranslationHistory&) = delete;
  TranslationHistory& operator=(const TranslationHistory&) = delete;

  // Highest count first; equal counts in the order the words were first chosen.
  std::vector<std::pair<std::u16string, int32_t>> Get(std::u16string_view reading) const;
  void Remember(std::u16string_view reading, std::u16string_view word);
  int MergeFrom(const TranslationHistory& other, bool save);
  void Clear();
  void Save() const;

  int ReadingCount() const { return static_cast<int>(counts_.Size()); }
  std::string ToJson() const;

 private:
  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  OrderedMap<OrderedMap<int32_t>> counts_;
};

}  // namespace vastrel
