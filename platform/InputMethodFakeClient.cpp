/*
 * Keeps a text document in memory and edits it as a client application would. The input method's
 * calls, insertText and setMarkedText, first log themselves in calls_, then work out which range
 * to remove, edit through replace() and finally reset the selection and marked range to fit the
 * new text. typeCharacters and deleteBackward stand for the client's own editing and log nothing.
 * Selection, marked range and document share one set of UTF-16 offsets, so an edit that moves text
 * must also update the ranges.
 */
#include "platform/InputMethodFakeClient.h"

#include <algorithm>

#include "platform/Utf.h"

namespace platform {

// Runs without the style attribute are skipped, so the result can be shorter than `runs`. The
// value must start with a number, since std::stoi throws otherwise.
std::vector<int> MarkedText::styles() const {
  std::vector<int> out;
  for (const Run& run : runs) {
    auto it = run.attributes.find(kStyleAttribute);
    if (it != run.attributes.end()) out.push_back(std::stoi(it->second));
  }
  return out;
}

namespace {

// An absent range and a not-found one both log as "none"; {2, 3} logs as "2,3".
std::string rangeText(std::optional<TextRange> range) {
  if (!range || !range->found()) return "none";
  return std::to_string(range->location) + "," + std::to_string(range->length);
}

// `size` must not be negative, because std::clamp needs its lower bound to be no greater than its
// upper one.
int64_t clampTo(int64_t value, int64_t size) { return std::clamp<int64_t>(value, 0, size); }

}  // namespace

std::optional<std::u16string> FakeTextInputClient::substring(TextRange range) const {
  const auto size = static_cast<int64_t>(document_.size());
  // A location equal to the size passes and gives an empty string, not nothing.
  if (!range.found() || range.location < 0 || range.location > size || range.length < 0) return std::nullopt;
  const int64_t end = std::min(size, range.location + range.length);
  return document_.substr(static_cast<size_t>(range.location), static_cast<size_t>(end - range.location));
}

void FakeTextInputClient::replace(int64_t start, int64_t length, const std::u16string& text) {
  const auto size = static_cast<int64_t>(document_.size());
  // `start` is clamped first, so that `size - start` below cannot be negative.
  start = clampTo(start, size);
  length = clampTo(length, size - start);
  document_.replace(static_cast<size_t>(start), static_cast<size_t>(length), text);
}

void FakeTextInputClient::insertText(const std::u16string& text, std::optional<TextRange> replacement) {
  calls_.push_back("insertText " + utf16ToUtf8(text) + " " + rangeText(replacement));
  const auto size = static_cast<int64_t>(document_.size());
  auto clamped = [size](TextRange r) {
    r.location = clampTo(r.location, size);
    r.length = clampTo(r.length, size - r.location);
    return r;
  };
  std::vector<TextRange> removed;
  if (hasMarkedText()) removed.push_back(clamped(marked_));
  if (replacement && replacement->found()) removed.push_back(clamped(*replacement));
  if (removed.empty()) removed.push_back(clamped(selection_.found() ? selection_ : TextRange{size, 0}));
  // Ranges that overlap or touch become one; deleted separately, their shared units would be
  // counted twice and text after them lost. Marked {10, 5} with replacement {8, 4} gives start 8
  // and end 15, so {8, 7}.
  if (removed.size() == 2 && removed[0].location <= removed[1].end() && removed[1].location <= removed[0].end()) {
    const int64_t start = std::min(removed[0].location, removed[1].location);
    removed = {TextRange{start, std::max(removed[0].end(), removed[1].end()) - start}};
  }
  // Later ranges first, so the earlier one's location still holds.
  std::sort(removed.begin(), removed.end(), [](auto& l, auto& r) { return l.location > r.location; });
  for (const TextRange& r : removed) replace(r.location, r.length, u"");
  // After the descending sort the last range is the earliest, and no deletion has shifted its
  // start.
  const int64_t at = removed.back().location;
  replace(at, 0, text);
  selection_ = {at + static_cast<int64_t>(text.size()), 0};
  marked_ = {kNotFound, 0};
  markedText_ = {};
}

void FakeTextInputClient::setMarkedText(const MarkedText& text, TextRange selection,
                                        std::optional<TextRange> replacement) {
  calls_.push_back("setMarkedText " + utf16ToUtf8(text.text) + " " + rangeText(selection) + " " +
                   rangeText(replacement));
  const auto size = static_cast<int64_t>(document_.size());
  TextRange target;
  // Marked text already showing is the target, and `replacement` is then ignored; the selection
  // counts only when neither exists.
  if (hasMarkedText()) {
    target = marked_;
  } else if (replacement && replacement->found()) {
    target = *replacement;
  } else {
    target = selection_.found() ? selection_ : TextRange{size, 0};
  }
  target.location = clampTo(target.location, size);
  target.length = clampTo(target.length, size - target.location);
  replace(target.location, target.length, text.text);
  const auto length = static_cast<int64_t>(text.text.size());
  // Empty text still removes the target, but leaves the marked range not found instead of a range
  // of length zero.
  marked_ = length > 0 ? TextRange{target.location, length} : TextRange{kNotFound, 0};
  markedText_ = length > 0 ? text : MarkedText{};
  // `selection` counts from the start of the marked text, and a not-found location means its end.
  // With the target at 1, three units of text and selection {1, 0}, the document selection becomes
  // {2, 0}.
  const int64_t caret = clampTo(selection.found() ? selection.location : length, length);
  selection_ = {target.location + caret, clampTo(selection.length, length - caret)};
}

std::optional<Rect> FakeTextInputClient::caretRect(int64_t index) const {
  (void)index;
  return caretRect_;
}

void FakeTextInputClient::setDocument(std::u16string text) {
  document_ = std::move(text);
  selection_ = {static_cast<int64_t>(document_.size()), 0};
  // The old marked range counted units of the replaced document, so it cannot be kept.
  marked_ = {kNotFound, 0};
  markedText_ = {};
}

void FakeTextInputClient::typeCharacters(const std::u16string& characters) {
  // Returning here keeps a selection from being deleted when there is nothing to type.
  if (characters.empty()) return;
  const auto size = static_cast<int64_t>(document_.size());
  const int64_t start = selection_.found() ? clampTo(selection_.location, size) : size;
  const int64_t length = selection_.found() ? clampTo(selection_.length, size - start) : 0;
  replace(start, length, characters);
  selection_ = {start + static_cast<int64_t>(characters.size()), 0};
}

void FakeTextInputClient::deleteBackward() {
  if (!selection_.found()) return;
  if (selection_.length > 0) {
    replace(selection_.location, selection_.length, u"");
    // The location stays, so the caret collapses to where the deleted selection began.
    selection_.length = 0;
    return;
  }
  if (selection_.location == 0) return;
  int64_t from = selection_.location - 1;
  // Never leave half of a surrogate pair behind.
  if (from > 0 && document_[from] >= 0xDC00 && document_[from] <= 0xDFFF && document_[from - 1] >= 0xD800 &&
      document_[from - 1] <= 0xDBFF)
    --from;
  replace(from, selection_.location - from, u"");
  selection_ = {from, 0};
}

std::u16string FakeTextInputClient::committedText() const {
  if (!hasMarkedText()) return document_;
  // The marked text is erased from a copy, so the composition itself goes on undisturbed.
  std::u16string out = document_;
  out.erase(static_cast<size_t>(marked_.location), static_cast<size_t>(marked_.length));
  return out;
}

}  // namespace platform
