// Exact decimal numbers for the calculator: a sign, a 96-bit unsigned coefficient and
// a power-of-ten scale from 0 to 28. Results that do not fit are rounded half to even;
// a result whose integer part does not fit is an overflow (nullopt).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

class Decimal final {
 public:
  using Coefficient = unsigned __int128;
  static constexpr int MaxScale = 28;
  static constexpr Coefficient Limit = static_cast<Coefficient>(1) << 96;  // coefficients stay below this

  constexpr Decimal() = default;
  static std::optional<Decimal> Make(bool negative, Coefficient coefficient, int scale);
  static Decimal FromInt(int64_t value);
  // ASCII digits with at most one '.', in range and with at most 28 decimals; nullopt otherwise.
  static std::optional<Decimal> Parse(std::string_view text);

  static std::optional<Decimal> Add(const Decimal& a, const Decimal& b);
  static std::optional<Decimal> Subtract(const Decimal& a, const Decimal& b) { return Add(a, b.Negated()); }
  static std::optional<Decimal> Multiply(const Decimal& a, const Decimal& b);
  // nullopt on overflow and on a zero divisor.
  static std::optional<Decimal> Divide(const Decimal& a, const Decimal& b);

  Decimal Negated() const {
    Decimal d = *this;
    d.negative_ = !negative_;
    return d;
  }
  // Rounds to `places` decimal places, halves away from zero.
  Decimal RoundAwayFromZero(int places) const;
  // At least one integer digit, only the significant fraction digits, "-" when below zero;
  // `grouped` puts "," between groups of three integer digits.
  std::string ToString(bool grouped = false) const;

  bool IsZero() const { return coefficient_ == 0; }
  bool IsNegative() const { return negative_ && coefficient_ != 0; }
  Coefficient Coeff() const { return coefficient_; }
  int Scale() const { return scale_; }

  // Numeric equality (1.50 == 1.5).
  bool operator==(const Decimal& other) const;

 private:
  bool negative_ = false;
  Coefficient coefficient_ = 0;
  int scale_ = 0;
};

}  // namespace vastrel
