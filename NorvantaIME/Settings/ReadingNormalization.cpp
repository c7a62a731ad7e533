/*
 * Brings readings written in romaji, katakana or half-width katakana to one hiragana form, so that
 * the same reading compares equal whatever its source. normalizeReading runs the steps in a fixed
 * order, each relying on the one before, and gives nothing rather than a partly converted reading.
 * For imports, makeImportedWord applies it to one pair, and newImportedWords then drops pairs
 * already known. The only shared state is the romaji table and a transliterator prototype, each
 * built on first use and only read or cloned afterwards.
 */
#include "NorvantaIME/Settings/ReadingNormalization.h"

#include <unicode/locid.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "ConverterUtils/Character.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

constexpr std::string_view kVowels = "aiueo";

// Turns code units into whole code points, so the positions and lengths used by the romaji
// matching count characters and not surrogate halves. An unpaired surrogate is passed on as it is.
std::u32string scalarsOfText(std::u16string_view text) {
  std::u32string out;
  out.reserve(text.size());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // The macro moves i on by one or two units itself, which is why the loop header has no
    // increment.
    U16_NEXT(text.data(), i, length, c);
    out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

void appendScalar(std::u16string& out, char32_t c) {
  UChar units[U16_MAX_LENGTH];
  int32_t n = 0;
  // Does no range check, so c must be a valid code point. One above U+FFFF takes two units.
  U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(c));
  out.append(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(n));
}

bool isASCIILetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The range test must come before the cast: ち is U+3061, and its low byte alone would read as the
// letter a.
bool isVowel(char32_t c) { return c < 0x80 && kVowels.find(static_cast<char>(c)) != std::string_view::npos; }

template <typename Predicate>
bool containsScalar(std::u16string_view text, Predicate predicate) {
  for (char32_t c : scalarsOfText(text)) {
    if (predicate(c)) return true;
  }
  return false;
}

// Every half-width form to its full-width form, then composed, so that ｶﾞ becomes ガ and
// not カ with a combining mark.
std::u16string halfwidthToFullwidth(std::u16string_view text) {
  // When ICU cannot create the transliterator this stays null and the text comes back unchanged. A
  // reading with half-width katakana is then refused by the final hiragana check.
  static const std::unique_ptr<icu::Transliterator> prototype = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> t(
        icu::Transliterator::createInstance("Halfwidth-Fullwidth", UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(t) : nullptr;
  }();
  if (!prototype) return std::u16string(text);
  std::unique_ptr<icu::Transliterator> mine(prototype->clone());  // one per call: may run on any thread
  icu::UnicodeString s(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  mine->transliterate(s);
  return kanakanji::nfc(std::u16string_view(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length()));
}

std::u16string lowercasedText(std::u16string_view text) {
  icu::UnicodeString s(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  s.toLower(icu::Locale::getRoot());
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), s.length());
}

}  // namespace

