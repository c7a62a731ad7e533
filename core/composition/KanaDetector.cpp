/*
 * Turns key codes into kana by the JIS layout and judges whether the result looks like Japanese.
 * The constructor fills a set of whole words and a set of their beginnings, both in kana; Evaluate
 * converts the keys with ToKana and looks the text up in both. The layout and mark tables are
 * static and built on first use or constant, so the key functions work without an instance.
 */
#include "core/composition/KanaDetector.h"

#include "core/composition/Contribution.h"
#include "core/composition/RomajiDetector.h"

namespace vastrel {

KanaDetector::KanaDetector(std::span<const std::u16string> canonicalRomajiWords, const RomajiDetector& romaji) {
  for (const auto& word : canonicalRomajiWords) {
    auto analysis = romaji.AnalyzeWord(word);
    // A word with romaji left over in Partial is dropped whole, so no half-read kana enters the
    // sets.
    if (!analysis->IsValid || !analysis->Partial.empty()) continue;
    std::u16string kana = analysis->Kana();
    // Different spellings can give the same kana; its prefixes are already stored then.
    if (!words_.insert(kana).second) continue;
    // Runs up to the full length, so さくら stores さ, さく and さくら, and each word is also its own
    // prefix.
    for (size_t n = 1; n <= kana.size(); ++n) prefixes_.emplace(kana.substr(0, n));
  }
}

const std::map<int32_t, char16_t>& KanaDetector::JisKana() {
  static const std::map<int32_t, char16_t> map = {
      {0x31, u'ぬ'}, {0x32, u'ふ'}, {0x33, u'あ'}, {0x34, u'う'}, {0x35, u'え'}, {0x36, u'お'},
      {0x37, u'や'}, {0x38, u'ゆ'}, {0x39, u'よ'}, {0x30, u'わ'}, {0xBD, u'ほ'}, {0xDE, u'へ'},
      {0xDC, u'ー'},
      {0x51, u'た'}, {0x57, u'て'}, {0x45, u'い'}, {0x52, u'す'}, {0x54, u'か'}, {0x59, u'ん'},
      {0x55, u'な'}, {0x49, u'に'}, {0x4F, u'ら'}, {0x50, u'せ'}, {0xC0, VoicedMark}, {0xDB, SemiVoicedMark},
      {0x41, u'ち'}, {0x53, u'と'}, {0x44, u'し'}, {0x46, u'は'}, {0x47, u'き'}, {0x48, u'く'},
      {0x4A, u'ま'}, {0x4B, u'の'}, {0x4C, u'り'}, {0xBB, u'れ'}, {0xBA, u'け'}, {0xDD, u'む'},
      {0x5A, u'つ'}, {0x58, u'さ'}, {0x43, u'そ'}, {0x56, u'ひ'}, {0x42, u'こ'}, {0x4E, u'み'},
      {0x4D, u'も'}, {0xBC, u'ね'}, {0xBE, u'る'}, {0xBF, u'め'}, {0xE2, u'ろ'},
  };
  return map;
}

const std::map<int32_t, char16_t>& KanaDetector::JisKanaShift() {
  static const std::map<int32_t, char16_t> map = {
      {0x33, u'ぁ'}, {0x34, u'ぅ'}, {0x35, u'ぇ'}, {0x36, u'ぉ'}, {0x37, u'ゃ'},
      {0x38, u'ゅ'}, {0x39, u'ょ'}, {0x30, u'を'}, {0x45, u'ぃ'}, {0x5A, u'っ'},
      {0xDB, u'「'}, {0xDD, u'」'}, {0xBC, u'、'}, {0xBE, u'。'}, {0xBF, u'・'},
  };
  return map;
}

std::u16string_view KanaDetector::Dakuten() {
  return u"かがきぎくぐけげこごさざしじすずせぜそぞただちぢつづてでとどはばひびふぶへべほぼうゔ";
}

std::u16string_view KanaDetector::Handakuten() { return u"はぱひぴふぷへぺほぽ"; }

std::optional<char16_t> KanaDetector::KanaForKey(int32_t vk, bool shift) {
  if (shift) {
    if (auto it = JisKanaShift().find(vk); it != JisKanaShift().end()) return it->second;
  }
  if (auto it = JisKana().find(vk); it != JisKana().end()) return it->second;
  return std::nullopt;
}

std::optional<char16_t> KanaDetector::Combine(char16_t previous, char16_t mark) {
  std::u16string_view pairs;
  if (mark == VoicedMark)
    pairs = Dakuten();
  else if (mark == SemiVoicedMark)
    pairs = Handakuten();
  else
    return std::nullopt;
  size_t at = pairs.find(previous);
  // Plain kana stand at even positions and their marked forms at odd ones. か is at 0 and gives が
  // at 1; が itself is found at 1 and refused, so a mark cannot be applied twice.
  if (at == std::u16string_view::npos || at % 2 != 0) return std::nullopt;
  return pairs[at + 1];
}

std::optional<std::u16string> KanaDetector::ToKana(std::span<const int32_t> keys) {
  std::u16string out;
  for (int32_t key : keys) {
    auto it = JisKana().find(key);
    if (it == JisKana().end()) return std::nullopt;
    char16_t kana = it->second;
    if (kana == VoicedMark || kana == SemiVoicedMark) {
      if (out.empty()) return std::nullopt;
      auto voiced = Combine(out.back(), kana);
      if (!voiced) return std::nullopt;
      // The mark replaces the kana before it instead of adding one, so the text can be shorter
      // than the key list.
      out.back() = *voiced;
    } else {
      out += kana;
    }
  }
  return out;
}

bool KanaDetector::IsJapaneseWordOrPrefix(std::u16string_view kana) const {
  if (kana.size() < 2) return false;
  return words_.find(kana) != words_.end() || prefixes_.find(kana) != prefixes_.end();
}

bool KanaDetector::Evaluate(std::span<const int32_t> keys, std::vector<Contribution>& output) const {
  auto kana = ToKana(keys);
  if (!kana) {
    output.emplace_back(u"Kana", 0, 0, u"かな配列として読めない");
    return false;
  }
  if (kana->empty()) return true;
  // Checked before the lookups, so a text opening with ん or ー is refused even if a listed word
  // begins that way.
  if (kana->front() == u'ん' || kana->front() == u'ー') {
    output.emplace_back(u"Kana", 0, 0, u"「" + *kana + u"」は語頭として不自然");
    return false;
  }
  const bool word = words_.find(*kana) != words_.end();
  const bool prefix = prefixes_.find(*kana) != prefixes_.end();
  // The word test must precede the prefix tests, since a whole word is in both sets and would
  // otherwise score 4 or 2 instead of 5.
  if (kana->size() >= 2 && word) {
    output.emplace_back(u"Kana", 5, 0, u"かな入力「" + *kana + u"」が辞書の語と一致");
    return true;
  }
  if (kana->size() >= 3 && prefix) {
    output.emplace_back(u"Kana", 4, 0, u"かな入力「" + *kana + u"」が辞書の語の先頭と一致");
    return true;
  }
  if (kana->size() == 2 && prefix) {
    output.emplace_back(u"Kana", 2, 0, u"かな入力「" + *kana + u"」");
    return true;
  }
  // One or two unmatched kana are still accepted, without a contribution, because more keys may
  // follow; three or more are refused.
  return kana->size() < 3;
}

}  // namespace vastrel
