// What one import of the predecessor's data took over (or would take over, in a dry
// run): returned to the application as JSON and kept as the marker "vastrel-import.json".
#pragma once

#include <cstdint>
#include <string>

namespace vastrel {

struct VastrelImportResult {
  bool Found = false;
  std::u16string Source;
  int32_t UserWords = 0;
  int32_t UserWordsDuplicate = 0;
  int32_t EnglishWords = 0;
  int32_t JapaneseWords = 0;
  int32_t Conversions = 0;
  int32_t Translations = 0;
  int32_t Languages = 0;
  int32_t ModelPrefixes = 0;
  int32_t ConfigKeys = 0;

  static VastrelImportResult NotFound(std::u16string source) {
    VastrelImportResult r;
    r.Source = std::move(source);
    return r;
  }
  // Whether anything but duplicates was counted.
  bool Any() const;
  // Compact, pure ASCII: "found", "source", then the nine counts in field order.
  std::string ToJson() const;
  // "VastrelImportResult { Found = True, Source = ..., ..., Any = True }"
  std::string ToString() const;

  bool operator==(const VastrelImportResult&) const = default;
};

}  // namespace vastrel
