// One composition of the engine: the typed input elements, the text they produce
// (the convert target, which the converter reads) and a cursor in that text.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/Composition/ComposingCount.h"
#include "KanaKanjiEngine/Composition/InputPiece.h"
#include "KanaKanjiEngine/Composition/InputStyle.h"
#include "KanaKanjiEngine/Composition/InputTable.h"

namespace kanakanji {

class ComposingText final {
 public:
  struct InputElement {
    InputPiece piece;
    InputStyle inputStyle;
    InputElement(InputPiece p, InputStyle style) : piece(std::move(p)), inputStyle(std::move(style)) {}
    InputElement(Character c, InputStyle style)
        : piece(InputPiece::character(std::move(c))), inputStyle(std::move(style)) {}
    friend bool operator==(const InputElement& a, const InputElement& b) {
      return a.piece == b.piece && a.inputStyle == b.inputStyle;
    }
    size_t hash() const { return piece.hash() * 31u + inputStyle.hash(); }
  };

  // One group of the conversion: consecutive elements of one style and their text.
  struct ConvertTargetElement {
    std::vector<Character> string;
    InputStyle inputStyle;
    std::optional<InputTable> cachedTable;  // absent for direct
    friend bool operator==(const ConvertTargetElement& a, const ConvertTargetElement& b) {
      return a.inputStyle == b.inputStyle && a.string == b.string;
    }
  };

  // A boundary: after `inputIndex` elements the text has `surfaceIndex` final characters.
  struct IndexPair {
    int inputIndex;
    int surfaceIndex;
    friend bool operator==(const IndexPair&, const IndexPair&) = default;
  };

  ComposingText() = default;
  ComposingText(int convertTargetCursorPosition, std::vector<InputElement> input, std::u16string convertTarget)
      : cursor_(convertTargetCursorPosition), input_(std::move(input)), convertTarget_(std::move(convertTarget)) {}

  int convertTargetCursorPosition() const { return cursor_; }
  const std::vector<InputElement>& input() const { return input_; }
  const std::u16string& convertTarget() const { return convertTarget_; }
  // The first `convertTargetCursorPosition` characters of the convert target.
  std::u16string_view convertTargetBeforeCursor() const;

  static InputElement separatorElement();
  static InputElement literalElement(Character c);
  static bool isSeparatorElement(const InputElement& e);

  void insertAtCursorPosition(std::u16string_view text, const InputStyle& inputStyle);
  void insertAtCursorPosition(const std::vector<InputElement>& elements);
  void deleteBackwardFromCursorPosition(int count);
  void deleteForwardFromCursorPosition(int count);
  // Returns the distance actually moved.
  int moveCursorFromCursorPosition(int count);
  void prefixComplete(const ComposingCount& composingCount);
  ComposingText prefixToCursorPosition() const;
  std::map<int, int> inputIndexToSurfaceIndexMap() const;
  void stopComposition();

  bool isEmpty() const { return convertTarget_.empty(); }
  bool isAtStartIndex() const { return cursor_ == 0; }
  bool isAtEndIndex() const { return cursor_ == characterTotal(); }

  // The boundaries of the whole input, starting with (0, 0).
  std::vector<IndexPair> indexPairs() const;
  // The input index of a convert-target position; a position inside a partly converted
  // stretch freezes that stretch into literal elements first.
  int alignedInputIndex(int surfaceIndex);

  // Group steps shared with the typo variant generator.
  static std::optional<InputTable> tableOf(const InputStyle& style);
  static int applyPiece(const InputPiece& piece, std::vector<Character>& string, const InputTable* table);
  static std::vector<Character> groupText(const InputPiece& piece, const InputTable* table);
  struct StepResult {
    int removed;      // characters the element's rule replaced in its group
    int lengthDelta;  // growth of the whole text
  };
  // Extends the groups by one element, as one step of the conversion.
  static StepResult extend(std::vector<ConvertTargetElement>& groups, const InputElement& element);
  static std::vector<ConvertTargetElement> convertTargetElements(std::span<const InputElement> elements);
  // The text of a run of elements.
  static std::u16string convertTarget(std::span<const InputElement> elements);
  static std::u16string text(const std::vector<ConvertTargetElement>& groups);

  friend bool operator==(const ComposingText&, const ComposingText&) = default;

 private:
  int characterTotal() const { return static_cast<int>(characterCount(convertTarget_)); }
  void clampCursor();
  void consume(const ComposingCount& count);

  int cursor_ = 0;
  std::vector<InputElement> input_;
  std::u16string convertTarget_;
};

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::ComposingText::InputElement> {
  size_t operator()(const kanakanji::ComposingText::InputElement& e) const { return e.hash(); }
};
