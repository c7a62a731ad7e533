// Readings of spelled-out Japanese numbers (ニジュウサン) as kanji numerals and ASCII digits.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

namespace {

// The order carries meaning: digitOf turns positions 0 to 8 into 1 to 9, isDigitToken compares
// against れい, and every token up to ちょう indexes kKanji. A new or moved enumerator has to be
// matched in all three places.
enum class JapaneseNumber {
  いち, に, さん, よん, ご, ろく, なな, はち, きゅう, れい,
  じゅう, ひゃく, せん,
  まん, おく, ちょう,
  おわり, エラー,
};

// Sixteen numerals, parallel to いち ... ちょう. おわり would pick the terminating NUL and エラー would read
// past the array, so both are kept out before indexing.
constexpr char16_t kKanji[] = u"一二三四五六七八九〇十百千万億兆";

bool isDigitToken(JapaneseNumber t) { return t <= JapaneseNumber::れい; }
int digitOf(JapaneseNumber t) { return t == JapaneseNumber::れい ? 0 : static_cast<int>(t) + 1; }

// Reads from left to right without backtracking. The list ends in おわり if the whole reading was
// understood, or in エラー at the first kana that fits no token; ニジュウサン gives に, じゅう, さん, おわり.
std::vector<JapaneseNumber> tokenize(std::u16string_view s) {
  using T = JapaneseNumber;
  std::vector<T> tokens;
  size_t i = 0;
  // Yields NUL beyond the end, so the cases can compare the next two units without bounds checks.
  auto at = [&](size_t k) -> char16_t { return i + k < s.size() ? s[i + k] : u'\0'; };
  while (i < s.size()) {
    const char16_t c = s[i];
    const char16_t n1 = at(1);
    const char16_t n2 = at(2);
    std::optional<T> token;
    size_t length = 0;
    auto take = [&](T t, size_t len) {
      token = t;
      length = len;
    };
    switch (c) {
      // ッ is the contracted form before another sound, as in イッセン; ロ and ハ accept it likewise.
      case u'イ': if (n1 == u'チ' || n1 == u'ッ') take(T::いち, 2); break;
      case u'ニ': take(T::に, 1); break;
      case u'サ': if (n1 == u'ン') take(T::さん, 2); break;
      case u'ヨ': if (n1 == u'ン') take(T::よん, 2); break;
      // チ decides between seven and four: シチ is 7, while the シ of シジュウ is 4.
      case u'シ': if (n1 == u'チ') take(T::なな, 2); else take(T::よん, 1); break;
      case u'ゴ': take(T::ご, 1); break;
      case u'ロ': if (n1 == u'ク' || n1 == u'ッ') take(T::ろく, 2); break;
      case u'ナ': if (n1 == u'ナ') take(T::なな, 2); break;
      case u'ハ': if (n1 == u'チ' || n1 == u'ッ') take(T::はち, 2); break;
      case u'キ': if (n1 == u'ュ' && n2 == u'ウ') take(T::きゅう, 3); break;
      case u'ク': take(T::きゅう, 1); break;
      case u'レ': if (n1 == u'イ') take(T::れい, 2); break;
      // ゼロ is zero, but ゼン is the voiced セン of サンゼン.
      case u'ゼ':
        if (n1 == u'ロ') take(T::れい, 2);
        else if (n1 == u'ン') take(T::せん, 2);
        break;
      case u'マ':
        if (n1 == u'ル') take(T::れい, 2);
        else if (n1 == u'ン') take(T::まん, 2);
        break;
      case u'ジ': if (n1 == u'ュ' && (n2 == u'ウ' || n2 == u'ッ')) take(T::じゅう, 3); break;
      case u'ヒ': case u'ビ': case u'ピ': if (n1 == u'ャ' && n2 == u'ク') take(T::ひゃく, 3); break;
      case u'セ': if (n1 == u'ン') take(T::せん, 2); break;
      case u'オ': if (n1 == u'ク') take(T::おく, 2); break;
      case u'チ': if (n1 == u'ョ' && n2 == u'ウ') take(T::ちょう, 3); break;
      default: break;
    }
    if (!token) {
      tokens.push_back(T::エラー);
      return tokens;
    }
    tokens.push_back(*token);
    i += length;
  }
  tokens.push_back(T::おわり);
  return tokens;
}

using Group = std::array<int, 4>;  // thousands, hundreds, tens, ones

// Splits the number into groups of four digits, highest first. The first group mark fixes how many
// groups there are, and later marks fill places counted from the end, so skipped ones stay 0000.
// イチオクニマン gives 0001, 0002, 0000.
std::optional<std::vector<Group>> parseGroups(const std::vector<JapaneseNumber>& tokens) {
  using T = JapaneseNumber;
  // A digit waiting for its unit. A second digit before any unit fails the parse, as in ニサンジュウ.
  std::optional<int> pending;
  int thousands = 0, hundreds = 0, tens = 0;
  std::vector<Group> groups;
  bool made = false;
  size_t n = 0;
  for (T t : tokens) {
    if (isDigitToken(t)) {
      if (pending) return std::nullopt;
      pending = digitOf(t);
      continue;
    }
    switch (t) {
      // A unit without a digit before it counts once: ジュウ adds 1 in the tens place.
      case T::じゅう: tens = pending.value_or(1); pending.reset(); continue;
      case T::ひゃく: hundreds = pending.value_or(1); pending.reset(); continue;
      case T::せん: thousands = pending.value_or(1); pending.reset(); continue;
      default: break;
    }
    const int ones = pending.value_or(0);
    pending.reset();
    const Group g{thousands, hundreds, tens, ones};
    if (!made) {
      n = t == T::まん ? 2 : t == T::おく ? 3 : t == T::ちょう ? 4 : 1;
      groups.assign(n, Group{0, 0, 0, 0});
      groups[0] = g;
      made = true;
    } else if (t == T::まん) {
      // With two groups, まん has already closed the first one, and n - 2 would overwrite it;
      // イチマンニマン is refused here.
      if (n <= 2) return std::nullopt;
      groups[n - 2] = g;
    } else if (t == T::おく) {
      if (n <= 3) return std::nullopt;
      groups[n - 3] = g;
    } else if (t == T::おわり) {
      if (n < 2) return std::nullopt;
      groups[n - 1] = g;
    } else {
      return std::nullopt;  // ちょう after another group end
    }
    thousands = hundreds = tens = 0;
    if (t == T::おわり) return groups;
  }
  return std::nullopt;
}

// Digits alone are copied one by one, keeping leading zeros (ゼロゼロ gives 00). Units alone, such as
// ジュウ, give an empty string, as does anything parseGroups refuses.
std::u16string digitText(const std::vector<JapaneseNumber>& tokens) {
  using T = JapaneseNumber;
  bool allDigits = true;
  bool anyDigit = false;
  for (T t : tokens) {
    if (t == T::おわり) continue;
    if (isDigitToken(t)) anyDigit = true;
    else allDigits = false;
  }
  std::u16string out;
  if (allDigits) {
    for (T t : tokens) {
      if (t != T::おわり) out.push_back(static_cast<char16_t>(u'0' + digitOf(t)));
    }
    return out;
  }
  if (!anyDigit) return {};
  const auto groups = parseGroups(tokens);
  if (!groups || groups->empty()) return {};
  const Group& first = groups->front();
  int start = 0;
  while (start < 4 && first[static_cast<size_t>(start)] == 0) ++start;
  // A leading group of zeros, as in レイマン, is no number.
  if (start == 4) return {};
  // The first group drops its leading zeros and the later ones keep all four digits: 2, 0003,
  // 0004, 0005 becomes 2000300040005.
  for (int k = start; k < 4; ++k) out.push_back(static_cast<char16_t>(u'0' + first[static_cast<size_t>(k)]));
  for (size_t g = 1; g < groups->size(); ++g) {
    for (int d : (*groups)[g]) out.push_back(static_cast<char16_t>(u'0' + d));
  }
  return out;
}

}  // namespace

