/*
 * Turns the bytes of a word file into a list of words plus a count of what was skipped. The bytes
 * are first sniffed as a property list; if they are none, they are decoded as text, cut into lines
 * and split at tabs or commas. Both routes collect raw (reading, word) pairs and finish in
 * normalizeImportedPairs, so refusals and repeats are treated alike. Size and nesting are checked
 * before the step they guard, and the order of the encoding guesses decides how ambiguous bytes
 * are read. A file that cannot be used ends in ImportError::invalidFormat with one of the messages
 * below.
 */
#include "NorvantaIME/Setup/ImportFileReader.h"

#include <plist/plist.h>
#include <unicode/brkiter.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "KanaKanjiEngine/CandidateSources/SplitText.h"
#include "platform/Utf.h"

namespace norvanta {

namespace {

constexpr std::u16string_view kPlistUnreadable = u"plist のファイルを読み取れませんでした。";
constexpr std::u16string_view kPlistNotExport = u"macOS のユーザ辞書を書き出した plist ではありません。";
constexpr std::u16string_view kUndecodable =
    u"文字コードを読み取れませんでした。UTF-8・UTF-16・Shift_JIS のどれかで保存したファイルを選んでください。";
constexpr std::u16string_view kTooLarge = u"ファイルが大きすぎます (読み込めるのは 32 MB、50 万語まで)。";

// The cut is made by bytes and may split a multi-byte character at the end; callers look only for
// ASCII tags in the result.
std::u16string headText(std::span<const uint8_t> bytes, size_t count) {
  const auto n = std::min(count, bytes.size());
  return platform::utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

bool isWhitespaceOrLineBreak(char16_t c) {
  return c == u' ' || c == u'\t' || isLineBreakScalar(c) || isBlankScalar(c);
}

std::u16string_view trimmedHead(std::u16string_view text) {
  while (!text.empty() && isWhitespaceOrLineBreak(text.front())) text.remove_prefix(1);
  while (!text.empty() && isWhitespaceOrLineBreak(text.back())) text.remove_suffix(1);
  return text;
}

// A strict whole-text conversion: any byte sequence the encoding does not define fails.
std::optional<std::u16string> convertStrictly(const char* encoding, std::span<const uint8_t> bytes) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding, &status), ucnv_close);
  if (U_FAILURE(status)) return std::nullopt;
  // ICU's default callback puts a substitute character in place of bad bytes and reports success.
  // Stopping turns them into an error, which decodeImportText needs in order to move on to the
  // next encoding.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) return std::nullopt;
  // No encoding here makes more than one UTF-16 unit of a byte, apart from the end's flush.
  std::u16string out(bytes.size() + 2, u'\0');
  auto* target = reinterpret_cast<UChar*>(out.data());
  UChar* const targetStart = target;
  const char* source = reinterpret_cast<const char*>(bytes.data());
  // The `true` is the flush flag: this is all the input, so a character cut off at the end counts
  // as an error instead of waiting in the converter for more bytes.
  ucnv_toUnicode(converter.get(), &target, targetStart + out.size(), &source, source + bytes.size(), nullptr, true,
                 &status);
  if (U_FAILURE(status)) return std::nullopt;
  // The buffer was sized for the worst case. A three-byte UTF-8 character gives one unit, so the
  // unused tail has to go.
  out.resize(static_cast<size_t>(target - targetStart));
  return out;
}

// Nesting of an XML property list, without parsing it: every "<array" or "<dict" that is not
// self-closing opens a level, every "</array" or "</dict" closes one.
int xmlContainerDepth(std::string_view text) {
  // For `<array><dict/></array>` the depth goes 1, stays 1 at the self-closing dict, then 0, and
  // the result is 1.
  int depth = 0, deepest = 0;
  for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    const std::string_view rest = text.substr(i + 1);
    const bool closing = rest.starts_with("/array") || rest.starts_with("/dict");
    const bool opening = rest.starts_with("array") || rest.starts_with("dict");
    if (closing) {
      --depth;
    } else if (opening) {
      const size_t end = rest.find('>');
      if (end != std::string_view::npos && end > 0 && rest[end - 1] == '/') continue;
      deepest = std::max(deepest, ++depth);
    }
  }
  return deepest;
}

