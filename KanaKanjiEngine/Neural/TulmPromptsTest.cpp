/*
 * Pins the exact text of the prompts built for the neural model, markers included, by comparing
 * whole strings. One table covers the conversion prompt in both layouts; the other tests take the
 * cut of a long left context, the prediction and typo prompts, and the normalisation with its
 * character-wise cutting helpers. The tests share nothing but the constant marker strings, so each
 * can be read and changed alone.
 */
#include "KanaKanjiEngine/Neural/TulmPrompts.h"

#include <gtest/gtest.h>

namespace kanakanji {
namespace tulm_prompts_test {
namespace {

using Mode = ConvertRequestOptions::TulmaiVersionDependentMode;
using V3 = ConvertRequestOptions::TulmaiV3DependentMode;
using V2 = ConvertRequestOptions::TulmaiV2DependentMode;

// Strings instead of the header's char16_t constants, so that + can join them to literals. The
// values must stay equal to those in tulm_marker.
const std::u16string S = u"\uEE00", E = u"\uEE01", L = u"\uEE02", P = u"\uEE03", T = u"\uEE04", R = u"\uEE07",
                     A = u"\uEE08";

TEST(TulmPromptsConversion, LayoutsOfBothVersions) {
  V3 conditions;
  // The expected prompt holds the last 25 of these: あいうえお is cut off and the text begins at か.
  conditions.profile = u"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ";  // 30 characters
  // An empty topic must add nothing, not even its marker.
  conditions.topic = u"";
  V3 contexts;
  contexts.leftSideContext = u"きのうは";
  contexts.rightSideContext = u"ですね";
  // The right context keeps its start, the part next to the input: ですね becomes です.
  contexts.maxRightSideContextLength = 2;
  V3 zeroLeft;
  zeroLeft.leftSideContext = u"まえ";
  // With a limit of 0 the left context's marker has to go as well, not just its text.
  zeroLeft.maxLeftSideContextLength = 0;
  V3 aligned;
  aligned.enableAlignmentSeparator = true;
  V2 v2dict;
  V2 v2left;
  v2left.leftSideContext = u"まえ";
  const struct {
    Mode mode;
    std::optional<int> position;
    std::u16string dictionary;
    std::u16string expected;
  } cases[] = {
      {Mode::makeV3({}), std::nullopt, u"", S + u"キョウ" + E},
      {Mode::makeV3(conditions), std::nullopt, u"", P + u"かきくけこさしすせそたちつてとなにぬねのはひふへほ" + S + u"キョウ" + E},
      {Mode::makeV3(contexts), std::nullopt, u"", L + u"きのうは" + R + u"です" + S + u"キョウ" + E},
      {Mode::makeV3(zeroLeft), std::nullopt, u"", S + u"キョウ" + E},
      {Mode::makeV3({}), std::nullopt, u"京(キョウ)", u"辞書:京(キョウ)" + S + u"キョウ" + E},
      {Mode::makeV3(aligned), 1, u"", S + u"キ" + A + u"ョウ" + E},
      {Mode::makeV3(aligned), 3, u"", S + u"キョウ" + E},   // at the end: no separator
      {Mode::makeV3(aligned), -1, u"", S + u"キョウ" + E},  // negative: no separator
      {Mode::makeV3({}), 1, u"", S + u"キョウ" + E},        // separator switched off
      {Mode::makeV2(v2dict), std::nullopt, u"京(キョウ)", S + u"キョウ" + L + u"辞書:京(キョウ)・発言:" + E},
      {Mode::makeV2(v2left), std::nullopt, u"", S + u"キョウ" + L + u"まえ" + E},
      {Mode::makeV2({}), 1, u"", S + u"キョウ" + E},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(makeTulmConversionPrompt(u"キョウ", c.position, c.dictionary, c.mode), c.expected);
  }
}

TEST(TulmPromptsConversion, TheLeftContextIsCutToItsLastFortyCharacters) {
  V3 m;
  // 51 characters in all, so the last 40 are 39 times あ and the final い.
  m.leftSideContext = std::u16string(50, u'あ') + u"い";
  const auto prompt = makeTulmConversionPrompt(u"カ", std::nullopt, u"", Mode::makeV3(m));
  EXPECT_EQ(prompt, L + std::u16string(39, u'あ') + u"い" + S + u"カ" + E);
}

TEST(TulmPromptsPrediction, OnlyVersionThreeAndNoInputEnd) {
  V3 m;
  m.topic = u"天気";
  // The prediction prompt takes its left context from the argument; the one in the mode must not
  // appear.
  m.leftSideContext = u"無視される";
  EXPECT_EQ(makeTulmInputPredictionPrompt(u"きょうは", u"いいてん", Mode::makeV3(m)),
            T + u"天気" + L + u"きょうは" + S + u"イイテン");
  EXPECT_EQ(makeTulmInputPredictionPrompt(u"", u"あ", Mode::makeV3({})), S + u"ア");
  EXPECT_EQ(makeTulmInputPredictionPrompt(u"", u"あ", Mode::makeV2({})), std::nullopt);
}

TEST(TulmPromptsTypo, LeftContextIsCappedLikeTheOthers) {
  EXPECT_EQ(makeTulmTypoCorrectionPrompt(u""), S);
  EXPECT_EQ(makeTulmTypoCorrectionPrompt(u"まえ"), L + u"まえ" + S);
  // 10003 characters: the cap of 40 leaves 37 times あ before the three of おわり.
  const std::u16string longContext = std::u16string(10000, u'あ') + u"おわり";
  EXPECT_EQ(makeTulmTypoCorrectionPrompt(longContext),
            L + std::u16string(tulmTypoLeftContextLength - 3, u'あ') + u"おわり" + S);
}

TEST(TulmPromptsNormalisation, SpacesBecomeIdeographicAndLineFeedsGo) {
  EXPECT_EQ(normalizeTulmPrompt(u"a b\nc"), u"a\u3000bc");
  EXPECT_EQ(normalizeTulmPrompt(u""), u"");
  // Characters, not code units: a surrogate pair and a combining sequence count as one each.
  EXPECT_EQ(lastCharacters(u"a😀か\u3099", 2), u"😀か\u3099");
  EXPECT_EQ(firstCharacters(u"😀ab", 1), u"😀");
  EXPECT_EQ(lastCharacters(u"abc", -1), u"");
}

}  // namespace
}  // namespace tulm_prompts_test
}  // namespace kanakanji
