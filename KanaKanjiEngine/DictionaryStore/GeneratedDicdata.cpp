// Entries that follow from the text itself: numbers, single kana, width forms and symbol variants.
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>

#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

namespace {

// Built once on first use and deliberately kept on the heap without being freed, so references to
// it stay valid even while static objects are destroyed at exit. 〜 maps to itself; lookups have to
// compare the result with the input to skip it.
const std::unordered_map<std::u16string, std::u16string>& fullwidthToHalfwidth() {
  static const auto* table = [] {
    static const char16_t* const pairs[][2] = {
        {u"＋", u"+"}, {u"ー", u"ｰ"}, {u"＊", u"*"}, {u"＝", u"="}, {u"・", u"･"}, {u"！", u"!"},
        {u"＃", u"#"}, {u"％", u"%"}, {u"＆", u"&"}, {u"＇", u"'"}, {u"＂", u"\""}, {u"〜", u"〜"},
        {u"｜", u"|"}, {u"￡", u"£"}, {u"＄", u"$"}, {u"￥", u"¥"}, {u"＠", u"@"}, {u"｀", u"`"},
        {u"；", u";"}, {u"：", u":"}, {u"＜", u"<"}, {u"＞", u">"}, {u"，", u","}, {u"．", u"."},
        {u"＼", u"\\"}, {u"／", u"/"}, {u"＿", u"_"}, {u"￣", u"¯"}, {u"－", u"-"}};
    auto* m = new std::unordered_map<std::u16string, std::u16string>();
    for (const auto& p : pairs) m->emplace(p[0], p[1]);
    return m;
  }();
  return *table;
}

const std::unordered_map<std::u16string, std::u16string>& halfwidthToFullwidth() {
  static const auto* table = [] {
    auto* m = new std::unordered_map<std::u16string, std::u16string>();
    // The half-width values are all distinct, so reversing loses no pair. With a repeated value,
    // emplace would keep whichever one the unordered iteration met first.
    for (const auto& [full, half] : fullwidthToHalfwidth()) m->emplace(half, full);
    return m;
  }();
  return *table;
}

// Maps each member to all members of every group it is in, itself included, so callers must skip
// the key. Lists follow the order of the groups, and that order later decides the scores. "<" is
// in two groups of 7 and 4 members, which makes 11 items and 10 once its own repetition is
// dropped.
const std::unordered_map<std::u16string, std::vector<std::u16string>>& symbolVariantTable() {
  static const auto* table = [] {
    const std::u16string q = u"\"";
    const std::u16string a = u"'";
    const std::u16string b = u"`";
    const std::vector<std::vector<std::u16string>> groups = {
        {u"高", u"髙"},
        {u"斎", u"斉", u"齋", u"齊"},
        {u"澤", u"沢"},
        {u"気", u"氣"},
        {u"澁", u"渋"},
        {u"対", u"對"},
        {u"辻", u"\u8FBB\U000E0100"},
        {u"\u79B0\U000E0100", u"禰"},
        {u"\u7149\U000E0101", u"煉"},
        {u"崎", u"\uFA11"},
        {u"栄", u"榮"},
        {u"吉", u"\U00020BB7"},
        {u"橋", u"\U0002363A", u"槗", u"\U0002B78E"},
        {u"浜", u"濱", u"濵"},
        {u"鴎", u"鷗"},
        {u"学", u"學"},
        {u"角", u"\u2EC6"},
        {u"亀", u"龜"},
        {u"桜", u"櫻"},
        {u"真", u"眞"},
        {u"☆", u"★", u"♡", u"☾", u"☽"},
        {u"^", u"＾"},
        {u"¥", u"$", u"¢", u"€", u"£", u"₿"},
        {u"%", u"‰"},
        {u"°", u"℃", u"℉"},
        {u"◯"},
        {u"*", u"※", u"\u2733\uFE0E", u"\u2734\uFE0E"},
        {u"、", u"。", u"，", u"．", u"・", u"…", u"‥", u"•"},
        {u"+", u"±", u"⊕"},
        {u"×", u"❌", u"\u2716\uFE0F"},
        {u"÷", u"➗"},
        {u"<", u"≦", u"≪", u"〈", u"《", u"‹", u"«"},
        {u">", u"≧", u"≫", u"〉", u"》", u"›", u"»"},
        {u"「", u"『", u"（", u"［", u"《", u"【"},
        {u"」", u"』", u"）", u"］", u"》", u"】"},
        {u"「」", u"『』", u"（）", u"［］", u"《》", u"【】"},
        {u"(", u"{", u"<", u"["},
        {u")", u"}", u">", u"]"},
        {u"()", u"{}", u"<>", u"[]"},
        {u"\u2019", u"\u201C", u"\u201D", u"\u201E", q, b, a},
        {q + q + q, a + a + a, b + b + b},
        {u"=", u"≒", u"≠", u"≡"},
        {u":", u";"},
        {u"!", u"\u2757\uFE0F", u"\u2763\uFE0F", u"\u203C\uFE0E", u"\u2049\uFE0E", u"\u2755", u"\u203C\uFE0F",
         u"\u2049\uFE0F", u"¡"},
        {u"?", u"\u2753", u"\u2049\uFE0E", u"\u2047", u"\u2754", u"\u2049\uFE0F", u"¿"},
        {u"〒", u"〠", u"℡", u"\u260E\uFE0E"},
        {u"々", u"ヾ", u"ヽ", u"ゝ", u"ゞ", u"〃", u"仝", u"〻"},
        {u"〆", u"〼", u"ゟ", u"ヿ"},
        {u"♂", u"♀", u"⚢", u"⚣", u"⚤", u"⚥", u"⚦", u"⚧", u"⚨", u"⚩", u"\u26AA\uFE0E", u"⚲"},
        {u"→", u"↑", u"←", u"↓", u"\u2199\uFE0E", u"\u2196\uFE0E", u"\u2198\uFE0E", u"\u2197\uFE0E",
         u"\u2194\uFE0E", u"\u2195\uFE0E", u"\u21AA\uFE0E", u"\u21A9\uFE0E", u"⇆"},
        {u"♯", u"♭", u"♪", u"♮", u"♫", u"♬", u"♩", u"\U0001D11E", u"\U0001D11E"},
        {u"√", u"∛", u"∜"},
    };
    auto* m = new std::unordered_map<std::u16string, std::vector<std::u16string>>();
    for (const auto& group : groups) {
      for (const auto& member : group) {
        auto& list = (*m)[member];
        list.insert(list.end(), group.begin(), group.end());
      }
    }
    for (auto& [key, list] : *m) {
      std::vector<std::u16string> unique;
      for (auto& item : list) {
        if (std::find(unique.begin(), unique.end(), item) == unique.end()) unique.push_back(std::move(item));
      }
      list = std::move(unique);
    }
    return m;
  }();
  return *table;
}

// A character with a Unicode numeric value (digits of any width, ideographic numerals and the like).
bool isNumberCharacter(const Character& c) {
  const std::u16string& t = c.text();
  if (t.empty()) return false;
  UChar32 cp = t[0];
  // A numeral beyond U+FFFF takes two UTF-16 units, which must be joined before the lookup. Only
  // the first code point of the character counts.
  if (U16_IS_LEAD(t[0]) && t.size() > 1 && U16_IS_TRAIL(t[1])) cp = U16_GET_SUPPLEMENTARY(t[0], t[1]);
  return u_getNumericValue(cp) != U_NO_NUMERIC_VALUE;
}

// An optional sign and ASCII digits that fit a signed 64-bit integer.
std::optional<long long> parseDecimal(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == u'+' || text[0] == u'-')) {
    negative = text[0] == u'-';
    i = 1;
  }
  if (i >= text.size()) return std::nullopt;
  // Accumulate towards the negative side, which holds one more value.
  long long v = 0;
  const long long min = std::numeric_limits<long long>::min();
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    const int digit = c - u'0';
    // Tests for overflow before it can happen. The division rounds towards zero, which gives the
    // exact lower bound for v: with v at -922337203685477580, a digit 8 passes and yields the
    // minimum, while for a digit 9 the bound is -922337203685477579 and the text is refused.
    if (v < (min + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (!negative) {
    // The minimum has no positive counterpart in 64 bits, so 9223372036854775808 is refused
    // without a minus sign but accepted with one.
    if (v == min) return std::nullopt;
    v = -v;
  }
  return v;
}

bool isASCIILetters(std::u16string_view text) {
  if (text.empty()) return false;
  for (char16_t c : text) {
    if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))) return false;
  }
  return true;
}

