// The emoji dictionary the build makes from CLDR, read through the engine's own factory as the
// application reads it at start-up.
#include <gtest/gtest.h>

#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"

namespace kanakanji {
namespace {

using Target = ConverterBehaviorSemantics::ReplacementTarget;

std::vector<std::u16string> found(const TextReplacer& r, std::u16string_view word, bool ignoreNonBase) {
  std::vector<std::u16string> out;
  for (const auto& item : r.getSearchResult(word, {Target::emoji}, ignoreNonBase)) out.push_back(item.text);
  return out;
}

bool contains(const std::vector<std::u16string>& list, std::u16string_view emoji) {
  return std::find(list.begin(), list.end(), emoji) != list.end();
}

TEST(EmojiDictionaryTest, JapaneseAndEnglishWordsFindTheirEmoji) {
  std::vector<std::string> warnings;
  const auto previous = setDictionaryWarningSink([&](std::string_view l) { warnings.emplace_back(l); });
  const TextReplacer r = DefaultDictionary::emojiTextReplacer();
  setDictionaryWarningSink(previous);
  EXPECT_TRUE(warnings.empty()) << warnings.front();  // the whole file reads
  EXPECT_GT(r.emojiGroups().size(), 1500u);
  struct Case {
    std::u16string_view word, emoji;
  };
  // As CLDR lists them: 😊 is にこにこ and 微笑み there, 笑顔 the grinning faces.
  const Case cases[] = {
      {u"笑顔", u"😀"}, {u"にこにこ", u"😊"}, {u"微笑み", u"😊"}, {u"猫", u"🐱"},
      {u"ネコ", u"🐱"}, {u"Cat", u"🐱"},     {u"親指", u"👍"},   {u"thumbs up", u"👍"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(contains(found(r, c.word, true), c.emoji)) << std::string(c.word.begin(), c.word.end());
  }
  // The tones are found with their base unless only bases are asked for.
  EXPECT_TRUE(contains(found(r, u"親指", false), u"👍🏽"));
  EXPECT_FALSE(contains(found(r, u"親指", true), u"👍🏽"));
}

TEST(EmojiDictionaryTest, AToneOffersItsBaseAndTheOtherTones) {
  const TextReplacer r = DefaultDictionary::emojiTextReplacer();
  std::vector<std::u16string> offered;
  for (const auto& c : r.getReplacementCandidate(u"", u"👍🏽", u"", {Target::emoji})) offered.push_back(c.replace);
  EXPECT_EQ(offered, (std::vector<std::u16string>{u"👍", u"👍🏻", u"👍🏼", u"👍🏾", u"👍🏿"}));
  // Gender forms share the group of the person they are made from.
  offered.clear();
  for (const auto& c : r.getReplacementCandidate(u"", u"🙋‍♀", u"", {Target::emoji})) offered.push_back(c.replace);
  EXPECT_TRUE(contains(offered, u"🙋"));
  EXPECT_TRUE(contains(offered, u"🙋🏽‍♀"));
}

}  // namespace
}  // namespace kanakanji