// Walks a binary property list's object table without recursion before the parser sees it.
// False when containers nest deeper than `limit`, or when a dictionary's key is not a string or
// holds a zero: the system's parser takes such a key and then aborts the process when the
// dictionary is read.
bool binaryPlistIsSafe(std::span<const uint8_t> bytes, int limit) {
  if (bytes.size() < 8 + 32) return true;  // the parser refuses it
  const uint8_t* trailer = bytes.data() + bytes.size() - 32;
  auto readBig = [](const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
  };
  // Bytes 6 and 7 of the trailer give the width of an offset and of an object reference. Three
  // big-endian 64-bit numbers follow: object count, index of the top object, start of the offset
  // table.
  const size_t offsetSize = trailer[6], refSize = trailer[7];
  const uint64_t count = readBig(trailer + 8, 8), top = readBig(trailer + 16, 8), table = readBig(trailer + 24, 8);
  if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8) return true;
  const uint64_t tableEnd = bytes.size() - 32;
  // `table > tableEnd` is tested before the subtraction so that it cannot wrap, and dividing
  // avoids the overflow that `count * offsetSize` could have. True only means that this walk has
  // no objection; plist_from_memory still decides.
  if (count == 0 || top >= count || table > tableEnd || count > (tableEnd - table) / offsetSize) return true;
  auto offsetOf = [&](uint64_t object) -> std::optional<uint64_t> {
    // Callers must pass an index below `count`; the check above then keeps this read inside the
    // table.
    const uint64_t at = readBig(bytes.data() + table + object * offsetSize, offsetSize);
    // Objects lie before the offset table. An offset that passes can therefore be used to index
    // `bytes` directly.
    if (at >= table) return std::nullopt;
    return at;
  };
  // A key the parser can hand back as a C string: a string object without a zero unit.
  auto isKeyString = [&](uint64_t object) {
    if (object >= count) return false;
    const auto at = offsetOf(object);
    if (!at) return false;
    const uint8_t kind = bytes[*at] >> 4;
    if (kind != 0x5 && kind != 0x6) return false;
    uint64_t length = bytes[*at] & 0x0F;
    uint64_t pos = *at + 1;
    // A low nibble of 0xF means that the length follows as an integer object, whose own low nibble
    // is the power of two of its width. For 5F 11 01 00 the width is 2, the length 256, and the
    // characters start four bytes after the marker.
    if (length == 0x0F) {
      if (pos >= table || (bytes[pos] >> 4) != 0x1 || (bytes[pos] & 0x0F) > 3) return false;
      const size_t width = size_t{1} << (bytes[pos] & 0x0F);
      if (pos + 1 + width > table) return false;
      length = readBig(bytes.data() + pos + 1, width);
      pos += 1 + width;
    }
    const uint64_t unit = kind == 0x6 ? 2 : 1;
    // Dividing the remaining room by the unit size avoids doubling an untrusted length, which
    // could wrap.
    if (length > (table - pos) / unit) return false;
    for (uint64_t i = 0; i < length; ++i) {
      // A two-byte unit is zero only when both halves are: 00 41 is an ordinary letter, 00 00
      // fails the key.
      const bool zero = unit == 1 ? bytes[pos + i] == 0 : (bytes[pos + 2 * i] == 0 && bytes[pos + 2 * i + 1] == 0);
      if (zero) return false;
    }
    return true;
  };
  // The references of a container object (array, set or dictionary), or none; false for a
  // dictionary with a key that is not a string.
  auto childrenOf = [&](uint64_t object, std::vector<uint64_t>& out) {
    out.clear();
    const auto at = offsetOf(object);
    // Unlike isKeyString, a container whose header cannot be read is no failure here. It just
    // yields no children, and the walk goes on.
    if (!at) return true;
    const uint8_t marker = bytes[*at];
    const uint8_t kind = marker >> 4;
    if (kind != 0xA && kind != 0xC && kind != 0xD) return true;
    uint64_t n = marker & 0x0F;
    uint64_t pos = *at + 1;
    if (n == 0x0F) {  // the count follows as an integer object
      if (pos >= table) return true;
      const uint8_t intMarker = bytes[pos];
      if ((intMarker >> 4) != 0x1) return true;
      const unsigned shift = intMarker & 0x0F;
      if (shift > 3) return true;
      const size_t width = size_t{1} << shift;
      if (pos + 1 + width > table) return true;
      n = readBig(bytes.data() + pos + 1, width);
      pos += 1 + width;
    }
    const uint64_t keys = kind == 0xD ? n : 0;
    // A dictionary stores all its key references and then all its value references, so n entries
    // take 2n references. Marker D2 gives four, of which out[0] and out[1] are keys. Comparing n
    // with `table` first keeps the doubling from overflowing.
    if (kind == 0xD) {
      if (n > table) return true;
      n *= 2;
    }
    if (n > (table - pos) / refSize) return true;
    for (uint64_t i = 0; i < n; ++i) out.push_back(readBig(bytes.data() + pos + i * refSize, refSize));
    for (uint64_t i = 0; i < keys; ++i) {
      if (!isKeyString(out[i])) return false;
    }
    return true;
  };
  // Depth-first from the top object; a path longer than the limit fails. Objects already seen are
  // not walked again, which keeps shared sub-trees linear (their depth was checked on the first path).
  std::vector<bool> seen(static_cast<size_t>(std::min<uint64_t>(count, kMaxImportFileBytes)), false);
  if (count > seen.size()) return false;
  // One container on the current path: its references and the index of the next one to visit.
  // Keeping these in a vector means that a deep file costs heap, not call stack.
  struct Frame {
    std::vector<uint64_t> children;
    size_t next = 0;
  };
  std::vector<Frame> path;
  path.emplace_back();
  if (!childrenOf(top, path.back().children)) return false;
  seen[top] = true;
  while (!path.empty()) {
    // This reference becomes invalid at the push_back below, so `next` is advanced before it and
    // the frame is not touched afterwards.
    Frame& frame = path.back();
    if (frame.next == frame.children.size()) {
      path.pop_back();
      continue;
    }
    const uint64_t child = frame.children[frame.next++];
    // Skipping seen objects also ends cycles, such as an array that contains itself.
    if (child >= count || seen[child]) continue;
    seen[child] = true;
    Frame next;
    if (!childrenOf(child, next.children)) return false;
    // Strings, numbers and empty containers get no frame and so add nothing to the depth.
    if (next.children.empty()) continue;
    // With a limit of 32, a path of 32 non-empty containers passes and the 33rd fails.
    if (static_cast<int>(path.size()) >= limit) return false;
    path.push_back(std::move(next));
  }
  return true;
}

