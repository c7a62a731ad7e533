/*
 * Feeds hand-made states to the builder and checks the views and strings it returns, with no
 * controller involved. Kana makes a state that holds just a display text; tests then set the
 * fields they need and often rebuild the view after changing one of them. The expected key lines
 * are spelled out instead of taken from ViewHints, so a changed wording fails here. The conversion
 * test also follows its view into the JSON of a SessionResult.
 */
#include "core/session/CompositionViewBuilder.h"

#include <gtest/gtest.h>

#include "core/session/SessionResult.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace B = CompositionViewBuilder;

// The builder joins this from two constants; the wide space before the arrows is the first
// character of ComposingKeys.
constexpr std::u16string_view KanaHintTab =
    u"Space/Tab 変換　←→ 文節　Enter 確定　F7 カタカナ　F10 英字";
constexpr std::u16string_view KanaHintSpace = u"Space 変換　←→ 文節　Enter 確定　F7 カタカナ　F10 英字";
constexpr std::u16string_view EnglishHint =
    u"Enter 確定　Space 確定+空白　Shift+Space 日本語で変換　半角/全角 日本語に";

// PredictionIndex keeps its default of -1, so the display text is what a view shows until a test
// selects a prediction.
ComposingState Kana(std::u16string display) {
  ComposingState s;
  s.Display = std::move(display);
  return s;
}

TEST(CompositionViewBuilderTest, ComposingKanaView) {
  auto s = Kana(u"かな");
  const auto view = B::Composing(s);
  EXPECT_EQ(view.Text, u"かな");
  EXPECT_EQ(view.Hint, KanaHintSpace);
  EXPECT_TRUE(view.Candidates.empty());
  EXPECT_EQ(view.SelectedIndex, -1);
  EXPECT_FALSE(view.Converting);
  EXPECT_FALSE(view.Clauses);
  EXPECT_EQ(view.SelectedClause, -1);
  EXPECT_FALSE(view.Notes);
  EXPECT_FALSE(view.Meaning);
  EXPECT_FALSE(view.Suggestion);
  EXPECT_FALSE(view.Predictions);
  EXPECT_EQ(view.SelectedPrediction, -1);
  EXPECT_FALSE(view.Typed);

  s.TabConversion = true;
  EXPECT_EQ(B::Composing(s).Hint, KanaHintTab);
  // TabConversion is still on here, which shows that an alphanumeric ending overrides it.
  s.AlphanumericAtEnd = true;
  EXPECT_EQ(B::Composing(s).Hint, EnglishHint);
}

TEST(CompositionViewBuilderTest, HintPrefixesStackInFrontOfTheKeys) {
  auto s = Kana(u"てすと");
  s.TextSuggestion = u"test";
  // The state holds the bare word and the builder adds the arrow and the note around it. A
  // completion hint, below, already carries its own "Tab →" and is used unchanged.
  EXPECT_EQ(B::ComposingHint(s), u"Tab → test (英字に)　" + std::u16string(KanaHintSpace));

  s.TextSuggestion.reset();
  s.CompletionHint = u"Tab → 2026年3月5日";
  EXPECT_EQ(B::ComposingHint(s), u"Tab → 2026年3月5日　" + std::u16string(KanaHintSpace));
  EXPECT_EQ(B::Composing(s).Suggestion, u"Tab → 2026年3月5日");

  // The completion hint is still set, so this checks the order: the predictions prefix is added
  // last and reads first.
  s.Predictions = {u"予測"};
  EXPECT_EQ(B::ComposingHint(s), u"Tab 予測の候補を選ぶ　Tab → 2026年3月5日　" + std::u16string(KanaHintSpace));
}

TEST(CompositionViewBuilderTest, MisspellingSuggestionHidesTheCompletion) {
  auto s = Kana(u"recieve");
  s.AlphanumericAtEnd = true;
  s.CompletionHint = u"Tab → x";
  s.Misspelling = u"receive";
  const auto view = B::Composing(s);
  // Exact equality shows that neither the completion nor the misspelling was put in front of the
  // keys.
  EXPECT_EQ(view.Hint, EnglishHint);
  EXPECT_EQ(view.Suggestion, u"receive");
}

