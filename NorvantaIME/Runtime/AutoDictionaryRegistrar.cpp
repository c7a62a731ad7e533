/*
 * Appends words to the user dictionary or to a word list on disk and then tells the rest of the
 * program. registerWord() refuses while secure input is on, checks the word, finds the data folder
 * and picks the file by the word's kind. The append functions read the whole file, extend the text
 * in memory and replace the file atomically, so a failure in reading or decoding stops them before
 * anything is written. File errors travel as exceptions up to registerWord(), which logs them and
 * returns a code. After a successful append, didRegister() runs later on the main queue.
 */
#include "NorvantaIME/Runtime/AutoDictionaryRegistrar.h"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "platform/AtomicFile.h"
#include "platform/MainQueue.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

// Strict check that also refuses what a lenient decoder might let through, because the decoded
// text is written back over the user's file. E3 81 82 passes: the lead byte gives 3, the next
// bytes give 0xC1 and then 0x3042, and the index moves on by three.
bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      // C0 and C1 could only start overlong forms and F5 upwards would exceed U+10FFFF, so the
      // lead byte ranges below leave them out.
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    for (size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms such as E0 80 80, surrogate
    // code points, and values above U+10FFFF such as F4 90 80 80.
    if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += n + 1;
  }
  return true;
}

// The file's text without byte-order marks. Only a missing file reads as empty: one that cannot
// be read, or holds bytes that are not UTF-8, must not be rewritten from a lossy reading.
std::u16string readUserFile(const fs::path& file) {
  std::error_code ec;
  const auto status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    // A missing file may come back with or without an error code, and both count as empty. Other
    // errors, such as a folder that may not be entered, throw, so that an existing file is not
    // mistaken for a new one.
    if (!ec || ec == std::errc::no_such_file_or_directory) return {};
    throw RegistrationError(file.string() + " を読めませんでした: " + ec.message());
  }
  std::ifstream in(file, std::ios::binary);
  // Opening a folder as a stream can succeed on some systems, so the type is tested as well.
  if (!in || fs::is_directory(status)) {
    throw RegistrationError(file.string() + " を読めませんでした: " + std::strerror(errno));
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) throw RegistrationError(file.string() + " を読めませんでした");
  if (!isValidUtf8(bytes)) throw RegistrationError(file.string() + " は UTF-8 ではありません");
  std::u16string text = platform::utf8ToUtf16(bytes);
  // Removes the mark wherever it stands, not just at the start. appendUserWord() puts one back in
  // front, and without this step the marks would pile up with each append.
  std::erase(text, u'\uFEFF');
  return text;
}

// Turns a failed write into an exception, so the append functions return only when the file is in
// place or needed no change.
void writeUserFile(const std::u16string& text, const fs::path& file) {
  std::string error;
  if (!platform::writeFileAtomically(file.string(), platform::utf16ToUtf8(text), &error)) {
    throw RegistrationError(file.string() + " に書けませんでした: " + error);
  }
}

std::u16string_view trimBlanks(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

bool isLineBreak(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::u16string lowercased(std::u16string_view text) {
  icu::UnicodeString s(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  icu::UnicodeString copy(s);
  // The root locale keeps the result independent of the user's language; Turkish rules, for
  // example, would turn "I" into a dotless letter.
  copy.toLower(icu::Locale::getRoot());
  return std::u16string(reinterpret_cast<const char16_t*>(copy.getBuffer()), static_cast<size_t>(copy.length()));
}

// Scalars of a UTF-16 text, for property tests.
template <class F>
bool anyScalar(std::u16string_view text, F&& test) {
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one scalar: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    // A surrogate without its partner is passed to the test as it is.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (test(c)) return true;
  }
  return false;
}

std::u16string localDate(std::chrono::system_clock::time_point date) {
  const std::time_t t = std::chrono::system_clock::to_time_t(date);
  std::tm tm{};
  // localtime_r fills the caller's structure, so no static buffer is shared between threads. The
  // date is in the local time zone.
  localtime_r(&t, &tm);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &tm);
  return platform::utf8ToUtf16(buffer);
}

}  // namespace

// Cuts the text into lines, drops what follows "#", then splits the rest at white space. Testing
// single UTF-16 units is enough, as Unicode has no white space outside the basic plane. A CR LF
// pair merely yields an extra empty line.
std::set<std::u16string> parseWordList(std::u16string_view text) {
  std::set<std::u16string> words;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !isLineBreak(text[end])) ++end;
    std::u16string_view line = text.substr(start, end - start);
    if (const size_t hash = line.find(u'#'); hash != std::u16string_view::npos) line = line.substr(0, hash);
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && u_isUWhiteSpace(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !u_isUWhiteSpace(line[j])) ++j;
      // Trailing blanks leave an empty token at the end of a line; without this test the empty
      // string would become a word.
      if (j > i) words.insert(lowercased(line.substr(i, j - i)));
      i = j;
    }
    start = end + 1;
  }
  return words;
}

bool isWritableAutoWord(const AutoWord& word) {
  // The control range below 0x20 includes the tab, which separates the columns of the user
  // dictionary, as well as the usual line breaks.
  const auto breaksLines = [](char32_t c) { return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029; };
  if (word.word.empty() || anyScalar(word.word, breaksLines)) return false;
  // A user dictionary entry needs a reading too, and its word may contain spaces: "New York" is
  // accepted here but refused for a list.
  if (word.kind == AutoWordKind::word) return !word.reading.empty() && !anyScalar(word.reading, breaksLines);
  // A list word is one token: white space would list several words, "#" would start a comment.
  return !anyScalar(word.word, [](char32_t c) { return c == U'#' || u_isUWhiteSpace(static_cast<UChar32>(c)); });
}

