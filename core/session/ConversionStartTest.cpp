/*
 * Exercises BuildClauses with a real clause builder and real candidate lists over a table-driven
 * converter, so the expected texts depend only on what each test puts in the table. The fixture's
 * sources return recognisable fakes, which lets a test see the segment index, offset and length
 * that were asked for. Tests fill the table, the kept choices or the options first and then call
 * Build.
 */
#include "core/session/ConversionStart.h"

#include <gtest/gtest.h>

#include <map>

#include "core/dictionaries/ContextRules.h"

namespace vastrel {
namespace {

using Texts = std::vector<std::u16string>;

// Looks up the whole kana string exactly as given. A string missing from the table yields nullopt,
// so a test must register each segment's full kana, not its separate words.
class TableConverter final : public IKanjiConverter {
 public:
  std::map<std::u16string, std::vector<ConversionClause>> Plain;
  std::optional<std::u16string> Convert(std::u16string_view) override { return std::nullopt; }
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view hiragana,
                                                              const std::optional<std::u16string>&) override {
    auto it = Plain.find(std::u16string(hiragana));
    if (it == Plain.end()) return std::nullopt;
    return it->second;
  }
};

class ConversionStartTest : public ::testing::Test {
 protected:
  TableConverter converter;
  // Declared before the builder and the lists because members are initialised in declaration order
  // and both take it. The context test changes it after construction and expects the builder to
  // notice.
  CompositionOptions options;
  ClauseBuilder builder{converter, options};
  CandidateLists lists{options, nullptr};
  ConversionSources sources{
      [](int segment, int start, int length) -> std::optional<std::u16string> {
        // Encodes the request as text, so segment 1, start 3, length 2 reads raw1:3+2. Each number
        // becomes one character, which suits values from 0 to 9.
        return u"raw" + std::u16string(1, u'0' + segment) + u":" + std::u16string(1, u'0' + start) + u"+" +
               std::u16string(1, u'0' + length);
      },
      [](int) -> std::optional<std::u16string> { return u"あぶ"; },
      [](std::u16string_view raw) { return raw == u"ka" ? Texts{u"か", u"カ"} : Texts{}; }};
  std::map<std::u16string, std::u16string> kept;

  ConversionStartTest() {
    // Routes the builder's candidate requests to the same lists object that BuildClauses receives.
    builder.JapaneseCandidates = [this](std::u16string_view reading, std::u16string_view text) {
      return lists.JapaneseCandidates(reading, std::u16string(text));
    };
  }

