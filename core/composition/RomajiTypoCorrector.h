// Repairs one mistyped key in typed romaji: tries the nearby one-letter edits where
// reading stops, and proposes the one whose kana splits best into known words.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class RomajiDetector;

struct RomajiFix {
  std::u16string Wrong;  // the letters as typed
  std::u16string Right;  // the corrected letters
  std::u16string Kana;   // the kana of the corrected letters

  bool operator==(const RomajiFix&) const = default;
};

class RomajiTypoCorrector final {
 public:
  struct Segmentation {
    double Cost = 0;
    bool Flag = false;  // whether the piece covering the asked position is a proper word
  };

  // Over the packaged "readings.txt".
  static RomajiTypoCorrector Load(std::shared_ptr<const RomajiDetector> romaji);
  // `readings`: one hiragana reading per line, optionally a tab and a conjugation class.
  RomajiTypoCorrector(std::shared_ptr<const RomajiDetector> romaji, std::u16string_view readings);
  RomajiTypoCorrector(const RomajiTypoCorrector&) = delete;
  RomajiTypoCorrector& operator=(const RomajiTypoCorrector&) = delete;
  RomajiTypoCorrector(RomajiTypoCorrector&&) = default;

  static const std::vector<std::u16string>& FunctionWords();
  static const U16Set& Function();
  static const std::map<char16_t, std::u16string>& Rows();
  static const std::map<char16_t, std::u16string>& Neighbors();
  static bool IsVowel(char16_t c) { return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u'; }

  bool IsWord(std::u16string_view hiragana) const { return words_.find(hiragana) != words_.end(); }
  size_t Count() const { return words_.size(); }
  void Add(std::u16string_view word);
  void AddConjugations(std::u16string_view word, std::u16string_view kind);

  // Where the letters stop reading as romaji in fragment mode, or -1. With `final`
  // an unfinished tail other than "n" counts as unreadable.
  int FirstUnreadable(std::u16string_view letters, bool final) const;
  // The cheapest split of the kana into known strings; `at` < 0 asks for no piece.
  Segmentation Segment(std::u16string_view kana, int at) const;
  bool IsCommonJapanese(std::u16string_view letters) const;
  // Whether the letters read completely (up to a final "n") as one known word; a "-" after a
  // syllable is its long vowel.
  bool IsOneWord(std::u16string_view letters) const;
  std::optional<RomajiFix> Fix(std::u16string_view letters, bool final) const;

 private:
  bool IsOneWordWithLongVowels(std::u16string_view letters) const;
  std::u16string KanaOf(std::u16string_view letters, bool final, size_t editAt, int* at) const;

  std::shared_ptr<const RomajiDetector> romaji_;
  U16Set words_;
  size_t maxLength_ = 0;
};

}  // namespace vastrel