// Returns either nothing or exactly two entries, the kanji form first and the digits second, both
// with the reading as ruby.
std::vector<DicdataElement> DicdataStore::convertJapaneseNumber(std::u16string_view reading) {
  const auto tokens = tokenize(reading);
  for (auto t : tokens) {
    if (t == JapaneseNumber::エラー) return {};
  }
  std::u16string kanji;
  // Spelled token by token, not from the parsed value, so the kanji follow the reading even where
  // groups repeat.
  for (auto t : tokens) {
    if (t != JapaneseNumber::おわり) kanji.push_back(kKanji[static_cast<int>(t)]);
  }
  const std::u16string digits = digitText(tokens);
  // Also keeps the division by digits.size() below away from zero; an empty reading ends here.
  if (digits.empty()) return {};
  const int numberCid = cid(CIDData::数);
  const int numberMid = mid(MIDData::数);
  const std::u16string ruby(reading);
  std::vector<DicdataElement> out;
  out.emplace_back(kanji, ruby, numberCid, numberCid, numberMid,
                   static_cast<float>(reading.size()) / 3.0f - 17.0f, 0.0f, DicdataElementMetadata::empty);
  out.emplace_back(digits, ruby, numberCid, numberCid, numberMid, 4.0f / static_cast<float>(digits.size()) - 16.0f,
                   0.0f, DicdataElementMetadata::empty);
  return out;
}

}  // namespace kanakanji
