/*
 * Merges the user's own word file, imported property lists and packaged phrases into one index
 * from reading to words, and writes the user's part back. The constructor reads the sources and
 * then calls Rebuild once; later edits alter words_ and go through Changed, which rebuilds the
 * index, raises the version and saves. words_ and wordLines_ run in parallel, and keptLines_
 * points into them by entry count, so an edit has to adjust them together. File errors are logged
 * rather than thrown to the caller.
 */
#include "core/dictionaries/UserDictionary.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/dictionaries/UserDictionaryFile.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using dictionary_text::Trim;

// LF, CR LF and a lone CR each end a line; a final line break adds no empty line.
std::vector<std::u16string_view> FileLines(std::u16string_view text) {
  // The lines are views into `text` without their break characters, so `text` must outlive them.
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n' && text[i] != u'\r') continue;
    lines.push_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line.
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// A tab is a clear separator here, because neither half of an entry in words_ can contain one:
// ParseLine cuts at tabs, and Add and AddRange refuse them.
std::u16string PairKey(const UserWord& w) { return w.Reading + u'\t' + w.Word; }

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

// The same limits as in Add, but without trimming and without a message, for words that arrive in
// bulk.
bool IsAcceptable(const UserWord& w) {
  return w.Reading.size() >= UserDictionary::MinReadingLength && !w.Word.empty() &&
         w.Reading.find(u'\t') == std::u16string::npos && w.Word.find(u'\t') == std::u16string::npos &&
         !HasLineBreak(w.Reading) && !HasLineBreak(w.Word);
}

}  // namespace

// Takes the first two tab-separated fields and ignores the rest, so "まつもと<Tab>松本<Tab>x" gives まつもと
// and 松本. A "#" marks a comment only as the very first character. The length limit is tested after
// trimming and counts UTF-16 units.
std::optional<UserWord> UserDictionary::ParseLine(std::u16string_view line) {
  if (!line.empty() && line.front() == u'#') return std::nullopt;
  line = dictionary_text::TrimTrailingCr(line);
  size_t tab = line.find(u'\t');
  if (tab == std::u16string_view::npos) return std::nullopt;
  size_t next = line.find(u'\t', tab + 1);
  auto reading = Trim(line.substr(0, tab));
  auto word = Trim(next == std::u16string_view::npos ? line.substr(tab + 1) : line.substr(tab + 1, next - tab - 1));
  if (reading.size() < MinReadingLength || word.empty()) return std::nullopt;
  return UserWord{std::u16string(reading), std::u16string(word)};
}

UserDictionary::UserDictionary(std::optional<std::filesystem::path> path, bool builtIn,
                               std::optional<std::filesystem::path> importDirectory, const PackagedReader& packaged)
    : path_(std::move(path)) {
  if (builtIn) {
    auto text = packaged("phrases.txt");
    for (auto line : dictionary_text::Split(text, u'\n'))
      if (auto w = ParseLine(line)) builtIn_.push_back(std::move(*w));
  }
  // The sources are read before the single Rebuild. Changed is not used here, so opening a
  // dictionary neither writes the file nor raises the version.
  if (path_) ReadFile();
  if (importDirectory) LoadPropertyLists(*importDirectory);
  Rebuild();
}

void UserDictionary::ReadFile() {
  try {
    std::error_code ec;
    // A file that does not exist yet is a normal start with no words, so nothing is logged.
    if (!std::filesystem::exists(*path_, ec)) return;
    if (std::filesystem::is_directory(*path_, ec)) throw std::runtime_error(path_->string() + ": フォルダです");
    std::string error;
    auto bytes = ReadFileBytes(*path_, &error);
    if (!bytes) throw std::runtime_error(error);
    auto text = DecodeText(*bytes);
    // Bytes that are no valid text read as U+FFFD; a save would write that instead of
    // them, so the original is copied aside first.
    copyBeforeSave_ = text.find(u'\uFFFD') != std::u16string::npos;
    for (auto line : FileLines(text)) {
      if (auto w = ParseLine(line)) {
        // The raw line is stored before Append so that both vectors grow by one entry. It keeps
        // what ParseLine drops, such as a third field.
        wordLines_.emplace_back(std::u16string(line));
        Append(std::move(*w));
      } else if (line != Header) {
        // The anchor is the number of words read so far: for a comment, a word, a comment and a
        // word, the two comments get 0 and 1. The header is left out because Save writes it
        // itself.
        keptLines_.emplace_back(words_.size(), std::u16string(line));
      }
    }
  } catch (const std::exception& e) {
    // A failure halfway must not leave a partial list that a later save would take for the whole
    // file. The four containers are emptied together, and the flag makes that save copy the
    // original first.
    words_.clear();
    wordLines_.clear();
    keptLines_.clear();
    pairCounts_.clear();
    copyBeforeSave_ = true;
    Log::Warn(std::string("ユーザー辞書を読めませんでした: ") + e.what());
  }
}

