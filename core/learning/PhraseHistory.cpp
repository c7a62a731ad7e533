/*
 * Keeps pairs of reading and text in an ordered map and mirrors them to a UTF-8 file with one
 * tab-separated line per pair. The constructor reads the file leniently, line by line; from then
 * on queries are answered from the map, and a change to it rewrites the whole file through Save.
 * Remember counts a use and stamps it with the clock, and those two values decide the order of
 * StartingWith, while the time alone decides what is trimmed. Without a path the history lives in
 * memory only.
 */
#include "core/learning/PhraseHistory.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

template <typename T>
std::optional<T> ParseInteger(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so "+7" must lose its sign first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The number has to fill the whole field: "7x", an empty field and a value out of range for T
  // all give nullopt.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

// Returns one field more than there are separators, so an empty line yields a single empty field.
// The views point into the text behind `line`.
std::vector<std::string_view> Split(std::string_view line, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = line.find(sep, start);
    out.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace

// The clock is kept by pointer and must outlive the history.
PhraseHistory::PhraseHistory(std::optional<std::filesystem::path> path, const Clock& clock)
    : path_(std::move(path)), clock_(&clock) {
  if (!path_) return;
  const auto bytes = StoreFile::Read(*path_, "予測変換の学習データを読めませんでした: ", hold_);
  if (!bytes) return;
  try {
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    for (std::string_view line : Split(text, '\n')) {
      if (line.ends_with('\r')) line.remove_suffix(1);
      const auto fields = Split(line, '\t');
      if (fields.size() < 4 || fields[0].empty() || fields[1].empty()) continue;
      const auto count = ParseInteger<int32_t>(fields[2]);
      const auto ticks = ParseInteger<int64_t>(fields[3]);
      if (!count || !ticks) continue;
      // Counts below 1 are raised, so 0 and -5 both load as one use.
      Entry e{ToUtf16(fields[0]), ToUtf16(fields[1]), {std::max(*count, 1), Timestamp{*ticks}}};
      const std::u16string key = Key(e.Reading, e.Text);
      // A pair met again replaces the earlier one: the last line wins, in the first one's place.
      entries_.Set(key, std::move(e));
    }
    // Loading trims nothing; the next pair that Remember accepts does.
    StoreFile::NoteOverLimit(*path_, entries_.Size(), MaxEntries, LoadMode::Owned);
  } catch (const std::exception& e) {
    // Drops the lines read before the failure, so a half-loaded history is not used.
    entries_.Clear();
    Log::Warn(std::string("予測変換の学習データを読めませんでした: ") + e.what());
  }
}

// Stored texts hold no tab, so the last tab in a key marks where the text begins and two different
// pairs cannot share a key.
std::u16string PhraseHistory::Key(std::u16string_view reading, std::u16string_view text) {
  return std::u16string(reading) + u'\t' + std::u16string(text);
}

std::optional<PhraseHistory::Use> PhraseHistory::Find(std::u16string_view reading, std::u16string_view text) const {
  const Entry* e = entries_.Find(Key(reading, text));
  if (!e) return std::nullopt;
  return e->Value;
}

void PhraseHistory::Remember(std::u16string_view reading, std::u16string_view text) {
  // A tab or newline in the text would break up its line in the file.
  if (reading.size() < 3 || text.empty() || text == reading || text.find_first_of(u"\t\n") != std::u16string_view::npos)
    return;
  const std::u16string key = Key(reading, text);
  if (Entry* e = entries_.Find(key)) {
    if (e->Value.Count < INT32_MAX) ++e->Value.Count;
    e->Value.Last = clock_->UtcNow();
  } else {
    entries_.Set(key, Entry{std::u16string(reading), std::u16string(text), {1, clock_->UtcNow()}});
  }
  // Cutting 3001 entries down to 2700 leaves room for 300 new pairs before the next trim.
  if (entries_.Size() > MaxEntries) entries_.TrimOldest(TrimmedEntries, [](const Entry& e) { return e.Value.Last; });
  Save();
}

std::vector<std::u16string> PhraseHistory::StartingWith(std::u16string_view prefix) const {
  std::vector<const Entry*> found;
  entries_.ForEach([&](const std::u16string&, const Entry& e) {
    if (e.Reading.size() > prefix.size() && e.Reading.starts_with(prefix)) found.push_back(&e);
  });
  std::stable_sort(found.begin(), found.end(), [](const Entry* a, const Entry* b) {
    if (a->Value.Count != b->Value.Count) return a->Value.Count > b->Value.Count;
    return a->Value.Last > b->Value.Last;
  });
  std::vector<std::u16string> texts;
  texts.reserve(found.size());
  for (const Entry* e : found) texts.push_back(e->Text);
  return texts;
}

std::optional<std::u16string> PhraseHistory::ReadingOf(std::u16string_view text, std::u16string_view typed) const {
  std::optional<std::u16string> result;
  entries_.ForEach([&](const std::u16string&, const Entry& e) {
    // The walk goes on after a match, so `!result` is what keeps the first one in store order.
    if (!result && e.Text == text && e.Reading.starts_with(typed)) result = e.Reading;
  });
  return result;
}

void PhraseHistory::Clear() {
  entries_.Clear();
  Save();
}

int PhraseHistory::ForgetSince(Timestamp since) {
  // Keys are gathered first so that the map does not change while ForEach walks it.
  std::vector<std::u16string> gone;
  entries_.ForEach([&](const std::u16string& key, const Entry& e) {
    if (e.Value.Last >= since) gone.push_back(key);
  });
  if (gone.empty()) return 0;
  for (const auto& k : gone) entries_.Remove(k);
  Save();
  return static_cast<int>(gone.size());
}

void PhraseHistory::Save() const {
  if (!path_ || !hold_.MaySave(*path_, "予測変換の学習データを保存しません: ")) return;
  std::string out = "\xEF\xBB\xBF";
  entries_.ForEach([&](const std::u16string&, const Entry& e) {
    out += ToUtf8(e.Reading) + '\t' + ToUtf8(e.Text) + '\t' + std::to_string(e.Value.Count) + '\t' +
           std::to_string(e.Value.Last.Ticks) + '\n';
  });
  std::string error;
  if (!WriteFileAtomic(*path_, out, &error)) Log::Warn("予測変換の学習データを保存できませんでした: " + error);
}

}  // namespace vastrel
