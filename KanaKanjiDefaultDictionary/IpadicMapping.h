// How mecab-ipadic's data becomes the engine's system dictionary. Every choice of the mapping lives
// here, so re-estimated costs can replace ipadic's without touching the file formats or the ids.
#pragma once

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::ipadic {

// ipadic's context ids are the engine's: 0 ... 1315 (BOS 0) map one to one; the engine adds EOS.
inline constexpr int kContextIdCount = 1316;
inline constexpr int kEngineEOS = cid(CIDData::EOS);  // 1316

// ipadic has no meaning classes: every entry gets the general meaning id, and mm.binary is all zeros.
inline constexpr int kMeaningId = mid(MIDData::一般);  // 501

// ipadic costs are lower-is-better integers; engine values are higher-is-better and negative.
// One scale for word and connection costs, so neither outweighs the other. Measured over the 392,127
// entries of mecab-ipadic 2.7.0 against the engine's removal line (value below -17 + 2 / word length):
//   S = 700: 1,050 entries removed (0.27 %)   S = 800: 326 (0.08 %)   S = 900: 98 (0.03 %)
//   S = 1000: 22 (0.006 %)
// 900 keeps all but the rarest 0.03 % while a median word (cost 7,250) stays at -8.1, well above the
// engine's generated entries (-13 ... -16) and its missing-connection default (-25).
inline constexpr double kCostScale = 900.0;

inline float engineValue(int cost) { return static_cast<float>(-static_cast<double>(cost) / kCostScale); }
// An entry's cost in ipadic's units: engineValue undone.
inline double costOf(const DicdataElement& e) { return -static_cast<double>(e.baseValue) * kCostScale; }
// Moves an entry's cost by `delta` ipadic units, its current cost rounded first.
inline void addCost(DicdataElement& e, int delta) { e.baseValue = engineValue(static_cast<int>(std::lround(costOf(e))) + delta); }
// Raises an entry's cost to `floor` (ipadic units, rounded) when it costs less; whether it did.
inline bool raiseCost(DicdataElement& e, double floor) {
  if (floor == HUGE_VAL || costOf(e) >= floor) return false;
  e.baseValue = engineValue(static_cast<int>(std::lround(floor)));
  return true;
}

// The character classes the cleanup and cost rules sort spellings by: a kanji (with 々 and 〆), and
// a digit of either width.
inline bool isKanji(char16_t c) { return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || c == u'々' || c == u'〆'; }
inline bool isDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９'); }
inline bool isHiragana(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
// A katakana letter or the long-vowel mark ー.
inline bool isKatakanaOrLongMark(char16_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == u'ー'; }
// What a plain spelling is made of: kanji, hiragana, katakana and ー (no letters, digits or marks).
inline bool isKanjiOrKana(char16_t c) { return isKanji(c) || isHiragana(c) || isKatakanaOrLongMark(c); }

// Whether left id `id` has a part of speech (ipadic's, per id: readClassNames) that starts with `prefix`.
inline bool hasClass(const std::vector<std::u16string>& classes, int id, std::u16string_view prefix) {
  return id >= 0 && static_cast<size_t>(id) < classes.size() && classes[static_cast<size_t>(id)].starts_with(prefix);
}

// The first field of a class's part of speech (名詞, 動詞 ...), or empty for an id `classes` lacks.
inline std::u16string_view broadClass(const std::vector<std::u16string>& classes, int id) {
  if (id < 0 || static_cast<size_t>(id) >= classes.size()) return {};
  const std::u16string_view c = classes[static_cast<size_t>(id)];
  return c.substr(0, c.find(u','));
}

// The reading, a tab and the spelling's kanji: the other okurigana of a word (組合わせ beside
// 組み合わせ) has the same key.
inline std::u16string kanjiKey(std::u16string_view word, std::u16string_view ruby) {
  std::u16string key(ruby);
  key += u'\t';
  for (char16_t c : word) {
    if (isKanji(c)) key.push_back(c);
  }
  return key;
}

// The spelling with its first honorific お or ご (one before a kanji) written 御: お茶 → 御茶,
// 晩ご飯 → 晩御飯. Empty when the spelling has none.
inline std::u16string withPrefixKanji(std::u16string_view word) {
  for (size_t at = 0; at + 1 < word.size(); ++at) {
    if ((word[at] == u'お' || word[at] == u'ご') && isKanji(word[at + 1])) {
      std::u16string s(word);
      s[at] = u'御';
      return s;
    }
  }
  return {};
}

}  // namespace kanakanji::ipadic