void UserDictionary::LoadPropertyLists(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> files;
  try {
    if (!std::filesystem::exists(directory)) return;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      if (entry.is_regular_file() && entry.path().extension() == ".plist") files.push_back(entry.path());
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザー辞書のフォルダを読めませんでした: ") + e.what());
    return;
  }
  // Directory iteration has no fixed order, and the order of the files decides which imported word
  // comes first for a reading, so they are sorted by path.
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return ToUtf16(a.string()) < ToUtf16(b.string()); });
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    // Each file has its own try block, so one unreadable list does not keep the others from
    // loading.
    try {
      std::string error;
      auto bytes = ReadFileBytes(file, &error);
      if (!bytes) throw std::runtime_error(error);
      auto result = UserDictionaryFile::ParsePlist(*bytes);
      imported_.insert(imported_.end(), result.Words.begin(), result.Words.end());
      Log::Info("ユーザー辞書 " + name + ": " + std::to_string(result.Words.size()) + " 語 (飛ばした項目: " +
                std::to_string(result.Skipped) + ")");
    } catch (const std::exception& e) {
      Log::Warn("ユーザー辞書 " + name + " を読めませんでした: " + e.what());
    }
  }
}

// Builds the index, the longest reading length and the set of purely built-in readings in locals,
// then moves them in together. With user words A then B and imported words B and C for one
// reading, the list becomes B, A, C: the newest user word leads and the repeat is dropped.
void UserDictionary::Rebuild() {
  U16Map<std::vector<std::u16string>> index;
  auto put = [&](const UserWord& w) {
    auto& list = index[w.Reading];
    if (std::find(list.begin(), list.end(), w.Word) == list.end()) list.push_back(w.Word);
  };
  for (auto it = words_.rbegin(); it != words_.rend(); ++it) put(*it);
  for (const auto& w : imported_) put(w);
  for (const auto& w : builtIn_) put(w);
  size_t maxLength = 0;
  for (const auto& [reading, _] : index) maxLength = std::max(maxLength, reading.size());
  U16Set builtInOnly;
  for (const auto& w : builtIn_) builtInOnly.insert(w.Reading);
  // Whatever is left after these two loops comes from the packaged phrases alone; IsUserReading
  // relies on that.
  for (const auto& w : words_) builtInOnly.erase(w.Reading);
  for (const auto& w : imported_) builtInOnly.erase(w.Reading);
  byReading_ = std::move(index);
  maxReadingLength_ = maxLength;
  builtInOnly_ = std::move(builtInOnly);
}

// The span points into byReading_, which Rebuild replaces, so it must not be held across Add,
// AddRange or Remove.
std::span<const std::u16string> UserDictionary::Lookup(std::u16string_view reading) const {
  auto it = byReading_.find(reading);
  if (it == byReading_.end()) return {};
  return it->second;
}

bool UserDictionary::IsUserReading(std::u16string_view reading) const {
  return byReading_.find(reading) != byReading_.end() && builtInOnly_.find(reading) == builtInOnly_.end();
}

// With かん and かんじ registered, かんじを is cut into かんじ with its first word and を without one.
// Characters that start no match collect in `pending` and come out as one part.
std::optional<std::vector<UserDictionary::SplitPart>> UserDictionary::Split(std::u16string_view kana) const {
  if (byReading_.empty() || kana.size() < 2) return std::nullopt;
  std::vector<SplitPart> parts;
  std::u16string pending;
  bool matched = false;
  size_t p = 0;
  while (p < kana.size()) {
    size_t m = std::min(maxReadingLength_, kana.size() - p);
    const std::vector<std::u16string>* hit = nullptr;
    size_t length = 0;
    // Stops at 2 because no source yields a shorter reading. At the last character `m` is 1, so
    // the loop is not entered and the character goes to `pending`.
    for (size_t n = m; n >= 2; --n) {
      auto it = byReading_.find(kana.substr(p, n));
      if (it != byReading_.end()) {
        hit = &it->second;
        length = n;
        break;
      }
    }
    if (!hit) {
      pending.push_back(kana[p++]);
      continue;
    }
    if (!pending.empty()) {
      parts.push_back(SplitPart{std::move(pending), std::nullopt});
      // A moved-from string has unspecified content, so it is cleared before it collects the next
      // run.
      pending.clear();
    }
    // front() is valid because Rebuild creates a list only to put a word in it.
    parts.push_back(SplitPart{std::u16string(kana.substr(p, length)), hit->front()});
    matched = true;
    p += length;
  }
  if (!pending.empty()) parts.push_back(SplitPart{std::move(pending), std::nullopt});
  if (!matched) return std::nullopt;
  return parts;
}

