/*
 * Learns from finished input whether a prefix tends to be Japanese or English and turns the counts
 * into score contributions. Learn stores under the key from PrefixKey and only marks the model
 * dirty; Save writes it out later. Evaluate looks up the longest stored prefix of the letters
 * typed so far. gate_ guards prefixes_ and dirty_, while saveGate_ puts saves in sequence and is
 * taken before gate_, so Save must not be called with gate_ held.
 */
#include "core/learning/UserModel.h"

#include <algorithm>

#include "core/learning/StoreFile.h"
#include "core/support/JsonWriter.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {
constexpr std::string_view kReadWarning = "model.json を読み込めなかったため学習データなしで開始します: ";
constexpr std::string_view kSaveWarning = "model.json を保存できませんでした: ";
}  // namespace

UserModel::UserModel(std::optional<std::filesystem::path> path, const Clock& clock, LoadMode mode)
    : path_(std::move(path)), clock_(&clock) {
  Load(mode);
}

// Gives the key for learned input: the first six letters at most, or nullopt if there are fewer
// than three or if a character is not a lowercase ASCII letter. The whole input is checked before
// it is cut, so "abcdef1" gives no key although its first six letters are fine.
std::optional<std::u16string> UserModel::PrefixKey(std::u16string_view letters) {
  if (letters.size() < MinPrefixLength) return std::nullopt;
  for (char16_t c : letters)
    if (!IsAsciiLower(c)) return std::nullopt;
  return std::u16string(letters.substr(0, MaxPrefixLength));
}

void UserModel::Load(LoadMode mode) {
  if (!path_) return;
  StoreFile::Load(*path_, kReadWarning, [&](const nlohmann::ordered_json& doc) {
    if (doc.is_null()) return;
    OrderedMap<PrefixStats> loaded;
    for (const auto& [member, value] : StoreFile::Object(doc, "model.json").items()) {
      if (member == "version") {
        // The version must be an int32 or null, but its value is not used.
        if (!value.is_null()) StoreFile::Int32(value, "version");
      } else if (member == "prefixes" && !value.is_null()) {
        for (const auto& [name, record] : StoreFile::Object(value, "prefixes").items()) {
          if (record.is_null()) continue;
          PrefixStats stats;
          for (const auto& [field, v] : StoreFile::Object(record, "prefixes の項目").items()) {
            if (field == "japanese") stats.Japanese = StoreFile::Int32(v, "japanese");
            else if (field == "english") stats.English = StoreFile::Int32(v, "english");
            else if (field == "lastUsed") stats.LastUsed.Ticks = StoreFile::Time(v, "lastUsed");
          }
          const std::u16string prefix = ToUtf16(name);
          // Drops keys Learn could not have made: "Abc" and "ab" give nullopt, and "abcdefg" is
          // cut to "abcdef" and so differs. The record's fields have been read by then, so a bad
          // value in a dropped record still counts against the file.
          if (PrefixKey(prefix) != prefix) continue;
          loaded.Set(prefix, stats);
        }
      }
    }
    // Nothing is trimmed on load; that waits for the next Learn or applied merge.
    StoreFile::NoteOverLimit(*path_, loaded.Size(), MaxEntries, mode);
    std::lock_guard lock(gate_);
    prefixes_ = std::move(loaded);
  }, mode, &hold_);
}

std::optional<UserModel::PrefixStats> UserModel::Get(std::u16string_view prefix) const {
  std::lock_guard lock(gate_);
  const PrefixStats* s = prefixes_.Find(prefix);
  if (!s) return std::nullopt;
  return *s;
}

int UserModel::Count() const {
  std::lock_guard lock(gate_);
  return static_cast<int>(prefixes_.Size());
}

// Appends at most one contribution, from the longest stored prefix. For "kantan" it tries kantan,
// kanta, kant and kan, and stops at the first one found.
void UserModel::Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const {
  if (letters.size() < MinPrefixLength) return;
  std::lock_guard lock(gate_);
  for (size_t n = std::min(letters.size(), MaxPrefixLength); n >= MinPrefixLength; --n) {
    const std::u16string_view prefix = letters.substr(0, n);
    const PrefixStats* s = prefixes_.Find(prefix);
    if (!s) continue;
    // Widened to 64 bits because a file may hold counts near the int32 limit, where 2 * j or 3 * e
    // would overflow.
    const int64_t j = s->Japanese, e = s->English;
    // For 5/1, a = 10 - 3 = 7, so Japanese wins; for 1/2, b = 4 - 1 = 3, so English wins; for 2/1,
    // a = 1 and b = 0, so neither speaks. Both thresholds can be met, as with 14/8 (a = 4, b = 2),
    // and then the Japanese branch is taken because it comes first.
    const int64_t a = 2 * j - 3 * e, b = 2 * e - j;
    const std::u16string counts = u" (" + ToUtf16(std::to_string(j)) + u"/" + ToUtf16(std::to_string(e)) + u")";
    if (a >= 4) {
      output.push_back({u"User", static_cast<int32_t>(std::min<int64_t>(a / 2 + 2, 4)), 0,
                        u"「" + std::u16string(prefix) + u"」は日本語として使われてきた" + counts});
    } else if (b >= 2) {
      // Three points for each step of b, up to 10: b = 2 gives 6, b = 3 gives 9, and b = 4 would
      // give 12 but is cut to 10.
      output.push_back({u"User", 0, static_cast<int32_t>(std::min<int64_t>(3 * b, 10)),
                        u"「" + std::u16string(prefix) + u"」は英語として使われてきた" + counts});
    }
    // Ends the search even if neither threshold was met: undecided counts for a long prefix are
    // not overruled by a shorter one.
    return;
  }
}

