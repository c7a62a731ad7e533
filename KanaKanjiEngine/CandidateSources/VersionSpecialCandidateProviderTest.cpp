/*
 * Checks that the version candidate appears just for the exact reading and just when the metadata
 * holds a non-empty text, and that its score, ids and ruby are as expected.
 */
#include "KanaKanjiEngine/CandidateSources/VersionSpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;

TEST(VersionSpecialCandidateProviderTest, VersionTextFromTheMetadata) {
  const VersionSpecialCandidateProvider provider;
  const SpecialCandidateOptions withVersion{SpecialCandidateOptions::Metadata{u"Norvanta 1.0"}};
  // Both scripts must lead to the same candidate, with the ruby in katakana even when hiragana was
  // typed.
  for (const std::u16string reading : {u"ばーじょん", u"バージョン"}) {
    const auto result = provide(provider, reading, withVersion);
    ASSERT_EQ(result.size(), 1u) << utf8(reading);
    EXPECT_EQ(result[0].text, u"Norvanta 1.0");
    EXPECT_EQ(result[0].value, -30);
    EXPECT_FALSE(result[0].isLearningTarget);
    EXPECT_EQ(result[0].data.at(0).ruby, u"バージョン");
    EXPECT_EQ(result[0].data.at(0).lcid, 1288);
  }
  EXPECT_TRUE(provide(provider, u"ばーじょん").empty()) << "no metadata, no version";
  EXPECT_TRUE(provide(provider, u"ばーじょん", SpecialCandidateOptions{SpecialCandidateOptions::Metadata{u""}}).empty());
  // A shortened reading, a lengthened one, a Latin one and an empty one all fail, even with a
  // version present.
  for (const std::u16string reading : {u"ばーじょ", u"ばーじょんを", u"version", u""})
    EXPECT_TRUE(provide(provider, reading, withVersion).empty()) << utf8(reading);
}

}  // namespace
}  // namespace kanakanji