// The pointer belongs to the node and must not be freed. Passing the length keeps the text whole
// even if it holds a zero.
std::u16string plistString(plist_t node) {
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (text == nullptr) return {};
  return platform::utf8ToUtf16(std::string_view(text, static_cast<size_t>(length)));
}

// Keeps the library's order and also keeps keys whose value is no string, as an empty optional.
// stringValueForKeyIgnoringCase needs both to let the first matching key decide.
PlistDictionaryEntries dictionaryEntries(plist_t dict) {
  PlistDictionaryEntries entries;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(dict, &iter);
  if (iter == nullptr) return entries;
  for (;;) {
    char* key = nullptr;
    plist_t value = nullptr;
    plist_dict_next_item(dict, iter, &key, &value);
    // A null key marks the end of the dictionary.
    if (key == nullptr) break;
    std::optional<std::u16string> text;
    if (value != nullptr && plist_get_node_type(value) == PLIST_STRING) text = plistString(value);
    entries.emplace_back(platform::utf8ToUtf16(key), std::move(text));
    // libplist hands over a copy of the key, which the caller frees, while the value stays owned
    // by the dictionary.
    free(key);
  }
  free(iter);
  return entries;
}

bool isLineBreakUnit(char16_t c) { return isLineBreakScalar(c); }

bool isTrimBlank(char16_t c) { return isBlankScalar(c); }

std::u16string_view trimmedLine(std::u16string_view line) {
  while (!line.empty() && isTrimBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isTrimBlank(line.back())) line.remove_suffix(1);
  return line;
}

