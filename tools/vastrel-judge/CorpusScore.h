// Scores renderings of corpus rows "typed<TAB>expected<TAB>kind": exact, lenient (NFKC, the
// spaces between ASCII and other text ignored) and detection (the ASCII tokens of the
// rendering equal the expected ones as a multiset), per kind and per class of ASCII token.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel::judge {

struct CorpusRow {
  std::u16string Typed;
  std::u16string Expected;
  std::u16string Kind;  // "mixed", "english" or "japanese"
};

// Nothing for comments, blank lines and lines with fewer than three fields.
std::optional<CorpusRow> ParseRow(std::string_view line);

// Maximal runs of printable ASCII other than the space.
std::vector<std::u16string> AsciiTokens(std::u16string_view text);

// The class a token is reported under: option, manual-ref, host, path, key, quoted,
// identifier, hyphenated, digits, upper-case, capitalised, lower-case, other.
std::string_view TokenClass(std::u16string_view token);

// NFKC with the spaces next to a non-ASCII character removed.
std::u16string Lenient(std::u16string_view text);

class CorpusScore {
 public:
  // Adds one rendering (and, for Japanese rows, the plain romaji conversion); true when the
  // ASCII tokens of the rendering differ from the expected ones.
  bool Add(const CorpusRow& row, std::u16string_view got, std::u16string_view converterAlone);
  std::string Report() const;
  // The share of all lines, in percent, whose ASCII tokens came out as expected.
  double DetectionShare() const;

 private:
  struct Kind {
    size_t Lines = 0, Exact = 0, Lenient = 0, Detection = 0, ConverterAlone = 0;
  };
  struct Class {
    size_t Tokens = 0, Right = 0;
  };
  std::map<std::string, Kind> kinds_;
  std::map<std::string, Class, std::less<>> classes_;
};

}  // namespace vastrel::judge
