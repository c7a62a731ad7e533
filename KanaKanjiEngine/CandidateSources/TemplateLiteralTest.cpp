// Template tags: their grammar, export and import, and previews on a fixed clock and random source.
#include "KanaKanjiEngine/CandidateSources/TemplateLiteral.h"

#include <gtest/gtest.h>

#include <set>

#include "KanaKanjiEngine/CandidateSources/TemplateData.h"
#include "KanaKanjiEngine/Converter/Candidate.h"

namespace kanakanji {
namespace {

using namespace std::chrono;

// 1 January 2025, noon UTC: the same day in every time zone within eleven hours of UTC.
const TemplateClock::time_point kNewYear = sys_days{year{2025} / January / 1} + hours{12};

// Non-ASCII characters become "?", which is enough for failure messages and leaves number text
// intact for stod and stoll.
std::string narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// A refused tag gives a marker text instead of dereferencing an empty optional, so a failed import
// shows up as an ordinary mismatch.
std::u16string datePreview(std::u16string_view tag, TemplateClock::time_point now = kNewYear) {
  const auto literal = DateTemplateLiteral::importTag(tag);
  return literal ? literal->previewString(now) : u"(rejected)";
}

// Pins the order, names, previews and tags of the built-in templates; changing one of them has to
// be matched here.
TEST(TemplateLiteralTest, BuiltInsOnAFixedClock) {
  const auto builtIns = TemplateData::builtIns();
  ASSERT_EQ(builtIns.size(), 6u);
  const std::u16string_view names[] = {u"サイコロ", u"乱数", u"おみくじ", u"今日", u"明日", u"和暦"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(builtIns[i].name(), names[i]);
  // The casts reach the previewString overloads that take a clock or a generator, which the base
  // class does not have. A built-in of another kind makes the cast throw and fails the test.
  const auto& today = dynamic_cast<const DateTemplateLiteral&>(builtIns[3].literal());
  const auto& tomorrow = dynamic_cast<const DateTemplateLiteral&>(builtIns[4].literal());
  const auto& era = dynamic_cast<const DateTemplateLiteral&>(builtIns[5].literal());
  EXPECT_EQ(today.previewString(kNewYear), u"2025年01月01日");
  EXPECT_EQ(tomorrow.previewString(kNewYear), u"2025年01月02日");
  // Reiwa 1 is 2019, so 2025 is 2025 - 2018 = 7.
  EXPECT_EQ(era.previewString(kNewYear), u"令和7年01月01日");
  EXPECT_EQ(builtIns[5].type(), TemplateData::TemplateLiteralType::date);

  // A fixed seed repeats the same draws on each run. With 600 draws, the chance that a fair die
  // misses some face is about 6 × (5/6)^600, under one in 10^46, so another seed would do as well.
  TemplateRandom random(42);
  std::set<std::u16string> dice, omikuji;
  const auto& die = dynamic_cast<const RandomTemplateLiteral&>(builtIns[0].literal());
  const auto& number = dynamic_cast<const RandomTemplateLiteral&>(builtIns[1].literal());
  const auto& fortune = dynamic_cast<const RandomTemplateLiteral&>(builtIns[2].literal());
  for (int i = 0; i < 600; ++i) {
    dice.insert(die.previewString(random));
    omikuji.insert(fortune.previewString(random));
    const double x = std::stod(narrow(number.previewString(random)));
    EXPECT_TRUE(x >= 0 && x <= 1) << x;
  }
  // Comparing whole sets checks two things at once: each expected value turned up, and nothing
  // else did.
  EXPECT_EQ(dice, (std::set<std::u16string>{u"1", u"2", u"3", u"4", u"5", u"6"}));
  EXPECT_EQ(omikuji, (std::set<std::u16string>{u"大吉", u"吉", u"凶"}));
  // Export escapes the value's text, its commas too; the tag reads back as the same literal.
  EXPECT_EQ(die.exportTag(), u"<random type=\"int\" value=\"1\\c6\">");
  // The bounds are doubles, yet their shortest form has no decimal point, so they print as 0 and
  // 1.
  EXPECT_EQ(number.exportTag(), u"<random type=\"double\" value=\"0\\c1\">");
  EXPECT_EQ(fortune.exportTag(), u"<random type=\"string\" value=\"大吉\\c吉\\c凶\">");
  // A tag that failed to import would be replaced by the example date, and its export would then
  // differ from the original.
  for (const auto& t : builtIns) EXPECT_EQ(TemplateData(t.literal().exportTag(), t.name()).literal().exportTag(), t.literal().exportTag());
  EXPECT_EQ(era.exportTag(),
            u"<date format=\"Gy年MM月dd日\" type=\"japanese\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">");
}

TEST(TemplateLiteralTest, DatesInBothCalendarsAndLanguages) {
  struct Case {
    std::u16string_view tag, preview;
  };
  // The shifts are whole days of 86400 seconds. Seven days before 1 January 2025 is 25 December
  // 2024, still Reiwa 6. Going back 2072 days lands on 1 May 2019, the first day of Reiwa, and one
  // day more on the last day of Heisei. In the third format, \s stands for a space, since a plain
  // one would split the tag.
  const Case cases[] = {
      {u"<date format=\"yyyy/MM/dd\" type=\"western\" language=\"en_US\" delta=\"0\" deltaunit=\"1\">", u"2025/01/01"},
      {u"<date format=\"Gy年\" type=\"japanese\" language=\"ja_JP\" delta=\"-7\" deltaunit=\"86400\">", u"令和6年"},
      {u"<date format=\"GGGG\\sy\" type=\"japanese\" language=\"en_US\" delta=\"0\" deltaunit=\"1\">", u"Reiwa 7"},
      {u"<date format=\"EEEE\" type=\"western\" language=\"en_US\" delta=\"0\" deltaunit=\"1\">", u"Wednesday"},
      {u"<date format=\"EEE\" type=\"western\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">", u"水"},
      // Heisei 31 ended on 30 April 2019; the first year of an era is year 1.
      {u"<date format=\"Gy\" type=\"japanese\" language=\"ja_JP\" delta=\"-2073\" deltaunit=\"86400\">", u"平成31"},
      {u"<date format=\"Gy\" type=\"japanese\" language=\"ja_JP\" delta=\"-2072\" deltaunit=\"86400\">", u"令和1"},
  };
  for (const auto& c : cases) EXPECT_EQ(datePreview(c.tag), c.preview) << narrow(c.tag);
}

TEST(TemplateLiteralTest, TagGrammarEdgeCases) {
  using P = TemplateLiteralProtocol;
  // The last piece carries the tag's ">" after its quote and the next case does not; both must
  // give the bare value.
  EXPECT_EQ(P::parse({u"<date", u"format=\"ab\"", u"deltaunit=\"5\">"}, u"deltaunit"), u"5");
  EXPECT_EQ(P::parse({u"<date", u"format=\"ab\""}, u"format"), u"ab");
  EXPECT_EQ(P::parse({u"<date", u"format=\"ab\""}, u"type"), u"");
  // The key has to start the piece, so a longer name that merely ends in it does not match.
  EXPECT_EQ(P::parse({u"<date", u"xformat=\"ab\""}, u"format"), u"");

  const std::u16string hourAgo = u"<date format=\"yyyyMMddHHmm\" type=\"western\" language=\"en_US\" delta=\"-1\" deltaunit=\"3600\">";
  const std::u16string now = u"<date format=\"yyyyMMddHHmm\" type=\"western\" language=\"en_US\" delta=\"x\" deltaunit=\"3600\">";
  // Two previews are compared instead of a fixed text because the hour depends on the local time
  // zone. Noon less 3600 seconds must equal an unshifted preview at 11:00 UTC.
  EXPECT_EQ(datePreview(hourAgo), datePreview(now, kNewYear - hours{1}));
  EXPECT_EQ(datePreview(now), datePreview(hourAgo, kNewYear + hours{1}));  // delta x counts as 0
  // A shift that overflows counts as none.
  EXPECT_EQ(datePreview(u"<date format=\"yyyy\" type=\"western\" language=\"en_US\" delta=\"9223372036854775807\" deltaunit=\"2\">"), u"2025");

  // Without delta and deltaunit the tag still imports: the delta is kept as empty text and the
  // unit is 0, so nothing is shifted.
  const auto noUnit = DateTemplateLiteral::importTag(u"<date format=\"y\" type=\"western\" language=\"ja_JP\">");
  ASSERT_TRUE(noUnit);
  EXPECT_EQ(noUnit->deltaUnit, 0);
  EXPECT_EQ(noUnit->delta, u"");
  // Types and languages this system does not write are rejected, not guessed.
  EXPECT_FALSE(DateTemplateLiteral::importTag(u"<date format=\"y\" type=\"lunar\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">"));
  EXPECT_FALSE(DateTemplateLiteral::importTag(u"<date format=\"y\" type=\"western\" delta=\"0\" deltaunit=\"1\">"));

  // A format with a space, a comma and a quote survives export and import.
  const DateTemplateLiteral spaced(u"yyyy年 M月, \"d\"", DateTemplateLiteral::CalendarType::japanese,
                                   DateTemplateLiteral::Language::english, u"-3", 60);
  // Shows the escapes: \s for a space, \c for a comma and \d for a quote, so the quoted d becomes
  // \dd\d.
  EXPECT_EQ(spaced.exportTag(), u"<date format=\"yyyy年\\sM月\\c\\s\\dd\\d\" type=\"japanese\" language=\"en_US\" delta=\"-3\" deltaunit=\"60\">");
  EXPECT_EQ(DateTemplateLiteral::importTag(spaced.exportTag()), spaced);

  struct RandomCase {
    std::u16string_view tag;
    // Nothing here means that the import must refuse the tag.
    std::optional<RandomTemplateLiteral::Value> value;
  };
  using R = RandomTemplateLiteral;
  // The kinds differ in how they take odd input. An int bound that is no number becomes 0, a
  // double one refuses the tag, and a list keeps its empty elements, so an empty value is a list
  // of one empty word.
  const RandomCase randoms[] = {
      {u"<random type=\"int\" value=\"1,,6,9\">", R::IntRange{1, 6}},  // empty pieces dropped, more ignored
      {u"<random type=\"int\" value=\"a,6\">", R::IntRange{0, 6}},
      {u"<random type=\"int\" value=\"6\">", std::nullopt},
      {u"<random type=\"double\" value=\"0.5,1e3\">", R::DoubleRange{0.5, 1000}},
      {u"<random type=\"double\" value=\"x,1\">", std::nullopt},
      {u"<random type=\"string\" value=\"\">", R::Strings{u""}},
      {u"<random type=\"string\" value=\"a,,b\">", R::Strings{u"a", u"", u"b"}},
      {u"<random type=\"colour\" value=\"1,2\">", std::nullopt},
  };
  for (const auto& c : randoms) {
    const auto imported = R::importTag(c.tag);
    EXPECT_EQ(imported ? std::optional(imported->value) : std::nullopt, c.value) << narrow(c.tag);
  }
  TemplateRandom random(7);
  // A list holding one empty word expands to that word; the "no data" text is kept for a list with
  // no elements at all.
  EXPECT_EQ(R(R::Strings{u""}).previewString(random), u"");
  EXPECT_EQ(R(R::Strings{}).previewString(random), u"データ無し");
  EXPECT_EQ(R(R::IntRange{5, 5}).previewString(random), u"5");
  const auto reversed = std::stoll(narrow(R(R::IntRange{9, 7}).previewString(random)));
  EXPECT_TRUE(reversed >= 7 && reversed <= 9);
  // The width of this range, 3.4e308, is beyond the largest double, so computing the value from
  // the width would give infinity.
  const double huge = std::stod(narrow(R(R::DoubleRange{-1.7e308, 1.7e308}).previewString(random)));
  EXPECT_TRUE(std::isfinite(huge));
}

// Elements are escaped twice on export and unescaped twice on import; dropping one of these passes
// breaks the words below that hold commas, spaces, quotes or backslashes. The last word already
// looks like an escape and must not turn into a comma. The large int needs more than 32 bits, and
// the doubles must come back exactly equal.
TEST(TemplateLiteralTest, RandomValuesRoundTrip) {
  using R = RandomTemplateLiteral;
  const R cases[] = {
      R(R::Strings{u"a,b", u"c d", u"e\\f", u"\"g\"", u"\\c"}),
      R(R::IntRange{-3, 9000000000}),
      R(R::DoubleRange{0.1, 2.5e-7}),
  };
  for (const auto& literal : cases) {
    const auto back = R::importTag(literal.exportTag());
    ASSERT_TRUE(back) << narrow(literal.exportTag());
    EXPECT_EQ(*back, literal) << narrow(literal.exportTag());
  }
}

// Candidate texts expand their tags through the same literals.
TEST(TemplateLiteralTest, CandidateTextsExpandThroughTheLiterals) {
  using R = RandomTemplateLiteral;
  // With a single element the random pick has one possible outcome, so no seed is needed. The
  // brackets check that text around the tag is kept.
  EXPECT_EQ(Candidate::parseTemplate(u"[" + R(R::Strings{u"x, y"}).exportTag() + u"]"), u"[x, y]");
  // No clock is passed to this call, so the format asks for the era name alone instead of a date
  // that changes daily.
  const auto era = Candidate::parseTemplate(
      u"今日は<date format=\"G\" type=\"japanese\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">");
  EXPECT_EQ(era, u"今日は令和");
  // A tag that does not import stays in the text unchanged.
  const std::u16string unknown = u"<date format=\"y\" type=\"lunar\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">";
  EXPECT_EQ(Candidate::parseTemplate(unknown), unknown);
}

}  // namespace
}  // namespace kanakanji
