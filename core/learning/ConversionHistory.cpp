/*
 * Keeps one confirmed text per reading in a map that mirrors a JSON file. The constructor fills
 * the map through StoreFile::Load, Get answers from memory, and a change goes to the map first,
 * then raises version_, then calls Save, which rewrites the whole file from ToJson. Calls that
 * change nothing leave both the version and the file alone, except Clear, which counts even on an
 * empty store. The Used time decides which entries trimming drops, which side wins a merge and
 * what ForgetSince removes.
 */
#include "core/learning/ConversionHistory.h"

#include <algorithm>

#include "core/learning/StoreFile.h"
#include "core/support/JsonWriter.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {
constexpr std::string_view kReadWarning = "変換の学習データを読めませんでした: ";
constexpr std::string_view kSaveWarning = "変換の学習データを保存できませんでした: ";
}  // namespace

ConversionHistory::ConversionHistory(std::optional<std::filesystem::path> path, const Clock& clock, LoadMode mode)
    : path_(std::move(path)), clock_(&clock) {
  if (!path_) return;
  StoreFile::Load(*path_, kReadWarning, [&](const nlohmann::ordered_json& doc) {
    // Entries gather in a local map and reach entries_ after the whole document has been read, so
    // a wrong type halfway through leaves the store empty and not half filled.
    OrderedMap<Entry> loaded;
    if (!doc.is_null()) {
      for (const auto& [name, value] : StoreFile::Object(doc, "conversions.json").items()) {
        // A member without a record, or without a text, cannot be offered: skip it.
        if (value.is_null()) continue;
        StoreFile::Object(value, "conversions.json の項目");
        Entry entry;
        std::optional<std::u16string> text;
        for (const auto& [field, v] : value.items()) {
          if (field == "Text") text = StoreFile::NullableString(v, "Text");
          else if (field == "Used") entry.Used.Ticks = StoreFile::Time(v, "Used");
        }
        std::u16string reading = ToUtf16(name);
        // The length is in UTF-16 units, so a one-character kana reading is dropped here even
        // though Remember accepts it.
        if (reading.size() < 2 || !text || text->empty()) continue;
        entry.Text = std::move(*text);
        loaded.Set(reading, std::move(entry));
      }
    }
    StoreFile::NoteOverLimit(*path_, loaded.Size(), MaxEntries, mode);
    entries_ = std::move(loaded);
  }, mode, &hold_);
}

std::optional<std::u16string> ConversionHistory::Get(std::u16string_view reading) const {
  const Entry* e = entries_.Find(reading);
  if (!e) return std::nullopt;
  return e->Text;
}

void ConversionHistory::Remember(std::u16string_view reading, std::u16string_view text) {
  if (reading.empty() || text.empty()) return;
  entries_.Set(reading, Entry{std::u16string(text), clock_->UtcNow()});
  // Cutting below the limit keeps trimming rare: entry 5001 cuts the store to 4500, and 501 more
  // new readings are needed before the next cut.
  if (entries_.Size() > MaxEntries) entries_.TrimOldest(TrimmedEntries, [](const Entry& e) { return e.Used; });
  ++version_;
  Save();
}

void ConversionHistory::Forget(std::u16string_view reading) {
  if (!entries_.Remove(reading)) return;
  ++version_;
  Save();
}

std::vector<ConversionHistory::Listed> ConversionHistory::Entries() const {
  std::vector<Listed> list;
  list.reserve(entries_.Size());
  entries_.ForEach([&](const std::u16string& k, const Entry& e) { list.push_back({k, e.Text, e.Used}); });
  std::stable_sort(list.begin(), list.end(), [](const Listed& a, const Listed& b) { return a.Used > b.Used; });
  return list;
}

void ConversionHistory::Clear() {
  entries_.Clear();
  ++version_;
  Save();
}

int ConversionHistory::MergeFrom(const ConversionHistory& other, bool save) {
  int count = 0;
  other.entries_.ForEach([&](const std::u16string& reading, const Entry& theirs) {
    if (const Entry* mine = entries_.Find(reading)) {
      // On equal times the local entry stays. A newer entry with the same text is not taken
      // either, so the local Used time does not move.
      if (mine->Used >= theirs.Used) return;
      if (mine->Text == theirs.Text) return;
    }
    ++count;
    if (save) entries_.Set(reading, theirs);
  });
  if (save && count > 0) {
    // Unlike Remember, a merge trims to the limit itself. The count was taken before this, so it
    // can include entries that the trim drops again.
    entries_.TrimOldest(MaxEntries, [](const Entry& e) { return e.Used; });
    ++version_;
    Save();
  }
  return count;
}

int ConversionHistory::ForgetSince(Timestamp since) {
  // Keys are copied out first so that the map does not change while ForEach walks it.
  std::vector<std::u16string> gone;
  entries_.ForEach([&](const std::u16string& k, const Entry& e) {
    if (e.Used >= since) gone.push_back(k);
  });
  for (const auto& k : gone) entries_.Remove(k);
  if (!gone.empty()) {
    ++version_;
    Save();
  }
  return static_cast<int>(gone.size());
}

std::string ConversionHistory::ToJson() const {
  // Written directly: a JSON tree with ordered keys would make the save quadratic.
  std::string out = "{";
  out.reserve(entries_.Size() * 96 + 2);
  entries_.ForEach([&](const std::u16string& reading, const Entry& e) {
    // The opening brace is one character, so a longer string means a member is already there and
    // needs a comma.
    if (out.size() > 1) out += ',';
    AppendJsonString(out, ToUtf8(reading));
    out += ":{\"Text\":";
    AppendJsonString(out, ToUtf8(e.Text));
    out += ",\"Used\":";
    AppendJsonString(out, e.Used.ToIsoUtc());
    out += '}';
  });
  out += '}';
  return out;
}

void ConversionHistory::Save() const {
  if (!path_) return;
  StoreFile::Save(*path_, ToJson(), kSaveWarning, &hold_);
}

}  // namespace vastrel