void UserModel::Learn(std::u16string_view letters, SessionOutcome outcome, bool decidedEnglish) {
  const auto prefix = PrefixKey(letters);
  if (!prefix) return;
  std::lock_guard lock(gate_);
  PrefixStats* s = prefixes_.Find(*prefix);
  if (!s) {
    // Text that merely stayed as typed, with no decision for English, is too weak to create an
    // entry; it still counts for a prefix already known.
    if (outcome == SessionOutcome::StayedAccepted && !decidedEnglish) return;
    s = &prefixes_.Set(*prefix, PrefixStats{});
  }
  // A rejection weighs more than an acceptance: it adds 2 to the other side and takes 1 from its
  // own, down to 0. From 2/1, JapaneseRejected gives 1/3.
  switch (outcome) {
    case SessionOutcome::JapaneseAccepted: s->Japanese += 1; break;
    case SessionOutcome::JapaneseRejected:
      s->English += 2;
      s->Japanese = std::max(s->Japanese - 1, 0);
      break;
    case SessionOutcome::StayedAccepted: s->English += 1; break;
    case SessionOutcome::StayedRejected:
      s->Japanese += 2;
      s->English = std::max(s->English - 1, 0);
      break;
  }
  s->Japanese = std::min(s->Japanese, MaxCount);
  s->English = std::min(s->English, MaxCount);
  // Set before the trim, which picks entries by this time.
  s->LastUsed = clock_->UtcNow();
  dirty_ = true;
  // Last, because the trim may remove entries and s must not be used after it.
  TrimIfNeeded();
}

void UserModel::Reset() {
  {
    std::lock_guard lock(gate_);
    prefixes_.Clear();
    dirty_ = true;
  }
  Save();
}

// Raises each field to the larger of the two sides and returns how many prefixes are new or would
// change. A dry run counts the same prefixes without changing them.
int UserModel::MergeFrom(const UserModel& other, bool save) {
  // The other model is copied under its own lock, which is released before this one's is taken.
  // Holding both could deadlock when two models merge into each other, or when a model is merged
  // with itself.
  std::vector<std::pair<std::u16string, PrefixStats>> theirs;
  {
    std::lock_guard lock(other.gate_);
    other.prefixes_.ForEach([&](const std::u16string& k, const PrefixStats& s) { theirs.emplace_back(k, s); });
  }
  int count = 0;
  {
    std::lock_guard lock(gate_);
    for (const auto& [prefix, t] : theirs) {
      PrefixStats* mine = prefixes_.Find(prefix);
      // Skipped only if all three fields are at least as large here; a later LastUsed alone is
      // enough to count.
      if (mine && mine->Japanese >= t.Japanese && mine->English >= t.English && mine->LastUsed >= t.LastUsed) continue;
      ++count;
      if (!save) continue;
      if (!mine) {
        prefixes_.Set(prefix, t);
      } else {
        mine->Japanese = std::max(mine->Japanese, t.Japanese);
        mine->English = std::max(mine->English, t.English);
        mine->LastUsed = std::max(mine->LastUsed, t.LastUsed);
      }
    }
    if (save && count > 0) {
      TrimIfNeeded();
      dirty_ = true;
    }
  }
  if (save && count > 0) Save();
  return count;
}

void UserModel::TrimIfNeeded() {
  if (prefixes_.Size() > MaxEntries)
    prefixes_.TrimOldest(TrimmedEntries, [](const PrefixStats& s) { return s.LastUsed; });
}

std::string UserModel::Serialize(const OrderedMap<PrefixStats>& prefixes) {
  // Written directly (in the indented form of the JSON writer): a JSON tree with ordered
  // keys would make the save quadratic.
  std::string out = "{\n  \"version\": 1,\n  \"prefixes\": ";
  if (prefixes.Empty()) return out + "{}\n}";
  out += '{';
  bool first = true;
  prefixes.ForEach([&](const std::u16string& k, const PrefixStats& s) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    AppendJsonString(out, ToUtf8(k));
    out += ": {\n      \"japanese\": " + std::to_string(s.Japanese) + ",\n      \"english\": " +
           std::to_string(s.English) + ",\n      \"lastUsed\": ";
    AppendJsonString(out, s.LastUsed.ToIsoUtc());
    out += "\n    }";
  });
  return out + "\n  }\n}";
}

std::string UserModel::ToJson() const {
  std::lock_guard lock(gate_);
  return Serialize(prefixes_);
}

// Writes a copy of the current state if something changed since the last successful save.
void UserModel::Save() {
  if (!path_) return;
  std::lock_guard saving(saveGate_);
  OrderedMap<PrefixStats> copy;
  {
    std::lock_guard lock(gate_);
    if (!dirty_) return;
    copy = prefixes_;
    // Cleared together with the copy under one lock, so a Learn during the write sets it again and
    // the next Save picks that change up.
    dirty_ = false;
  }
  // Written outside the store's lock, so a slow disk never holds up a key.
  if (!StoreFile::Save(*path_, Serialize(copy), kSaveWarning, &hold_)) {
    std::lock_guard lock(gate_);
    // The copy did not reach the disk, so the model stays dirty and a later Save tries again.
    dirty_ = true;
  }
}

}  // namespace vastrel
