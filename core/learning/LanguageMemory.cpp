/*
 * Remembers for each lower-case word whether it was confirmed as English or Japanese, and mirrors
 * that map in a JSON file. Remember records a choice and counts repeats, while Get answers from
 * the map unless NeedsTwice holds the entry back. That test is worked out on each call and not
 * stored, so the same entry can be released by a second confirmation. Changes raise version_ once
 * and rewrite the whole file; a merge without save and calls that change nothing do neither,
 * though Clear always does both.
 */
#include "core/learning/LanguageMemory.h"

#include <algorithm>

#include "core/learning/StoreFile.h"
#include "core/session/Log.h"
#include "core/support/JsonWriter.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {
constexpr std::string_view kReadWarning = "英語 / 日本語の学習データを読めませんでした: ";
constexpr std::string_view kSaveWarning = "英語 / 日本語の学習データを保存できませんでした: ";

// An empty word would pass, so Remember checks the length first.
bool AllAsciiLower(std::u16string_view word) {
  return std::all_of(word.begin(), word.end(), [](char16_t c) { return IsAsciiLower(c); });
}
}  // namespace

LanguageMemory::LanguageMemory(std::optional<std::filesystem::path> path, const Clock& clock, LoadMode mode)
    : path_(std::move(path)), clock_(&clock) {
  if (!path_) return;
  StoreFile::Load(*path_, kReadWarning, [&](const nlohmann::ordered_json& doc) {
    OrderedMap<Entry> loaded;
    if (!doc.is_null()) {
      for (const auto& [name, value] : StoreFile::Object(doc, "languages.json").items()) {
        if (value.is_null()) continue;
        StoreFile::Object(value, "languages.json の項目");
        Entry entry;
        // Unknown fields are skipped, and a missing one keeps the value a new Entry starts with.
        for (const auto& [field, v] : value.items()) {
          if (field == "English") entry.English = StoreFile::Bool(v, "English");
          else if (field == "Used") entry.Used.Ticks = StoreFile::Time(v, "Used");
          else if (field == "Count") entry.Count = StoreFile::Int32(v, "Count");
          else if (field == "Explicit") entry.Explicit = StoreFile::Bool(v, "Explicit");
        }
        loaded.Set(ToUtf16(name), entry);
      }
    }
    StoreFile::NoteOverLimit(*path_, loaded.Size(), MaxEntries, mode);
    entries_ = std::move(loaded);
  }, mode, &hold_);
}

// Tells whether an English entry is still waiting for a second confirmation; a Japanese one never
// waits. IsCommonJapanese holds a word back even after an explicit choice, while IsReadableRomaji
// matters for words of up to two letters that were not chosen explicitly. A check that is not set
// counts as no.
bool LanguageMemory::NeedsTwice(std::u16string_view word, const Entry& entry) const {
  if (!entry.English || entry.Count > 1) return false;
  if (IsCommonJapanese && IsCommonJapanese(word)) return true;
  return !entry.Explicit && word.size() <= 2 && IsReadableRomaji && IsReadableRomaji(word);
}

std::optional<bool> LanguageMemory::Get(std::u16string_view word) const {
  const Entry* e = entries_.Find(word);
  if (!e) return std::nullopt;
  // A held-back word looks the same to the caller as an unknown one.
  if (NeedsTwice(word, *e)) return std::nullopt;
  return e->English;
}

void LanguageMemory::Remember(std::u16string_view rawWord, bool english, bool explicitChoice) {
  const std::u16string word = ToLowerInvariant(rawWord);
  // The word is already lower-cased, so "Cat" and "cat" share an entry. Anything but two or more
  // letters a to z leaves the store and its version alone.
  if (word.size() < 2 || !AllAsciiLower(word)) return;
  ++version_;
  const Timestamp now = clock_->UtcNow();
  Entry* e = entries_.Find(word);
  if (e && e->English == english) {
    // This must be read before Count goes up: a waiting entry goes from 1 to 2 below, and
    // NeedsTwice would then say no and the message would be lost.
    const bool heldBack = NeedsTwice(word, *e);
    e->Used = now;
    // A count of 0 or less from the file is treated as 1, so this confirmation makes it 2.
    e->Count = std::max(e->Count, 1) + 1;
    e->Explicit = e->Explicit || explicitChoice;
    if (heldBack) Log::Decision(Log::Text(word) + u"は次から英語にします (2 回目の学習)。");
  } else {
    // A change of language starts over: the old count and explicit mark are dropped, so a word
    // that turns English may have to wait again.
    const Entry fresh{english, now, 1, explicitChoice};
    entries_.Set(word, fresh);
    if (NeedsTwice(word, fresh))
      Log::Decision(Log::Text(word) + u"はローマ字としても読めるので、もう一度英字にして確定したら英語にします (学習)。");
    else
      Log::Decision(Log::Text(word) + u"は次から" + (english ? u"英語" : u"日本語") + u"にします (学習)。");
  }
  if (entries_.Size() > MaxEntries) entries_.TrimOldest(TrimmedEntries, [](const Entry& x) { return x.Used; });
  Save();
}

