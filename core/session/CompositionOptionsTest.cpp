/*
 * Checks the options record by calling its functions and comparing what they return before and
 * after the state behind them changes. Most lambdas here capture a local variable by reference, so
 * a test can flip the variable and see whether the next call notices. The cases run from the
 * defaults and the clock through copying and settings binding to the session copy.
 */
#include "core/session/CompositionOptions.h"

#include <gtest/gtest.h>

#include "core/config/Settings.h"
#include "core/dictionaries/CandidateDictionary.h"

namespace vastrel {
namespace {

TEST(CompositionOptionsTest, DefaultRecord) {
  const CompositionOptions o;
  EXPECT_FALSE(o.LiveConversion());
  EXPECT_EQ(o.Engine(), ConversionEngine::System);
  EXPECT_FALSE(o.DirectMode());
  // An empty std::function converts to false. These three have no default body, so a caller must
  // test them before calling, as calling an empty one throws std::bad_function_call.
  EXPECT_FALSE(o.ClassifyDirect);
  EXPECT_FALSE(o.DirectDecided);
  EXPECT_FALSE(o.MoreCandidates);
  // One expression covers the shared objects, so it fails if even one pointer is set, without
  // telling which.
  EXPECT_FALSE(o.Candidates || o.ContextRules || o.History || o.Translations || o.Meanings ||
               o.TranslationHistory || o.UserDictionary || o.Misspellings || o.RomajiTypos || o.Languages ||
               o.AutoDictionary || o.Predictor || o.TabCompletions);
  EXPECT_TRUE(o.TranslationCandidates());
  EXPECT_TRUE(o.CandidateMeanings());
  EXPECT_FALSE(o.ShowTypedKeys());
  EXPECT_FALSE(o.TabConversion());
  EXPECT_FALSE(o.ContinueAfterConversion());
  EXPECT_TRUE(o.Learning());
  EXPECT_FALSE(o.SeparateKeyRoles());
  EXPECT_TRUE(o.AutoCorrect());
  EXPECT_EQ(o.Level(), DetectionLevel::Balanced);
  EXPECT_FALSE(o.KanaInput());
  EXPECT_TRUE(o.CorrectTypos());
  EXPECT_FALSE(o.SlashAsMiddleDot());
  EXPECT_FALSE(o.SpaceAroundEnglish());
  EXPECT_FALSE(o.AutomaticEnglishSpacing());
  EXPECT_EQ(o.Punctuation(), PunctuationStyle::Japanese);
  EXPECT_FALSE(o.ModeIndicator());
  EXPECT_EQ(o.Placement(), CompositionPlacement::Overlay);
  EXPECT_EQ(o.Size(), CompositionSize::Auto);
  EXPECT_FALSE(o.Predictions());
  EXPECT_TRUE(o.TabCompletionsAllowed());
  EXPECT_EQ(o.Font(), u"");
  EXPECT_FALSE(o.LightTheme());
  EXPECT_EQ(o.Opacity(), 1.0);
  EXPECT_TRUE(o.ModeIndicatorOnFocus());
  EXPECT_EQ(o.ModeIndicatorColors(), (std::array<std::u16string, 3>{}));
}

// The test cannot know the machine's time zone, so it bounds the distance from UTC instead of
// expecting an exact time.
TEST(CompositionOptionsTest, NowIsTheLocalSystemClock) {
  using namespace std::chrono;
  const CompositionOptions o;
  const auto before = system_clock::now();
  const auto local = o.Now();
  const auto after = system_clock::now();
  // Local time differs from UTC by the zone's offset, at most 14 hours either way.
  const auto offset = local.time_since_epoch() - duration_cast<milliseconds>(before.time_since_epoch());
  // The offset is measured from the reading taken before the call, so it can exceed the zone's own
  // by the time that passed until the later reading. That elapsed time is added to the limit, with
  // one second of slack.
  EXPECT_LE(std::chrono::abs(offset), hours(14) + duration_cast<milliseconds>(after - before) + seconds(1));
}

TEST(CompositionOptionsTest, CopyIsShallow) {
  CompositionOptions o;
  int reads = 0;
  // The counter lives outside the lambda, so both records advance the same one. The first call
  // makes it 1 and returns false, the second makes it 2 and returns true.
  o.LiveConversion = [&reads] { return ++reads > 1; };
  o.Candidates = std::make_shared<CandidateDictionary>();
  const CompositionOptions copy(o);
  EXPECT_EQ(copy.Candidates.get(), o.Candidates.get());
  // The order of these two calls matters: the copy must take the first read and the original the
  // second, or the expected values swap.
  EXPECT_FALSE(copy.LiveConversion());
  EXPECT_TRUE(o.LiveConversion());  // the same function, read anew each time
  EXPECT_EQ(reads, 2);
}

TEST(CompositionOptionsTest, BoundMembersFollowEveryReloadOfTheSettings) {
  auto settings = std::make_shared<Settings>();
  CompositionOptions o;
  // The lambda takes no argument, which selects the SettingsSource overload. It captures the
  // pointer variable by reference, so assigning another record to that variable later is visible
  // to the bound functions; a capture by value would keep returning the first record.
  o.BindSettings([&settings] { return std::shared_ptr<const Settings>(settings); }, true);
  EXPECT_TRUE(o.TranslationCandidates());
  EXPECT_TRUE(o.AutomaticEnglishSpacing());

  // A second record is filled in full before it is swapped in, and BindSettings is not called
  // again, so the new values can only arrive through the source.
  auto reloaded = std::make_shared<Settings>();
  reloaded->TranslationCandidates = false;
  reloaded->LiveConversion = false;
  reloaded->ShowCandidateMeanings = false;
  reloaded->TabConversion = false;
  reloaded->ContinueAfterConversion = true;
  reloaded->LearningEnabled = false;
  reloaded->SeparateKeyRoles = true;
  reloaded->CorrectTypos = false;
  reloaded->SlashAsMiddleDot = true;
  reloaded->SpaceAroundEnglish = true;
  reloaded->Punctuation = PunctuationStyle::FullWidthCommaKuten;
  reloaded->DetectionLevel = DetectionLevel::Conservative;
  settings = reloaded;  // a reload replaces the record whole

  EXPECT_FALSE(o.TranslationCandidates());
  EXPECT_FALSE(o.LiveConversion());
  EXPECT_FALSE(o.CandidateMeanings());
  EXPECT_FALSE(o.TabConversion());
  EXPECT_TRUE(o.ContinueAfterConversion());
  EXPECT_FALSE(o.Learning());
  EXPECT_TRUE(o.SeparateKeyRoles());
  EXPECT_FALSE(o.CorrectTypos());
  EXPECT_TRUE(o.SlashAsMiddleDot());
  EXPECT_TRUE(o.SpaceAroundEnglish());
  EXPECT_EQ(o.Punctuation(), PunctuationStyle::FullWidthCommaKuten);
  EXPECT_EQ(o.Level(), DetectionLevel::Conservative);
  // Members the factory keeps stay at their defaults.
  EXPECT_FALSE(o.DirectMode());
  EXPECT_FALSE(o.KanaInput());
  EXPECT_FALSE(o.ShowTypedKeys());
}

TEST(CompositionOptionsTest, AutoCorrectIsOffAtTheManualLevel) {
  // The first row has both conditions met. The fourth changes only the level and the fifth only
  // the flag, which shows that either one alone turns the correction off.
  const struct {
    bool afterCommit;
    DetectionLevel level;
    bool on;
  } cases[] = {
      {true, DetectionLevel::Balanced, true},     {true, DetectionLevel::Aggressive, true},
      {true, DetectionLevel::Conservative, true}, {true, DetectionLevel::Manual, false},
      {false, DetectionLevel::Balanced, false},
  };
  for (const auto& c : cases) {
    auto s = std::make_shared<Settings>();
    s->AutoCorrectAfterCommit = c.afterCommit;
    s->DetectionLevel = c.level;
    CompositionOptions o;
    // Each case binds a fresh options object, so nothing carries over from the row before. The
    // record stays the same within a case, so capturing it by value is enough.
    o.BindSettings([s] { return std::shared_ptr<const Settings>(s); }, false);
    EXPECT_EQ(o.AutoCorrect(), c.on) << c.afterCommit << " " << static_cast<int>(c.level);
    EXPECT_FALSE(o.AutomaticEnglishSpacing());
  }
}

TEST(CompositionOptionsTest, SessionCopyTurnsTabCompletionsOffWhileCodeInputIsOn) {
  CompositionOptions factory;
  bool factoryAllows = true;
  factory.TabCompletionsAllowed = [&factoryAllows] { return factoryAllows; };
  bool codeInput = true;
  // Captured by reference, so the session's function sees each later change of codeInput without
  // being built again.
  const auto session = CompositionOptions::ForSession(factory, [&codeInput] { return codeInput; });

  // ForSession wraps the function in its copy alone, so the factory's record still allows
  // completions while code input is on.
  EXPECT_TRUE(factory.TabCompletionsAllowed());
  EXPECT_FALSE(session.TabCompletionsAllowed());
  codeInput = false;
  // With code input off the call falls through to the factory's function, which returns true here.
  EXPECT_TRUE(session.TabCompletionsAllowed());
  factoryAllows = false;
  // Code input is still off, so this false comes from the factory's function: the session can
  // narrow what the factory allows but not widen it.
  EXPECT_FALSE(session.TabCompletionsAllowed());
  // Only that member changes.
  EXPECT_EQ(session.Predictor, factory.Predictor);
}

}  // namespace
}  // namespace vastrel
