// Which texts the user committed for which readings, how often and how recently
// (a tab-separated text file), for offering them again when a reading is begun.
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

class PhraseHistory final {
 public:
  static constexpr size_t MaxEntries = 3000;
  static constexpr size_t TrimmedEntries = 2700;

  explicit PhraseHistory(std::optional<std::filesystem::path> path, const Clock& clock = Clock::System());
  PhraseHistory(const PhraseHistory&) = delete;
  PhraseHistory& operator=(const PhraseHistory&) = delete;

  int Count() const { return static_cast<int>(entries_.Size()); }
  void Remember(std::u16string_view reading, std::u16string_view text);
  // Texts of pairs whose reading is longer than `prefix` and begins with it: most used
  // first, then most recent, then store order.
  std::vector<std::u16string> StartingWith(std::u16string_view prefix) const;
  std::optional<std::u16string> ReadingOf(std::u16string_view text, std::u16string_view typed) const;
  void Clear();
  int ForgetSince(Timestamp since);
  void Save() const;

  // Count and last use of a pair, for inspection.
  struct Use {
    int32_t Count = 1;
    Timestamp Last;
    bool operator==(const Use&) const = default;
  };
  std::optional<Use> Find(std::u16string_view reading, std::u16string_view text) const;

 private:
  struct Entry {
    std::u16string Reading;
    std::u16string Text;
    Use Value;
  };
  static std::u16string Key(std::u16string_view reading, std::u16string_view text);

  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  const Clock* clock_;
  OrderedMap<Entry> entries_;
};

}  // namespace vastrel
