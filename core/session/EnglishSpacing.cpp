/*
 * Copies a text from left to right and inserts a space wherever an English word touches Japanese.
 * The neighbours may lie inside the text or be the characters next to it, taken from the
 * surrounding context. Spaces at the outer edges go into the returned text, and the context itself
 * is never changed.
 */
#include "core/session/EnglishSpacing.h"

namespace vastrel {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Beyond letters and digits, these signs keep names such as C#, C++ or an address in one piece.
bool IsWordChar(char16_t c) {
  return IsAsciiLetter(c) || (c >= u'0' && c <= u'9') || std::u16string_view(u"#'+-.@_").find(c) != std::u16string_view::npos;
}

// Trailing punctuation of a word that belongs to the sentence rather than to the word.
bool IsTrailingMark(char16_t c) { return std::u16string_view(u"'-.@_").find(c) != std::u16string_view::npos; }

}  // namespace

// Covers hiragana, katakana and the common kanji blocks. Marks such as 、 and 。 lie below U+3040
// and do not count, so no space is put beside them.
bool IsJapaneseForSpacing(char16_t c) {
  return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF);
}

std::u16string AddSpacesAroundEnglish(std::u16string_view text, std::optional<std::u16string_view> before,
                                      std::optional<std::u16string_view> after) {
  const std::optional<char16_t> prev =
      before && !before->empty() ? std::optional<char16_t>(before->back()) : std::nullopt;
  const std::optional<char16_t> next =
      after && !after->empty() ? std::optional<char16_t>(after->front()) : std::nullopt;
  const auto japanese = [](std::optional<char16_t> c) { return c && IsJapaneseForSpacing(*c); };
  const auto letter = [](std::optional<char16_t> c) { return c && IsAsciiLetter(*c); };

  std::u16string out;
  out.reserve(text.size() + 4);
  // Handles a text that starts with Japanese right after an English letter: 買った after iPhone
  // becomes " 買った". The loop places spaces just around words inside this text.
  if (!text.empty() && IsJapaneseForSpacing(text.front()) && letter(prev)) out += u' ';
  size_t i = 0;
  while (i < text.size()) {
    if (!IsWordChar(text[i])) {
      out += text[i++];
      continue;
    }
    const size_t start = i;
    while (i < text.size() && IsWordChar(text[i])) ++i;
    // For "iPhone." the word ends before the dot, so the right neighbour is the dot and not the
    // Japanese after it. A run made up of marks alone shrinks to an empty word.
    size_t end = i;
    while (end > start && IsTrailingMark(text[end - 1])) --end;
    const std::u16string_view word = text.substr(start, end - start);
    bool hasLetter = false;
    // A run without a letter, like the 3 in 3個, gets no spaces.
    for (char16_t c : word) hasLetter = hasLetter || IsAsciiLetter(c);
    const std::optional<char16_t> left = start > 0 ? std::optional<char16_t>(text[start - 1]) : prev;
    const std::optional<char16_t> right = end < text.size() ? std::optional<char16_t>(text[end]) : next;
    if (hasLetter && japanese(left) && (out.empty() || out.back() != u' ')) out += u' ';
    out += word;
    if (hasLetter && japanese(right)) out += u' ';
    // Puts back the marks trimmed from the word, so that no character is lost.
    out += text.substr(end, i - end);
  }
  // The mirror of the first edge: Japanese at the end of the text, followed by an English letter
  // in the context.
  if (!text.empty() && IsJapaneseForSpacing(text.back()) && letter(next)) out += u' ';
  return out;
}

}  // namespace vastrel
