/*
 * Counts how often a conversion or a language choice is used and hands the word to the Register
 * callback once it has proved itself. RecordConversion and RecordLanguage filter the input and
 * drop the counters of rival choices, CountUse updates the counter, and TryRegister checks the
 * thresholds and asks the callback. Counters, registered entries and ignored words are matched
 * through the text built by Key, and a registered or ignored word is no longer counted. The
 * constructor reads the state from one JSON file and Save rewrites it whole after a change.
 * Without Register nothing is counted.
 */
#include "core/learning/AutoDictionary.h"

#include <algorithm>

#include "core/learning/StoreFile.h"
#include "core/session/Log.h"
#include "core/support/JsonWriter.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {
constexpr std::string_view kReadWarning = "自動登録のデータを読めませんでした: ";
constexpr std::string_view kSaveWarning = "自動登録のデータを保存できませんでした: ";

// Hiragana U+3041 to U+3096 lie 0x60 below their katakana, so か (U+304B) becomes カ (U+30AB). The
// mark ー is shared by both scripts and stays.
std::u16string ToKatakana(std::u16string_view hiragana) {
  std::u16string out(hiragana);
  for (auto& c : out)
    if (c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);
  return out;
}

bool IsControlOrSpace(char32_t c) {
  return IsWhiteSpace(c) || GeneralCategory(c) == 15 /* Cc */;
}
}  // namespace

// Only the address of the clock is kept, so the clock must outlive this object. Without a path the
// state lives in memory and Save does nothing.
AutoDictionary::AutoDictionary(std::optional<std::filesystem::path> path, const Clock& clock)
    : path_(std::move(path)), clock_(&clock) {
  if (!path_) return;
  StoreFile::Load(*path_, kReadWarning, [&](const nlohmann::ordered_json& doc) {
    if (doc.is_null()) return;
    OrderedMap<Counter> counters;
    std::vector<RegisteredEntry> registered;
    std::vector<std::u16string> ignored;
    // Members may come in any order, unknown ones are passed over and null counts as absent. A
    // counter field that is missing keeps its default.
    for (const auto& [member, value] : StoreFile::Object(doc, "autodict.json").items()) {
      if (value.is_null()) continue;
      if (member == "Counters") {
        for (const auto& [key, c] : StoreFile::Object(value, "Counters").items()) {
          if (c.is_null()) continue;
          Counter counter;
          for (const auto& [field, v] : StoreFile::Object(c, "Counters の項目").items()) {
            if (field == "Count") counter.Count = StoreFile::Int32(v, "Count");
            else if (field == "Explicit") counter.Explicit = StoreFile::Int32(v, "Explicit");
            else if (field == "Last") counter.Last.Ticks = StoreFile::Time(v, "Last");
            else if (field == "Days" && !v.is_null()) {
              if (!v.is_array()) throw std::runtime_error("Days は配列ではありません");
              for (const auto& d : v) counter.Days.push_back(ToUtf8(StoreFile::String(d, "Days")));
            }
          }
          counters.Set(ToUtf16(key), std::move(counter));
        }
      } else if (member == "Registered") {
        if (!value.is_array()) throw std::runtime_error("Registered は配列ではありません");
        for (const auto& r : value) {
          RegisteredEntry entry;
          for (const auto& [field, v] : StoreFile::Object(r, "Registered").items()) {
            if (field == "Kind") entry.Kind = static_cast<AutoWordKind>(StoreFile::Int32(v, "Kind"));
            else if (field == "Reading") entry.Reading = StoreFile::NullableString(v, "Reading").value_or(u"");
            else if (field == "Word") entry.Word = StoreFile::NullableString(v, "Word").value_or(u"");
            else if (field == "Added") entry.Added.Ticks = StoreFile::Time(v, "Added");
          }
          registered.push_back(std::move(entry));
        }
      } else if (member == "Ignored") {
        if (!value.is_array()) throw std::runtime_error("Ignored は配列ではありません");
        for (const auto& k : value) ignored.push_back(StoreFile::String(k, "Ignored"));
      }
    }
    StoreFile::NoteOverLimit(*path_, counters.Size(), MaxCounters, LoadMode::Owned);
    // The members are replaced only after the whole document has been read, so an exception
    // partway leaves no half-loaded state.
    counters_ = std::move(counters);
    registered_ = std::move(registered);
    ignored_ = std::move(ignored);
  }, LoadMode::Owned, &hold_);
}