  std::vector<Clause> Build(const std::vector<CompositionSegment>& segments, bool preferJapanese) {
    return BuildClauses(segments, preferJapanese, builder, lists, sources, kept);
  }
};

TEST_F(ConversionStartTest, AnEmptyJapaneseSegmentGivesNoClauses) {
  EXPECT_TRUE(Build({CompositionSegment(false, u"", u"")}, false).empty());
}

TEST_F(ConversionStartTest, JapaneseClausesGetTheirTypedLetters) {
  converter.Plain[u"ねこがすき"] = {{u"ねこが", u"猫が"}, {u"すき", u"好き"}};
  // The English segment in front makes the Japanese one index 1, which proves that the segment
  // index is passed on and that offsets restart within the segment.
  auto clauses = Build({CompositionSegment(true, u"", u"I"), CompositionSegment(false, u"ねこがすき", u"nekogasuki")},
                       false);
  ASSERT_EQ(clauses.size(), 3u);
  EXPECT_EQ(clauses[1].Raw, u"raw1:0+3");
  EXPECT_EQ(clauses[2].Raw, u"raw1:3+2");
  // The typed letters and their full-width form close the list.
  EXPECT_EQ(clauses[2].Candidates.back(), u"ｒａｗ１：３＋２");
}

TEST_F(ConversionStartTest, EnglishSegments) {
  CompositionSegment url(true, u"", u"a.b/c");
  url.IsProtected = true;
  auto literal = Build({url}, false);
  ASSERT_EQ(literal.size(), 1u);
  EXPECT_EQ(literal[0].Candidates, (Texts{u"a.b/c"}));
  EXPECT_FALSE(literal[0].Kana.has_value());
  // Preferring Japanese lifts the protection, so more than the literal text is offered.
  EXPECT_GT(Build({url}, true)[0].Candidates.size(), 1u);

  const CompositionSegment ka(true, u"", u"ka");
  // The same two groups appear in both calls; only their order swaps, and the order inside each
  // group stays.
  EXPECT_EQ(Build({ka}, false)[0].Candidates, (Texts{u"ka", u"Ka", u"KA", u"ｋａ", u"か", u"カ"}));
  EXPECT_EQ(Build({ka}, true)[0].Candidates, (Texts{u"か", u"カ", u"ka", u"Ka", u"KA", u"ｋａ"}));
  EXPECT_EQ(Build({ka}, true)[0].Kana, u"あぶ");
}

TEST_F(ConversionStartTest, SuruAfterEnglishKeepsItsKana) {
  converter.Plain[u"したい"] = {{u"したい", u"死体"}};
  auto clauses = Build({CompositionSegment(true, u"", u"meeting"), CompositionSegment(false, u"したい", u"shitai")},
                       false);
  EXPECT_EQ(clauses[1].Text(), u"したい");
  // Without English in front the converter's 死体 stands, so the kana above comes from the neighbour
  // and not from the word.
  EXPECT_EQ(Build({CompositionSegment(false, u"したい", u"shitai")}, false)[0].Text(), u"死体");
}

TEST_F(ConversionStartTest, KeptChoicesAreSelectedOnlyWhenStillCandidates) {
  converter.Plain[u"かんじ"] = {{u"かんじ", u"感じ"}};
  // The table gives only 感じ, but カンジ is among the candidates added for the reading, so it can be
  // selected. 漢字 below is in neither and the choice falls back to 感じ.
  kept[u"かんじ"] = u"カンジ";
  EXPECT_EQ(Build({CompositionSegment(false, u"かんじ", u"kanji")}, false)[0].Text(), u"カンジ");
  kept[u"かんじ"] = u"漢字";
  EXPECT_EQ(Build({CompositionSegment(false, u"かんじ", u"kanji")}, false)[0].Text(), u"感じ");
}

TEST_F(ConversionStartTest, ContextCuesReachAcrossSegments) {
  auto rules = std::make_shared<ContextRules>();
  // Each line holds a reading, a word and, after the colon, the cue that calls for that word.
  rules->AddText(u"きのう 機能 : 設定\nきのう 昨日 : ました\n");
  options.ContextRules = rules;
  converter.Plain[u"きのう"] = {{u"きのう", u"機能"}};
  converter.Plain[u"をみました"] = {{u"を", u"を"}, {u"みました", u"見ました"}};
  converter.Plain[u"のせってい"] = {{u"の", u"の"}, {u"せってい", u"設定"}};
  const CompositionSegment kinou(false, u"きのう", u"kinou");
  const CompositionSegment github(true, u"", u"GitHub");
  struct Case {
    std::vector<CompositionSegment> segments;
    std::u16string first;
  };
  // In order: a ました cue picks 昨日, a 設定 cue picks 機能, and the last two have no cue, so the
  // converter's 機能 stays. The single segment also skips the cross-segment pass.
  const Case cases[] = {
      {{kinou, github, CompositionSegment(false, u"をみました", u"womimashita")}, u"昨日"},
      {{kinou, github, CompositionSegment(false, u"のせってい", u"nosettei")}, u"機能"},
      {{github, kinou}, u"機能"},
      {{kinou}, u"機能"},
  };
  for (const auto& c : cases) {
    const auto clauses = Build(c.segments, false);
    const auto it = std::find_if(clauses.begin(), clauses.end(), [](const Clause& k) { return k.Reading == u"きのう"; });
    // Stops the test here when the clause is missing, since the lines below dereference the
    // iterator.
    ASSERT_NE(it, clauses.end());
    EXPECT_EQ(it->Text(), c.first) << c.segments.size() << " segments";
    // The engine's choice stays among the candidates.
    EXPECT_NE(std::find(it->Candidates.begin(), it->Candidates.end(), u"機能"), it->Candidates.end());
  }
}

}  // namespace
}  // namespace vastrel
