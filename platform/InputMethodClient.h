// What an input controller may ask of and do to the client application's text: a UTF-16
// document with a selection, marked text with clause styles, and the caret's rectangle.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The framework's "not found" location.
inline constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();

// A range of UTF-16 units of the client's document.
struct TextRange {
  int64_t location = kNotFound;
  int64_t length = 0;

  bool found() const { return location != kNotFound; }
  int64_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  double minX() const { return x; }
  double minY() const { return y; }
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool intersects(const Rect& other) const {
    return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() && other.minY() < maxY();
  }
  bool operator==(const Rect&) const = default;
};

struct Size {
  double width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

// Attributes of a stretch of marked text, by attribute name.
using TextAttributes = std::map<std::string, std::string>;

// The highlight a clause of marked text is drawn with: raw input, converted, or the clause
// being edited. The numbers are the framework's.
enum MarkStyle : int { kRawTextStyle = 2, kConvertedTextStyle = 4, kSelectedConvertedTextStyle = 5 };

// Marked text as the controller hands it over: the text and its attribute runs.
struct MarkedText {
  struct Run {
    TextRange range;
    TextAttributes attributes;
    bool operator==(const Run&) const = default;
  };
  std::u16string text;
  std::vector<Run> runs;

  // The attribute name under which the highlight style number is carried.
  static constexpr const char* kStyleAttribute = "markedClauseStyle";
  // The style number of each run that carries one, in order.
  std::vector<int> styles() const;
};

class TextInputClient {
 public:
  virtual ~TextInputClient() = default;
  // The client application's identifier, or nothing.
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual TextRange selectedRange() const = 0;
  // The marked text's range; not found (or empty) when none shows.
  virtual TextRange markedRange() const = 0;
  // The document's text in `range`, clipped to what exists; nothing when the range lies
  // wholly outside the document.
  virtual std::optional<std::u16string> substring(TextRange range) const = 0;
  // Inserts `text`, replacing `replacement` when given. Marked text showing is replaced too.
  virtual void insertText(const std::u16string& text, std::optional<TextRange> replacement) = 0;
  // Shows `text` as marked text with the selection (relative to its start) `selection`.
  virtual void setMarkedText(const MarkedText& text, TextRange selection, std::optional<TextRange> replacement) = 0;
  // The line-height rectangle of the character at `index`, in screen coordinates.
  virtual std::optional<Rect> caretRect(int64_t index) const = 0;
};

}  // namespace platform