// Gives for example "w", tab, かな, tab, 仮名 for a word, and just the letter and the word for the
// other kinds, whose reading is ignored. These keys are stored in the file, so changing the layout
// would cut old counters and ignored words off from new uses.
std::u16string AutoDictionary::Key(AutoWordKind kind, std::u16string_view reading, std::u16string_view word) {
  switch (kind) {
    case AutoWordKind::Word: return u"w\t" + std::u16string(reading) + u"\t" + std::u16string(word);
    case AutoWordKind::English: return u"e\t" + std::u16string(word);
    default: return u"j\t" + std::u16string(word);
  }
}

// Lengths are in UTF-16 units. Refusing blanks and control characters also keeps tabs out of the
// word, which Key and RegisteredLines use as separator.
bool AutoDictionary::IsWordCandidate(std::u16string_view reading, std::u16string_view word) {
  if (reading.size() < 2 || reading.size() > MaxReadingLength || word.empty() || word.size() > MaxWordLength)
    return false;
  for (char16_t c : reading)
    if (!((c >= 0x3041 && c <= 0x3096) || c == 0x30FC)) return false;
  for (size_t i = 0; i < word.size();) {
    size_t n = 1;
    if (IsControlOrSpace(ScalarAt(word, i, &n))) return false;
    i += n;
  }
  // A word that merely repeats the reading in hiragana or katakana, such as かな or カナ for かな, is no
  // candidate.
  return word != reading && word != ToKatakana(reading);
}

bool AutoDictionary::IsRegisteredKey(std::u16string_view key) const {
  return std::any_of(registered_.begin(), registered_.end(),
                     [&](const RegisteredEntry& e) { return Key(e.Kind, e.Reading, e.Word) == key; });
}

bool AutoDictionary::IsIgnoredKey(std::u16string_view key) const {
  return std::find(ignored_.begin(), ignored_.end(), key) != ignored_.end();
}

std::optional<AutoWord> AutoDictionary::RecordConversion(std::u16string_view reading, std::u16string_view word,
                                                         bool explicitChoice, bool inDictionary) {
  // An unset Enabled means recording is on.
  if ((Enabled && !Enabled()) || !IsWordCandidate(reading, word)) return std::nullopt;
  const std::u16string key = Key(AutoWordKind::Word, reading, word);
  if (inDictionary) {
    if (counters_.Remove(key)) Save();
    return std::nullopt;
  }
  // Choosing one word resets the others of the same reading. The closing tab keeps the prefix for
  // かな from matching keys of かなり.
  const std::u16string prefix = u"w\t" + std::u16string(reading) + u"\t";
  bool changed = false;
  // Remove stands before the || so that it runs for each rival; the other way round it would be
  // skipped after the first success.
  for (const auto& k : counters_.Keys())
    if (k != key && k.starts_with(prefix)) changed = counters_.Remove(k) || changed;
  return CountUse(AutoWord{AutoWordKind::Word, std::u16string(reading), std::u16string(word)}, key, explicitChoice,
                  changed);
}

