// Finds file names, command-line flags, AI model names and program identifiers in raw
// input so they stay literal, while romaji glued to them (a particle after a file name,
// a phrase before an identifier) is cut off and still read as Japanese.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/composition/ProtectedSpan.h"
#include "core/composition/WordList.h"

namespace vastrel {

class CompositionDetector;
class Regex;

class TechnicalTokenScanner final {
 public:
  TechnicalTokenScanner() = delete;

  static std::vector<ProtectedSpan> Scan(std::u16string_view raw, const CompositionDetector& detector);
  // Lower-camel-case identifiers only (clients other than AI prompts).
  static std::vector<ProtectedSpan> ScanCamelCase(std::u16string_view raw, const CompositionDetector& detector);
  // What clients other than AI prompts keep literal: the camel-case identifiers, and file
  // names with a listed extension ("main.py", "src/main.cpp" keeps "main.cpp"), which read
  // as romaji there otherwise ("マイン。py"), and codes of capitals joined by marks ("EUC-KR").
  // Flags and model names stay for AI prompts.
  static std::vector<ProtectedSpan> ScanNamesAndFiles(std::u16string_view raw, const CompositionDetector& detector);
  // The protected spans plus every technical span that overlaps none of them, by Start.
  static std::vector<ProtectedSpan> Merge(const std::vector<ProtectedSpan>& spans,
                                          const std::vector<ProtectedSpan>& technical);
  // Ignore-case, locale-independent; the caller anchors it at the token start.
  static const Regex& ModelName();
  static const U16Set& Extensions();
  static const U16Set& DotFiles();

  static std::optional<ProtectedSpan> Match(std::u16string_view raw, int start, int end,
                                            const CompositionDetector& detector);
  static std::optional<ProtectedSpan> Flag(std::u16string_view raw, int start, int end,
                                           const CompositionDetector& detector);
  static std::optional<ProtectedSpan> Model(std::u16string_view raw, int start, int end,
                                            const CompositionDetector& detector);
  static std::optional<ProtectedSpan> FileName(std::u16string_view raw, int start, int end,
                                               const CompositionDetector& detector);
  static std::optional<ProtectedSpan> Identifier(std::u16string_view raw, int start, int end,
                                                 const CompositionDetector& detector, bool camelOnly);
  static int ExtensionEnd(std::u16string_view raw, int from, int to, const U16Set& list,
                          const CompositionDetector& detector);
  static int JapaneseTailStart(std::u16string_view raw, int wordStart, int end, const CompositionDetector& detector,
                               bool knownOnly);
  static bool IsJapaneseTail(std::u16string_view text, const CompositionDetector& detector);
  static int JapaneseHeadEnd(std::u16string_view raw, int start, int stop, const CompositionDetector& detector);
  static std::optional<ProtectedSpan> Span(int start, int stop);
  // Letters a regular expression's inline option group holds after "(?" ("im", "x-s").
  static bool IsRegexOptionLetters(std::u16string_view letters);
};

}  // namespace vastrel
