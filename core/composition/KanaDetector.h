// The JIS kana keyboard layout, voiced-mark combination, and the Japanese words of
// the word list in kana, for kana input.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class RomajiDetector;
class Contribution;

class KanaDetector final {
 public:
  static constexpr char16_t VoicedMark = u'\u309B';
  static constexpr char16_t SemiVoicedMark = u'\u309C';

  // Each romaji word read as a word (a final "n" as "ん"); unreadable words are skipped.
  KanaDetector(std::span<const std::u16string> canonicalRomajiWords, const RomajiDetector& romaji);
  KanaDetector(const KanaDetector&) = delete;
  KanaDetector& operator=(const KanaDetector&) = delete;
  KanaDetector(KanaDetector&&) = default;

  // Virtual-key code to kana, unshifted (48 keys) and shifted (15 keys).
  static const std::map<int32_t, char16_t>& JisKana();
  static const std::map<int32_t, char16_t>& JisKanaShift();
  // Pairs of a plain kana and its voiced (semi-voiced) form.
  static std::u16string_view Dakuten();
  static std::u16string_view Handakuten();

  // Shift with a key that has no shifted kana still gives the unshifted one.
  static std::optional<char16_t> KanaForKey(int32_t vk, bool shift);
  static bool IsKanaKey(int32_t vk) { return JisKana().count(vk) != 0; }
  // The kana that `mark` (U+309B or U+309C) makes of `previous`.
  static std::optional<char16_t> Combine(char16_t previous, char16_t mark);
  // The unshifted kana of the keys, marks combined; absent for an unknown key or a lone mark.
  static std::optional<std::u16string> ToKana(std::span<const int32_t> keys);

  bool IsJapaneseWordOrPrefix(std::u16string_view kana) const;

  bool Evaluate(std::span<const int32_t> keys, std::vector<Contribution>& output) const;

 private:
  U16Set words_;
  U16Set prefixes_;
};

}  // namespace vastrel