std::vector<LanguageMemory::Learned> LanguageMemory::Entries() const {
  std::vector<Learned> list;
  list.reserve(entries_.Size());
  entries_.ForEach([&](const std::u16string& w, const Entry& e) {
    // The last field tells whether Get would answer for this word, so waiting entries are listed
    // but marked.
    list.push_back({w, e.English, std::max(e.Count, 1), e.Used, !NeedsTwice(w, e)});
  });
  std::stable_sort(list.begin(), list.end(), [](const Learned& a, const Learned& b) { return a.Used > b.Used; });
  return list;
}

void LanguageMemory::Remove(std::span<const std::u16string> words) {
  bool removed = false;
  // Remove stands to the left of || so that it runs for each word; the other way round, the first
  // hit would stop all later removals.
  for (const auto& w : words) removed = entries_.Remove(w) || removed;
  if (!removed) return;
  ++version_;
  Save();
}

void LanguageMemory::Clear() {
  entries_.Clear();
  ++version_;
  Save();
}

// Without save this counts what would change. Where the languages differ, the newer entry replaces
// the local one whole, and a tie keeps the local one. Where they agree, the two entries are
// combined field by field.
int LanguageMemory::MergeFrom(const LanguageMemory& other, bool save) {
  int count = 0;
  other.entries_.ForEach([&](const std::u16string& word, const Entry& theirs) {
    Entry* mine = entries_.Find(word);
    if (!mine) {
      ++count;
      if (save) entries_.Set(word, theirs);
    } else if (mine->English != theirs.English) {
      if (theirs.Used <= mine->Used) return;
      ++count;
      if (save) *mine = theirs;
    } else if (mine->Count < theirs.Count || mine->Used < theirs.Used || (!mine->Explicit && theirs.Explicit)) {
      ++count;
      if (save) {
        // The larger count is taken, not the sum: 3 and 5 give 5. Merging the same data again
        // therefore finds nothing more to improve and does not inflate the count.
        mine->Count = std::max(mine->Count, theirs.Count);
        mine->Used = std::max(mine->Used, theirs.Used);
        mine->Explicit = mine->Explicit || theirs.Explicit;
      }
    }
  });
  if (save && count > 0) {
    // The store may grow past the limit during the walk and is cut back once here, oldest first.
    entries_.TrimOldest(MaxEntries, [](const Entry& x) { return x.Used; });
    ++version_;
    Save();
  }
  return count;
}

int LanguageMemory::ForgetSince(Timestamp since) {
  std::vector<std::u16string> gone;
  entries_.ForEach([&](const std::u16string& w, const Entry& e) {
    if (e.Used >= since) gone.push_back(w);
  });
  // Remove raises the version and saves once for the whole list, and does neither when the list is
  // empty.
  Remove(gone);
  return static_cast<int>(gone.size());
}

std::string LanguageMemory::ToJson() const {
  // Written directly: a JSON tree with ordered keys would make the save quadratic.
  std::string out = "{";
  out.reserve(entries_.Size() * 96 + 2);
  entries_.ForEach([&](const std::u16string& w, const Entry& e) {
    if (out.size() > 1) out += ',';
    AppendJsonString(out, ToUtf8(w));
    out += e.English ? ":{\"English\":true" : ":{\"English\":false";
    out += ",\"Used\":";
    AppendJsonString(out, e.Used.ToIsoUtc());
    // The count is written as stored, without the minimum of 1 that Entries applies.
    out += ",\"Count\":" + std::to_string(e.Count);
    out += e.Explicit ? ",\"Explicit\":true}" : ",\"Explicit\":false}";
  });
  out += '}';
  return out;
}

void LanguageMemory::Save() const {
  if (!path_) return;
  StoreFile::Save(*path_, ToJson(), kSaveWarning, &hold_);
}

}  // namespace vastrel
