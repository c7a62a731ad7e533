/*
 * Holds named texts in a sorted map guarded by a mutex and stores them as a JSON object. File
 * loading and Import both go through Parse, which finishes before the map is touched, so bad input
 * leaves the map as it was. Set, Remove and Import change the map under gate_, release it and then
 * call Save, which writes what Export builds from a snapshot.
 */
#include "core/learning/SnippetStore.h"

#include <algorithm>
#include <stdexcept>

#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/JsonWriter.h"
#include "core/support/LenientJson.h"
#include "core/support/Utf.h"

namespace vastrel {

SnippetStore::SnippetStore(std::optional<std::filesystem::path> path) : path_(std::move(path)) {
  if (!path_) return;
  const auto bytes = StoreFile::Read(*path_, "定型文を読めませんでした: ", hold_);
  if (!bytes) return;
  try {
    for (auto& [name, text] : Parse(*bytes)) snippets_[name] = std::move(text);
  } catch (const std::exception& e) {
    Log::Warn(std::string("定型文を読めませんでした: ") + e.what());
    // Kept as a copy, since a later save would replace the file.
    SetAside(*path_);
  }
}

bool SnippetStore::IsValidName(std::u16string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), IsNameChar);
}

std::u16string SnippetStore::NormalizeLineBreaks(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r') {
      // Skips the second half of a CR LF pair, so "a\r\nb" gives one break, not two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out.push_back(u'\n');
    } else if (c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0x0C) {
      out.push_back(u'\n');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Null values, invalid names and empty texts are skipped, but a value of another type refuses the
// whole document. The type is tested before the name, so it counts even under a name that would be
// skipped.
std::vector<SnippetStore::Pair> SnippetStore::Parse(std::string_view json) {
  CheckSettingsFileSize(json, "snippets.json");
  std::string error;
  auto doc = ParseOrderedJsonLenient(json, &error);
  // The parser's message quotes the text around the error: the user's own snippets.
  if (!doc) throw std::runtime_error(Log::RecordText() ? error : "JSON ではありません");
  std::vector<Pair> out;
  // A bare null is read as an empty store.
  if (doc->is_null()) return out;
  if (!doc->is_object()) throw std::runtime_error("定型文のファイルがオブジェクトではありません");
  for (const auto& [key, value] : doc->items()) {
    if (value.is_null()) continue;
    if (!value.is_string()) throw std::runtime_error("定型文 " + Log::TextUtf8(ToUtf16(key)) + " の値が文字列ではありません");
    std::u16string name = ToUtf16(key);
    std::u16string text = NormalizeLineBreaks(ToUtf16(value.get_ref<const std::string&>()));
    if (!IsValidName(name) || text.empty()) continue;
    out.emplace_back(std::move(name), std::move(text));
  }
  return out;
}

int SnippetStore::Count() const {
  std::lock_guard lock(gate_);
  return static_cast<int>(snippets_.size());
}

std::vector<SnippetStore::Pair> SnippetStore::Entries() const {
  std::lock_guard lock(gate_);
  return {snippets_.begin(), snippets_.end()};
}

std::optional<std::u16string> SnippetStore::Get(std::u16string_view name) const {
  std::lock_guard lock(gate_);
  auto it = snippets_.find(std::u16string(name));
  if (it == snippets_.end()) return std::nullopt;
  return it->second;
}

// True means the text is in the map; a failed write is only logged.
bool SnippetStore::Set(std::u16string_view name, std::u16string_view text) {
  if (!IsValidName(name) || text.empty()) return false;
  {
    std::lock_guard lock(gate_);
    snippets_[std::u16string(name)] = NormalizeLineBreaks(text);
  }
  // Must run after gate_ is released: Save reaches Entries, which locks it again, and std::mutex
  // is not recursive.
  Save();
  return true;
}

void SnippetStore::Remove(std::u16string_view name) {
  bool removed;
  {
    std::lock_guard lock(gate_);
    removed = snippets_.erase(std::u16string(name)) > 0;
  }
  if (removed) Save();
}

// Works on a copy from Entries, so gate_ is not held while the JSON is built. The byte order mark
// is added by Save, not here.
std::string SnippetStore::Export() const {
  const auto entries = Entries();
  if (entries.empty()) return "{}";
  std::string out = "{";
  for (size_t i = 0; i < entries.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    AppendJsonString(out, ToUtf8(entries[i].first));
    out += ": ";
    AppendJsonString(out, ToUtf8(entries[i].second));
  }
  return out + "\n}";
}

// Merges: names that the JSON does not mention keep their texts. The result counts the pairs
// taken, including those that replace a text.
int SnippetStore::Import(std::string_view json) {
  const auto pairs = Parse(json);
  {
    std::lock_guard lock(gate_);
    for (const auto& [name, text] : pairs) snippets_[name] = text;
  }
  if (!pairs.empty()) Save();
  return static_cast<int>(pairs.size());
}

void SnippetStore::Save() const {
  if (!path_) return;
  if (!hold_.MaySave(*path_, "定型文を保存しません: ")) return;
  // Taken before Export, so a save that had to wait writes the state as it is after the wait. The
  // order is saveGate_, then gate_ inside Entries.
  std::lock_guard saving(saveGate_);
  std::string error;
  if (!WriteFileAtomic(*path_, "\xEF\xBB\xBF" + Export(), &error)) Log::Warn("定型文を保存できませんでした: " + error);
}

}  // namespace vastrel
