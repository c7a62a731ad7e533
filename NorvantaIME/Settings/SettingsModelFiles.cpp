// The files half of the settings model: the word lists, userdict.txt, snippets.json, the
// automatically registered words and opening files for the user.
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ConverterUtils/Character.h"
#include "NorvantaIME/Runtime/AppProfiles.h"
#include "NorvantaIME/Runtime/AutoDictionaryRegistrar.h"
#include "NorvantaIME/Settings/ReadingNormalization.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "platform/AtomicFile.h"
#include "platform/Json5.h"
#include "platform/NotificationBus.h"
#include "platform/Utf.h"
#include "platform/Workspace.h"

namespace norvanta {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRefusedText = "読みと単語にタブや改行は使えません。";

// U8_NEXT moves i past one sequence and gives a negative c for an ill-formed one, so the first bad
// sequence ends the scan. Empty input counts as valid.
bool validUtf8(std::string_view bytes) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(bytes.size());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(bytes.data()), i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// A tab or a line break would cut a userdict.txt line in two.
bool breaksUserDictionaryLine(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) { return c == u'\t' || isLineBreakScalar(c); });
}

std::string fileName(const fs::path& path) { return path.filename().string(); }

// By name in ascending code order; entries with the same name keep their order.
std::vector<PhraseEntry> sortedByName(std::vector<PhraseEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const PhraseEntry& a, const PhraseEntry& b) { return a.name < b.name; });
  return entries;
}

// The lists' words are lower-cased, so a registered word with capitals is found lower-cased:
// forgetting it by mistake would also bar it from being registered again.
bool isListed(const std::set<std::u16string>& words, const std::u16string& word) {
  return words.count(word) > 0 || words.count(platform::utf8ToUtf16(lowercased(platform::utf16ToUtf8(word)))) > 0;
}

}  // namespace

TextFileRead readTextFileChecked(const fs::path& path) {
  TextFileRead result;
  auto unreadable = [&result](std::string why) {
    result.state = TextFileRead::State::unreadable;
    result.error = std::move(why);
    return result;
  };
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // Tested before ec, because a missing file may set ec as well, and it has to come out as missing
  // rather than unreadable.
  if (status.type() == fs::file_type::not_found) return result;
  if (ec) return unreadable(ec.message());
  if (fs::is_directory(status)) return unreadable("フォルダです");
  std::ifstream in(path, std::ios::binary);
  if (!in) return unreadable(std::strerror(errno));
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return unreadable("読み込みに失敗しました");
  result.text = platform::utf8ToUtf16(bytes);
  // Removes the mark anywhere in the text, not only at the start. This happens before the UTF-8
  // check so that the text handed back with an unreadable result is cleaned too.
  std::erase(result.text, u'\uFEFF');
  // Shown with replacement characters, but saving it would lose the original bytes.
  if (!validUtf8(bytes)) return unreadable("UTF-8 のテキストではありません");
  result.state = TextFileRead::State::read;
  return result;
}

std::u16string readTextFile(const fs::path& path) { return readTextFileChecked(path).text; }

// The savers in this file call this only after their write has succeeded, so an observer that
// makes a new session at once finds the new contents on disk.
void SettingsModel::announceChange() { bus_->post(platform::kUserDictionaryChanged); }

// The file must have an entry in unreadable_, since at() throws otherwise; callers check count()
// first.
void SettingsModel::refuseSave(const std::string& file) {
  errorMessage = file + " を読めなかったため保存しません: " + unreadable_.at(file);
}

// The old mark is dropped before the new result is known, so a file that has become readable can
// be saved again. A missing file gives empty text and no mark, which lets a later save create it.
// Text that is not valid UTF-8 is still returned for display, but its mark blocks saving.
std::u16string SettingsModel::readList(const fs::path& path) {
  TextFileRead read = readTextFileChecked(path);
  unreadable_.erase(fileName(path));
  if (read.state == TextFileRead::State::unreadable) {
    unreadable_[fileName(path)] = read.error;
    errorMessage = fileName(path) + " を読めませんでした: " + read.error;
  }
  return read.text;
}

// Success clears errorMessage, so a caller with a message of its own must set it after this call,
// as saveUserWords does for skipped words.
bool SettingsModel::writeListFile(std::u16string_view text, const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string error;
  if (ec) {
    error = ec.message();
  } else if (platform::writeFileAtomically(path.string(), platform::utf16ToUtf8(text), &error)) {
    errorMessage = std::nullopt;
    return true;
  }
  errorMessage = fileName(path) + " に保存できませんでした: " + error;
  return false;
}