// The same id serves as left and right id, and the adjustment is zero, so the value given is the
// whole score.
DicdataElement entry(std::u16string word, std::u16string ruby, int cid, int mid, float value) {
  return DicdataElement(std::move(word), std::move(ruby), cid, cid, mid, value, 0, DicdataElementMetadata::empty);
}

}  // namespace

std::optional<std::u16string> DicdataStore::spellOutNumber(long long value) {
  // Each thread builds its own formatter on its first call, so no formatter is shared between
  // threads. If ICU cannot create it, the null stays for the life of the thread and every later
  // call returns nullopt.
  thread_local std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, icu::Locale("ja", "JP"), status);
    if (U_FAILURE(status)) f.reset();
    return f;
  }();
  if (!formatter) return std::nullopt;
  icu::UnicodeString out;
  formatter->format(static_cast<int64_t>(value), out);
  if (out.isEmpty()) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(out.getBuffer()), static_cast<size_t>(out.length()));
}

// Appends candidates for one stretch of the input, step by step, without removing duplicates
// between steps. The text is taken to be chars from start up to but not including end, so
// chars[start - 1] and chars[end] are its neighbours; both indexes must fit chars.
std::vector<DicdataElement> DicdataStore::generatedDicdata(const std::vector<Character>& textCharacters, int start,
                                                           int end, const std::vector<Character>& chars,
                                                           KeyboardLanguage keyboardLanguage) const {
  std::vector<DicdataElement> result;
  const std::u16string text = joined(textCharacters);

  // 1. A number read out in kana.
  auto numbers = convertJapaneseNumber(text);
  result.insert(result.end(), std::make_move_iterator(numbers.begin()), std::make_move_iterator(numbers.end()));

  // 2. A digit string, unless it is only part of one.
  const bool touchesDigit = (start > 0 && isNumberCharacter(chars[static_cast<size_t>(start - 1)])) ||
                            (end < static_cast<int>(chars.size()) && isNumberCharacter(chars[static_cast<size_t>(end)]));
  // In "123" the stretch "12" has the neighbour 3 and gets no entry here, so a number is not cut
  // in two. Ideographic numerals count as neighbours too.
  if (!touchesDigit) {
    if (const auto h = parseDecimal(text)) {
      result.push_back(entry(text, text, 1295, 361, -14));
      constexpr long long limit = 1'000'000'000'000LL;
      // The bounds are inclusive. A larger number still has its digit entry from above but is not
      // spelled out.
      if (*h >= -limit && *h <= limit) {
        if (auto spelled = spellOutNumber(*h)) result.push_back(entry(*spelled, text, 1295, 361, -16));
      }
    }
  }

  // 3. An English word typed on an English keyboard.
  if (keyboardLanguage == KeyboardLanguage::en_US && isASCIILetters(text)) {
    result.push_back(entry(text, text, 1288, 40, -14));
  }

  if (textCharacters.size() == 1) {
    const Character& c = textCharacters.front();

    // 4. A single kana in both scripts.
    const std::u16string k = toKatakana(c).text();
    const std::u16string h = toHiragana(c).text();
    // Equal results mean the character has no separate form in the other script, so one entry is
    // enough. Otherwise hiragana scores one point above katakana, and both have the katakana form
    // as their reading.
    if (k == h) {
      result.push_back(entry(k, k, 1288, 501, -14));
    } else {
      result.push_back(entry(h, k, 1288, 501, -13));
      result.push_back(entry(k, k, 1288, 501, -14));
    }

    // 5. Full-width and half-width forms.
    float v = -14;
    // For "＋" this gives "＋" at -14 and "+" at -19; the reverse lookup below does the same for "+"
    // with the roles exchanged. The comparison with the text keeps 〜 from being offered as its own
    // variant.
    if (const auto it = fullwidthToHalfwidth().find(text); it != fullwidthToHalfwidth().end() && it->second != text) {
      result.push_back(entry(text, text, 5, 501, -14));
      result.push_back(entry(it->second, text, 5, 501, -19));
      v = -24;
    }
    if (const auto it = halfwidthToFullwidth().find(text); it != halfwidthToFullwidth().end() && it->second != text) {
      result.push_back(entry(text, text, 5, 501, v));
      result.push_back(entry(it->second, text, 5, 501, v - 5));
    }
  }

  // 6. Usual variants of a symbol or character (no member is longer than three characters).
  if (textCharacters.size() > 3) return result;
  if (const auto it = symbolVariantTable().find(text); it != symbolVariantTable().end() && !it->second.empty()) {
    // Every entry added lowers the next score by 5, full-width forms included. For ";" the only
    // other member is ":", which gets -34, and its full-width form "：" follows at -39. For "+" the
    // results are "±" at -34 and "⊕" at -39.
    float value = -34;
    for (const auto& m : it->second) {
      if (m == text) continue;
      result.push_back(entry(m, text, 5, 501, value));
      value -= 5;
      // The width table holds single characters only, so members such as "()" need no lookup.
      if (characterCount(m) == 1) {
        const auto full = halfwidthToFullwidth().find(m);
        if (full != halfwidthToFullwidth().end() && full->second != m) {
          result.push_back(entry(full->second, text, 5, 501, value));
          value -= 5;
        }
      }
    }
  }
  return result;
}

}  // namespace kanakanji
