/*
 * Carries dictionaries, learning stores and settings from a source folder into a target folder.
 * RunOnce guards Import with a marker file and a list of targets that failed in this process.
 * Import calls one merge step for each kind of data, and with apply false each step only counts.
 * The steps add to the target and keep its existing entries, and the helpers turn file errors into
 * exceptions so that one failure ends the import. Steps finished before a failure are not undone.
 */
#include "core/learning/VastrelMigration.h"

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include <unistd.h>

#include "core/learning/UserModel.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/JsonWriter.h"
#include "core/support/LenientJson.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace fs = std::filesystem;
namespace {

// Targets whose automatic import failed in this process: tried again only by a new
// process, so a permanently failing source does not repeat its work at every session.
std::mutex& FailedGate() {
  // A function-local static is created on first use, and C++ makes that creation thread-safe.
  static std::mutex gate;
  return gate;
}
std::set<std::string>& FailedTargets() {
  static std::set<std::string> targets;
  return targets;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Turns a failed read into an exception carrying its error text, which RunOnce puts in its
// warning.
std::string ReadOrThrow(const fs::path& p) {
  std::string error;
  auto bytes = ReadFileBytes(p, &error);
  if (!bytes) throw std::runtime_error(error);
  return std::move(*bytes);
}

void WriteOrThrow(const fs::path& p, std::string_view bytes) {
  std::string error;
  if (!WriteFileAtomic(p, bytes, &error)) throw std::runtime_error(error);
}

std::u16string Upper(std::string_view utf8) { return ToUpperInvariant(ToUtf16(utf8)); }

std::u16string TrimmedUpper(std::string_view utf8) {
  const std::u16string s = ToUtf16(utf8);
  return ToUpperInvariant(TrimWhiteSpace(s));
}

// Tells by the byte order mark whether UTF-8 can be appended to a file. FF FE also covers
// little-endian UTF-32, which starts with the same two bytes. The length 4 is needed for the last
// mark: it begins with zero bytes, so without a length the view would be empty and each file would
// seem to start with it.
bool IsUtf8Text(std::string_view bytes) {
  return !(bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") ||
           bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4)));
}

nlohmann::ordered_json ParseConfigOrThrow(const fs::path& p) {
  std::string error;
  auto doc = ParseOrderedJsonLenient(ReadOrThrow(p), &error);
  if (!doc) throw std::runtime_error(p.filename().string() + ": " + error);
  return std::move(*doc);
}

// Store loaders chosen by the store type. The predecessor's files are opened ReadOnly:
// a damaged one is not copied aside in the source folder.
std::unique_ptr<ConversionHistory> Open(const fs::path& p, LoadMode mode, ConversionHistory*) {
  // The unnamed pointer only selects the overload by its type; it is not read and may be null.
  return std::make_unique<ConversionHistory>(p, Clock::System(), mode);
}
std::unique_ptr<LanguageMemory> Open(const fs::path& p, LoadMode mode, LanguageMemory*) {
  return std::make_unique<LanguageMemory>(p, Clock::System(), mode);
}
std::unique_ptr<TranslationHistory> Open(const fs::path& p, LoadMode mode, TranslationHistory*) {
  return std::make_unique<TranslationHistory>(p, mode);
}

}  // namespace

// Imports at most once per target and returns the result only when an import ran and its marker
// was written. Exceptions derived from std::exception do not leave this method: they become a
// warning and nullopt.
std::optional<VastrelImportResult> VastrelMigration::RunOnce(const fs::path& source, const fs::path& target) {
  const fs::path marker = target / std::string(MarkerFileName);
  std::string key;
  try {
    if (Exists(marker)) return std::nullopt;
    // Made absolute and normalised, so that "a/./b" and "a/b" count as one target.
    key = fs::absolute(target).lexically_normal().string();
    {
      std::lock_guard lock(FailedGate());
      if (FailedTargets().count(key)) return std::nullopt;
    }
    VastrelImportResult r = Import(source, target, true);
    fs::create_directories(target);
    // Written after Import has returned, so an import that throws leaves no marker and a new
    // process can try again. A missing source gets a marker too, with found false, and is not
    // looked for again.
    WriteOrThrow(marker, r.ToJson());
    if (r.Found)
      Log::Info("Vastrel のデータを引き継ぎました (ユーザー辞書 " + std::to_string(r.UserWords) + " 語・変換の学習 " +
                std::to_string(r.Conversions) + " 件)。");
    return r;
  } catch (const std::exception& e) {
    Log::Warn(std::string("Vastrel のデータを引き継げませんでした: ") + e.what());
    // The lock taken in the try block was released before Import ran, so locking here cannot block
    // on itself.
    std::lock_guard lock(FailedGate());
    FailedTargets().insert(key);
    return std::nullopt;
  }
}