// The order matters. The loaded text is updated only after the write succeeds, and before
// forgetRemovedAutoWords, which compares the registered words with the loaded texts and not with
// the edited ones. Making the two texts equal also tells reloadAutoWords that nothing is left
// unsaved. If the write fails, the loaded text stays as it was and the edits still count as
// unsaved.
bool SettingsModel::saveList(const Published<std::u16string>& edited, std::u16string& loaded, const fs::path& path) {
  if (unreadable_.count(fileName(path))) {
    refuseSave(fileName(path));
    return false;
  }
  if (!writeListFile(edited.get(), path)) return false;
  loaded = edited.get();
  forgetRemovedAutoWords();
  announceChange();
  return true;
}

bool SettingsModel::saveEnglishWords() { return saveList(englishWords, loadedEnglishWords, englishListPath()); }
bool SettingsModel::saveJapaneseWords() { return saveList(japaneseWords, loadedJapaneseWords, japaneseListPath()); }

// Gives no entry for a comment, a line without a tab, or a line whose reading or word is blank;
// loadUserWords decides which of those lines to keep as text.
std::optional<UserWordEntry> SettingsModel::parseUserWordLine(std::u16string_view line) {
  while (!line.empty() && line.front() == u'\r') line.remove_prefix(1);
  while (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  // Checked before any blanks are trimmed, so only a # in the very first position makes a comment.
  if (line.starts_with(u'#')) return std::nullopt;
  const size_t tab = line.find(u'\t');
  if (tab == std::u16string_view::npos) return std::nullopt;
  const size_t secondTab = line.find(u'\t', tab + 1);
  // The word ends at a second tab if there is one: in "a\tb\tc" the tabs are at 1 and 3, so one
  // character is taken from position 2, giving "b".
  const std::u16string_view rest = line.substr(tab + 1, secondTab == std::u16string_view::npos ? std::u16string_view::npos
                                                                                               : secondTab - tab - 1);
  UserWordEntry entry;
  entry.reading = trimmedOfBlanks(line.substr(0, tab));
  entry.word = trimmedOfBlanks(rest);
  if (entry.reading.empty() || entry.word.empty()) return std::nullopt;
  return entry;
}

std::vector<UserWordEntry> SettingsModel::loadUserWords() {
  const fs::path path = userDictionaryPath();
  const std::u16string text = readList(path);
  std::vector<UserWordEntry> entries;
  userDictionaryKeptLines_.clear();
  size_t start = 0;
  // The <= lets a last line without a line break be read. Text that ends in a line break, or is
  // empty, gives one more empty line here, which is neither an entry nor kept.
  while (start <= text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    const std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    if (auto entry = parseUserWordLine(line)) {
      entries.push_back(std::move(*entry));
    } else {
      // The user's comments and lines the model cannot read are written back where they were.
      std::u16string_view kept = line;
      while (!kept.empty() && kept.back() == u'\r') kept.remove_suffix(1);
      // The header is left out because saveUserWords writes it anew, and keeping it would add
      // another copy with each save. Blank lines are dropped too.
      if (!trimmedOfBlanks(kept).empty() && kept != kUserDictionaryHeader) {
        // The number is the count of entries read so far: a comment between the first and second
        // entry gets 1 and is written back just before entries[1].
        userDictionaryKeptLines_.emplace_back(entries.size(), std::u16string(kept));
      }
    }
    start = end + 1;
  }
  return entries;
}

// Changes only the list in memory; saveUserWords must follow to write it. A blank reading or word
// is refused without a message, while a tab or line break sets one.
bool SettingsModel::addUserWord(std::u16string_view reading, std::u16string_view word) {
  UserWordEntry entry;
  entry.reading = trimmedOfBlanks(reading);
  entry.word = trimmedOfBlanks(word);
  if (entry.reading.empty() || entry.word.empty()) return false;
  if (breaksUserDictionaryLine(entry.reading) || breaksUserDictionaryLine(entry.word)) {
    errorMessage = kRefusedText;
    return false;
  }
  std::vector<UserWordEntry> entries = userWords.get();
  entries.push_back(std::move(entry));
  userWords = std::move(entries);
  return true;
}

bool SettingsModel::saveUserWords() {
  const fs::path path = userDictionaryPath();
  if (unreadable_.count(fileName(path))) {
    refuseSave(fileName(path));
    return false;
  }
  // The file starts with a byte order mark, which readTextFileChecked strips again on loading.
  std::u16string text = u"\uFEFF";
  text += kUserDictionaryHeader;
  text += u'\n';
  auto kept = userDictionaryKeptLines_.begin();
  // Writes the kept lines whose number is at most index, moving forward only, which works because
  // loadUserWords stored them in ascending order. With lines numbered 0 and 2, the first goes out
  // before entries[0] and the second before entries[2].
  auto keepLinesUpTo = [&](size_t index) {
    for (; kept != userDictionaryKeptLines_.end() && kept->first <= index; ++kept) {
      text += kept->second;
      text += u'\n';
    }
  };
  const auto& entries = userWords.get();
  size_t broken = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Comes before the checks that skip an entry, so a comment standing above a skipped entry is
    // still written.
    keepLinesUpTo(i);
    const std::u16string reading = trimmedOfBlanks(entries[i].reading);
    const std::u16string word = trimmedOfBlanks(entries[i].word);
    // Such entries are left out of the file but stay in userWords, and they are not counted in the
    // message about broken ones.
    if (kanakanji::characterCount(reading) < 2 || word.empty()) continue;
    // Written, it would split its line: left out, and the banner says so.
    if (breaksUserDictionaryLine(reading) || breaksUserDictionaryLine(word)) {
      ++broken;
      continue;
    }
    text += reading;
    text += u'\t';
    text += word;
    text += u'\n';
  }
  // Writes whatever is left: lines after the last entry, and lines whose number now exceeds the
  // count of entries because some were deleted.
  keepLinesUpTo(SIZE_MAX);
  if (!writeListFile(text, path)) return false;
  // Set after the write, which clears errorMessage on success. The save still counts as done, so
  // the notice is posted and the result is true.
  if (broken > 0) {
    errorMessage = "userdict.txt に書けない語 (読みか単語にタブや改行があるもの) を " + std::to_string(broken) +
                   " 件飛ばしました。";
  }
  announceChange();
  return true;
}

