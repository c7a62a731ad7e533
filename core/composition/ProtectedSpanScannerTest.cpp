#include "core/composition/ProtectedSpanScanner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vastrel {
namespace {

using K = ProtectedKind;

struct ScanCase {
  std::u16string raw;
  std::vector<ProtectedSpan> spans;
};

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, FindsTheExpectedSpans) { EXPECT_EQ(ProtectedSpanScanner::Scan(GetParam().raw), GetParam().spans); }

INSTANTIATE_TEST_SUITE_P(
    ProtectedSpanScanner, ScanTest,
    ::testing::Values(
        ScanCase{u"https://example.com/a?q=1 next", {{0, 25, K::Url}}},
        ScanCase{u"https://example.com/aを見て", {{0, 21, K::Url}}},
        ScanCase{u"x.https://a", {{0, 11, K::Url}}},   // a letter and dot before the scheme word belong to it
        ScanCase{u"1https://a", {{1, 9, K::Url}}},     // a digit does not
        ScanCase{u"ftp://", {{0, 6, K::Url}}},
        ScanCase{u"ftp:/", {}},
        ScanCase{u"C:\\Users", {{0, 8, K::WindowsPath}}},
        ScanCase{u"C:\\", {}},
        ScanCase{u"C:", {}},
        ScanCase{u"\\\\server\\share", {{0, 14, K::WindowsPath}}},
        ScanCase{u"\\\\server", {}},
        ScanCase{u"mail john.doe@example.co.jp", {{5, 22, K::Email}}},
        ScanCase{u"john@", {{0, 5, K::Email}}},
        ScanCase{u"@", {}},
        ScanCase{u"hi @alice! ok", {{3, 6, K::Mention}}},
        ScanCase{u"@-x", {}},
        ScanCase{u"~/src", {{0, 5, K::PosixPath}}},
        ScanCase{u"./a", {{0, 3, K::PosixPath}}},
        ScanCase{u"../lib", {{0, 6, K::PosixPath}}},
        ScanCase{u"./", {}},
        ScanCase{u"and/or", {}},  // a slash between two letters never starts a path
        ScanCase{u"/usr/bin", {{0, 8, K::PosixPath}}},
        ScanCase{u"see /etc/hosts", {{4, 10, K::PosixPath}}},
        ScanCase{u"/", {}},
        ScanCase{u"@bob a@b", {{0, 4, K::Mention}, {5, 3, K::Email}}},
        ScanCase{u"", {}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(ProtectedSpanScanner, EmailThatReachesIntoAnEarlierSpanMayStillBeAMention) {
  auto mixed = ProtectedSpanScanner::Scan(u"/tmp/x @y");
  ASSERT_EQ(mixed.size(), 2u);
  EXPECT_EQ(mixed[1], (ProtectedSpan{7, 2, K::Mention}));
  // "/a/b" would be the local part of "b@c" reaching into the path: the path keeps "@c"
  // (it is a path character), and a URL's '@' likewise stays inside the URL.
  EXPECT_EQ(ProtectedSpanScanner::Scan(u"/a/b@c"), (std::vector<ProtectedSpan>{{0, 6, K::PosixPath}}));
  EXPECT_EQ(ProtectedSpanScanner::Scan(u"a://b@c"), (std::vector<ProtectedSpan>{{0, 7, K::Url}}));
  // The local part "bob.%" would reach into the mention "@bob": the e-mail is refused and
  // the "@" after '%' (not a mention character) starts a mention of its own.
  EXPECT_EQ(ProtectedSpanScanner::Scan(u"@bob.%@y"),
            (std::vector<ProtectedSpan>{{0, 4, K::Mention}, {6, 2, K::Mention}}));
}

TEST(ProtectedSpanScanner, WholeAndTail) {
  EXPECT_TRUE(ProtectedSpanScanner::CoversWhole(u"https://a.b"));
  EXPECT_FALSE(ProtectedSpanScanner::CoversWhole(u"see https://a.b"));
  ProtectedSpan span{1, 1, K::Url};
  EXPECT_TRUE(ProtectedSpanScanner::TryTail(u"see https://a.b", span));
  EXPECT_EQ(span, (ProtectedSpan{4, 11, K::Url}));
  EXPECT_FALSE(ProtectedSpanScanner::TryTail(u"https://a.b next", span));
  EXPECT_EQ(span, ProtectedSpan{});
  EXPECT_FALSE(ProtectedSpanScanner::TryTail(u"", span));
}

TEST(ProtectedSpanScanner, LongInputIsScannedOnce) {
  // Ten thousand letters with dots: without the scheme cursor every letter would re-read the run.
  std::u16string raw;
  for (int i = 0; i < 5000; ++i) raw += u"a.";
  raw += u"://x";
  auto spans = ProtectedSpanScanner::Scan(raw);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].Start, 0);
  EXPECT_EQ(spans[0].End(), static_cast<int>(raw.size()));
}

std::string Shown(std::u16string_view raw) {
  std::string out;
  for (char16_t c : raw) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// Typed key by key, with Backspace bursts, edits in the middle and at the front: the rescan
// that starts a little before the first change finds what a scan of the whole input finds,
// also when a scheme grows into "://" far from its start, an "@" typed late walks back over
// an address, a path or a server name after two backslashes is cut or completed.
TEST(ProtectedSpanScanner, RescanningAfterEveryEditFindsWhatAFullScanFinds) {
  static const std::u16string_view pieces[] = {
      u"kyouhaiitenki", u"https", u"://", u":/", u"/", u"@", u"example.com", u"john.doe", u"~/", u"../", u"./",
      u" ", u"%", u"-", u".", u"_", u"x", u"7", u"?q=1", u"@bob", u"を", u"C:\\", u"\\\\srv", u"\\"};
  size_t reusedSomething = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    // A backslash anywhere makes every rescan a full one: most inputs have none.
    const size_t kinds = seed % 4 == 0 ? std::size(pieces) : std::size(pieces) - 3;
    std::u16string raw;
    ProtectedSpanScanner::Kept kept;
    for (int step = 0; step < 200; ++step) {
      const size_t roll = pick(100);
      if (roll < 70) {
        // Typed one key at a time, each key scanned.
        for (char16_t c : pieces[pick(kinds)]) {
          raw += c;
          ASSERT_EQ(ProtectedSpanScanner::Rescan(raw, kept), ProtectedSpanScanner::Scan(raw)) << Shown(raw);
        }
        continue;
      }
      if (roll < 85) {
        raw.resize(raw.size() - std::min(raw.size(), 1 + pick(6)));
      } else if (roll < 95 && !raw.empty()) {
        const auto& piece = pieces[pick(kinds)];
        raw.insert(pick(raw.size()), piece);
      } else {
        raw.insert(0, 1, u"a@/:h"[pick(5)]);
      }
      ASSERT_EQ(ProtectedSpanScanner::Rescan(raw, kept), ProtectedSpanScanner::Scan(raw)) << Shown(raw);
      reusedSomething += kept.Reused;
    }
  }
  // The edits above mostly keep earlier spans: the rescan must have taken some over.
  EXPECT_GT(reusedSomething, 0u);
}

TEST(ProtectedSpanScanner, RescanKeepsTheSpansBeforeTheChangeAndFindsTheGrowingOnes) {
  ProtectedSpanScanner::Kept kept;
  std::u16string raw = u"see ~/a and bob@x.jp then ";
  ProtectedSpanScanner::Rescan(raw, kept);
  // A long run of letters becomes a scheme when "://" follows it: the URL starts at the run.
  raw += u"kyouhaiitenkidesune";
  ProtectedSpanScanner::Rescan(raw, kept);
  EXPECT_EQ(kept.Reused, 2u);
  raw += u"://a";
  EXPECT_EQ(ProtectedSpanScanner::Rescan(raw, kept),
            (std::vector<ProtectedSpan>{{4, 3, K::PosixPath}, {12, 8, K::Email}, {26, 23, K::Url}}));
  // An "@" typed after a long local part walks back over it.
  raw = u"~/a mail kyou.hai.iten";
  ProtectedSpanScanner::Rescan(raw, kept);
  raw += u"@b";
  EXPECT_EQ(ProtectedSpanScanner::Rescan(raw, kept),
            (std::vector<ProtectedSpan>{{0, 3, K::PosixPath}, {9, 15, K::Email}}));
  EXPECT_EQ(kept.Reused, 1u);
}

}  // namespace
}  // namespace vastrel