// Merges each kind of data and collects the counts. The store pointers are optional: a caller with
// a store already loaded passes it so that the merge goes into that object; for a null pointer the
// target's file is opened here.
VastrelImportResult VastrelMigration::Import(const fs::path& source, const fs::path& target, bool apply,
                                             ConversionHistory* history, LanguageMemory* languages,
                                             TranslationHistory* translations) {
  std::error_code ec;
  if (!fs::is_directory(source, ec) || SamePath(source, target)) return VastrelImportResult::NotFound(ToUtf16(source.string()));
  if (apply) fs::create_directories(target);

  VastrelImportResult r;
  r.Found = true;
  r.Source = ToUtf16(source.string());
  std::tie(r.UserWords, r.UserWordsDuplicate) = MergeUserDictionary(source / "userdict.txt", target / "userdict.txt", apply);
  r.EnglishWords = MergeWordList(source / "dictionaries" / "english.txt", target / "dictionaries" / "english.txt", apply);
  r.JapaneseWords = MergeWordList(source / "dictionaries" / "japanese.txt", target / "dictionaries" / "japanese.txt", apply);

  // A generic lambda, so one body serves three store types; even a null pointer carries the type
  // that picks the right Open.
  auto mergeStore = [&](auto* shared, const char* name) {
    if (!Exists(source / name)) return 0;
    auto theirs = Open(source / name, LoadMode::ReadOnly, shared);
    // Declared outside the if because shared points into it until MergeFrom has returned.
    decltype(theirs) own;
    if (!shared) {
      own = Open(target / name, LoadMode::Owned, shared);
      shared = own.get();
    }
    return shared->MergeFrom(*theirs, apply);
  };
  r.Conversions = mergeStore(history, "conversions.json");
  r.Translations = mergeStore(translations, "translations.json");
  r.Languages = mergeStore(languages, "languages.json");
  if (Exists(source / "model.json")) {
    // Opened in the default Owned mode; MergeFrom saves it only if apply is set and something was
    // taken.
    UserModel mine(target / "model.json");
    const UserModel theirs(source / "model.json", Clock::System(), LoadMode::ReadOnly);
    r.ModelPrefixes = mine.MergeFrom(theirs, apply);
  }
  r.ConfigKeys = MergeConfig(source / "config.json", target / "config.json", apply);
  return r;
}

// Returns the pairs added, or that would be added, and the rest. When applied, the rest is
// whatever AddRange did not add.
std::pair<int, int> VastrelMigration::MergeUserDictionary(const fs::path& source, const fs::path& target, bool apply) {
  if (!Exists(source)) return {0, 0};
  const std::vector<UserWordPair> theirs = userDictionaries_.Words(source);
  const int total = static_cast<int>(theirs.size());
  if (apply) {
    const int added = userDictionaries_.AddRange(target, theirs);
    return {added, total - added};
  }
  std::set<std::pair<std::u16string, std::u16string>> known;
  for (const auto& w : userDictionaries_.Words(target)) known.emplace(w.Reading, w.Word);
  int fresh = 0;
  for (const auto& w : theirs)
    if (known.emplace(w.Reading, w.Word).second) ++fresh;
  return {fresh, total - fresh};
}

// Splits a word list into distinct words in order of first appearance. A # starts a comment that
// runs to the end of the line, so "foo bar # baz" gives foo and bar.
std::vector<std::u16string> VastrelMigration::Words(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::unordered_set<std::u16string> seen;
  std::u16string clean;
  clean.reserve(text.size());
  // Byte order marks are removed first, or one at the start would become part of the first word.
  for (char16_t c : text)
    if (c != 0xFEFF) clean.push_back(c);
  ForEachLine(clean, [&](std::u16string_view line) {
    if (const size_t hash = line.find(u'#'); hash != std::u16string_view::npos) line = line.substr(0, hash);
    size_t i = 0;
    while (i < line.size()) {
      // The carriage return is a separator so that CRLF files do not leave it on the last word of
      // a line; 0x3000 is the full-width space.
      auto isSep = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == 0x3000; };
      while (i < line.size() && isSep(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !isSep(line[j])) ++j;
      if (j > i) {
        std::u16string word(line.substr(i, j - i));
        if (seen.insert(word).second) out.push_back(std::move(word));
      }
      i = j;
    }
  });
  return out;
}