// Lower-casing comes first, so Code and code share a counter. Choosing one language removes the
// counter of the other.
std::optional<AutoWord> AutoDictionary::RecordLanguage(std::u16string_view rawWord, bool english, bool explicitChoice) {
  const std::u16string word = ToLowerInvariant(rawWord);
  if ((Enabled && !Enabled()) || word.size() < MinLetters || word.size() > MaxWordLength ||
      !std::all_of(word.begin(), word.end(), [](char16_t c) { return IsAsciiLower(c); }))
    return std::nullopt;
  const AutoWordKind kind = english ? AutoWordKind::English : AutoWordKind::Japanese;
  const AutoWordKind other = english ? AutoWordKind::Japanese : AutoWordKind::English;
  const bool changed = counters_.Remove(Key(other, word, word));
  return CountUse(AutoWord{kind, word, word}, Key(kind, word, word), explicitChoice, changed);
}

std::optional<AutoWord> AutoDictionary::CountUse(const AutoWord& word, const std::u16string& key, bool explicitChoice,
                                                 bool changed) {
  // The caller may already have removed rival counters, so that change is saved even though this
  // use is not counted.
  if (!Register || IsIgnoredKey(key) || IsRegisteredKey(key)) {
    if (changed) Save();
    return std::nullopt;
  }
  Counter* counter = counters_.Find(key);
  if (!counter) counter = &counters_.Set(key, Counter{});
  ++counter->Count;
  if (explicitChoice) ++counter->Explicit;
  counter->Last = clock_->UtcNow();
  const std::string today = clock_->Today();
  if (std::find(counter->Days.begin(), counter->Days.end(), today) == counter->Days.end()) {
    counter->Days.push_back(today);
    // Days holds distinct dates, oldest first, and only the latest MinDays are kept because
    // TryRegister asks for no more. If MinDays were 3, a fourth date would push out the first.
    if (counter->Days.size() > MinDays) counter->Days.erase(counter->Days.begin(), counter->Days.end() - MinDays);
  }
  // Trimming and registering can remove the entry behind the pointer, so the values are copied
  // first.
  const Counter snapshot = *counter;
  if (counters_.Size() > MaxCounters) counters_.TrimOldest(TrimmedCounters, [](const Counter& c) { return c.Last; });
  std::optional<AutoWord> result = TryRegister(word, key, snapshot);
  Save();
  return result;
}

// Needs enough uses, at least one explicit choice, enough different days and room in the daily
// limit. When a condition fails or the callback throws, the counter stays and the next use tries
// again.
std::optional<AutoWord> AutoDictionary::TryRegister(const AutoWord& word, const std::u16string& key,
                                                    const Counter& counter) {
  if (counter.Count < MinUses || counter.Explicit < 1 || counter.Days.size() < MinDays || !Register ||
      RegisteredToday() >= MaxPerDay)
    return std::nullopt;
  AutoRegisterResult answer;
  try {
    answer = Register(word);
  } catch (const std::exception& e) {
    Log::Warn(std::string("自動登録できませんでした: ") + e.what());
    return std::nullopt;
  }
  if (answer == AutoRegisterResult::Registered) {
    counters_.Remove(key);
    registered_.push_back({word.Kind, word.Reading, word.Word, clock_->UtcNow()});
    Log::Decision(u"よく使う語を自動で登録しました: " + Log::Text(word.Reading) + u"→" + Log::Text(word.Word) + u" (" +
                  AutoWordKindName(word.Kind) + u")");
    return word;
  }
  // The word is in the dictionary already, so it is ignored from now on instead of being counted
  // and offered again.
  if (answer == AutoRegisterResult::AlreadyPresent) {
    counters_.Remove(key);
    if (!IsIgnoredKey(key)) ignored_.push_back(key);
  }
  return std::nullopt;
}

std::vector<AutoWord> AutoDictionary::Registered() const {
  std::vector<AutoWord> list;
  // Entries are appended as they are registered, so walking backwards lists the newest first.
  for (auto it = registered_.rbegin(); it != registered_.rend(); ++it) list.push_back({it->Kind, it->Reading, it->Word});
  return list;
}

std::u16string AutoDictionary::RegisteredLines() const {
  std::u16string out;
  for (const auto& w : Registered()) {
    if (!out.empty()) out += u'\n';
    out += ToUtf16(std::to_string(static_cast<int32_t>(w.Kind))) + u"\t" + w.Reading + u"\t" + w.Word;
  }
  return out;
}

