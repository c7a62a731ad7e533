/*
 * Checks the domain list itself, then the completions made from it, then the input that must give
 * nothing. Expected values are tied to positions in the list, so inserting or moving a domain
 * shifts the numbers in the completion test.
 */
#include "KanaKanjiEngine/CandidateSources/EmailAddressSpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;
using Provider = EmailAddressSpecialCandidateProvider;

// A domain's position lowers its value, so the order is part of the behaviour. A new domain
// belongs at its sorted place after the first three, and both counts here change with it.
TEST(EmailAddressSpecialCandidateProviderTest, DomainList) {
  const auto& domains = Provider::domains();
  ASSERT_EQ(domains.size(), 21u);
  EXPECT_EQ(std::set(domains.begin(), domains.end()).size(), 21u) << "no domain twice";
  for (const auto d : domains) {
    ASSERT_GT(d.size(), 3u);
    EXPECT_EQ(d.front(), u'@');
    EXPECT_NE(d.find(u'.'), std::u16string_view::npos) << utf8(d);
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](char16_t c) { return c > 0x20 && c < 0x7F; })) << utf8(d);
  }
  EXPECT_TRUE(std::is_sorted(domains.begin() + 3, domains.end())) << "after the first three, code-point order";
}

TEST(EmailAddressSpecialCandidateProviderTest, CompletesTheTypedDomain) {
  const Provider provider;
  const auto all = provide(provider, u"abc@");
  ASSERT_EQ(all.size(), 21u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].text, u"abc" + std::u16string(Provider::domains()[i]));
    // The base is -13 with a local part, less one per position in the list.
    EXPECT_EQ(all[i].value, -13 - static_cast<float>(i));
    EXPECT_EQ(all[i].data.at(0).baseValue, all[i].value);
    EXPECT_FALSE(all[i].isLearningTarget);
    EXPECT_EQ(all[i].data.at(0).lcid, 0);
    EXPECT_EQ(all[i].lastMid, 501);
  }

  const auto lone = provide(provider, u"@");
  ASSERT_EQ(lone.size(), 21u);
  EXPECT_EQ(lone.front().text, Provider::domains().front());
  EXPECT_EQ(lone.front().value, -20);
  // With no local part the base is -20, and the last of 21 domains is at position 20: -20 - 20 =
  // -40.
  EXPECT_EQ(lone.back().value, -40);

  const auto yahoo = provide(provider, u"taro@ya");
  EXPECT_EQ(texts(yahoo), (std::vector<std::string>{"taro@yahoo.co.jp", "taro@yahoo.com"}));
  // Positions count in the full list, not among the matches: @yahoo.co.jp is at 2 and @yahoo.com
  // at 19, giving -13 - 2 and -13 - 19.
  EXPECT_EQ(values(yahoo), (std::vector<float>{-15, -32}));
  EXPECT_EQ(texts(provide(provider, u"taro@gmail.com")), std::vector<std::string>{"taro@gmail.com"});
  EXPECT_EQ(texts(provide(provider, u"o'brien@gm")), std::vector<std::string>{"o'brien@gmail.com"});
  EXPECT_EQ(texts(provide(provider, u"o\u2019brien@gm")), std::vector<std::string>{"o\u2019brien@gmail.com"});
  EXPECT_EQ(texts(provide(provider, u"first last@gm")), std::vector<std::string>{"first last@gmail.com"});
}

// The domain starts at the first @, so a@b@c looks for a domain beginning with @b@c. The last
// string is built with an explicit length of 4, as its embedded null would otherwise end it after
// one character.
TEST(EmailAddressSpecialCandidateProviderTest, RefusedInput) {
  const Provider provider;
  for (const std::u16string& reading : std::vector<std::u16string>
       {u"abc@x", u"abc", u"", u"a@b@c", u"abc@gmail.comm", u"あいう@", u"ａｂｃ@", u"a\tb@", u"é@",
        // A line feed or carriage return in a candidate would split the core's reply lines.
        u"a\nb@", u"a\rb@", u"\n@", u"a\u007Fb@", std::u16string(u"a\u0000b@", 4)}) {
    EXPECT_TRUE(provide(provider, reading).empty()) << utf8(reading);
  }
}

}  // namespace
}  // namespace kanakanji
