// A word typed alone that stands for itself although it reads as Japanese: a command whose
// name reads as a Japanese word ("man" まん, "su" す, "nano" なの), or a key letter: one whose
// kana is no word on its own ("n" ん, "u" う), or any letter before what is done with it, a
// letter of a list ("a b c", "t, T"), the first letter of a range ("a- z") or a label before
// a colon ("po: Part of speech"). Never English by itself; the part typed after it decides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vastrel::LineOpeningLiteral {

// Whether `raw` is such a command after a command that runs it ("sudo su"); `previous` is
// the word typed before it, lower-cased.
bool AfterCommandRunner(std::u16string_view raw, const std::optional<std::u16string>& previous);
// Whether `raw`, first on its line when `lineStart`, is such a word before the capitals typed
// after it (`next`): a letter of a list ("a A file", "t, T") or a command before its
// placeholder ("du PATH"). A short word is otherwise kept as kana before a capitalised word.
bool BeforeItsCapitals(std::u16string_view raw, std::u16string_view next, bool lineStart);
// Whether `raw`, a letter with its comma, goes on the list of letters that opens its line,
// `before` being the line's text before it ("x, " before "y, z").
bool GoesOnALetterList(std::u16string_view raw, std::u16string_view next, std::u16string_view before);
// Whether `raw` may be such a word.
bool MayBe(std::u16string_view raw);
// Whether `raw`, rendered as kana, is the command or key itself given the part typed after
// it (`next`, English or literal when `nextEnglish`): an option after a command, anywhere
// in the line ("man -k"); or, first on its line, a Japanese description, not a lone particle
// or a short ending ("su wo nomu" keeps す).
bool Is(std::u16string_view raw, std::u16string_view next, bool lineStart, bool nextEnglish);
// Whether `raw`, rendered as kana, is a command named after another command it is listed
// with ("vim ka nano de", "emacs ya nano nado"): `before` is the text before it, ending in
// that name and a particle that joins peers. A copula or ending after it keeps the kana.
bool AfterPeerInAList(std::u16string_view raw, std::u16string_view before, std::u16string_view next,
                      bool nextEnglish);

}  // namespace vastrel::LineOpeningLiteral
