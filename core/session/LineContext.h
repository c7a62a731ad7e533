// Classifies where the caret stands in the text before it: in code, in a comment, in a
// string literal or on a chat prompt line. Pure functions over UTF-16 text.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

namespace vastrel {

enum class LineKind : int32_t { Code = 0, Comment = 1, String = 2, Prompt = 3 };
enum class CodeFocus : int32_t { None = 0, Editor = 1, Terminal = 2 };

namespace LineContext {

// The kind at the end of a text that may span several lines.
LineKind ClassifyText(std::u16string_view text);
// The kind of a block comment or string still open at the end of the text that was
// opened on an earlier line; a block opened on the last line is left to Classify.
std::optional<LineKind> OpenBlock(std::u16string_view text);
// The kind at the end of one line.
LineKind Classify(std::u16string_view line);
bool IsChatPrompt(std::u16string_view line);

bool StartsWith(std::u16string_view text, size_t index, std::u16string_view value);
bool StartsWithIgnoreCase(std::u16string_view text, size_t index, std::u16string_view value);
bool ContainsAny(std::u16string_view text, std::span<const std::u16string_view> words);

// Window classification by process, window name and class; the host supplies none of
// these today, so these stay pure helpers.
CodeFocus ClassifyFocus(std::u16string_view process, std::u16string_view name, std::u16string_view className);
bool IsDocumentTitle(std::u16string_view title);

}  // namespace LineContext
}  // namespace vastrel
