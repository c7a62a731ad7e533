/*
 * Checks the tokenizer against the bundle in the build tree, so a bad package fails here as well
 * as bad code. The packaged tests share one instance through packagedTokenizer, and with it one
 * fast-path cache. The cache test loads its own instances because it counts entries from zero. The
 * last test needs no bundle: it builds folders under the system's temporary directory and compares
 * the error messages.
 */
#include "CompactNGram/TulmTokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace kanakanji {
namespace tulm_tokenizer_test {
namespace {

namespace fs = std::filesystem;

// Loaded on first use and kept for the rest of the run. If loading throws, the static stays
// uninitialised, so the next test that calls this tries again and fails with its own message.
const TulmTokenizer& packagedTokenizer() {
  static const TulmTokenizer t = [] {
    std::string why;
    auto loaded = TulmTokenizer::loadFrom(fs::path(NORVANTA_BUILD_DIR) / "NorvantaEngine_CompactNGram.bundle" /
                                              "Resources" / "tokenizer",
                                          true, &why);
    if (!loaded) throw std::runtime_error(why);
    return *loaded;
  }();
  return t;
}

TEST(TulmTokenizerPackaged, RoundTripsKanaKanjiAsciiAndRareCharacters) {
  const TulmTokenizer& t = packagedTokenizer();
  const std::u16string texts[] = {
      u"",
      u"きょうはいいてんきですね",
      u"カタカナとヴァイオリン",
      u"東京都に行きます",
      u"Hello, world! 123",
      u"全角ＡＢＣ　と　記号「」。",
      u"\uEE02前\uEE00キョウ\uEE01",
      u"珍しい字: 龘 𠮷 😀",  // outside the vocabulary: byte tokens
  };
  // The ids of both routes must match, not just the decoded text. The cache persists between
  // texts: と is first met in the katakana line and is already cached when the full-width line is
  // encoded.
  for (const auto& text : texts) {
    SCOPED_TRACE(std::string(text.begin(), text.end()).size());
    EXPECT_EQ(t.decode(t.encode(text)), text);
    EXPECT_EQ(t.decode(t.encodeSlow(text)), text);
    EXPECT_EQ(t.encode(text), t.encodeSlow(text));
  }
}

TEST(TulmTokenizerPackaged, EveryKanaIsOneTokenAtALowIdAndTheVocabularyFits) {
  const TulmTokenizer& t = packagedTokenizer();
  EXPECT_EQ(TulmTokenizer::vocabSize, 6000);
  EXPECT_LT(t.definedTokenCount(), 6000);
  EXPECT_GT(t.definedTokenCount(), 3000);  // kanji of the dictionary are in, not only kana and bytes
  // From ぁ to ゖ. A kana missing from the vocabulary would fall to byte tokens and give three ids,
  // one for each of its UTF-8 bytes.
  for (char16_t c = 0x3041; c <= 0x3096; ++c) {
    const auto ids = t.encodeSlow(std::u16string(1, c));
    ASSERT_EQ(ids.size(), 1u) << static_cast<int>(c);
    EXPECT_LT(ids[0], 256);
  }
  for (char16_t c = 0x30A1; c <= 0x30FA; ++c) {
    const auto ids = t.encodeSlow(std::u16string(1, c));
    ASSERT_EQ(ids.size(), 1u) << static_cast<int>(c);
    EXPECT_LT(ids[0], 256);
  }
  EXPECT_EQ(t.encodeSlow(u"東").size(), 1u);
  EXPECT_EQ(t.encodeSlow(u"😀").size(), 4u);  // four UTF-8 bytes
}

TEST(TulmTokenizerPackaged, SequenceStartAndEndAreDistinctSpecialTokensNeverProducedByText) {
  const TulmTokenizer& t = packagedTokenizer();
  EXPECT_GE(t.startTokenID(), 0);
  EXPECT_GE(t.endTokenID(), 0);
  EXPECT_NE(t.startTokenID(), t.endTokenID());
  EXPECT_EQ(t.decode({t.startTokenID()}), u"<s>");
  EXPECT_EQ(t.decode({t.endTokenID()}), u"</s>");
  // The text "<s>" is its characters, not the special token.
  const auto ids = t.encode(u"<s>");
  EXPECT_EQ(ids.size(), 3u);
  for (int id : ids) EXPECT_NE(id, t.startTokenID());
}

TEST(TulmTokenizerFastPath, AsksTheTokenizerOnlyForCharactersNotSeenBeforeAndSharesItsCacheWithCopies) {
  std::string why;
  auto loaded = TulmTokenizer::loadFrom(
      fs::path(NORVANTA_BUILD_DIR) / "NorvantaEngine_CompactNGram.bundle" / "Resources" / "tokenizer", true, &why);
  ASSERT_TRUE(loaded) << why;
  // Copied before anything is encoded, so the counts below can only agree if both objects point at
  // one state.
  const TulmTokenizer copy = *loaded;
  EXPECT_TRUE(loaded->encode(u"").empty());
  EXPECT_EQ(loaded->fastPathCacheSize(), 0u);
  loaded->encode(u"ああい");
  EXPECT_EQ(loaded->fastPathCacheSize(), 2u);
  // あ and い are already cached, so only う is new and the count goes from 2 to 3, seen through the
  // other object.
  copy.encode(u"あいう");
  EXPECT_EQ(loaded->fastPathCacheSize(), 3u);

  // A separate load has a state of its own; with the fast path off, encoding gives the same ids
  // and leaves that cache empty.
  auto slowOnly = TulmTokenizer::loadFrom(
      fs::path(NORVANTA_BUILD_DIR) / "NorvantaEngine_CompactNGram.bundle" / "Resources" / "tokenizer", false, &why);
  ASSERT_TRUE(slowOnly);
  EXPECT_EQ(slowOnly->encode(u"あいう"), loaded->encode(u"あいう"));
  EXPECT_EQ(slowOnly->fastPathCacheSize(), 0u);
}

TEST(TulmTokenizerResources, AMissingBundleOrFileAnswersNoneWithTheReason) {
  // The process id keeps test runs going on at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("tulm-tok-" + std::to_string(::getpid()));
  fs::remove_all(root);
  std::string why;
  EXPECT_FALSE(findTokenizerFolder(root / "a", root / "b", &why));
  EXPECT_EQ(why, "could not load resource bundle: from " + (root / "a" / compactNGramBundleName).string() + " or " +
                     (root / "b" / compactNGramBundleName).string());

  const fs::path folder = root / "b" / compactNGramBundleName / "Resources" / "tokenizer";
  fs::create_directories(folder);
  // Only the second place exists now, so this is the fallback being found.
  EXPECT_EQ(findTokenizerFolder(root / "a", root / "b", &why), folder);
  why.clear();
  // The folder is there but empty: finding it succeeds and reading its files is what fails.
  EXPECT_FALSE(TulmTokenizer::loadFrom(folder, true, &why));
  EXPECT_NE(why.find("cannot read " + folder.string() + "/tokenizer"), std::string::npos) << why;
  fs::remove_all(root);
}

}  // namespace
}  // namespace tulm_tokenizer_test
}  // namespace kanakanji