size_t ImportedWordHash::operator()(const ImportedWord& w) const {
  const size_t h = std::hash<std::u16string>()(w.reading);
  // Mixes the first hash into the second, so swapping reading and word normally gives another
  // value. Both fields take part in equality too, so equal words hash alike.
  return h ^ (std::hash<std::u16string>()(w.word) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// The UTF-8 text is made from the member and not from the moved parameter. That works because
// message_ is declared before utf8_ and so is initialised first.
ImportError::ImportError(Kind kind, std::u16string message)
    : kind_(kind), message_(std::move(message)), utf8_(platform::utf16ToUtf8(message_)) {
  // Gives what() a text for the kinds that carry no message, and for an invalid format with an
  // empty one.
  if (utf8_.empty()) utf8_ = kind_ == Kind::notFound ? "not found" : kind_ == Kind::permissionDenied ? "permission denied" : "invalid format";
}

// A later put replaces an earlier one with the same key, so the order of the blocks matters:
// general rows first, exceptions after them.
std::unordered_map<std::string, std::u16string> makeRomajiTable() {
  std::unordered_map<std::string, std::u16string> table;
  auto put = [&table](std::string key, std::u16string kana) { table[std::move(key)] = std::move(kana); };
  // Expects one kana for each vowel in the order a, i, u, e, o; ・ marks a gap. The y row therefore
  // adds ya, yu and yo but neither yi nor ye.
  auto row = [&](const std::string& prefix, std::u16string_view kanaByVowel) {
    for (size_t v = 0; v < kVowels.size(); ++v) {
      if (kanaByVowel[v] != u'・') put(prefix + kVowels[v], std::u16string(1, kanaByVowel[v]));
    }
  };
  // Adds a small kana to a fixed one: "ky" with き gives きゃ for kya and きょ for kyo.
  auto suffixed = [&](const std::string& prefix, std::u16string_view kana, std::u16string_view smalls) {
    for (size_t v = 0; v < kVowels.size(); ++v) put(prefix + kVowels[v], std::u16string(kana) + smalls[v]);
  };

  const std::pair<const char*, std::u16string_view> basic[] = {
      {"", u"あいうえお"}, {"k", u"かきくけこ"}, {"g", u"がぎぐげご"}, {"s", u"さしすせそ"}, {"z", u"ざじずぜぞ"},
      {"t", u"たちつてと"}, {"d", u"だぢづでど"}, {"n", u"なにぬねの"}, {"h", u"はひふへほ"}, {"b", u"ばびぶべぼ"},
      {"p", u"ぱぴぷぺぽ"}, {"m", u"まみむめも"}, {"r", u"らりるれろ"}, {"y", u"や・ゆ・よ"}, {"w", u"わ・う・を"},
      {"c", u"かしくせこ"}, {"x", u"ぁぃぅぇぉ"}, {"l", u"ぁぃぅぇぉ"}};
  for (const auto& [consonant, kana] : basic) row(consonant, kana);

  const std::pair<const char*, std::u16string_view> contracted[] = {
      {"ky", u"き"}, {"gy", u"ぎ"}, {"sy", u"し"}, {"zy", u"じ"}, {"jy", u"じ"}, {"ty", u"ち"}, {"cy", u"ち"},
      {"dy", u"ぢ"}, {"ny", u"に"}, {"hy", u"ひ"}, {"by", u"び"}, {"py", u"ぴ"}, {"my", u"み"}, {"ry", u"り"}};
  for (const auto& [prefix, kana] : contracted) suffixed(prefix, kana, u"ゃぃゅぇょ");
  suffixed("sh", u"し", u"ゃぃゅぇょ");
  // Replaces the しぃ that the row above has just stored. The chi and ji lines do the same for
  // theirs.
  put("shi", u"し");
  suffixed("ch", u"ち", u"ゃぃゅぇょ");
  put("chi", u"ち");
  suffixed("j", u"じ", u"ゃぃゅぇょ");
  put("ji", u"じ");

  const std::pair<const char*, std::u16string_view> smallVowels[] = {
      {"f", u"ふ"}, {"v", u"ゔ"}, {"q", u"く"}, {"ts", u"つ"}, {"wh", u"う"}};
  for (const auto& [prefix, kana] : smallVowels) {
    suffixed(prefix, kana, u"ぁぃぅぇぉ");
    // Must follow suffixed, which stored ふぅ for "fu"; this makes it plain ふ.
    put(std::string(prefix) + "u", std::u16string(kana));
  }

  const std::pair<const char*, std::u16string_view> singles[] = {
      {"ye", u"いぇ"}, {"wi", u"うぃ"}, {"we", u"うぇ"}, {"thi", u"てぃ"}, {"thu", u"てゅ"},
      {"dhi", u"でぃ"}, {"dhu", u"でゅ"}, {"twu", u"とぅ"}, {"dwu", u"どぅ"}};
  for (const auto& [key, kana] : singles) put(key, std::u16string(kana));

  const std::pair<const char*, std::u16string_view> smalls[] = {
      {"ya", u"ゃ"}, {"yu", u"ゅ"}, {"yo", u"ょ"}, {"tu", u"っ"}, {"tsu", u"っ"}, {"wa", u"ゎ"}};
  // The longest keys come from here: xtsu and ltsu have four letters, the limit that
  // longestRomajiMatch tries.
  for (const char* lead : {"x", "l"}) {
    for (const auto& [rest, kana] : smalls) put(std::string(lead) + rest, std::u16string(kana));
  }
  return table;
}

const std::unordered_map<std::string, std::u16string>& romajiTable() {
  static const std::unordered_map<std::string, std::u16string> table = makeRomajiTable();
  return table;
}

std::optional<std::pair<std::u16string, size_t>> longestRomajiMatch(std::u32string_view scalars, size_t position) {
  if (position >= scalars.size()) return std::nullopt;
  const auto& table = romajiTable();
  // Capped at the letters left, so a key never reads past the end. For "kyou" it tries all four
  // letters, then finds "kyo" and returns きょ with 3.
  for (size_t length = std::min<size_t>(4, scalars.size() - position); length >= 1; --length) {
    std::string key;
    bool ascii = true;
    for (size_t i = 0; i < length && ascii; ++i) {
      const char32_t c = scalars[position + i];
      ascii = c < 0x80;
      key.push_back(static_cast<char>(c));
    }
    // The key is useless once a character outside ASCII was cut to a byte, but a shorter one may
    // still match: in "ka漢" the length 3 is skipped and 2 gives か.
    if (!ascii) continue;
    if (auto it = table.find(key); it != table.end()) return std::make_pair(it->second, length);
  }
  return std::nullopt;
}

// Reads from left to right and takes a whole syllable wherever the table has one; the branches
// after that handle letters that begin no key. The table holds lower case only, so a capital
// letter makes the whole text fail.
std::optional<std::u16string> romajiToHiragana(std::u16string_view text) {
  const std::u32string s = scalarsOfText(text);
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    const char32_t c = s[i];
    const char32_t next = i + 1 < s.size() ? s[i + 1] : 0;
    if (!isASCIILetter(c)) {
      if (c == '-') {
        out += u'ー';
      } else {
        appendScalar(out, c);
      }
      ++i;
    } else if (auto match = longestRomajiMatch(s, i)) {
      out += match->first;
      i += match->second;
    } else if (c == 'n') {
      // Reached only when no syllable starts at this n, as in "kanji", which gives かんじ. This
      // branch must stay before the doubled consonant one, or "nn" would become っ.
      out += u'ん';
      if (next == '\'') {
        // The apostrophe only separates, so it is consumed: "hon'ya" gives ほんや.
        i += 2;
      } else if (next == 'n') {
        // "nna" and "nnya": the second n begins the next syllable.
        const char32_t third = i + 2 < s.size() ? s[i + 2] : 0;
        // "konna" steps by one, leaving "na" for な, and gives こんな. "konn" steps by two, so both
        // letters make the one ん of こん.
        i += (isVowel(third) || third == 'y') ? 1 : 2;
      } else {
        ++i;
      }
    } else if (next == c && !isVowel(c)) {
      // Consumes only the first of the two letters. In "kippu" the first p gives っ and the rest
      // matches as "pu", so the result is きっぷ.
      out += u'っ';
      ++i;
    } else if (c == 't' && next == 'c' && i + 2 < s.size() && s[i + 2] == 'h') {
      // The same doubling in its other spelling: "matcha" becomes まっちゃ, with "cha" matched in the
      // next round.
      out += u'っ';
      ++i;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::u16string katakanaToHiragana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // The two blocks lie 0x60 apart: ア U+30A2 becomes あ U+3042. ー is outside the ranges and stays,
    // which isHiraganaReading accepts.
    if ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE) c = static_cast<char16_t>(c - 0x60);
  }
  return out;
}

bool containsASCII(std::u16string_view text) {
  for (char16_t c : text) {
    if (c < 0x80) return true;
  }
  return false;
}

bool containsHalfwidthKatakana(std::u16string_view text) {
  for (char16_t c : text) {
    if (c >= 0xFF61 && c <= 0xFF9F) return true;
  }
  return false;
}

// Testing code units is enough, because no surrogate half falls in the ASCII range.
bool containsASCIILetter(std::u16string_view text) {
  for (char16_t c : text) {
    if (isASCIILetter(c)) return true;
  }
  return false;
}

bool isHiraganaReading(std::u16string_view text) {
  for (char16_t c : text) {
    const bool ok = (c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E || c == 0x30FB || c == 0x30FC ||
                    (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// Tab needs its own test because Unicode classes it as a control character. The full-width space
// U+3000 is a space separator and counts as blank.
bool isBlankScalar(char32_t c) { return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR; }

bool isLineBreakScalar(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::u16string trimmedOfBlanks(std::u16string_view text) {
  // Every blank is in the BMP, so code units can be tested one by one.
  size_t start = 0;
  size_t end = text.size();
  while (start < end && isBlankScalar(text[start])) ++start;
  while (end > start && isBlankScalar(text[end - 1])) --end;
  return std::u16string(text.substr(start, end - start));
}

// Widening comes before the kana shift, which does not know half-width forms. " SUSHI " is
// trimmed, lowered and converted to すし.
std::optional<std::u16string> normalizeReading(std::u16string_view text) {
  std::u16string s = trimmedOfBlanks(text);
  if (containsHalfwidthKatakana(s)) s = halfwidthToFullwidth(s);
  // Without a letter the romaji step is skipped, and with it the change of "-" to "ー": "sushi-"
  // gives すしー, while "すし-" is refused below.
  if (containsASCIILetter(s)) {
    auto converted = romajiToHiragana(lowercasedText(s));
    if (!converted) return std::nullopt;
    s = std::move(*converted);
  }
  s = katakanaToHiragana(s);
  // The length is tested on the converted text, so "a" fails as the single あ. It also keeps out
  // the empty text, which isHiraganaReading alone would accept.
  if (kanakanji::characterCount(s) < 2 || !isHiraganaReading(s)) return std::nullopt;
  return s;
}

std::optional<ImportedWord> makeImportedWord(std::u16string_view reading, std::u16string_view word) {
  std::u16string trimmed = trimmedOfBlanks(word);
  if (trimmed.empty()) return std::nullopt;
  // Trimming removes blanks but not line breaks, so a word that merely ends in one is refused as
  // well. Spaces inside a word are allowed.
  if (containsScalar(trimmed, [](char32_t c) { return c == 0x09 || isLineBreakScalar(c); })) return std::nullopt;
  auto normalized = normalizeReading(reading);
  if (!normalized) return std::nullopt;
  return ImportedWord{std::move(*normalized), std::move(trimmed)};
}

// A pair counts as known only when reading and word both match exactly, so the same word under
// another reading is new. Existing readings are compared as given, without being normalised here.
NewImportedWords newImportedWords(const std::vector<ImportedWord>& words,
                                  const std::vector<std::pair<std::u16string, std::u16string>>& existing) {
  std::unordered_set<ImportedWord, ImportedWordHash> seen;
  for (const auto& [reading, word] : existing) seen.insert(ImportedWord{reading, word});
  NewImportedWords result;
  for (const ImportedWord& w : words) {
    // The insert both tests and remembers the pair. With B existing, the list A, B, A returns only
    // A and counts two duplicates.
    if (seen.insert(w).second) {
      result.words.push_back(w);
    } else {
      ++result.duplicates;
    }
  }
  return result;
}

}  // namespace norvanta
