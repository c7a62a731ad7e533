// How norvanta-type fits its lines to the terminal: widths, word-wrapped text, candidate pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta_type {

// Columns the text takes in a terminal (wide characters two, combining marks none).
int displayWidth(std::u16string_view text);

// The text in lines of at most `width` columns, broken at spaces, which the break drops; a word
// longer than a line, and text without spaces (Japanese), is broken where the line is full.
std::vector<std::u16string> wrapText(std::u16string_view text, int width);

// The candidates one screen shows: whole items in rows of at most `width` columns, at most
// `rowsPerPage` rows, the page that holds the highlighted candidate. Pages are cut from the first
// candidate on, so a page keeps its items while the highlight moves inside it.
struct CandidatePage {
  std::vector<std::vector<size_t>> rows;  // candidate indices
  size_t page = 0;
  size_t pageCount = 1;
};
// An item is drawn as " N text " (or "[N text]" when highlighted), with one column between items.
int candidateItemWidth(size_t index, std::u16string_view candidate);
CandidatePage layoutCandidates(const std::vector<std::u16string>& candidates, size_t highlighted, int width,
                               size_t rowsPerPage);

}  // namespace norvanta_type
