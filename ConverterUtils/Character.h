// One user-perceived character (an extended grapheme cluster), held in NFC so that
// canonically equivalent characters compare and hash alike.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kanakanji {

class Character final {
 public:
  Character() = default;
  // The text is normalised to NFC; callers pass exactly one grapheme cluster.
  explicit Character(std::u16string_view cluster);
  explicit Character(char16_t unit) : Character(std::u16string_view(&unit, 1)) {}

  const std::u16string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  // The only scalar of a one-scalar character, or 0 when it has several (or none).
  char32_t singleScalar() const;

  friend bool operator==(const Character& a, const Character& b) { return a.text_ == b.text_; }
  friend bool operator!=(const Character& a, const Character& b) { return a.text_ != b.text_; }
  friend bool operator<(const Character& a, const Character& b) { return a.text_ < b.text_; }

 private:
  std::u16string text_;
};

struct CharacterHash {
  size_t operator()(const Character& c) const { return std::hash<std::u16string>()(c.text()); }
};

// Hash of a list of characters, for maps keyed by character lists.
struct CharacterListHash {
  size_t operator()(const std::vector<Character>& list) const;
};

// NFC of a text.
std::u16string nfc(std::u16string_view text);

// The extended grapheme clusters of a text, each as an NFC character.
std::vector<Character> characters(std::u16string_view text);
// The number of extended grapheme clusters of a text.
size_t characterCount(std::u16string_view text);
// The code-unit offset after the first n clusters (clamped to the text's length).
size_t characterOffset(std::u16string_view text, size_t n);
// The concatenation of a list of characters.
std::u16string joined(const std::vector<Character>& list);

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::Character> {
  size_t operator()(const kanakanji::Character& c) const { return kanakanji::CharacterHash()(c); }
};
