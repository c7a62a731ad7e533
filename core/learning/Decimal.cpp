/*
 * Does decimal arithmetic on whole numbers: operands are brought to integers, combined in Big,
 * which has no upper size, and handed to Normalize with the scale of the result. Normalize drops
 * digits until the value fits 96 bits and 28 decimals, and reports overflow as nullopt once there
 * are no decimals left to drop. Make is the gate that checks the ranges of a finished value.
 * Rounding waits until the exact result is known, so an operation does not round twice.
 */
#include "core/learning/Decimal.h"

#include <algorithm>
#include <vector>

namespace vastrel {
namespace {

// A small unsigned big integer (little-endian 32-bit limbs) for exact intermediates.
class Big {
 public:
  // Limbs go in from the lowest up and zero has none. The other methods keep the top limb
  // non-zero, which IsZero, FitsCoefficient and Compare rely on.
  explicit Big(Decimal::Coefficient v = 0) {
    while (v != 0) {
      limbs_.push_back(static_cast<uint32_t>(v));
      v >>= 32;
    }
  }
  bool IsZero() const { return limbs_.empty(); }
  bool IsOdd() const { return !limbs_.empty() && (limbs_[0] & 1); }
  bool FitsCoefficient() const { return limbs_.size() <= 3; }
  // Call this after FitsCoefficient: three limbs are 96 bits, while more than four would be
  // shifted out of the 128-bit result.
  Decimal::Coefficient ToCoefficient() const {
    Decimal::Coefficient v = 0;
    for (size_t i = limbs_.size(); i-- > 0;) v = (v << 32) | limbs_[i];
    return v;
  }
  void MulSmall(uint32_t m) {
    uint64_t carry = 0;
    for (auto& l : limbs_) {
      // The largest limb times the largest factor plus the largest carry stays below 2^64, so the
      // sum cannot wrap.
      const uint64_t x = static_cast<uint64_t>(l) * m + carry;
      l = static_cast<uint32_t>(x);
      carry = x >> 32;
    }
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
    Trim();
  }
  void AddSmall(uint32_t a) {
    uint64_t carry = a;
    for (size_t i = 0; carry && i < limbs_.size(); ++i) {
      const uint64_t x = static_cast<uint64_t>(limbs_[i]) + carry;
      limbs_[i] = static_cast<uint32_t>(x);
      carry = x >> 32;
    }
    // This also covers adding to zero, where there is no limb for the loop to visit.
    if (carry) limbs_.push_back(static_cast<uint32_t>(carry));
  }
  // Divides in place from the top limb down and returns the remainder. The remainder stays below
  // d, so each partial quotient fits one limb.
  uint32_t DivSmall(uint32_t d) {
    uint64_t rem = 0;
    for (size_t i = limbs_.size(); i-- > 0;) {
      const uint64_t x = (rem << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(x / d);
      rem = x % d;
    }
    Trim();
    return static_cast<uint32_t>(rem);
  }
  static Big Mul(const Big& a, const Big& b) {
    Big r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (size_t i = 0; i < a.limbs_.size(); ++i) {
      uint64_t carry = 0;
      for (size_t j = 0; j < b.limbs_.size(); ++j) {
        // The worst case is (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, which just fits.
        const uint64_t x = static_cast<uint64_t>(a.limbs_[i]) * b.limbs_[j] + r.limbs_[i + j] + carry;
        r.limbs_[i + j] = static_cast<uint32_t>(x);
        carry = x >> 32;
      }
      // Earlier rows have not reached this limb yet, so it can be assigned without adding.
      r.limbs_[i + b.limbs_.size()] = static_cast<uint32_t>(carry);
    }
    r.Trim();
    return r;
  }
  static int Compare(const Big& a, const Big& b) {
    // With no zero limbs on top, more limbs means a larger number.
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (size_t i = a.limbs_.size(); i-- > 0;)
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    return 0;
  }
  static Big Add(const Big& a, const Big& b) {
    Big r = a;
    // The extra limb takes the final carry; Trim removes it again when it stays zero.
    r.limbs_.resize(std::max(a.limbs_.size(), b.limbs_.size()) + 1, 0);
    uint64_t carry = 0;
    for (size_t i = 0; i < r.limbs_.size(); ++i) {
      const uint64_t x = static_cast<uint64_t>(r.limbs_[i]) + (i < b.limbs_.size() ? b.limbs_[i] : 0) + carry;
      r.limbs_[i] = static_cast<uint32_t>(x);
      carry = x >> 32;
    }
    r.Trim();
    return r;
  }
  static Big Sub(const Big& a, const Big& b) {  // a >= b
    Big r = a;
    int64_t borrow = 0;
    for (size_t i = 0; i < r.limbs_.size(); ++i) {
      int64_t x = static_cast<int64_t>(r.limbs_[i]) - (i < b.limbs_.size() ? b.limbs_[i] : 0) - borrow;
      // A negative difference borrows 2^32 from the next limb. Because a >= b, no borrow is left
      // after the top one.
      borrow = x < 0;
      if (x < 0) x += static_cast<int64_t>(1) << 32;
      r.limbs_[i] = static_cast<uint32_t>(x);
    }
    r.Trim();
    return r;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// Brings an exact value (magnitude n at `scale`, possibly with non-zero digits below it
// when `sticky`) into range: drops digits until it fits, then rounds half to even.
std::optional<Decimal> Normalize(bool negative, Big n, int scale, bool sticky) {
  uint32_t dropped = 0;  // the last digit dropped
  bool any = false;
  while (scale > Decimal::MaxScale || !n.FitsCoefficient() || n.ToCoefficient() >= Decimal::Limit) {
    // What remains at scale 0 is integer digits, and dropping one would change the magnitude, so
    // this is an overflow.
    if (scale == 0) return std::nullopt;
    // The previously dropped digit joins sticky before it is replaced. Dropping 51 from 1251
    // removes 1, then 5, and sticky records that the rest was more than a half, so 12 becomes 13;
    // dropping 50 from 1250 is a true tie and leaves the even 12.
    sticky = sticky || dropped != 0;
    dropped = n.DivSmall(10);
    any = true;
    --scale;
  }
  if (any && (dropped > 5 || (dropped == 5 && (sticky || n.IsOdd())))) {
    n.AddSmall(1);
    if (!n.FitsCoefficient() || n.ToCoefficient() >= Decimal::Limit) {
      if (scale == 0) return std::nullopt;
      n.DivSmall(10);  // the value is 10^k exactly here, so nothing is lost
      --scale;
    }
  }
  return Decimal::Make(negative, n.ToCoefficient(), scale);
}

Big ScaleUp(Decimal::Coefficient c, int by) {
  Big b(c);
  for (int i = 0; i < by; ++i) b.MulSmall(10);
  return b;
}

}  // namespace

std::optional<Decimal> Decimal::Make(bool negative, Coefficient coefficient, int scale) {
  if (coefficient >= Limit || scale < 0 || scale > MaxScale) return std::nullopt;
  Decimal d;
  d.negative_ = negative;
  d.coefficient_ = coefficient;
  d.scale_ = scale;
  return d;
}

Decimal Decimal::FromInt(int64_t value) {
  Decimal d;
  d.negative_ = value < 0;
  // Adding 1 before negating keeps the smallest int64_t in range: -(value + 1) is 2^63 - 1, and
  // the final 1 is added in the wider type.
  d.coefficient_ = value < 0 ? static_cast<Coefficient>(-(value + 1)) + 1 : static_cast<Coefficient>(value);
  return d;
}

// Gathers the digits into one integer and counts those after the point, so "12.50" gives 1250 at
// scale 2. "5." and ".5" pass, while a sign, a space or a lone "." does not.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
  Coefficient c = 0;
  int digits = 0, scale = 0;
  bool point = false;
  for (char ch : text) {
    if (ch == '.') {
      if (point) return std::nullopt;
      point = true;
    } else if (ch >= '0' && ch <= '9') {
      c = c * 10 + static_cast<unsigned>(ch - '0');
      // Leading zeros count towards the 29 digits allowed. Checking on each digit keeps c below
      // 2^96, so the next c * 10 cannot overflow 128 bits.
      if (++digits > MaxScale + 1 || c >= Limit) return std::nullopt;
      if (point && ++scale > MaxScale) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  return Make(false, c, scale);
}

// Both coefficients are raised to the larger scale first: 1.5 + 0.25 becomes 150 + 25 = 175 at
// scale 2. With different signs the smaller magnitude is subtracted from the larger, whose sign
// the result takes.
std::optional<Decimal> Decimal::Add(const Decimal& a, const Decimal& b) {
  const int scale = std::max(a.scale_, b.scale_);
  const Big x = ScaleUp(a.coefficient_, scale - a.scale_);
  const Big y = ScaleUp(b.coefficient_, scale - b.scale_);
  if (a.negative_ == b.negative_) return Normalize(a.negative_, Big::Add(x, y), scale, false);
  const int cmp = Big::Compare(x, y);
  // Equal magnitudes cancel to a zero without a minus sign.
  if (cmp == 0) return Make(false, 0, scale);
  return cmp > 0 ? Normalize(a.negative_, Big::Sub(x, y), scale, false)
                 : Normalize(b.negative_, Big::Sub(y, x), scale, false);
}

// Scales add up as the coefficients multiply: 1.5 * 0.05 is 15 * 5 = 75 at scale 3, or 0.075.
std::optional<Decimal> Decimal::Multiply(const Decimal& a, const Decimal& b) {
  return Normalize(a.negative_ != b.negative_, Big::Mul(Big(a.coefficient_), Big(b.coefficient_)),
                   a.scale_ + b.scale_, false);
}

std::optional<Decimal> Decimal::Divide(const Decimal& a, const Decimal& b) {
  if (b.coefficient_ == 0) return std::nullopt;
  // Long division in decimal digits: the remainder stays below the divisor (< 2^96), so
  // remainder * 10 + digit always fits in 128 bits. Carry the quotient well past scale 28
  // and let Normalize round it once, with the final remainder as the sticky digit.
  constexpr int kTargetScale = 2 * MaxScale + 2;
  // The number of zeros to append so that the integer quotient has exactly the target scale. For 1
  // / 8 that is 58 zeros, giving 125 followed by 55 zeros; Normalize brings it to scale 28 and the
  // loop at the end strips it to 125 at scale 3.
  const int extra = kTargetScale - a.scale_ + b.scale_;  // >= 2
  std::string digits;
  for (Coefficient c = a.coefficient_; c != 0; c /= 10) digits.push_back(static_cast<char>('0' + static_cast<int>(c % 10)));
  std::reverse(digits.begin(), digits.end());
  digits.append(static_cast<size_t>(extra), '0');
  Big q;
  Coefficient rem = 0;
  for (char ch : digits) {
    rem = rem * 10 + static_cast<unsigned>(ch - '0');
    q.MulSmall(10);
    // The remainder was below the divisor before this digit came in, so the quotient digit is 0 to
    // 9.
    q.AddSmall(static_cast<uint32_t>(rem / b.coefficient_));
    rem %= b.coefficient_;
  }
  auto result = Normalize(a.negative_ != b.negative_, q, kTargetScale, rem != 0);
  if (!result) return std::nullopt;
  // Like a hand calculation, the quotient keeps no trailing zeros.
  Coefficient c = result->coefficient_;
  int scale = result->scale_;
  // A zero quotient divides evenly forever, so the test on the scale is what ends the loop.
  while (scale > 0 && c % 10 == 0) {
    c /= 10;
    --scale;
  }
  return Make(result->negative_, c, scale);
}

// Rounds 2.345 to 2 places by cutting off the 5 and raising 234 to 235. `places` must be 0 or
// more, since Make gives nullopt for a negative scale and the result is dereferenced.
Decimal Decimal::RoundAwayFromZero(int places) const {
  if (scale_ <= places) return *this;
  Coefficient c = coefficient_;
  Coefficient last = 0;
  for (int s = scale_; s > places; --s) {
    last = c % 10;
    c /= 10;
  }
  // `last` is the first digit after the kept places: it alone decides a half-away rounding.
  if (last >= 5) ++c;
  return *Make(negative_, c, places);
}

std::string Decimal::ToString(bool grouped) const {
  // Digits are collected in reverse and padded until one is left for the integer part: 5 at scale
  // 2 becomes "005", which splits into "0" and "05".
  std::string digits;
  for (Coefficient c = coefficient_; c != 0; c /= 10) digits.push_back(static_cast<char>('0' + static_cast<int>(c % 10)));
  while (static_cast<int>(digits.size()) <= scale_) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  std::string integer = digits.substr(0, digits.size() - static_cast<size_t>(scale_));
  std::string fraction = digits.substr(digits.size() - static_cast<size_t>(scale_));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (grouped) {
    std::string g;
    for (size_t i = 0; i < integer.size(); ++i) {
      // The position is counted from the right: in 1234567 commas go before the digits with 6 and
      // 3 left, giving 1,234,567.
      if (i > 0 && (integer.size() - i) % 3 == 0) g.push_back(',');
      g.push_back(integer[i]);
    }
    integer = std::move(g);
  }
  std::string out = IsNegative() ? "-" : "";
  out += integer;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// Both sides are raised to the larger scale before comparing, so 1.50 and 1.5 both become 150.
// Zeros are settled first because their sign and scale must not matter.
bool Decimal::operator==(const Decimal& other) const {
  if (IsZero() && other.IsZero()) return true;
  if (IsNegative() != other.IsNegative()) return false;
  const int scale = std::max(scale_, other.scale_);
  return Big::Compare(ScaleUp(coefficient_, scale - scale_), ScaleUp(other.coefficient_, scale - other.scale_)) == 0;
}

}  // namespace vastrel
