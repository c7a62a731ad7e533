/*
 * Checks version parsing, report addresses and the environment text. Expected addresses start from
 * SourceUrl, so they hold for whatever address the build sets. The environment text is compared
 * against fixed facts, and the real machine's facts are only checked for being present.
 */
#include "core/config/ProjectInfo.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

TEST(ProjectInfo, Versions) {
  EXPECT_EQ(ProjectInfo::CoreVersionFrom("1.2.1+abc.5"), u"1.2.1");
  EXPECT_EQ(ProjectInfo::CoreVersionFrom("1.2.1"), u"1.2.1");
  EXPECT_EQ(ProjectInfo::CoreVersionFrom(std::nullopt), u"?");
  EXPECT_EQ(ProjectInfo::CoreVersionFrom(""), u"?");
  EXPECT_EQ(ProjectInfo::CoreVersion().find(u'+'), std::u16string::npos);
  EXPECT_NE(ProjectInfo::CoreVersion(), u"?");  // the build records one

  // Each refused row breaks one rule: "0.9" starts with 0, "1" has too few parts, "1.2.3.4.5" too
  // many, and the others hold a part that is empty, negative or not a number.
  const std::pair<std::optional<std::u16string_view>, bool> releases[] = {
      {u"1.2.1", true}, {u"0.9", false}, {u"1", false}, {std::nullopt, false}, {u"1.2.3.4", true},
      {u"1.2.3.4.5", false}, {u"1.-2", false}, {u"1..2", false}, {u"1.2a", false}, {u"", false}};
  for (auto [version, expected] : releases) EXPECT_EQ(ProjectInfo::IsPublicRelease(version), expected);
}

TEST(ProjectInfo, ReportAddresses) {
  const std::u16string base = ProjectInfo::SourceUrl();
  EXPECT_EQ(ProjectInfo::ReportUrl(u"Mac (プレビュー版)", u"1.0", u"anything"), base + u"/issues/new/choose");
  EXPECT_EQ(ProjectInfo::Encode(u"a b&c=日~"), u"a%20b%26c%3D%E6%97%A5~");
  EXPECT_EQ(ProjectInfo::GitHubReportUrl(u"t.yml", u"Mac", u"1.0", u"x\ny"),
            base + u"/issues/new?template=t.yml&os=Mac&version=1.0&environment=x%0Ay");
  // The values follow the struct's order: Kind, Typed, Shown, Corrected, LastKey, Before. The plus
  // in "a+b" must leave as %2B, because form decoding reads a bare plus as a space.
  const std::u16string url = ProjectInfo::MisdetectionReportUrl({u"k", u"desu", u"です", u"desu", u"Space", u"a+b"},
                                                                u"Mac", u"1.0", u"e");
  EXPECT_EQ(url.substr(url.find(u"&title=")),
            u"&title=%5B%E8%AA%A4%E5%88%A4%E5%AE%9A%5D%20desu&kind=k&typed=desu&actual=%E3%81%A7%E3%81%99"
            u"&expected=desu&key=Space&context=a%2Bb");
}

TEST(ProjectInfo, EnvironmentText) {
  const SystemFacts facts{u"Linux 6.1 #1", u"X64", u"GCC libstdc++", u"12.2.0", u"ja-JP"};
  Settings s;
  EXPECT_EQ(ProjectInfo::Environment(s, u"Mac", facts),
            u"Vastrel: " + ProjectInfo::CoreVersion() +
                u" (Mac、プレビュー版)\nOS: Linux 6.1 #1 (X64)\nGCC libstdc++: 12.2.0\n自動判定の強さ: Balanced\n"
                u"入力方式: Romaji\nライブ変換: ON\n言語: ja-JP");
  // 7 matches no named level, so the text shows the number instead of a name.
  s.DetectionLevel = static_cast<DetectionLevel>(7);
  s.LiveConversion = false;
  const std::u16string text = ProjectInfo::Environment(s, u"Mac", facts);
  EXPECT_NE(text.find(u"自動判定の強さ: 7\n"), std::u16string::npos);
  EXPECT_NE(text.find(u"ライブ変換: OFF\n"), std::u16string::npos);

  const SystemFacts real = ProjectInfo::CurrentSystemFacts();
  // The values differ between machines, so only their presence can be tested.
  EXPECT_FALSE(real.OsDescription.empty());
  EXPECT_FALSE(real.Architecture.empty());
}

}  // namespace
}  // namespace vastrel
