/*
 * Converts word-list files between their byte form and user words. Parse sends property lists to
 * ParsePlist and everything else through Decode and a line loop; both routes turn the reading into
 * hiragana, apply the same acceptance rules and count what they reject. Files that cannot be read
 * as a whole throw with a message for the user, while a bad entry is merely skipped. Export writes
 * UTF-16 lines whose header and extra column Parse passes over.
 */
#include "core/dictionaries/UserDictionaryFile.h"

#include <unicode/utf8.h>

#include <ctime>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <stdexcept>

#include "core/dictionaries/DictionaryText.h"

namespace vastrel {
namespace {

using namespace dictionary_text;

constexpr const char* kEncodingError =
    "文字コードを読めませんでした。UTF-8 か UTF-16 で保存したファイルを選んでください "
    "(Shift_JIS のファイルは、メモ帳などで UTF-8 で保存し直すと取り込めます)。";
constexpr const char* kBinaryPlistError =
    "バイナリ形式の plist は読めません。ターミナルで plutil -convert xml1 ファイル名 を実行して XML にしてください。";
constexpr const char* kNoArrayError = "macOS のユーザ辞書の plist ではありません (plist の中に array がありません)。";

bool StartsWith(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// Unpaired surrogates and a dangling odd byte become U+FFFD.
std::u16string DecodeUtf16(std::string_view b, bool bigEndian) {
  std::u16string units;
  units.reserve(b.size() / 2 + 1);
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    // The casts to unsigned char prevent sign extension from spoiling the unit. Little-endian
    // bytes 42 30 give 0x3042, あ.
    auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
    auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
    units.push_back(static_cast<char16_t>((hi << 8) | lo));
  }
  for (size_t i = 0; i < units.size(); ++i) {
    // A valid pair is stepped over as a whole, so its low half is not taken for an unpaired one.
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      ++i;
    } else if (IsSurrogate(units[i])) {
      units[i] = u'\uFFFD';
    }
  }
  if (b.size() % 2 == 1) units.push_back(u'\uFFFD');
  return units;
}

// One ill-formed sequence rejects the whole text instead of being replaced, because Decode uses
// the failure as its sign that the bytes are in another encoding.
std::optional<std::u16string> StrictUtf8(std::string_view b) {
  std::u16string out;
  out.reserve(b.size());
  const auto* s = reinterpret_cast<const uint8_t*>(b.data());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(b.size());
  while (i < length) {
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) return std::nullopt;
    if (c <= 0xFFFF) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      out.push_back(static_cast<char16_t>(U16_LEAD(c)));
      out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }
  return out;
}

bool HasLineBreakOrTab(std::u16string_view s) { return s.find_first_of(u"\t\r\n") != std::u16string_view::npos; }

// Expects text that has been through ToHiragana, since katakana letters are not reading
// characters.
bool IsAcceptableReading(std::u16string_view reading) {
  if (reading.size() < 2) return false;
  for (char16_t c : reading)
    if (!UserDictionaryFile::IsReadingChar(c)) return false;
  return true;
}

// Depth-first without recursion, so hostile nesting cannot exhaust the stack.
void AppendText(const pugi::xml_node& root, std::string& out) {
  pugi::xml_node node = root.first_child();
  while (node && node != root) {
    // Gathers text at any depth, so "a<b>c</b>d" inside the root gives "acd". The climb back up
    // ends at the root, which keeps text of the root's own siblings out.
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out.append(node.value());
    if (node.type() == pugi::node_element && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    if (node != root) node = node.next_sibling();
  }
}

std::u16string TextOf(const pugi::xml_node& node) {
  std::string out;
  AppendText(node, out);
  return ToUtf16(out);
}

std::u16string LocalTime(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // localtime_r fills the caller's struct, whereas localtime would share a static one between
  // threads.
  localtime_r(&tt, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &tm);
  return ToUtf16(buffer);
}

}  // namespace

std::string UserDictionaryFile::ImportResult::ToString() const {
  return "ImportResult { Words = " + std::to_string(Words.size()) + " words, Skipped = " + std::to_string(Skipped) +
         ", Encoding = " + Encoding + " }";
}

// Accepts ASCII letters and digits, hiragana, the middle dot (0x30FB) and the long vowel mark
// (0x30FC). Full-width letters are refused.
bool UserDictionaryFile::IsReadingChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
         (c >= 0x3041 && c <= 0x3096) || c == 0x30FB || c == 0x30FC;
}

std::u16string UserDictionaryFile::ToHiragana(std::u16string_view text) {
  std::u16string out(text);
  // Katakana lies 0x60 above hiragana: ア is 0x30A2 and becomes 0x3042, あ. The middle dot and the
  // long vowel mark fall outside the range and stay.
  for (auto& c : out)
    if (c >= 0x30A1 && c <= 0x30F6) c = static_cast<char16_t>(c - 0x60);
  return out;
}

bool UserDictionaryFile::IsPlist(std::string_view bytes) {
  // A binary list counts as a property list too, so that Parse reaches ParsePlist and its advice
  // on converting the file.
  if (StartsWith(bytes, "bplist")) return true;
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
  size_t i = 0;
  while (i < bytes.size() && (bytes[i] == '\t' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == ' ')) ++i;
  // Sixteen bytes are enough for the longest prefix tested, "<!DOCTYPE plist", which has fifteen.
  auto head = bytes.substr(i, 16);
  return StartsWith(head, "<?xml") || StartsWith(head, "<!DOCTYPE plist") || StartsWith(head, "<plist");
}

