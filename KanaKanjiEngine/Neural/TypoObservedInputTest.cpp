/*
 * Checks the config chosen for each input style, the observed elements built from it and the table
 * operations on corrected keys. Each test builds its own config through the public factory, so the
 * romaji cases run against the real default table and the real topologies and would notice changes
 * in either. Expected texts are in katakana, while keys still waiting stay as Latin letters. The
 * last test repeats the table operations with a table that has no rules.
 */
#include "KanaKanjiEngine/Neural/TypoObservedInput.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace typo_observed_input_test {
namespace {

// Flattens characters to their texts, so a failed comparison reports strings.
std::vector<std::u16string> texts(const std::vector<Character>& cs) {
  std::vector<std::u16string> out;
  for (const auto& c : cs) out.push_back(c.text());
  return out;
}

TEST(TypoObservedInput, StylesPickTableTopologyAndSource) {
  const auto direct = makeTypoGenerationConfig(InputStyle::direct());
  EXPECT_EQ(direct.keyTopology->id(), KeyTopology::ID::iOSStandardFlickTenkey);
  EXPECT_EQ(direct.observedSource, TypoObservedSource::convertTarget);
  const auto roman = makeTypoGenerationConfig(InputStyle::roman2kana());
  EXPECT_EQ(roman.keyTopology->id(), KeyTopology::ID::macOSStandardQwerty);
  EXPECT_EQ(roman.observedSource, TypoObservedSource::composingInput);
  EXPECT_FALSE(roman.table.possibleNexts().empty());
  // A table without continuations is treated like converted kana.
  const auto kanaJIS = makeTypoGenerationConfig(InputStyle::mapped(InputTableID::empty()));
  EXPECT_EQ(kanaJIS.observedSource, TypoObservedSource::convertTarget);
}

// The composing text has no input elements, so all three observed elements can only come from its
// convert target.
TEST(TypoObservedInput, DirectKanaIsObservedInKatakanaWithFlickNeighbours) {
  const auto config = makeTypoGenerationConfig(InputStyle::direct());
  const auto elements = makeTypoObservedElements(ComposingText(3, {}, u"きょう"), config);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].character.text(), u"キ");
  EXPECT_EQ(elements[0].inputPiece, InputPiece::character(u"キ"));
  EXPECT_EQ(texts(elements[0].targetCharacters), (std::vector<std::u16string>{u"カ", u"キ", u"ク", u"ケ", u"コ"}));
  // The small "ョ" is offered only the other small kana of its key, not the full-sized ones.
  EXPECT_EQ(texts(elements[1].targetCharacters), (std::vector<std::u16string>{u"ャ", u"ュ", u"ョ"}));
  EXPECT_EQ(elements[2].character.text(), u"ウ");
  EXPECT_TRUE(makeTypoObservedElements(ComposingText(), config).empty());
}

TEST(TypoObservedInput, RomajiKeysAreObservedLowerCasedAndSeparatorsSkipped) {
  const auto config = makeTypoGenerationConfig(InputStyle::roman2kana());
  // This piece carries both "A" and "a", so the comparison at the end shows whether the whole key
  // press was kept.
  const auto keyA = InputPiece::key(Character(u'A'), Character(u'a'), {});
  const ComposingText text(0,
                           {ComposingText::InputElement(Character(u'K'), InputStyle::roman2kana()),
                            ComposingText::separatorElement(), ComposingText::InputElement(keyA, InputStyle::roman2kana())},
                           u"");
  const auto elements = makeTypoObservedElements(text, config);
  // Three input elements give two observed ones, because the separator has no text character.
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].character.text(), u"k");
  // The lookup uses the lower-case "k" although "K" was typed.
  EXPECT_EQ(elements[0].neighborDistances, KeyTopology::shared(KeyTopology::ID::macOSStandardQwerty).neighborDistances(u'k'));
  // Neighbours are appended in the topology's order, so this only holds if the list is sorted
  // afterwards.
  EXPECT_TRUE(std::is_sorted(elements[0].targetCharacters.begin(), elements[0].targetCharacters.end(),
                             [](const Character& a, const Character& b) { return a.text() < b.text(); }));
  EXPECT_EQ(elements[1].character.text(), u"a");
  EXPECT_EQ(elements[1].inputPiece, keyA);  // the key press itself, intention and all
}

TEST(TypoObservedInput, RomajiTableTransitionsLeaveUnfinishedKeysPending) {
  const auto config = makeTypoGenerationConfig(InputStyle::roman2kana());
  const struct {
    std::u16string keys;
    std::u16string applied;
  } applied[] = {{u"ka", u"カ"}, {u"k", u"k"}, {u"", u""}, {u"kak", u"カk"}, {u"konnnichiha", u"コンニチハ"}};
  // In "konnnichiha" the three n's give "ン" and the start of "ニ". In "kak" the last key has
  // nothing to complete it and stays a letter behind the converted "カ".
  for (const auto& c : applied) EXPECT_EQ(typoApplyInputTable(c.keys, config), c.applied) << toUtf8(c.keys);

  const struct {
    std::u16string corrected, converted, suffix;
  } suffixes[] = {{u"kak", u"カk", u"k"}, {u"kak", u"カキ", u""}, {u"", u"", u""}, {u"ky", u"ky", u"ky"}};
  // The two "kak" rows differ only in the converted text: "k" is pending while "カk" ends with it,
  // and no longer once that text is "カキ". "ky" is pending as a whole, which shows that the longest
  // tail wins over "y".
  for (const auto& c : suffixes) {
    EXPECT_EQ(typoPendingSuffix(c.corrected, c.converted, config), c.suffix) << toUtf8(c.corrected);
  }
  EXPECT_TRUE(typoIsPendingKeyPrefix(u"k", config));
  EXPECT_FALSE(typoIsPendingKeyPrefix(u"q!", config));

  // "k" can still become カ, キ, ...; nothing follows an unknown text.
  const auto outputs = typoPendingOutputs(u"k", config);
  EXPECT_TRUE(std::is_sorted(outputs.begin(), outputs.end()));
  // Membership is checked rather than the full list, so additional rules starting with "k" do not
  // break the test.
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), u"カ"), outputs.end());
  EXPECT_NE(std::find(outputs.begin(), outputs.end(), u"キ"), outputs.end());
  EXPECT_TRUE(typoPendingOutputs(u"q!", config).empty());
}

TEST(TypoObservedInput, TheEmptyTableConvertsNothing) {
  const auto config = makeTypoGenerationConfig(InputStyle::direct());
  // With no rule to match, each key is appended unchanged, and the katakana step has no hiragana
  // to convert.
  EXPECT_EQ(typoApplyInputTable(u"カka", config), u"カka");
  EXPECT_FALSE(typoIsPendingKeyPrefix(u"k", config));
  // "ka" passes through the table unchanged and also ends the converted text, so only the check
  // that a rule can continue it keeps it from being returned.
  EXPECT_EQ(typoPendingSuffix(u"ka", u"ka", config), u"");
  EXPECT_TRUE(typoPendingOutputs(u"k", config).empty());
}

}  // namespace
}  // namespace typo_observed_input_test
}  // namespace kanakanji