TEST(CompositionViewBuilderTest, PreviewCandidatesOfGo) {
  for (std::u16string_view raw : {u"go", u"Go", u"GO", u"gO"}) {
    const auto preview = B::PreviewCandidates(true, raw);
    ASSERT_TRUE(preview) << ToUtf8(raw);
    // The first candidate keeps the case as typed, so "gO" gives {"gO", "ご"}.
    EXPECT_EQ(*preview, (std::vector<std::u16string>{std::u16string(raw), u"ご"}));
  }
  EXPECT_FALSE(B::PreviewCandidates(false, u"go"));
  EXPECT_FALSE(B::PreviewCandidates(true, u"goo"));
  EXPECT_FALSE(B::PreviewCandidates(true, u"g"));
  EXPECT_FALSE(B::PreviewCandidates(true, u"ご"));

  auto s = Kana(u"go");
  s.AlphanumericAtEnd = true;
  s.Preview = B::PreviewCandidates(true, u"go");
  auto view = B::Composing(s);
  EXPECT_EQ(view.Candidates, (std::vector<std::u16string>{u"go", u"ご"}));
  EXPECT_EQ(view.SelectedIndex, 0);
  // The preview stays the same while the text changes: "ご" is its second entry, so 1, and the
  // katakana form is in neither entry, so -1.
  s.Display = u"ご";
  EXPECT_EQ(B::Composing(s).SelectedIndex, 1);
  s.Display = u"ゴ";
  EXPECT_EQ(B::Composing(s).SelectedIndex, -1);
}

TEST(CompositionViewBuilderTest, SelectedPredictionReplacesTheText) {
  auto s = Kana(u"おは");
  s.Predictions = {u"おはよう", u"おはようございます"};
  s.PredictionIndex = 1;
  auto view = B::Composing(s);
  EXPECT_EQ(view.Text, u"おはようございます");
  // An optional equals a plain value only when it is set, so this also checks that the list is
  // present.
  EXPECT_EQ(view.Predictions, s.Predictions);
  EXPECT_EQ(view.SelectedPrediction, 1);
  // The predictions remain in the state; clearing the index alone brings the typed text back.
  s.PredictionIndex = -1;
  EXPECT_EQ(B::Composing(s).Text, u"おは");
}

TEST(CompositionViewBuilderTest, TypedKeys) {
  EXPECT_EQ(B::TypedKeys(true, u"kana"), u"kana");
  // With the option on, empty input still gives no value instead of an empty string.
  EXPECT_FALSE(B::TypedKeys(true, u""));
  EXPECT_FALSE(B::TypedKeys(false, u"kana"));
}

TEST(CompositionViewBuilderTest, ConversionView) {
  ConvertingState s;
  s.Clauses = {{u"今日は", {u"今日は", u"きょうは"}, 0, {std::nullopt, std::nullopt}},
               {u"天気", {u"天気", u"転機", u"テンキ"}, 0, {std::nullopt, std::nullopt, u"全角"}}};
  // Index and Text have to change together, because the builder shows Text as given and does not
  // look it up in Candidates.
  s.Clauses[1].Index = 2;
  s.Clauses[1].Text = u"テンキ";
  s.SelectedClause = 1;
  s.Meaning = u"weather";
  s.Typed = u"kyouhatenki";
  const auto view = B::Converting(s);
  EXPECT_EQ(view.Text, u"今日はテンキ");
  EXPECT_EQ(view.Clauses, (std::vector<std::u16string>{u"今日は", u"テンキ"}));
  EXPECT_EQ(view.SelectedClause, 1);
  EXPECT_EQ(view.Candidates, s.Clauses[1].Candidates);
  EXPECT_EQ(view.SelectedIndex, 2);
  EXPECT_EQ(view.Notes, s.Clauses[1].Notes);
  EXPECT_TRUE(view.Converting);
  EXPECT_EQ(view.Hint, u"←→ 文節　Space/↓ 候補　1〜9 選択　Shift+←→ 区切り　Enter 確定　Esc 戻る");
  EXPECT_EQ(view.Meaning, u"weather");
  EXPECT_FALSE(view.Suggestion);
  EXPECT_FALSE(view.Predictions);
  EXPECT_EQ(view.SelectedPrediction, -1);
  EXPECT_EQ(view.Typed, u"kyouhatenki");

  // The host reads the view through the result's JSON.
  SessionResult result;
  result.Consumed = true;
  result.View = std::make_shared<const CompositionView>(view);
  const std::string json = result.ToJson();
  EXPECT_NE(json.find("\"converting\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("今日はテンキ"), std::string::npos) << json;
}

TEST(CompositionViewBuilderTest, CompletionLogLine) {
  EXPECT_EQ(B::CompletionAcceptedLog(u"DateTime"), u"Tab の補完 (DateTime) を入れました");
}

}  // namespace
}  // namespace vastrel