bool appendUserWord(std::u16string_view reading, std::u16string_view word, const fs::path& file) {
  const std::u16string text = readUserFile(file);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string_view line = std::u16string_view(text).substr(start, end - start);
    start = end + 1;
    // Comment lines are skipped before the tab search, so a header or note that contains a tab is
    // not taken for an entry.
    if (!line.empty() && line.front() == u'#') continue;
    while (!line.empty() && line.front() == u'\r') line.remove_prefix(1);
    while (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    const size_t tab = line.find(u'\t');
    if (tab == std::u16string_view::npos) continue;
    const size_t second = line.find(u'\t', tab + 1);
    const auto first = trimBlanks(line.substr(0, tab));
    // Columns after the second are ignored. In "a<Tab>b<Tab>c" the tabs are at 1 and 3, so the
    // length is 3 - 1 - 1 = 1 and the word is "b".
    const auto other = trimBlanks(line.substr(tab + 1, second == std::u16string_view::npos ? line.npos : second - tab - 1));
    // Both columns must match, so one reading can have several words and one word several
    // readings. Returning here leaves the file untouched.
    if (first == reading && other == word) return false;
  }
  // readUserFile() removed the byte-order mark, so it is added back in either case. An existing
  // but empty file gets the header just like a missing one.
  std::u16string out = text.empty() ? std::u16string(u"\uFEFF") + std::u16string(kUserDictionaryHeader) + u"\n"
                                    : u"\uFEFF" + text;
  // The last line may lack its line break, for instance after editing by hand; the new entry would
  // otherwise be glued to it.
  if (out.back() != u'\n') out += u'\n';
  out += reading;
  out += u'\t';
  out += word;
  out += u'\n';
  writeUserFile(out, file);
  return true;
}

bool appendListWord(std::u16string_view word, const fs::path& file, std::chrono::system_clock::time_point date) {
  std::u16string text = readUserFile(file);
  if (parseWordList(text).count(std::u16string(word)) > 0) return false;
  // Without this break the word would join the last line, and if that line ends in a note, it
  // would become part of the comment.
  if (!text.empty() && text.back() != u'\n') text += u'\n';
  text += word;
  // The note starts with "#", so parseWordList() drops it and reads back the word alone.
  text += u"  # 自動で登録 (";
  text += localDate(date);
  text += u")\n";
  writeUserFile(text, file);
  return true;
}

// Null services are replaced by the process-wide ones and are then used without checks. The data
// folder provider and the listeners get no default and are tested where they are called.
AutoDictionaryRegistrar::AutoDictionaryRegistrar(Setup setup) : setup_(std::move(setup)) {
  if (setup_.secureInput == nullptr) setup_.secureInput = &platform::secureInput();
  if (setup_.mainQueue == nullptr) setup_.mainQueue = &platform::mainQueue();
  if (setup_.bus == nullptr) setup_.bus = &platform::distributedNotifications();
  if (setup_.log == nullptr) setup_.log = &platform::systemLog();
  if (!setup_.now) setup_.now = [] { return std::chrono::system_clock::now(); };
}

AutoDictionaryRegistrar& AutoDictionaryRegistrar::shared() {
  static AutoDictionaryRegistrar registrar([] {
    Setup setup;
    setup.dataDirectory = [] { return NativeCore::shared().dataDirectory(); };
    // The settings window does not exist yet; when it does it re-reads its word lists here.
    setup.listeners.announce = [](const AutoWord& word) { AutoDictionaryNotifier::shared().enqueue(word); };
    return setup;
  }());
  return registrar;
}

int AutoDictionaryRegistrar::registerWord(const AutoWord& word) {
  // Comes first, so that while a password field is active the word is neither written nor logged.
  if (setup_.secureInput->isEnabled()) return kNotRegistered;
  if (!isWritableAutoWord(word)) {
    // The message leaves out the word itself.
    setup_.log->write("自動登録しない語です (改行・タブ・区切りを含みます)");
    return kNotRegistered;
  }
  const auto directory = setup_.dataDirectory ? setup_.dataDirectory() : std::nullopt;
  // The folder is asked for at each call, so a core that cannot name it yet costs this word but
  // not later ones. An empty path is refused because the file names would then be relative to the
  // working directory.
  if (!directory || directory->empty()) return kNotRegistered;
  const fs::path base(*directory);
  bool appended = false;
  try {
    switch (word.kind) {
      case AutoWordKind::word:
        appended = appendUserWord(word.reading, word.word, base / "userdict.txt");
        break;
      case AutoWordKind::english:
        appended = appendListWord(word.word, base / "dictionaries" / "english.txt", setup_.now());
        break;
      case AutoWordKind::japanese:
        appended = appendListWord(word.word, base / "dictionaries" / "japanese.txt", setup_.now());
        break;
    }
  } catch (const std::exception& error) {
    // Caught here because the caller expects a return code. A failed append announces nothing.
    setup_.log->write(std::string("自動でユーザー辞書に登録できませんでした: ") + error.what());
    return kNotRegistered;
  }
  if (!appended) return kAlreadyPresent;
  // The word is copied into the task, since the caller's reference may be gone when it runs. The
  // result is returned without waiting for the announcement.
  setup_.mainQueue->post([this, word] { didRegister(word); });
  return kRegistered;
}

// Called after the file has been replaced, so whoever re-reads it on this signal finds the new
// entry.
void AutoDictionaryRegistrar::didRegister(const AutoWord& word) {
  setup_.bus->post(platform::kUserDictionaryChanged);
  if (setup_.listeners.reloadSettings) setup_.listeners.reloadSettings();
  if (setup_.listeners.announce) setup_.listeners.announce(word);
}

}  // namespace norvanta