std::vector<std::u16string> splitAtTabs(std::u16string_view line) {
  const auto pieces = kanakanji::splitKeepingEmpty(line, u'\t');
  return {pieces.begin(), pieces.end()};
}

}  // namespace

std::u16string_view label(ImportFileFormat format) {
  switch (format) {
    case ImportFileFormat::plistExport: return u"macOS のユーザ辞書 (.plist)";
    case ImportFileFormat::microsoftIME: return u"Microsoft IME";
    case ImportFileFormat::atok: return u"ATOK";
    case ImportFileFormat::plainText: return u"テキスト (TSV / CSV)";
  }
  // Reached only by a value outside the enumerators, for example one made by a cast.
  return u"";
}

// Repeats are recognised on the finished ImportedWord, not on the raw pair. The first one keeps
// its place in the order, and later ones vanish without raising `rejected`.
NormalizedWords normalizeImportedPairs(const ReadingWordPairs& pairs) {
  NormalizedWords result;
  std::unordered_set<ImportedWord, ImportedWordHash> accepted;
  for (const auto& [reading, word] : pairs) {
    auto imported = makeImportedWord(reading, word);
    if (!imported) {
      ++result.rejected;
      continue;
    }
    // The set takes a copy here, so the word can still be moved into the result on the next line.
    if (!accepted.insert(*imported).second) continue;
    result.words.push_back(std::move(*imported));
  }
  return result;
}

std::optional<std::u16string> stringValueForKeyIgnoringCase(std::u16string_view key,
                                                           const PlistDictionaryEntries& dictionary) {
  // The `false` says that the text is not zero-terminated. ICU only aliases the buffer, so `key`
  // must outlive this object.
  const icu::UnicodeString wanted(false, reinterpret_cast<const UChar*>(key.data()), static_cast<int32_t>(key.size()));
  for (const auto& [name, value] : dictionary) {
    const icu::UnicodeString candidate(false, reinterpret_cast<const UChar*>(name.data()),
                                       static_cast<int32_t>(name.size()));
    if (candidate.caseCompare(wanted, U_FOLD_CASE_DEFAULT) == 0) return value;
  }
  return std::nullopt;
}

// Once the bytes look like a property list, every problem throws instead of returning nothing;
// otherwise parseImportFile would go on to read a damaged list as lines of text.
std::optional<ParsedImportFile> parseMacPlistExport(std::span<const uint8_t> bytes) {
  const bool binary = bytes.size() >= 6 && std::equal(bytes.begin(), bytes.begin() + 6, "bplist");
  if (!binary) {
    // Both marks are required: `<?xml` after optional blanks in the first 64 bytes and `<plist`
    // within the first 512. Other XML is left to the text reader.
    const std::u16string head = headText(bytes, 64);
    if (!trimmedHead(head).starts_with(u"<?xml")) return std::nullopt;
    if (headText(bytes, 512).find(u"<plist") == std::u16string::npos) return std::nullopt;
  }
  // Placed after the sniffing so that an oversized property list gets its own message. It also
  // keeps the size within the uint32_t that plist_from_memory takes.
  if (bytes.size() > kMaxImportFileBytes) throw ImportError::invalidFormat(std::u16string(kPlistUnreadable));
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool unsafe = binary ? !binaryPlistIsSafe(bytes, kMaxPlistNesting)
                             : xmlContainerDepth(raw) > kMaxPlistNesting;
  if (unsafe) throw ImportError::invalidFormat(std::u16string(kPlistUnreadable));

  plist_t root = nullptr;
  plist_from_memory(raw.data(), static_cast<uint32_t>(raw.size()), &root);
  if (root == nullptr) throw ImportError::invalidFormat(std::u16string(kPlistUnreadable));
  // Frees the whole tree on every way out, including the throws below. Elements and values are
  // borrowed from it and are not freed singly.
  std::unique_ptr<void, decltype(&plist_free)> owner(root, plist_free);
  if (plist_get_node_type(root) != PLIST_ARRAY) throw ImportError::invalidFormat(std::u16string(kPlistNotExport));

  const uint32_t count = plist_array_get_size(root);
  if (count > kMaxImportEntries) throw ImportError::invalidFormat(std::u16string(kPlistUnreadable));
  ReadingWordPairs pairs;
  int unusable = 0;
  for (uint32_t i = 0; i < count; ++i) {
    plist_t element = plist_array_get_item(root, i);
    if (element == nullptr || plist_get_node_type(element) != PLIST_DICT) {
      ++unusable;
      continue;
    }
    const PlistDictionaryEntries entries = dictionaryEntries(element);
    auto shortcut = stringValueForKeyIgnoringCase(u"shortcut", entries);
    auto phrase = stringValueForKeyIgnoringCase(u"phrase", entries);
    if (!shortcut || !phrase) {
      ++unusable;
      continue;
    }
    pairs.emplace_back(std::move(*shortcut), std::move(*phrase));
  }
  NormalizedWords normalized = normalizeImportedPairs(pairs);
  // An element that is no dictionary, one without a phrase and one whose reading is refused give 2
  // unusable plus 1 rejected, so 3 skipped.
  return ParsedImportFile{std::move(normalized.words), normalized.rejected + unusable, ImportFileFormat::plistExport,
                          u"plist"};
}