// A missing or blank file, or one holding just null, gives no phrases and may be saved over. A
// file that cannot be read or parsed, or whose top level is something else such as an array, also
// gives none but is marked in unreadable_, so savePhrases will not replace it.
std::vector<PhraseEntry> SettingsModel::loadPhrases() {
  const fs::path path = phrasesPath();
  unreadable_.erase(fileName(path));
  std::vector<PhraseEntry> entries;
  const TextFileRead read = readTextFileChecked(path);
  if (read.state == TextFileRead::State::missing) return entries;
  std::optional<nlohmann::json> document;
  if (read.state == TextFileRead::State::read) {
    if (read.text.find_first_not_of(u" \t\r\n") == std::u16string::npos) return entries;
    // The core reads the file leniently (comments, trailing commas), and so does the model.
    document = platform::parseJson5(platform::utf16ToUtf8(read.text));
  }
  if (!document || !(document->is_object() || document->is_null())) {
    unreadable_[fileName(path)] = read.state == TextFileRead::State::unreadable ? read.error : "JSON として読めません";
    errorMessage = "snippets.json を読めませんでした (保存しません): " + unreadable_[fileName(path)];
    return entries;
  }
  if (document->is_null()) return entries;
  for (const auto& [name, value] : document->items()) {
    if (!value.is_string()) continue;
    PhraseEntry entry;
    entry.name = platform::utf8ToUtf16(name);
    entry.text = platform::utf8ToUtf16(value.get<std::string>());
    if (entry.name.empty() || !isValidPhraseName(entry.name) || entry.text.empty()) continue;
    entries.push_back(std::move(entry));
  }
  return sortedByName(std::move(entries));
}

bool SettingsModel::savePhrases() {
  const fs::path path = phrasesPath();
  if (unreadable_.count(fileName(path))) {
    refuseSave(fileName(path));
    return false;
  }
  // Names are keys here, so when two entries share a name the later one's text is the one written.
  nlohmann::json object = nlohmann::json::object();  // its keys sorted
  for (const PhraseEntry& entry : phrases.get()) {
    if (entry.name.empty() || !isValidPhraseName(entry.name) || entry.text.empty()) continue;
    std::u16string text;
    for (size_t i = 0; i < entry.text.size(); ++i) {
      // Drops the carriage return of a CR LF pair, so "a\r\nb" is stored as "a\nb"; a lone
      // carriage return stays.
      if (entry.text[i] == u'\r' && i + 1 < entry.text.size() && entry.text[i + 1] == u'\n') continue;
      text.push_back(entry.text[i]);
    }
    object[platform::utf16ToUtf8(entry.name)] = platform::utf16ToUtf8(text);
  }
  std::error_code ec;
  fs::create_directories(dataDirectory_, ec);
  std::string error;
  if (ec) {
    error = ec.message();
  } else if (platform::writeFileAtomically(path.string(), object.dump(2) + "\n", &error)) {
    errorMessage = std::nullopt;
    // Puts the list in memory into the order loadPhrases would give after reading the file back.
    phrases = sortedByName(phrases.get());
    announceChange();
    return true;
  }
  errorMessage = "snippets.json に保存できませんでした: " + error;
  return false;
}