bool UserDictionary::Holds(const UserWord& w) const { return pairCounts_.find(PairKey(w)) != pairCounts_.end(); }

// Leaves wordLines_ alone: the caller must add the matching element there. The pair is counted
// rather than just marked, since a file may list it twice and Remove takes away one entry at a
// time.
void UserDictionary::Append(UserWord w) {
  ++pairCounts_[PairKey(w)];
  words_.push_back(std::move(w));
}

std::optional<std::u16string> UserDictionary::Add(std::u16string_view reading, std::u16string_view word) {
  UserWord w{std::u16string(Trim(reading)), std::u16string(Trim(word))};
  if (w.Reading.size() < MinReadingLength)
    return u"読みは " + ToUtf16(std::to_string(MinReadingLength)) + u" 文字以上にしてください。";
  if (w.Word.empty()) return u"単語を入力してください。";
  if (w.Reading.find(u'\t') != std::u16string::npos || w.Word.find(u'\t') != std::u16string::npos)
    return u"タブ文字は使えません。";
  // One entry per line: a line break inside would split the entry when the file is read back.
  if (HasLineBreak(w.Reading) || HasLineBreak(w.Word)) return u"改行文字は使えません。";
  // A pair already held counts as success, but nothing is rebuilt or written.
  if (Holds(w)) return std::nullopt;
  wordLines_.emplace_back(std::nullopt);
  Append(std::move(w));
  Changed();
  return std::nullopt;
}

int UserDictionary::AddRange(std::span<const UserWord> words) {
  int added = 0;
  for (const auto& w : words) {
    // Append updates the counts at once, so a repeat within `words` is skipped too. The batch then
    // costs one rebuild and one write.
    if (!IsAcceptable(w) || Holds(w)) continue;
    wordLines_.emplace_back(std::nullopt);
    Append(w);
    ++added;
  }
  if (added > 0) Changed();
  return added;
}

void UserDictionary::Remove(const UserWord& word) {
  auto it = std::find(words_.begin(), words_.end(), word);
  if (it == words_.end()) return;
  const size_t k = static_cast<size_t>(it - words_.begin());
  // The key is built before the erase because `word` may refer to an element of words_ itself, as
  // handed out by Words().
  auto count = pairCounts_.find(PairKey(word));
  if (--count->second == 0) pairCounts_.erase(count);
  words_.erase(it);
  wordLines_.erase(wordLines_.begin() + static_cast<std::ptrdiff_t>(k));
  // Anchors behind the removed entry move down by one. If entry 0 goes, a comment with anchor 1
  // gets 0 and still stands before the word that followed it.
  for (auto& [anchor, _] : keptLines_)
    if (anchor > k) --anchor;
  Changed();
}

void UserDictionary::Changed() {
  Rebuild();
  ++version_;
  Save();
}

void UserDictionary::Save() {
  if (!path_) return;
  try {
    std::string error;
    if (copyBeforeSave_) {
      // What the file held was not (or not exactly) read: keep a copy before replacing it,
      // and replace nothing when no copy can be made.
      std::error_code ec;
      // The file may have vanished since it was read; then there is nothing to copy. Throwing here
      // leaves the original untouched.
      if (std::filesystem::exists(*path_, ec) && !SetAside(*path_, &error))
        throw std::runtime_error("元のファイルを退避できません: " + error);
    }
    std::u16string text(Header);
    text.push_back(u'\n');
    size_t kept = 0;
    // Runs one step past the last word so that lines anchored at the end of the file are written
    // as well.
    for (size_t i = 0; i <= words_.size(); ++i) {
      for (; kept < keptLines_.size() && keptLines_[kept].first <= i; ++kept) {
        text.append(keptLines_[kept].second);
        text.push_back(u'\n');
      }
      if (i == words_.size()) break;
      if (wordLines_[i])
        text.append(*wordLines_[i]);
      else
        text.append(words_[i].Reading + u'\t' + words_[i].Word);
      text.push_back(u'\n');
    }
    for (; kept < keptLines_.size(); ++kept) {
      text.append(keptLines_[kept].second);
      text.push_back(u'\n');
    }
    if (!WriteFileAtomic(*path_, "\xEF\xBB\xBF" + ToUtf8(text), &error)) throw std::runtime_error(error);
    // Cleared only after a successful write: from then on the file holds what was built here, and
    // later saves need no copy.
    copyBeforeSave_ = false;
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザー辞書を保存できませんでした: ") + e.what());
  }
}

}  // namespace vastrel