// English and Japanese words are lower-cased and used as their own reading, as in RecordLanguage,
// so the keys agree. The word becomes ignored even if it was never registered, which keeps it from
// being registered again; a second call with the same word finds nothing to change and returns
// false.
bool AutoDictionary::Forget(AutoWordKind kind, std::u16string_view reading, std::u16string_view word) {
  std::u16string r(reading), w(word);
  if (kind == AutoWordKind::English || kind == AutoWordKind::Japanese) r = w = ToLowerInvariant(word);
  const std::u16string key = Key(kind, r, w);
  const size_t before = registered_.size();
  std::erase_if(registered_, [&](const RegisteredEntry& e) { return Key(e.Kind, e.Reading, e.Word) == key; });
  bool changed = registered_.size() != before;
  changed = counters_.Remove(key) || changed;
  if (!IsIgnoredKey(key)) {
    ignored_.push_back(key);
    changed = true;
  }
  if (changed) Save();
  return changed;
}

// The word is taken as given, unlike in Forget, so English and Japanese words must arrive in lower
// case to match.
bool AutoDictionary::IsIgnored(AutoWordKind kind, std::u16string_view reading, std::u16string_view word) const {
  return IsIgnoredKey(Key(kind, reading, word));
}

int AutoDictionary::RegisteredToday() const {
  // Instants are compared as the local calendar date each falls on.
  const std::string today = clock_->Today();
  return static_cast<int>(std::count_if(registered_.begin(), registered_.end(), [&](const RegisteredEntry& e) {
    // The offset is asked for at each entry's own instant, so a daylight saving change in between
    // does not shift its date.
    return e.Added.DateAt(clock_->LocalOffsetMinutes(e.Added)) == today;
  }));
}

// The member names must match those the constructor looks for; a name it does not know is dropped
// on the next load.
std::string AutoDictionary::ToJson() const {
  auto local = [&](Timestamp t) { return t.ToIsoWithOffset(clock_->LocalOffsetMinutes(t)); };
  // Written directly: a JSON tree with ordered keys would make the save quadratic.
  std::string out = "{\"Counters\":{";
  // The sizes are rough estimates that save reallocations; the string still grows when they fall
  // short.
  out.reserve(counters_.Size() * 128 + registered_.size() * 128 + ignored_.size() * 32 + 64);
  bool first = true;
  counters_.ForEach([&](const std::u16string& key, const Counter& c) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, ToUtf8(key));
    out += ":{\"Count\":" + std::to_string(c.Count) + ",\"Explicit\":" + std::to_string(c.Explicit) + ",\"Days\":[";
    for (size_t i = 0; i < c.Days.size(); ++i) {
      if (i > 0) out += ',';
      AppendJsonString(out, c.Days[i]);
    }
    out += "],\"Last\":";
    AppendJsonString(out, local(c.Last));
    out += '}';
  });
  out += "},\"Registered\":[";
  for (size_t i = 0; i < registered_.size(); ++i) {
    const auto& e = registered_[i];
    if (i > 0) out += ',';
    out += "{\"Kind\":" + std::to_string(static_cast<int32_t>(e.Kind)) + ",\"Reading\":";
    AppendJsonString(out, ToUtf8(e.Reading));
    out += ",\"Word\":";
    AppendJsonString(out, ToUtf8(e.Word));
    out += ",\"Added\":";
    AppendJsonString(out, local(e.Added));
    out += '}';
  }
  out += "],\"Ignored\":[";
  for (size_t i = 0; i < ignored_.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, ToUtf8(ignored_[i]));
  }
  out += "]}";
  return out;
}

void AutoDictionary::Save() const {
  if (!path_) return;
  // The same hold_ was given to Load, so what loading left in it reaches each save.
  StoreFile::Save(*path_, ToJson(), kSaveWarning, &hold_);
}

}  // namespace vastrel