UserDictionaryFile::ImportResult UserDictionaryFile::ParsePlist(std::string_view bytes) {
  if (StartsWith(bytes, "bplist")) throw std::runtime_error(kBinaryPlistError);
  pugi::xml_document doc;
  // parse_doctype is off, so a document type and its entity declarations are skipped
  // unread; only the five predefined entities and character references are resolved.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;
  auto result = doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto);
  if (!result)
    throw std::runtime_error(std::string("XML を読めませんでした: ") + result.description() + " (位置 " +
                             std::to_string(result.offset) + ")");
  pugi::xml_node root = doc.document_element();
  pugi::xml_node array;
  if (std::string_view(root.name()) == "plist")
    for (auto child : root.children())
      if (child.type() == pugi::node_element && std::string_view(child.name()) == "array") {
        array = child;
        break;
      }
  // Reached with an empty node both when the root is not "plist" and when it has no array as a
  // direct child.
  if (!array) throw std::runtime_error(kNoArrayError);

  ImportResult out;
  out.Encoding = "plist";
  for (auto entry : array.children()) {
    if (entry.type() != pugi::node_element) continue;
    if (std::string_view(entry.name()) != "dict") {
      ++out.Skipped;
      continue;
    }
    std::vector<pugi::xml_node> elements;
    for (auto child : entry.children())
      if (child.type() == pugi::node_element) elements.push_back(child);
    std::u16string shortcut;
    std::u16string phrase;
    // Advances one element at a time, so a key whose value is not a string is passed over without
    // losing the next pair. If a key is repeated, the later value wins; a missing one leaves the
    // text empty and the entry is rejected below.
    for (size_t i = 0; i + 1 < elements.size(); ++i) {
      if (std::string_view(elements[i].name()) != "key" || std::string_view(elements[i + 1].name()) != "string")
        continue;
      auto key = TextOf(elements[i]);
      if (key == u"shortcut")
        shortcut = TextOf(elements[i + 1]);
      else if (key == u"phrase")
        phrase = TextOf(elements[i + 1]);
    }
    auto reading = ToHiragana(Trim(shortcut));
    auto word = std::u16string(Trim(phrase));
    if (!IsAcceptableReading(reading) || word.empty() || HasLineBreakOrTab(word)) {
      ++out.Skipped;
      continue;
    }
    out.Words.push_back(UserWord{std::move(reading), std::move(word)});
  }
  return out;
}

// The order matters: byte-order marks decide first, then strict UTF-8, then signs of unmarked
// UTF-16.
std::pair<std::u16string, std::string> UserDictionaryFile::Decode(std::string_view bytes) {
  if (StartsWith(bytes, "\xFF\xFE")) return {DecodeUtf16(bytes.substr(2), false), "UTF-16"};
  if (StartsWith(bytes, "\xFE\xFF")) return {DecodeUtf16(bytes.substr(2), true), "UTF-16 BE"};
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return {ToUtf16(bytes.substr(3)), "UTF-8"};
  if (auto text = StrictUtf8(bytes)) {
    // UTF-16 text in ASCII letters is also valid UTF-8, "A" being 41 00. The NUL characters give
    // it away.
    if (text->find(u'\0') == std::u16string::npos) return {std::move(*text), "UTF-8"};
    return {DecodeUtf16(bytes, false), "UTF-16"};
  }
  // In little-endian UTF-16 the odd offsets hold the high bytes. A tab is 09 00, so a word list
  // with tabs has a zero there.
  if (bytes.size() % 2 == 0) {
    for (size_t i = 1; i < bytes.size(); i += 2)
      if (bytes[i] == '\0') return {DecodeUtf16(bytes, false), "UTF-16"};
  }
  // Legacy charsets are not guessed at: the message tells the user how to re-save the file.
  throw std::runtime_error(kEncodingError);
}

UserDictionaryFile::ImportResult UserDictionaryFile::Parse(std::string_view bytes) {
  if (IsPlist(bytes)) return ParsePlist(bytes);
  auto [text, encoding] = Decode(bytes);
  ImportResult out;
  out.Encoding = std::move(encoding);
  for (auto raw : Split(text, u'\n')) {
    auto line = TrimTrailingCr(raw);
    // Blank lines and comments are not entries and do not add to Skipped; a line without a tab
    // does.
    if (line.empty() || line.front() == u'!' || line.front() == u'#') continue;
    auto fields = Split(line, u'\t');
    if (fields.size() < 2) {
      ++out.Skipped;
      continue;
    }
    auto reading = ToHiragana(Trim(fields[0]));
    auto word = std::u16string(Trim(fields[1]));
    // A CR inside the word would split the entry in two in the user's file.
    if (!IsAcceptableReading(reading) || word.empty() || HasLineBreakOrTab(word)) {
      ++out.Skipped;
      continue;
    }
    out.Words.push_back(UserWord{std::move(reading), std::move(word)});
  }
  return out;
}

// The time is a parameter, so a caller can pass a fixed one and get repeatable output for a given
// time zone.
std::string UserDictionaryFile::Export(std::span<const UserWord> words, std::chrono::system_clock::time_point now) {
  std::u16string text;
  for (const char16_t* header : {u"!Microsoft IME Dictionary Tool", u"!Version:", u"!Format:WORDLIST",
                                 u"!User Dictionary Name: Vastrel", u"!Output File Name:"}) {
    text.append(header);
    text.append(u"\r\n");
  }
  text.append(u"!DateTime:" + LocalTime(now) + u"\r\n\r\n");
  // The third column is a part of speech, and each word is written as a noun.
  for (const auto& w : words) text.append(w.Reading + u"\t" + w.Word + u"\t名詞\r\n");
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + text.size() * 2);
  // Low byte first, matching the FF FE mark: あ (0x3042) becomes 42 30. Surrogate pairs need no
  // special case, as each half is a unit of its own.
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

}  // namespace vastrel