std::pair<std::u16string, std::u16string> decodeImportText(std::span<const uint8_t> bytes) {
  auto startsWith = [&](std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
  };
  // When the text after a mark does not decode, control falls through to the guesses with the mark
  // still in the bytes. FF FE 00 D8 is a lone surrogate as little-endian; its one zero sits at an
  // even index, so it is then read as big-endian.
  if (startsWith({0xFF, 0xFE})) {
    if (auto text = convertStrictly("UTF-16LE", bytes.subspan(2))) return {std::move(*text), u"UTF-16"};
  } else if (startsWith({0xFE, 0xFF})) {
    if (auto text = convertStrictly("UTF-16BE", bytes.subspan(2))) return {std::move(*text), u"UTF-16 BE"};
  } else if (startsWith({0xEF, 0xBB, 0xBF})) {
    if (auto text = convertStrictly("UTF-8", bytes.subspan(3))) return {std::move(*text), u"UTF-8"};
  }
  const bool hasZero = std::find(bytes.begin(), bytes.end(), uint8_t{0}) != bytes.end();
  // ASCII characters in UTF-16 have a zero high byte, at odd indexes in little-endian and at even
  // ones in big-endian. 61 00 62 00 gives odd 2, even 0, hence UTF-16LE; equal counts give no
  // guess.
  if (bytes.size() >= 2 && bytes.size() % 2 == 0 && hasZero) {
    size_t even = 0, odd = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == 0) ++(i % 2 == 0 ? even : odd);
    }
    if (odd > even) {
      if (auto text = convertStrictly("UTF-16LE", bytes)) return {std::move(*text), u"UTF-16"};
    } else if (even > odd) {
      if (auto text = convertStrictly("UTF-16BE", bytes)) return {std::move(*text), u"UTF-16 BE"};
    }
  }
  // A zero byte is valid UTF-8, but here it rules UTF-8 out and leaves the bytes to the Japanese
  // encodings.
  if (!hasZero) {
    if (auto text = convertStrictly("UTF-8", bytes)) return {std::move(*text), u"UTF-8"};
  }
  // Code page 932 first: it is what Windows writes and maps 0x8160 to U+FF5E and has the NEC rows.
  for (const char* name : {"windows-31j", "Shift_JIS"}) {
    if (auto text = convertStrictly(name, bytes)) return {std::move(*text), u"Shift_JIS"};
  }
  // Last, because it sees only bytes that both names above refused; text valid in both families is
  // taken as Shift_JIS.
  if (auto text = convertStrictly("EUC-JP", bytes)) return {std::move(*text), u"EUC-JP"};
  throw ImportError::invalidFormat(std::u16string(kUndecodable));
}

