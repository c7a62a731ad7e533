// Turns a short arithmetic expression typed in the composition (1000*3, 10/4=) into
// Tab completion choices, with exact decimal arithmetic and invariant formatting.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/Decimal.h"

namespace vastrel {

class Calculator final {
 public:
  static constexpr size_t MaxLength = 64;
  static constexpr int MaxDepth = 16;

  Calculator() = delete;

  // The result, the grouped result when it differs, and "expression=result".
  static std::optional<std::vector<std::u16string>> Completions(std::u16string_view text);
  static bool IsExpression(std::u16string_view text);
  static std::optional<Decimal> TryEvaluate(std::u16string_view text);
  // Rounded to 10 places (halves away from zero), plain or with thousands separators.
  static std::u16string Format(const Decimal& value, bool grouped);
  // Dates (2024/1/5, 2024-01-05) and telephone numbers (03-1234-5678) are never calculated.
  static bool IsDateLike(std::u16string_view text);

  // Recursive descent over the expression grammar; failures throw Parser::Failure.
  class Parser final {
   public:
    struct Failure {};
    explicit Parser(std::u16string_view text) : text_(text) {}
    bool AtEnd();
    Decimal Expression(int depth);
    Decimal Term(int depth);
    Decimal Factor(int depth);
    Decimal Number();
    std::optional<char16_t> Peek();
    void SkipSpaces();

   private:
    std::u16string_view text_;
    size_t position_ = 0;
  };
};

}  // namespace vastrel