void SettingsModel::reloadAutoWords(bool reloadingFiles) {
  // Without a link to the core the list is empty, which also makes forgetRemovedAutoWords do
  // nothing.
  const std::vector<AutoWord> entries = core_.autoDictionaryEntries ? core_.autoDictionaryEntries() : std::vector<AutoWord>();
  autoWords = AutoWordSet(entries.begin(), entries.end());
  if (!reloadingFiles) return;
  userWords = loadUserWords();
  // Equal texts mean no unsaved edits. If "cat" was loaded and the user has typed "cat dog", the
  // texts differ and the edit is left alone. After a reread both are set to the same text, so the
  // next comparison starts level.
  if (englishWords.get() == loadedEnglishWords) {
    englishWords = readList(englishListPath());
    loadedEnglishWords = englishWords;
  }
  if (japaneseWords.get() == loadedJapaneseWords) {
    japaneseWords = readList(japaneseListPath());
    loadedJapaneseWords = japaneseWords;
  }
}

// Looks for each registered word where its kind belongs: the user dictionary entries, or the last
// loaded or saved text of a word list. The list texts being edited are not used, so a word deleted
// but not yet saved is not forgotten.
void SettingsModel::forgetRemovedAutoWords() {
  if (autoWords->empty()) return;
  const std::set<std::u16string> english = parseWordList(loadedEnglishWords);
  const std::set<std::u16string> japanese = parseWordList(loadedJapaneseWords);
  std::error_code ec;
  // A file that does not exist says nothing about what the user removed, so words of its kind
  // count as present. Otherwise deleting userdict.txt would make the core forget every word
  // registered there.
  const bool userFile = fs::exists(userDictionaryPath(), ec);
  const bool englishFile = fs::exists(englishListPath(), ec);
  const bool japaneseFile = fs::exists(japaneseListPath(), ec);
  bool changed = false;
  for (const AutoWord& word : autoWords.get()) {
    bool present = true;
    switch (word.kind) {
      case AutoWordKind::word:
        // Both reading and word must match exactly, so changing either one in the entry counts as
        // removing the registered word.
        present = !userFile || std::any_of(userWords->begin(), userWords->end(), [&](const UserWordEntry& e) {
          return e.reading == word.reading && e.word == word.word;
        });
        break;
      case AutoWordKind::english: present = !englishFile || isListed(english, word.word); break;
      case AutoWordKind::japanese: present = !japaneseFile || isListed(japanese, word.word); break;
    }
    if (!present && core_.autoDictionaryForget && core_.autoDictionaryForget(word)) changed = true;
  }
  // Done after the loop because it replaces the set being walked. The flag is false since only the
  // core's list has changed, and the text files need no rereading.
  if (changed) reloadAutoWords(false);
}

void SettingsModel::openInEditor(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    fs::create_directories(path.parent_path(), ec);
    // Append mode creates the file but does not empty it, should it have appeared since the check.
    std::ofstream(path, std::ios::app);
  }
  // Made absolute first, because a file URL has no current folder to resolve a relative path
  // against.
  const std::string url = platform::fileURL(fs::absolute(path, ec).string());
  // The application registered for the file comes first and the plain text editor second; with
  // neither, the workspace is asked to open the file with no application named.
  std::optional<std::string> editor = workspace_->applicationForOpening(url);
  if (!editor) editor = workspace_->plainTextEditor();
  workspace_->open(url, editor);
}

void SettingsModel::openDataFolder() {
  std::error_code ec;
  // Created first, so there is a folder to show even before anything has been saved.
  fs::create_directories(dataDirectory_, ec);
  workspace_->open(platform::fileURL(fs::absolute(dataDirectory_, ec).string()), std::nullopt);
}

}  // namespace norvanta
