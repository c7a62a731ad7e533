/*
 * Converts kana through small pair tables and fixed code-point distances, and letters through ICU
 * case mapping. Each table is read in both directions by lookup, which returns its argument when
 * there is no entry, so callers can chain conversions without checking first. requestChange builds
 * its cycles from these conversions and keeps no state: the next form depends on the current
 * character alone. The tables hold composed kana and rely on Character being in NFC.
 */
#include "ConverterUtils/CharacterUtils.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <unordered_set>

namespace kanakanji {
namespace {

// One-scalar kana lookups: fixed pairs, searched linearly (the tables are tiny).
struct Pair {
  char16_t from;
  char16_t to;
};

// No value appears twice on either side, so the reverse search has one answer. The same holds for
// the two tables below.
constexpr Pair kKogaki[] = {
    {u'あ', u'ぁ'}, {u'い', u'ぃ'}, {u'う', u'ぅ'}, {u'え', u'ぇ'}, {u'お', u'ぉ'}, {u'か', u'ゕ'},
    {u'け', u'ゖ'}, {u'つ', u'っ'}, {u'や', u'ゃ'}, {u'ゆ', u'ゅ'}, {u'よ', u'ょ'}, {u'わ', u'ゎ'},
    {u'ア', u'ァ'}, {u'イ', u'ィ'}, {u'ウ', u'ゥ'}, {u'エ', u'ェ'}, {u'オ', u'ォ'}, {u'カ', u'ヵ'},
    {u'ケ', u'ヶ'}, {u'ツ', u'ッ'}, {u'ヤ', u'ャ'}, {u'ユ', u'ュ'}, {u'ヨ', u'ョ'}, {u'ワ', u'ヮ'},
};

constexpr Pair kDakuten[] = {
    {u'う', u'ゔ'}, {u'か', u'が'}, {u'き', u'ぎ'}, {u'く', u'ぐ'}, {u'け', u'げ'}, {u'こ', u'ご'}, {u'さ', u'ざ'},
    {u'し', u'じ'}, {u'す', u'ず'}, {u'せ', u'ぜ'}, {u'そ', u'ぞ'}, {u'た', u'だ'}, {u'ち', u'ぢ'}, {u'つ', u'づ'},
    {u'て', u'で'}, {u'と', u'ど'}, {u'は', u'ば'}, {u'ひ', u'び'}, {u'ふ', u'ぶ'}, {u'へ', u'べ'}, {u'ほ', u'ぼ'},
    {u'ウ', u'ヴ'}, {u'カ', u'ガ'}, {u'キ', u'ギ'}, {u'ク', u'グ'}, {u'ケ', u'ゲ'}, {u'コ', u'ゴ'}, {u'サ', u'ザ'},
    {u'シ', u'ジ'}, {u'ス', u'ズ'}, {u'セ', u'ゼ'}, {u'ソ', u'ゾ'}, {u'タ', u'ダ'}, {u'チ', u'ヂ'}, {u'ツ', u'ヅ'},
    {u'テ', u'デ'}, {u'ト', u'ド'}, {u'ハ', u'バ'}, {u'ヒ', u'ビ'}, {u'フ', u'ブ'}, {u'ヘ', u'ベ'}, {u'ホ', u'ボ'},
};

constexpr Pair kHandakuten[] = {
    {u'は', u'ぱ'}, {u'ひ', u'ぴ'}, {u'ふ', u'ぷ'}, {u'へ', u'ぺ'}, {u'ほ', u'ぽ'},
    {u'ハ', u'パ'}, {u'ヒ', u'ピ'}, {u'フ', u'プ'}, {u'ヘ', u'ペ'}, {u'ホ', u'ポ'},
};

// Returns the partner of c, or c itself when it has none; inverse searches the second column and
// answers from the first. Comparing the result with the argument tells whether an entry was found.
template <size_t N>
Character lookup(const Pair (&table)[N], const Character& c, bool inverse) {
  // Table entries are single code units, so a longer cluster can't match.
  if (c.text().size() != 1) return c;
  const char16_t u = c.text()[0];
  for (const Pair& p : table) {
    if (!inverse && p.from == u) return Character(p.to);
    if (inverse && p.to == u) return Character(p.from);
  }
  return c;
}

bool in(std::u16string_view members, const Character& c) {
  return c.text().size() == 1 && members.find(c.text()[0]) != std::u16string_view::npos;
}

std::u16string caseMapped(const std::u16string& text, bool upper) {
  UErrorCode status = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  // The first call only measures, since the mapped text can be longer: ß has one unit and becomes
  // SS with two. It leaves an overflow error in status, which must be cleared before the second
  // call.
  int32_t needed =
      upper ? u_strToUpper(nullptr, 0, src, length, "", &status) : u_strToLower(nullptr, 0, src, length, "", &status);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  if (upper)
    u_strToUpper(reinterpret_cast<UChar*>(out.data()), needed, src, length, "", &status);
  else
    u_strToLower(reinterpret_cast<UChar*>(out.data()), needed, src, length, "", &status);
  return U_FAILURE(status) ? text : out;
}

// A single scalar by its property; a longer cluster when case mapping would change
// it one way only.
bool isLowercase(const Character& c) {
  if (char32_t s = c.singleScalar()) return u_hasBinaryProperty(static_cast<UChar32>(s), UCHAR_LOWERCASE);
  // The second comparison keeps out text without case, which both mappings leave alone. For x with
  // U+0301, which has no composed form, lowering changes nothing and raising gives X with the
  // mark, so it is lowercase.
  return !c.empty() && caseMapped(c.text(), false) == c.text() && caseMapped(c.text(), true) != c.text();
}

bool isUppercase(const Character& c) {
  if (char32_t s = c.singleScalar()) return u_hasBinaryProperty(static_cast<UChar32>(s), UCHAR_UPPERCASE);
  return !c.empty() && caseMapped(c.text(), true) == c.text() && caseMapped(c.text(), false) != c.text();
}

}  // namespace

Character CharacterUtils::kogaki(const Character& c) { return lookup(kKogaki, c, false); }
Character CharacterUtils::ogaki(const Character& c) { return lookup(kKogaki, c, true); }
Character CharacterUtils::dakuten(const Character& c) { return lookup(kDakuten, c, false); }
// Undoes only the marks of kDakuten: ぱ comes back unchanged, and muhandakuten is the one that
// turns it into は.
Character CharacterUtils::mudakuten(const Character& c) { return lookup(kDakuten, c, true); }
Character CharacterUtils::handakuten(const Character& c) { return lookup(kHandakuten, c, false); }
Character CharacterUtils::muhandakuten(const Character& c) { return lookup(kHandakuten, c, true); }

// Derived from the second column of kDakuten, so a pair added there is recognised here too.
bool CharacterUtils::isDakuten(const Character& c) {
  // Built once; function-local statics are initialised safely against concurrent use.
  static const std::unordered_set<char16_t> voiced = [] {
    std::unordered_set<char16_t> set;
    for (const Pair& p : kDakuten) set.insert(p.to);
    return set;
  }();
  return c.text().size() == 1 && voiced.count(c.text()[0]) != 0;
}

// These ten kana repeat the second column of kHandakuten and must be kept in step with it by hand.
bool CharacterUtils::isHandakuten(const Character& c) { return in(u"ぱぴぷぺぽパピプペポ", c); }

// No hiragana is in two of the lists, so the order of the kana tests doesn't matter. Katakana are
// in none of them and come back unchanged. The result is a string because case mapping can yield
// several characters.
std::u16string CharacterUtils::requestChange(const Character& c) {
  if (isLowercase(c)) return caseMapped(c.text(), true);
  if (isUppercase(c)) return caseMapped(c.text(), false);
  if (in(u"あいえおやゆよわ", c)) return kogaki(c).text();
  if (in(u"ぁぃぇぉゃゅょゎ", c)) return ogaki(c).text();
  // か and け have small forms in kKogaki, but their cycle uses only the voicing mark. つ is left out
  // of this list as it has a cycle of three.
  if (in(u"かきくけこさしすせそたちてと", c)) return dakuten(c).text();
  if (in(u"がぎぐげござじずぜぞだぢでど", c)) return mudakuten(c).text();
  if (in(u"つう", c)) return kogaki(c).text();
  // っ has no voiced form of its own, so it is enlarged first: っ to つ to づ. The full cycle is つ, っ,
  // づ, つ, and う goes round in the same way.
  if (in(u"っぅ", c)) return dakuten(ogaki(c)).text();
  if (in(u"づゔ", c)) return mudakuten(c).text();
  if (in(u"はひふへほ", c)) return dakuten(c).text();
  // ば is stripped to は before the other mark is put on, because kHandakuten has no entry for ば.
  if (in(u"ばびぶべぼ", c)) return handakuten(mudakuten(c)).text();
  if (in(u"ぱぴぷぺぽ", c)) return muhandakuten(c).text();
  return c.text();
}

Character toKatakana(const Character& c) {
  const char32_t s = c.singleScalar();
  // The two blocks run in parallel over this range: ぁ 0x3041 becomes ァ 0x30A1, and ゖ 0x3096
  // becomes ヶ 0x30F6.
  if (s >= 0x3041 && s <= 0x3096) return Character(static_cast<char16_t>(s + 0x60));
  return c;
}

Character toHiragana(const Character& c) {
  const char32_t s = c.singleScalar();
  // Stops at ヶ: ヷ and the katakana after it have no single hiragana at this distance.
  if (s >= 0x30A1 && s <= 0x30F6) return Character(static_cast<char16_t>(s - 0x60));
  return c;
}

std::u16string toKatakana(std::u16string_view text) {
  std::u16string out(text);
  // Surrogates lie outside the range, so pairs survive. The text isn't normalised: か followed by
  // U+3099 becomes カ followed by the same mark.
  for (char16_t& u : out)
    if (u >= 0x3041 && u <= 0x3096) u = static_cast<char16_t>(u + 0x60);
  return out;
}

std::u16string toHiragana(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& u : out)
    if (u >= 0x30A1 && u <= 0x30F6) u = static_cast<char16_t>(u - 0x60);
  return out;
}

}  // namespace kanakanji
