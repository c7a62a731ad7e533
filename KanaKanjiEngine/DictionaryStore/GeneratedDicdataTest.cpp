/*
 * Checks the entries that generatedDicdata returns for pieces of text, with expected words, ids
 * and values written out. Each test gives a text and a range to the fixture's generate, which
 * calls the store and flattens the result into comparable tuples. Where other entries may be
 * present, has looks for a single one; comparisons of whole vectors pin order and count as well.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

using Entry = std::tuple<std::u16string, std::u16string, int, int, float>;  // word, ruby, cid, mid, value

class GeneratedTest : public ::testing::Test {
 protected:
  // The entries for chars[start ..< end] of `all`.
  std::vector<Entry> generate(std::u16string_view all, int start, int end,
                              KeyboardLanguage language = KeyboardLanguage::ja_JP) {
    // start and end count Characters, not UTF-16 units. The store gets both the cut-out piece and
    // the full sequence, so what stands next to the range can affect the result.
    const auto chars = characters(all);
    const std::vector<Character> text(chars.begin() + start, chars.begin() + end);
    std::vector<Entry> out;
    for (const auto& e : store.generatedDicdata(text, start, end, chars, language)) {
      // The tuple keeps lcid alone, so its equality with rcid is checked before rcid is dropped.
      EXPECT_EQ(e.lcid, e.rcid);
      EXPECT_EQ(e.adjust, 0);
      EXPECT_TRUE(e.metadata.isEmpty());
      out.emplace_back(e.word, e.ruby, e.lcid, e.mid, e.baseValue);
    }
    return out;
  }
  // Must stay before store, whose initialiser calls dir.path(); members are built in this order
  // and destroyed in reverse.
  testing::TempDir dir;
  DicdataStore store{dir.path()};
};

// Compares all five fields exactly, the float included, so an expected value has to be computed in
// the same float arithmetic as the store's.
bool has(const std::vector<Entry>& entries, const Entry& e) {
  return std::find(entries.begin(), entries.end(), e) != entries.end();
}

TEST_F(GeneratedTest, DigitStrings) {
  const auto whole = generate(u"123", 0, 3);
  EXPECT_TRUE(has(whole, {u"123", u"123", 1295, 361, -14}));
  EXPECT_TRUE(has(whole, {u"百二十三", u"123", 1295, 361, -16}));
  EXPECT_EQ(whole.size(), 2u);
  EXPECT_TRUE(generate(u"4123", 1, 4).empty()) << "behind a digit";
  EXPECT_TRUE(generate(u"123", 0, 2).empty()) << "before a digit";
  EXPECT_TRUE(has(generate(u"+5", 0, 2), {u"+5", u"+5", 1295, 361, -14}));
  EXPECT_TRUE(has(generate(u"-7", 0, 2), {u"マイナス七", u"-7", 1295, 361, -16}));
  // Twenty nines exceed what 64 bits can hold. Other entries may come back for these texts; just
  // the number id 1295 is ruled out.
  for (std::u16string_view bad : {u"5a", u"１２", u"99999999999999999999"}) {
    for (const auto& e : generate(bad, 0, static_cast<int>(characterCount(bad)))) {
      EXPECT_NE(std::get<2>(e), 1295) << std::string(bad.begin(), bad.end());
    }
  }
  const auto big = generate(u"1000000000001", 0, 13);
  EXPECT_EQ(big.size(), 1u) << "beyond 10^12: the digits but no spelled form";
}

TEST_F(GeneratedTest, NumberReadings) {
  const auto e = generate(u"ニジュウ", 0, 4);
  EXPECT_TRUE(has(e, {u"二十", u"ニジュウ", 1295, 452, 4.0f / 3 - 17}));
  EXPECT_TRUE(has(e, {u"20", u"ニジュウ", 1295, 452, 4.0f / 2 - 16}));
}

TEST_F(GeneratedTest, EnglishWordOnlyOnAnEnglishKeyboard) {
  EXPECT_TRUE(generate(u"abc", 0, 3).empty());
  EXPECT_EQ(generate(u"abc", 0, 3, KeyboardLanguage::en_US), (std::vector<Entry>{{u"abc", u"abc", 1288, 40, -14}}));
}

TEST_F(GeneratedTest, SingleCharacters) {
  EXPECT_EQ(generate(u"ア", 0, 1),
            (std::vector<Entry>{{u"あ", u"ア", 1288, 501, -13}, {u"ア", u"ア", 1288, 501, -14}}));
  EXPECT_EQ(generate(u"A", 0, 1), (std::vector<Entry>{{u"A", u"A", 1288, 501, -14}}));
  EXPECT_EQ(generate(u"！", 0, 1), (std::vector<Entry>{{u"！", u"！", 1288, 501, -14},
                                                       {u"！", u"！", 5, 501, -14},
                                                       {u"!", u"！", 5, 501, -19}}));
  const auto bang = generate(u"!", 0, 1);
  ASSERT_GE(bang.size(), 5u);
  EXPECT_EQ(bang[1], (Entry{u"!", u"!", 5, 501, -14}));
  EXPECT_EQ(bang[2], (Entry{u"！", u"!", 5, 501, -19}));
  EXPECT_EQ(bang[3], (Entry{u"\u2757\uFE0F", u"!", 5, 501, -34}));
  // The eighth variant: -34 for the first, then 5 lower for each further one, which gives -69.
  EXPECT_EQ(bang.back(), (Entry{u"¡", u"!", 5, 501, -34 - 5 * 7}));
  // 〜 is its own half-width form: nothing from the width step.
  EXPECT_EQ(generate(u"〜", 0, 1).size(), 1u);
}

TEST_F(GeneratedTest, SymbolVariants) {
  const auto e = generate(u"《", 0, 1);
  std::vector<Entry> variants(e.begin() + 1, e.end());  // after the single-character entry
  // Twelve variants from -34 down to -34 - 5 * 11 = -89. The symbol that was looked up is not
  // among them and leaves no gap in the values.
  const std::vector<Entry> want = {
      {u"<", u"《", 5, 501, -34},  {u"＜", u"《", 5, 501, -39}, {u"≦", u"《", 5, 501, -44}, {u"≪", u"《", 5, 501, -49},
      {u"〈", u"《", 5, 501, -54}, {u"‹", u"《", 5, 501, -59},  {u"«", u"《", 5, 501, -64}, {u"「", u"《", 5, 501, -69},
      {u"『", u"《", 5, 501, -74}, {u"（", u"《", 5, 501, -79}, {u"［", u"《", 5, 501, -84}, {u"【", u"《", 5, 501, -89}};
  EXPECT_EQ(variants, want);
  // Two-character members have variants too.
  EXPECT_TRUE(has(generate(u"「」", 0, 2), {u"『』", u"「」", 5, 501, -34}));
  // A base character with a variation selector is one character.
  EXPECT_TRUE(has(generate(u"\u8FBB\U000E0100", 0, 1), {u"辻", u"\u8FBB\U000E0100", 5, 501, -34}));
}

}  // namespace
}  // namespace kanakanji
