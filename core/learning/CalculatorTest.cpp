/*
 * Checks the calculator through its completions and, where rounding detail would be hidden by
 * formatting, through Decimal directly. The table covers grammar, formatting and refusals; the
 * other tests sit on each side of the limits for nesting, length and magnitude.
 */
#include "core/learning/Calculator.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Choices = std::optional<std::vector<std::u16string>>;

// Reduces the choices to the plain result; the marker cannot be mistaken for a number.
std::u16string First(std::u16string_view text) {
  const auto c = Calculator::Completions(text);
  return c ? c->front() : u"(none)";
}

std::u16string Repeat(std::u16string_view s, int n) {
  std::u16string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CalculatorTest, CompletionsTable) {
  // An empty expected value means that no completion is offered, whether the text is not an
  // expression or its evaluation fails. A grouped choice appears only when it differs from the
  // plain one, so 2.5 has two choices and 3000 has three.
  struct Case {
    std::u16string text;
    Choices expected;
  } cases[] = {
      {u"1000*3", std::vector<std::u16string>{u"3000", u"3,000", u"1000*3=3000"}},
      {u"10/4", std::vector<std::u16string>{u"2.5", u"10/4=2.5"}},
      {u" 10/4= ", std::vector<std::u16string>{u"2.5", u"10/4=2.5"}},
      {u"1/3", std::vector<std::u16string>{u"0.3333333333", u"1/3=0.3333333333"}},
      {u"2/3", std::vector<std::u16string>{u"0.6666666667", u"2/3=0.6666666667"}},
      {u"2 * (3 + 4)", std::vector<std::u16string>{u"14", u"2 * (3 + 4)=14"}},
      {u"1+2*3", std::vector<std::u16string>{u"7", u"1+2*3=7"}},           // precedence
      {u"(1+2)*3", std::vector<std::u16string>{u"9", u"(1+2)*3=9"}},
      {u"10-4-3", std::vector<std::u16string>{u"3", u"10-4-3=3"}},         // left to right
      {u"100/10/5", std::vector<std::u16string>{u"2", u"100/10/5=2"}},
      {u"-5-3", std::vector<std::u16string>{u"-8", u"-5-3=-8"}},
      {u"2*-3", std::vector<std::u16string>{u"-6", u"2*-3=-6"}},
      {u"0.1+0.2", std::vector<std::u16string>{u"0.3", u"0.1+0.2=0.3"}},   // exact decimals
      {u".5+5.", std::vector<std::u16string>{u"5.5", u".5+5.=5.5"}},
      {u"1.00000000005*1", std::vector<std::u16string>{u"1.0000000001", u"1.00000000005*1=1.0000000001"}},
      {u"-1.00000000005*1", std::vector<std::u16string>{u"-1.0000000001", u"-1.00000000005*1=-1.0000000001"}},
      {u"1234567*1000", std::vector<std::u16string>{u"1234567000", u"1,234,567,000", u"1234567*1000=1234567000"}},
      {u"2024/1-5", std::vector<std::u16string>{u"2019", u"2,019", u"2024/1-5=2019"}},
      {u"1-1", std::vector<std::u16string>{u"0", u"1-1=0"}},
      {u"-5", std::nullopt},
      {u"(7)", std::nullopt},
      {u"12", std::nullopt},
      {u"2024/1/5", std::nullopt},
      {u"2024-01-05", std::nullopt},
      {u"03-1234-5678", std::nullopt},
      {u"1/0", std::nullopt},
      {u"1/(2-2)", std::nullopt},
      {u"0/0.0", std::nullopt},
      {u"1+", std::nullopt},
      {u"(1+2", std::nullopt},
      {u"2 3", std::nullopt},
      {u"1..2+1", std::nullopt},
      {u"1,000+1", std::nullopt},
      {u"1+2==", std::nullopt},
      {u"1\t+2", std::nullopt},
      {u"１+２", std::nullopt},  // full-width digits are not calculated
      {u"1＋2", std::nullopt},
      {u"x+1", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Calculator::Completions(c.text), c.expected) << ToUtf8(c.text);
}

TEST(CalculatorTest, NestingAndLengthLimits) {
  // The innermost of 16 brackets is evaluated at depth 16, equal to MaxDepth; one more bracket
  // exceeds it.
  EXPECT_TRUE(Calculator::Completions(Repeat(u"(", 16) + u"1" + Repeat(u")", 16) + u"+1"));
  EXPECT_FALSE(Calculator::Completions(Repeat(u"(", 17) + u"1" + Repeat(u")", 17) + u"+1"));
  // Each sign costs one level as well. Sixteen minus signs cancel out, leaving 1+1.
  EXPECT_EQ(First(Repeat(u"-", 16) + u"1+1"), u"2");
  EXPECT_FALSE(Calculator::Completions(Repeat(u"-", 17) + u"1+1"));
  // 2 + 62 = 64 characters, exactly MaxLength, so the text passes the length test and fails later
  // on its operand.
  const std::u16string sixtyFour = u"1+" + Repeat(u"1", 62);
  EXPECT_TRUE(Calculator::IsExpression(sixtyFour));
  EXPECT_FALSE(Calculator::Completions(sixtyFour));  // a 62-digit number is too long
  EXPECT_FALSE(Calculator::Completions(Repeat(u"1+", 32) + u"1"));  // 65 characters
  // 31 x 2 + 1 = 63 characters adding up 32 ones.
  EXPECT_EQ(First(Repeat(u"1+", 31) + u"1"), u"32");
  EXPECT_TRUE(Calculator::Completions(Repeat(u"9", 28) + u"+1"));
  EXPECT_FALSE(Calculator::Completions(Repeat(u"9", 29) + u"+1"));
  // 20 + 1 + 8 + 1 = 30 characters: the limit is on the written length, even though the value is
  // tiny.
  EXPECT_FALSE(Calculator::Completions(u"1+" + Repeat(u"0", 20) + u"." + Repeat(u"0", 8) + u"1"));  // 30 characters
}

TEST(CalculatorTest, OverflowAndRounding) {
  // 79,228,162,514,264,337,593,543,950,335 is the largest value.
  EXPECT_EQ(First(u"7922816251426433759354395033*10+5"), u"79228162514264337593543950335");
  EXPECT_FALSE(Calculator::Completions(u"7922816251426433759354395033*10+6"));
  EXPECT_FALSE(Calculator::Completions(u"9999999999999999999999999999*10"));
  EXPECT_FALSE(Calculator::Completions(u"1/0.0000000000000000000000000001*1000"));
  EXPECT_EQ(First(u"-7922816251426433759354395033*10-5"), u"-79228162514264337593543950335");
  EXPECT_FALSE(Calculator::Completions(u"-7922816251426433759354395033*10-6"));
  // Sums that do not fit their scale are rounded half to even.
  const auto sum = Decimal::Add(*Decimal::Parse("79228162514264337593543950330"), *Decimal::Parse("0.5"));
  ASSERT_TRUE(sum);
  // The exact sum ends in 330.5 and has no room for a decimal; the tie goes to the even 330.
  EXPECT_EQ(sum->ToString(), "79228162514264337593543950330");
  const auto odd = Decimal::Add(*Decimal::Parse("7922816251426433759354395033.1"), *Decimal::Parse("0.05"));
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->ToString(), "7922816251426433759354395033.2");  // .15 to even
  const auto third = Decimal::Divide(Decimal::FromInt(1), Decimal::FromInt(3));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->ToString(), "0.3333333333333333333333333333");
  EXPECT_EQ(Decimal::Divide(Decimal::FromInt(2), Decimal::FromInt(3))->ToString(), "0.6666666666666666666666666667");
  // The quotient is 2.5, kept without trailing zeros.
  EXPECT_EQ(Decimal::Divide(Decimal::FromInt(10), Decimal::FromInt(4))->Scale(), 1);
  EXPECT_EQ(Decimal::Multiply(*third, Decimal::FromInt(3))->ToString(), "0.9999999999999999999999999999");
  // The product is 0.999... with 28 nines, as above; rounding to 10 places is what brings it back
  // to 1.
  EXPECT_EQ(First(u"1/3*3"), u"1");
  // Exactly half of the tenth place, so it rounds away from zero; the 4 in the next case falls
  // below half.
  EXPECT_EQ(First(u"0.00000000005+0"), u"0.0000000001");
  EXPECT_EQ(First(u"0.00000000004+0"), u"0");
  EXPECT_EQ(First(u"0-0.00000000004"), u"0");  // no "-0"
}

}  // namespace
}  // namespace vastrel