// Adds the source's words to the target list and returns how many are new. An existing target gets
// the missing words appended below a header; a missing one becomes a copy of the source, comments
// included.
int VastrelMigration::MergeWordList(const fs::path& source, const fs::path& target, bool apply) {
  if (!Exists(source)) return 0;
  const std::string sourceBytes = ReadOrThrow(source);
  const std::vector<std::u16string> theirs = Words(DecodeText(sourceBytes));
  if (Exists(target)) {
    const std::string targetBytes = ReadOrThrow(target);
    const std::u16string targetText = DecodeText(targetBytes);
    const auto knownList = Words(targetText);
    const std::unordered_set<std::u16string> known(knownList.begin(), knownList.end());
    std::vector<std::u16string> fresh;
    for (const auto& w : theirs)
      if (!known.count(w)) fresh.push_back(w);
    if (apply && !fresh.empty()) {
      // The whole file goes through the atomic write; a UTF-16 list is rewritten as UTF-8 so
      // that the appended lines share its encoding.
      std::string out = IsUtf8Text(targetBytes) ? targetBytes : ToUtf8(targetText);
      // Without this, the header would run on from an unfinished last line. The empty check must
      // come first, since back() needs at least one character.
      if (!targetText.empty() && targetText.back() != u'\n') out += '\n';
      out += WordListHeader;
      for (const auto& w : fresh) out += ToUtf8(w) + '\n';
      WriteOrThrow(target, out);
    }
    return static_cast<int>(fresh.size());
  }
  if (apply && !theirs.empty()) {
    // A byte-for-byte copy that never replaces a list that appeared meanwhile: written
    // aside, then linked into place (the link fails when the name exists).
    fs::create_directories(target.parent_path());
    // Placed beside the target because a hard link cannot cross file systems; the process id keeps
    // two importing processes from sharing the name.
    const fs::path temporary = WithSuffix(target, ".import-" + std::to_string(::getpid()));
    WriteOrThrow(temporary, sourceBytes);
    std::error_code ec;
    fs::create_hard_link(temporary, target, ec);
    // Removed before ec is checked, so a failed link does not leave the temporary file behind.
    // After a successful link the data stays reachable under the target's name.
    fs::remove(temporary);
    if (ec) throw std::runtime_error(target.string() + ": " + ec.message());
  }
  return static_cast<int>(theirs.size());
}

// Finds a member ignoring case, by walking the object from the start; the first match wins, and
// end() means none. "settingsversion" finds "SettingsVersion".
nlohmann::ordered_json::iterator VastrelMigration::Find(nlohmann::ordered_json& object, std::string_view key) {
  const std::u16string wanted = Upper(key);
  for (auto it = object.begin(); it != object.end(); ++it)
    if (Upper(it.key()) == wanted) return it;
  return object.end();
}

// Copies the settings listed in ConfigKeys that the target lacks and returns how many were taken.
// A value already in the target wins, except that AppProfiles is merged app by app.
int VastrelMigration::MergeConfig(const fs::path& source, const fs::path& target, bool apply) {
  if (!Exists(source)) return 0;
  nlohmann::ordered_json theirs = ParseConfigOrThrow(source);
  if (!theirs.is_object()) return 0;
  nlohmann::ordered_json mine = nlohmann::ordered_json::object();
  if (!Exists(target)) {
    // A new file takes over the source's version along with its values. It is not counted, so a
    // version alone does not cause a file to be written.
    if (auto v = Find(theirs, "SettingsVersion"); v != theirs.end()) mine["SettingsVersion"] = *v;
  } else {
    mine = ParseConfigOrThrow(target);
    // A target that parses but is not an object is left alone.
    if (!mine.is_object()) return 0;
  }
  int count = 0;
  for (std::string_view key : ConfigKeys) {
    auto s = Find(theirs, key);
    if (s == theirs.end() || s->is_null()) continue;
    auto t = Find(mine, key);
    if (t == mine.end()) {
      // Adding a member can move the others in an ordered_json, so t must not be used after this.
      mine[std::string(key)] = *s;
      ++count;
    } else if (key == "AppProfiles" && s->is_object() && t->is_object()) {
      for (auto& [app, profile] : s->items()) {
        // Names are compared trimmed and without case, so " Code" and "code" are the same app.
        // Profiles added in this loop are seen too, so of two such names in the source only the
        // first is taken.
        const std::u16string name = TrimmedUpper(app);
        bool present = false;
        // This walk must be over before the profile is added, since adding can invalidate the
        // iterators of *t.
        for (auto& [have, unused] : t->items()) present = present || TrimmedUpper(have) == name;
        if (present) continue;
        (*t)[app] = profile;
        ++count;
      }
    }
  }
  if (apply && count > 0) WriteOrThrow(target, WriteJson(mine, true));
  return count;
}

// Compares absolute paths without trailing slashes and without regard to case, so "/data/x/"
// equals "/Data/X". Import uses it to avoid merging a folder into itself.
bool VastrelMigration::SamePath(const fs::path& a, const fs::path& b) {
  auto norm = [](const fs::path& p) {
    std::string s = fs::absolute(p).string();
    while (!s.empty() && s.back() == '/') s.pop_back();
    return ToUpperInvariant(ToUtf16(s));
  };
  return norm(a) == norm(b);
}

}  // namespace vastrel
