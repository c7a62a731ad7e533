// Whether the user wants each Latin-letter word as English or as Japanese
// ("languages.json"), with the needs-twice rule for words that also read as Japanese.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/Clock.h"
#include "core/learning/OrderedMap.h"
#include "core/learning/StoreFile.h"
#include "core/learning/Timestamp.h"

namespace vastrel {

class LanguageMemory final {
 public:
  struct Entry {
    bool English = false;
    Timestamp Used;
    int32_t Count = 0;
    bool Explicit = false;
    bool operator==(const Entry&) const = default;
  };
  struct Learned {
    std::u16string Word;
    bool English = false;
    int32_t Count = 0;
    Timestamp Used;
    bool Active = false;
    bool operator==(const Learned&) const = default;
  };
  using WordTest = std::function<bool(std::u16string_view)>;

  static constexpr size_t MaxEntries = 3000;
  static constexpr size_t TrimmedEntries = 2700;

  explicit LanguageMemory(std::optional<std::filesystem::path> path, const Clock& clock = Clock::System(),
                    LoadMode mode = LoadMode::Owned);
  LanguageMemory(const LanguageMemory&) = delete;
  LanguageMemory& operator=(const LanguageMemory&) = delete;

  // true English, false Japanese; nullopt when unknown or held back by the needs-twice rule.
  // A view of the typed characters: nothing is allocated for words without an entry.
  std::optional<bool> Get(std::u16string_view word) const;
  void Remember(std::u16string_view word, bool english, bool explicitChoice);
  std::vector<Learned> Entries() const;
  void Remove(std::span<const std::u16string> words);
  void Clear();
  int MergeFrom(const LanguageMemory& other, bool save);
  int ForgetSince(Timestamp since);
  void Save() const;

  WordTest IsCommonJapanese;
  WordTest IsReadableRomaji;

  int Count() const { return static_cast<int>(entries_.Size()); }
  int32_t Version() const { return version_; }
  const Entry* Find(std::u16string_view word) const { return entries_.Find(word); }
  std::string ToJson() const;

 private:
  bool NeedsTwice(std::u16string_view word, const Entry& entry) const;

  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  const Clock* clock_;
  OrderedMap<Entry> entries_;
  int32_t version_ = 0;
};

}  // namespace vastrel
