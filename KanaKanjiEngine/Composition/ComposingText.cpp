/*
 * Keeps a composition as typed input elements, the text they convert to, and a cursor counted in
 * characters of that text. Conversion runs over groups of neighbouring elements with equal style,
 * each group rewriting only its own string. Edits first map a character position to an input index
 * with alignedInputIndex, which may itself rewrite the input, then change the elements and bring
 * text and cursor back in line. Separator elements keep the two sides of an edit from converting
 * together.
 */
#include "KanaKanjiEngine/Composition/ComposingText.h"

#include <algorithm>

#include "KanaKanjiEngine/Composition/InputStyleManager.h"

namespace kanakanji {

ComposingText::InputElement ComposingText::separatorElement() {
  return InputElement(InputPiece::compositionSeparator(), InputStyle::mapped(InputTableID::empty()));
}

ComposingText::InputElement ComposingText::literalElement(Character c) {
  return InputElement(InputPiece::character(std::move(c)), InputStyle::mapped(InputTableID::empty()));
}

// The style is compared as well, so a separator that was inserted under another style is not
// mistaken for one made by separatorElement.
bool ComposingText::isSeparatorElement(const InputElement& e) {
  return e.piece.isSeparator() && e.inputStyle == InputStyle::mapped(InputTableID::empty());
}

// No table means that characters are appended as they are.
std::optional<InputTable> ComposingText::tableOf(const InputStyle& style) {
  switch (style.kind()) {
    case InputStyle::Kind::direct:
      return std::nullopt;
    case InputStyle::Kind::roman2kana:
      return InputStyleManager::shared().table(InputTableID::defaultRomanToKana());
    case InputStyle::Kind::mapped:
      return InputStyleManager::shared().table(style.id());
  }
  return std::nullopt;
}

// Returns how many characters were taken off the end of the string. Without a table nothing is
// removed, and a piece without a text character changes nothing.
int ComposingText::applyPiece(const InputPiece& piece, std::vector<Character>& string, const InputTable* table) {
  if (table) return table->apply(string, piece);
  if (auto c = piece.textCharacter()) string.push_back(*c);
  return 0;
}

std::vector<Character> ComposingText::groupText(const InputPiece& piece, const InputTable* table) {
  std::vector<Character> out;
  applyPiece(piece, out, table);
  return out;
}

ComposingText::StepResult ComposingText::extend(std::vector<ConvertTargetElement>& groups, const InputElement& e) {
  // A separator with nothing before it has nothing to divide, so it does not open a group.
  if (groups.empty() && e.piece.isSeparator()) return {0, 0};
  // An equal style continues the last group, so the table can rewrite its tail: k followed by a in
  // romaji removes one character and adds か, a length change of 0.
  if (!groups.empty() && groups.back().inputStyle == e.inputStyle) {
    ConvertTargetElement& last = groups.back();
    const int before = static_cast<int>(last.string.size());
    const int removed = applyPiece(e.piece, last.string, last.cachedTable ? &*last.cachedTable : nullptr);
    return {removed, static_cast<int>(last.string.size()) - before};
  }
  // A new style starts with an empty string of its own, so its rules cannot reach back into
  // earlier text, and nothing is reported as removed.
  ConvertTargetElement group{{}, e.inputStyle, tableOf(e.inputStyle)};
  group.string = groupText(e.piece, group.cachedTable ? &*group.cachedTable : nullptr);
  const int added = static_cast<int>(group.string.size());
  groups.push_back(std::move(group));
  return {0, added};
}

std::vector<ComposingText::ConvertTargetElement> ComposingText::convertTargetElements(
    std::span<const InputElement> elements) {
  std::vector<ConvertTargetElement> groups;
  for (const InputElement& e : elements) extend(groups, e);
  return groups;
}

std::u16string ComposingText::text(const std::vector<ConvertTargetElement>& groups) {
  std::u16string out;
  for (const ConvertTargetElement& g : groups) out += joined(g.string);
  return out;
}

std::u16string ComposingText::convertTarget(std::span<const InputElement> elements) {
  return text(convertTargetElements(elements));
}

// The view points into convertTarget_ and is invalid after the next edit. The cursor counts
// characters, so it is first translated into an offset in the string.
std::u16string_view ComposingText::convertTargetBeforeCursor() const {
  return std::u16string_view(convertTarget_)
      .substr(0, characterOffset(convertTarget_, static_cast<size_t>(std::max(cursor_, 0))));
}

// Lists the positions where an input boundary is also a fixed text boundary. For ka in romaji the
// pair (1, 1) is recorded after k and dropped again when a rewrites it, which leaves (0, 0) and
// (2, 1).
std::vector<ComposingText::IndexPair> ComposingText::indexPairs() const {
  std::vector<IndexPair> pairs{{0, 0}};
  std::vector<ConvertTargetElement> groups;
  int s = 0;
  for (size_t a = 0; a < input_.size(); ++a) {
    const StepResult step = extend(groups, input_[a]);
    const int next = s + step.lengthDelta;
    // Boundaries inside text that this element rewrote are no longer final.
    while (pairs.size() > 1 && pairs.back().surfaceIndex > s - step.removed) pairs.pop_back();
    pairs.push_back({static_cast<int>(a) + 1, next});
    s = next;
  }
  return pairs;
}

// Finds the input index for character position p. When p falls inside a unit that several elements
// made together, it changes input_ so that a boundary exists there, and indexes obtained earlier
// may no longer fit.
int ComposingText::alignedInputIndex(int p) {
  const int total = characterTotal();
  const int inputCount = static_cast<int>(input_.size());
  if (p <= 0) return 0;
  if (p >= total) return inputCount;
  const std::vector<IndexPair> pairs = indexPairs();
  // The search runs backwards so that elements without output, such as separators, count as lying
  // before p.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
    if (it->surfaceIndex == p) return it->inputIndex;

  // For きょ typed as kyo and p = 1 the nearest boundaries are (0, 0) and (3, 2). The three elements
  // are replaced by the literals き and ょ, and the result is 0 + 1 = 1.
  IndexPair left{0, 0};
  for (const IndexPair& pair : pairs)
    if (pair.surfaceIndex < p) left = pair;
  std::optional<IndexPair> right;
  for (const IndexPair& pair : pairs)
    if (pair.surfaceIndex > p && (!right || pair.surfaceIndex < right->surfaceIndex ||
                                  (pair.surfaceIndex == right->surfaceIndex && pair.inputIndex > right->inputIndex)))
      right = pair;
  const IndexPair r = right.value_or(IndexPair{inputCount, total});

  // Freeze the stretch into one literal element per character it produced.
  const std::vector<Character> chars = characters(convertTarget_);
  const int from = std::clamp(left.surfaceIndex, 0, static_cast<int>(chars.size()));
  const int to = std::clamp(r.surfaceIndex, from, static_cast<int>(chars.size()));
  const int inFrom = std::clamp(left.inputIndex, 0, inputCount);
  const int inTo = std::clamp(r.inputIndex, inFrom, inputCount);
  std::vector<InputElement> literals;
  for (int k = from; k < to; ++k) literals.push_back(literalElement(chars[static_cast<size_t>(k)]));
  input_.erase(input_.begin() + inFrom, input_.begin() + inTo);
  input_.insert(input_.begin() + inFrom, literals.begin(), literals.end());
  return inFrom + (p - from);
}

void ComposingText::insertAtCursorPosition(std::u16string_view text, const InputStyle& inputStyle) {
  std::vector<InputElement> elements;
  for (Character& c : characters(text)) elements.emplace_back(std::move(c), inputStyle);
  insertAtCursorPosition(elements);
}

void ComposingText::insertAtCursorPosition(const std::vector<InputElement>& elements) {
  if (elements.empty()) return;
  clampCursor();
  const int c = cursor_;
  int i = alignedInputIndex(c);
  std::vector<InputElement> inserted = elements;
  // Keep what follows the cursor from converting together with the new input.
  if (c != characterTotal()) inserted.push_back(separatorElement());
  // Dropping the separator left of the cursor lets new input join what stands before it. With k,
  // separator, あ and the cursor after k, inserting a gives か before あ; a new separator then guards
  // あ.
  if (i > 0 && isSeparatorElement(input_[static_cast<size_t>(i - 1)])) {
    input_.erase(input_.begin() + (i - 1));
    --i;
  }
  input_.insert(input_.begin() + i, inserted.begin(), inserted.end());
  const size_t end = std::min(static_cast<size_t>(i) + inserted.size(), input_.size());
  // Only the part up to the end of the insertion is converted again. The text behind the cursor is
  // kept as it was, which relies on the separator added above.
  const std::u16string newPrefix = convertTarget(std::span<const InputElement>(input_.data(), end));
  convertTarget_ = newPrefix + convertTarget_.substr(characterOffset(convertTarget_, static_cast<size_t>(c)));
  cursor_ = static_cast<int>(characterCount(newPrefix));
}

void ComposingText::deleteBackwardFromCursorPosition(int count) {
  clampCursor();
  const int n = std::clamp(count, 0, cursor_);
  if (n == 0) return;
  // The start goes first. It is then a boundary, so aligning the end cannot alter elements before
  // it; in the other order, aligning the start could shift an end index already found.
  int start = alignedInputIndex(cursor_ - n);
  int end = alignedInputIndex(cursor_);
  if (start > 0 && isSeparatorElement(input_[static_cast<size_t>(start - 1)])) {
    input_.erase(input_.begin() + (start - 1));
    --start;
    --end;
  }
  // With input left on both sides a separator takes the place of the deleted part. Otherwise a k
  // before the gap and an a after it would merge into か.
  if (start > 0 && end < static_cast<int>(input_.size())) {
    input_.erase(input_.begin() + start, input_.begin() + end);
    input_.insert(input_.begin() + start, separatorElement());
  } else {
    input_.erase(input_.begin() + start, input_.begin() + end);
  }
  cursor_ -= n;
  // The whole text is converted anew and may come out shorter than the cursor expects, hence the
  // clamp that follows.
  convertTarget_ = convertTarget(input_);
  clampCursor();
}

void ComposingText::deleteForwardFromCursorPosition(int count) {
  clampCursor();
  const int n = std::clamp(count, 0, characterTotal() - cursor_);
  if (n == 0) return;
  // Stepping over the characters and deleting them backwards shares one code path and brings the
  // cursor back to where it was.
  cursor_ += n;
  deleteBackwardFromCursorPosition(n);
}

// Returns the distance really moved: from 2 in a text of 5 characters, a count of 9 returns 3.
int ComposingText::moveCursorFromCursorPosition(int count) {
  clampCursor();
  const int step = std::clamp(count, -cursor_, characterTotal() - cursor_);
  cursor_ += step;
  return step;
}

void ComposingText::consume(const ComposingCount& count) {
  switch (count.kind()) {
    case ComposingCount::Kind::composite:
      // The order matters, as the right part is counted from the front of what the left part
      // leaves.
      consume(count.lhs());
      consume(count.rhs());
      return;
    case ComposingCount::Kind::inputCount: {
      const int n = std::clamp(count.value(), 0, static_cast<int>(input_.size()));
      const int before = characterTotal();
      input_.erase(input_.begin(), input_.begin() + n);
      convertTarget_ = convertTarget(input_);
      // The cursor moves by the change in text length, not by n. Taking one element from ka leaves
      // a, which reads あ, so the length stays 1 and the cursor does not move.
      cursor_ -= before - characterTotal();
      break;
    }
    case ComposingCount::Kind::surfaceCount: {
      const int n = std::clamp(count.value(), 0, characterTotal());
      // Must run before the text is cut, because the alignment reads convertTarget_.
      const int i = alignedInputIndex(n);
      input_.erase(input_.begin(), input_.begin() + i);
      convertTarget_.erase(0, characterOffset(convertTarget_, static_cast<size_t>(n)));
      cursor_ -= n;
      break;
    }
  }
  // A consumed prefix that reached past the cursor leaves it at the start, which then
  // moves to the end like a cursor that ended exactly there.
  clampCursor();
  if (cursor_ == 0) cursor_ = characterTotal();
}

void ComposingText::prefixComplete(const ComposingCount& composingCount) { consume(composingCount); }

ComposingText ComposingText::prefixToCursorPosition() const {
  // Alignment may rewrite the input, so it is done on a copy and this object stays unchanged.
  ComposingText copy = *this;
  copy.clampCursor();
  const int i = copy.alignedInputIndex(copy.cursor_);
  std::vector<InputElement> prefix(copy.input_.begin(), copy.input_.begin() + i);
  const size_t end = characterOffset(copy.convertTarget_, static_cast<size_t>(copy.cursor_));
  return ComposingText(copy.cursor_, std::move(prefix), copy.convertTarget_.substr(0, end));
}

std::map<int, int> ComposingText::inputIndexToSurfaceIndexMap() const {
  std::map<int, int> map;
  // When each element is a directly typed character and the counts agree, the indexes match one to
  // one and no conversion is needed. The count check matters because neighbouring elements could
  // combine into one character.
  const bool identity = input_.size() == characterCount(convertTarget_) &&
                        std::all_of(input_.begin(), input_.end(), [](const InputElement& e) {
                          return e.piece.isCharacter() && e.inputStyle == InputStyle::direct();
                        });
  if (identity) {
    for (int k = 0; k <= static_cast<int>(input_.size()); ++k) map.emplace(k, k);
    return map;
  }
  // Input indexes inside a converted unit have no entry: ka gives 0 to 0 and 2 to 1, with nothing
  // for 1.
  for (const IndexPair& pair : indexPairs()) map.insert_or_assign(pair.inputIndex, pair.surfaceIndex);
  return map;
}

void ComposingText::stopComposition() {
  cursor_ = 0;
  input_.clear();
  convertTarget_.clear();
}

void ComposingText::clampCursor() { cursor_ = std::clamp(cursor_, 0, characterTotal()); }

}  // namespace kanakanji
