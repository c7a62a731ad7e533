// Language tests of the text around the caret that prime each new composition: which
// language the text ends or starts in, and whether it ends in an English sentence.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vastrel::LanguageContext {

// True for English (ASCII letters and digits), false for Japanese, none for neutral
// characters (other characters below U+2000, white space, U+3000).
std::optional<bool> Classify(char16_t c);
// The language of the last deciding character, skipping ASCII punctuation and white
// space; none when another neutral character (such as an accented letter) comes first.
std::optional<bool> LanguageOf(const std::optional<std::u16string_view>& text);
// The same from the start, stopping at the end of the first line.
std::optional<bool> LanguageOfStart(const std::optional<std::u16string_view>& text);
// Whether the text ends with a space after an English sentence or interjection.
bool IsEnglishSentence(std::u16string_view text);
// Whether the text's last line is ASCII with a letter, ending with a space: nothing of the
// line so far was written in Japanese.
bool IsAsciiLineSoFar(std::u16string_view text);
// Whether the text's last line holds no character above ASCII.
bool LineHasNoJapanese(std::u16string_view text);
// The lowercased letters before a final space.
std::optional<std::u16string> WordBeforeSpace(std::u16string_view text);
// Whether the next word is likely a name: "... called ", "... named ", "my name is ".
bool IsEnglishNameContext(std::u16string_view text);
// Whether the text ends, before white space, with a language's name: kana or kanji ending in
// 語 ("ろしあご ", "英語").
bool EndsWithLanguageName(std::u16string_view text);
// Printable ASCII with at least one letter: text a romaji reconversion can read.
bool IsRomajiText(std::u16string_view text);

bool IsSentenceOpener(std::u16string_view lowerWord);
bool IsInterjection(std::u16string_view lowerWord);

}  // namespace vastrel::LanguageContext
