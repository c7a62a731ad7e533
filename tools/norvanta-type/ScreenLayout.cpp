#include "ScreenLayout.h"

#include <cwchar>

namespace norvanta_type {

namespace {

// One character: its code point and how many UTF-16 units it takes.
char32_t codePointAt(std::u16string_view text, size_t i, size_t* units) {
  char32_t c = text[i];
  *units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    *units = 2;
  }
  return c;
}

int columns(char32_t c) {
  const int w = wcwidth(static_cast<wchar_t>(c));
  if (w >= 0) return w;
  // Without a UTF-8 locale wcwidth knows nothing beyond ASCII: East Asian text is wide.
  return c >= 0x1100 ? 2 : 1;
}

}  // namespace

int displayWidth(std::u16string_view text) {
  int width = 0;
  for (size_t i = 0, units = 1; i < text.size(); i += units) width += columns(codePointAt(text, i, &units));
  return width;
}

std::vector<std::u16string> wrapText(std::u16string_view text, int width) {
  std::vector<std::u16string> lines;
  if (width < 1) width = 1;
  std::u16string line;
  int lineWidth = 0;
  // The position in `line` after its last space, and the width up to there.
  size_t breakAt = std::u16string::npos;
  int widthAtBreak = 0;
  for (size_t i = 0, units = 1; i < text.size(); i += units) {
    const char32_t c = codePointAt(text, i, &units);
    const int w = columns(c);
    if (c == u' ') {
      if (lineWidth + w > width) {
        // A space at the end of a full line is the break itself.
        lines.push_back(line);
        line.clear();
        lineWidth = 0;
        breakAt = std::u16string::npos;
        continue;
      }
      line += u' ';
      lineWidth += w;
      breakAt = line.size();
      widthAtBreak = lineWidth;
      continue;
    }
    if (lineWidth + w > width && !line.empty()) {
      if (breakAt != std::u16string::npos) {
        // Move the word begun after the last space to the next line.
        std::u16string rest = line.substr(breakAt);
        line.resize(breakAt - 1);
        lines.push_back(line);
        line = std::move(rest);
        lineWidth -= widthAtBreak;
      } else {
        lines.push_back(line);
        line.clear();
        lineWidth = 0;
      }
      breakAt = std::u16string::npos;
    }
    line += text.substr(i, units);
    lineWidth += w;
  }
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

int candidateItemWidth(size_t index, std::u16string_view candidate) {
  return 2 + static_cast<int>(std::to_string(index + 1).size()) + 1 + displayWidth(candidate);
}

CandidatePage layoutCandidates(const std::vector<std::u16string>& candidates, size_t highlighted, int width,
                               size_t rowsPerPage) {
  if (rowsPerPage == 0) rowsPerPage = 1;
  // Every row of the whole list, then the pages of rowsPerPage rows.
  std::vector<std::vector<size_t>> rows;
  int used = 0;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const int w = candidateItemWidth(i, candidates[i]);
    if (rows.empty() || (used + 1 + w > width && !rows.back().empty())) {
      rows.emplace_back();
      used = -1;
    }
    rows.back().push_back(i);
    used += 1 + w;
  }
  CandidatePage page;
  page.pageCount = rows.empty() ? 1 : (rows.size() + rowsPerPage - 1) / rowsPerPage;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (const size_t index : rows[r]) {
      if (index == highlighted) page.page = r / rowsPerPage;
    }
  }
  const size_t first = page.page * rowsPerPage;
  for (size_t r = first; r < rows.size() && r < first + rowsPerPage; ++r) page.rows.push_back(rows[r]);
  return page;
}

}  // namespace norvanta_type