// Walks the line with one flag, `quoted`, and adds to the current field until a comma outside
// quotes ends it. There is always at least one field: an empty line gives one empty field.
std::vector<std::u16string> splitCSVLine(std::u16string_view line) {
  // Over user-perceived characters: a double quote carrying a combining mark is not a quote.
  std::vector<std::u16string_view> characters;
  {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    icu::UnicodeString text(false, reinterpret_cast<const UChar*>(line.data()), static_cast<int32_t>(line.size()));
    if (U_SUCCESS(status)) {
      breaks->setText(text);
      int32_t start = breaks->first();
      for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        characters.push_back(line.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
      }
    } else {
      // Without a break iterator each UTF-16 unit counts as a character, so quotes and commas
      // still work but combining marks are not seen.
      for (size_t i = 0; i < line.size(); ++i) characters.push_back(line.substr(i, 1));
    }
  }
  std::vector<std::u16string> fields;
  std::u16string field;
  bool quoted = false;
  auto outside = [&](std::u16string_view c) {
    if (c == u",") {
      fields.push_back(std::move(field));
      field.clear();
      quoted = false;
    } else {
      field += c;
    }
  };
  for (size_t i = 0; i < characters.size(); ++i) {
    const std::u16string_view c = characters[i];
    if (!quoted) {
      // A quote opens quoting only at the start of a field; in `a"b,c` it is ordinary text and the
      // fields are `a"b` and `c`.
      if (c == u"\"" && field.empty()) {
        quoted = true;
      } else {
        outside(c);
      }
      continue;
    }
    if (c != u"\"") {
      field += c;
    } else if (i + 1 == characters.size()) {
      quoted = false;
    } else if (characters[i + 1] == u"\"") {
      // Two quotes inside quoting stand for one, and the second is consumed here so that it cannot
      // close the field.
      field += u'"';
      ++i;
    } else {
      quoted = false;
      // The character after a closing quote is handled at once by the outside rules: a comma ends
      // the field, anything else is appended, so `"ab"cd,e` gives `abcd` and `e`.
      outside(characters[++i]);
    }
  }
  fields.push_back(std::move(field));
  return fields;
}

ParsedImportFile parseImportFile(std::span<const uint8_t> bytes) {
  if (auto plist = parseMacPlistExport(bytes)) return std::move(*plist);
  if (bytes.size() > kMaxImportFileBytes) throw ImportError::invalidFormat(std::u16string(kTooLarge));
  auto [text, encoding] = decodeImportText(bytes);
  ImportFileFormat format = ImportFileFormat::plainText;
  ReadingWordPairs pairs;
  int unusable = 0;
  size_t start = 0;
  // `<=` allows one pass at the very end, which yields an empty line that is skipped; `start` then
  // becomes size + 1 and the loop ends.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !isLineBreakUnit(text[end])) ++end;
    std::u16string line = text.substr(start, end - start);
    start = end + 1;
    // Done before trimming, since a stray mark in front of `!` or `#` would hide a header or
    // comment.
    std::erase(line, u'\uFEFF');
    const std::u16string_view trimmed = trimmedLine(line);
    if (trimmed.empty()) continue;
    if (trimmed.starts_with(u"!")) {
      if (trimmed.starts_with(u"!Microsoft IME")) format = ImportFileFormat::microsoftIME;
      if (trimmed.starts_with(u"!!ATOK")) format = ImportFileFormat::atok;
      continue;
    }
    if (trimmed.starts_with(u"#") || trimmed.starts_with(u";") || trimmed.starts_with(u"//")) continue;
    // A tab anywhere decides for tabs, and commas and quotes are then plain text. The untrimmed
    // line is split, so a leading tab still means an empty first field.
    std::vector<std::u16string> fields =
        line.find(u'\t') != std::u16string::npos ? splitAtTabs(line) : splitCSVLine(line);
    if (fields.size() < 2) {
      ++unusable;
      continue;
    }
    // Counts pairs before normalisation, repeats included. Exactly 500,000 pass; one more fails
    // the whole import and nothing is cut off silently.
    if (pairs.size() >= kMaxImportEntries) throw ImportError::invalidFormat(std::u16string(kTooLarge));
    pairs.emplace_back(std::move(fields[0]), std::move(fields[1]));
  }
  NormalizedWords normalized = normalizeImportedPairs(pairs);
  return ParsedImportFile{std::move(normalized.words), normalized.rejected + unusable, format, std::move(encoding)};
}

}  // namespace norvanta
