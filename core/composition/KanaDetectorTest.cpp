/*
 * Checks the static layout and mark functions case by case, then the word lookup on a detector
 * built from four romaji words with a real RomajiDetector. Key codes are written as raw numbers,
 * so a changed layout entry shows up here.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/composition/KanaDetector.h"
#include "core/composition/RomajiDetector.h"

namespace vastrel {
namespace {

TEST(KanaDetector, LayoutTablesAreComplete) {
  EXPECT_EQ(KanaDetector::JisKana().size(), 48u);
  EXPECT_EQ(KanaDetector::JisKanaShift().size(), 15u);
  // Every unshifted kana is distinct; the two marks are keys of their own.
  std::set<char16_t> kana;
  for (const auto& [vk, k] : KanaDetector::JisKana()) kana.insert(k);
  EXPECT_EQ(kana.size(), 48u);
  EXPECT_EQ(KanaDetector::JisKana().at(0xC0), u'\u309B');
  EXPECT_EQ(KanaDetector::JisKana().at(0xDB), u'\u309C');
  EXPECT_EQ(KanaDetector::JisKana().at(0xE2), u'ろ');
  EXPECT_EQ(KanaDetector::JisKana().at(0xDC), u'ー');
  // IsKanaKey looks only at the unshifted table, so a shifted key missing there would not count as
  // a kana key.
  for (const auto& [vk, k] : KanaDetector::JisKanaShift()) EXPECT_TRUE(KanaDetector::IsKanaKey(vk)) << vk;
  // Combine reads the character after a match, so an odd length could take it past the end.
  EXPECT_EQ(KanaDetector::Dakuten().size() % 2, 0u);
  EXPECT_EQ(KanaDetector::Handakuten().size(), 10u);
}

TEST(KanaDetector, KanaForKey) {
  struct Case {
    int32_t vk;
    bool shift;
    std::optional<char16_t> kana;
  } cases[] = {
      {0x33, true, u'ぁ'}, {0x33, false, u'あ'}, {0x31, true, u'ぬ'},  {0x20, false, std::nullopt},
      {0x5A, true, u'っ'}, {0xBF, true, u'・'},  {0x59, false, u'ん'}, {0x20, true, std::nullopt},
  };
  // 0x31 has no shifted entry and falls back to ぬ; 0x20 is in neither table.
  for (const auto& c : cases) EXPECT_EQ(KanaDetector::KanaForKey(c.vk, c.shift), c.kana) << c.vk;
  EXPECT_FALSE(KanaDetector::IsKanaKey(0x20));
}

TEST(KanaDetector, CombineVoicedMarks) {
  struct Case {
    char16_t previous, mark;
    std::optional<char16_t> result;
  } cases[] = {
      {u'か', u'\u309B', u'が'},        {u'は', u'\u309C', u'ぱ'},        {u'さ', u'\u309C', std::nullopt},
      {u'ぱ', u'\u309C', std::nullopt}, {u'が', u'\u309B', std::nullopt}, {u'う', u'\u309B', u'ゔ'},
      {u'か', u'ー', std::nullopt},     {u'あ', u'\u309B', std::nullopt},
  };
  // ぱ and が are in the pair strings but at odd positions, さ has no semi-voiced pair, and ー is no
  // mark at all.
  for (const auto& c : cases) EXPECT_EQ(KanaDetector::Combine(c.previous, c.mark), c.result);
}

TEST(KanaDetector, ToKanaOfKeys) {
  using Keys = std::vector<int32_t>;
  EXPECT_EQ(KanaDetector::ToKana(Keys{0x54, 0xC0}), u"が");
  EXPECT_EQ(KanaDetector::ToKana(Keys{0x46, 0xDB, 0x4B}), u"ぱの");
  EXPECT_EQ(KanaDetector::ToKana(Keys{}), u"");
  // A mark typed first has no kana to change.
  EXPECT_FALSE(KanaDetector::ToKana(Keys{0xC0, 0x54}));
  // One unknown key discards the whole result, including the か already read.
  EXPECT_FALSE(KanaDetector::ToKana(Keys{0x54, 0x20}));
  EXPECT_FALSE(KanaDetector::ToKana(Keys{0x33, 0xC0}));  // あ has no voiced form
}

TEST(KanaDetector, JapaneseWordsInKana) {
  RomajiDetector romaji;
  std::vector<std::u16string> words{u"sakura", u"gohan", u"ca", u"ky"};
  KanaDetector detector(words, romaji);
  EXPECT_TRUE(detector.IsJapaneseWordOrPrefix(u"さくら"));
  EXPECT_TRUE(detector.IsJapaneseWordOrPrefix(u"さく"));
  EXPECT_TRUE(detector.IsJapaneseWordOrPrefix(u"ごはん"));  // the final "n" read as ん
  // さ is a stored prefix, but a single kana is below the minimum of two.
  EXPECT_FALSE(detector.IsJapaneseWordOrPrefix(u"さ"));
  // くら lies inside さくら without starting it, and only beginnings are stored.
  EXPECT_FALSE(detector.IsJapaneseWordOrPrefix(u"くら"));
  EXPECT_FALSE(detector.IsJapaneseWordOrPrefix(u"ca"));
}

}  // namespace
}  // namespace vastrel
