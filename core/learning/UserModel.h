// How often input beginning with each three-to-six-letter prefix ended up as Japanese
// or as English ("model.json"). Carried over by the predecessor import.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/Clock.h"
#include "core/learning/OrderedMap.h"
#include "core/learning/StoreFile.h"
#include "core/learning/Timestamp.h"

namespace vastrel {

class UserModel final {
 public:
  struct PrefixStats {
    int32_t Japanese = 0;
    int32_t English = 0;
    Timestamp LastUsed;
    bool operator==(const PrefixStats&) const = default;
  };
  enum class SessionOutcome : int32_t { JapaneseAccepted = 0, JapaneseRejected = 1, StayedAccepted = 2, StayedRejected = 3 };
  // One contribution to the language scorer.
  struct Contribution {
    std::u16string Source;
    int32_t Japanese = 0;
    int32_t English = 0;
    std::u16string Reason;
    bool operator==(const Contribution&) const = default;
  };

  static constexpr size_t MinPrefixLength = 3;
  static constexpr size_t MaxPrefixLength = 6;
  static constexpr size_t MaxEntries = 5000;
  static constexpr size_t TrimmedEntries = 4500;
  static constexpr int32_t MaxCount = 1000;

  explicit UserModel(std::optional<std::filesystem::path> path, const Clock& clock = Clock::System(),
                    LoadMode mode = LoadMode::Owned);
  UserModel(const UserModel&) = delete;
  UserModel& operator=(const UserModel&) = delete;

  static std::optional<std::u16string> PrefixKey(std::u16string_view letters);
  std::optional<PrefixStats> Get(std::u16string_view prefix) const;
  int Count() const;
  void Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const;
  void Learn(std::u16string_view letters, SessionOutcome outcome, bool decidedEnglish);
  void Reset();
  int MergeFrom(const UserModel& other, bool save);
  void Save();

  std::string ToJson() const;

 private:
  void Load(LoadMode mode);
  void TrimIfNeeded();  // with the lock held
  static std::string Serialize(const OrderedMap<PrefixStats>& prefixes);

  mutable std::mutex gate_;
  // Held across a whole save, so saves run one at a time and the newest copy is written last;
  // the store's own lock is held only while copying.
  std::mutex saveGate_;
  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  const Clock* clock_;
  OrderedMap<PrefixStats> prefixes_;
  bool dirty_ = false;
};

}  // namespace vastrel
