/*
 * Cuts dictionary text into lines and fields and supplies the readers for packaged and user lists.
 * The splitting and trimming functions return views into the text they are given and copy nothing,
 * so that text must outlive the results. A table parser typically runs Split on newlines and then
 * ThreeFields or Split on tabs for each line.
 */
#include "core/dictionaries/DictionaryText.h"

#include <stdexcept>

#include "core/composition/DictionarySource.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {

PackagedReader DefaultPackagedReader() {
  return [](std::string_view name) { return DictionarySource::ReadEmbedded(name); };
}

namespace dictionary_text {

std::vector<std::u16string_view> Split(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    if (end == std::u16string_view::npos) {
      // After a trailing separator start equals the text's size, which substr accepts and answers
      // with an empty piece. Empty text therefore gives one empty piece, not none.
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<std::u16string_view> SplitAny(std::u16string_view text, std::u16string_view separators) {
  std::vector<std::u16string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    // Skipping the whole run of separators first is what drops empty pieces: "ok  then" split on a
    // space gives "ok" and "then".
    size_t start = text.find_first_not_of(separators, i);
    if (start == std::u16string_view::npos) break;
    size_t end = text.find_first_of(separators, start);
    if (end == std::u16string_view::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    i = end;
  }
  return out;
}

std::u16string_view StripComment(std::u16string_view line) {
  size_t hash = line.find(u'#');
  return hash == std::u16string_view::npos ? line : line.substr(0, hash);
}

std::u16string_view TrimTrailingCr(std::u16string_view line) {
  while (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
  return line;
}

std::u16string_view Trim(std::u16string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t n = 1;
    // A scalar may take two UTF-16 units, so the step forward is the length ScalarAt reports.
    char32_t c = ScalarAt(text, start, &n);
    if (!IsWhiteSpace(c)) break;
    start += n;
  }
  size_t end = text.size();
  // Stopping at start keeps the length from going below zero when the text is all white space.
  while (end > start) {
    // White space is never a surrogate pair, so stepping back one unit is enough.
    if (IsSurrogate(text[end - 1]) || !IsWhiteSpace(text[end - 1])) break;
    --end;
  }
  return text.substr(start, end - start);
}

std::optional<std::u16string> ReadUserFile(const std::filesystem::path& directory, std::string_view name) {
  auto path = directory / std::string(name);
  std::error_code ec;
  // A folder of that name would read as an empty file and hide the mistake.
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error(path.string() + ": フォルダです");
  return DictionarySource::ReadUserFile(path);
}

std::optional<std::array<std::u16string_view, 3>> ThreeFields(std::u16string_view rawLine) {
  auto line = TrimTrailingCr(rawLine);
  // A # counts as a comment only in the first column here; later in the line it is ordinary field
  // text.
  if (line.empty() || line.front() == u'#') return std::nullopt;
  size_t t1 = line.find(u'\t');
  if (t1 == std::u16string_view::npos) return std::nullopt;
  size_t t2 = line.find(u'\t', t1 + 1);
  if (t2 == std::u16string_view::npos) return std::nullopt;
  size_t t3 = line.find(u'\t', t2 + 1);
  // For "書\tしょ\t書物。\textra" the tabs are at 1, 4 and 8, so the third field is the 3 units from 5
  // on.
  auto third = t3 == std::u16string_view::npos ? line.substr(t2 + 1) : line.substr(t2 + 1, t3 - t2 - 1);
  return std::array<std::u16string_view, 3>{line.substr(0, t1), line.substr(t1 + 1, t2 - t1 - 1), third};
}

}  // namespace dictionary_text
}  // namespace vastrel
