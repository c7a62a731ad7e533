/*
 * Exercises the Settings record: its defaults, what Normalize repairs, the values derived from it
 * and the look-ups by application. The tests build a record in place, write its public fields
 * directly and then either call Normalize or query at once, so the look-ups shown work without a
 * prior Normalize. Rules are found by process name, and a rule may point by name to an AppKind,
 * whose profile and overrides then go before the rule's own.
 */
#include "core/config/Settings.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

TEST(Settings, FreshRecordHasDefaultsAndTheBuiltInRules) {
  Settings s;
  EXPECT_TRUE(s.Profiles.empty());
  EXPECT_EQ(s.ActiveProfile, u"標準");
  EXPECT_EQ(s.Mode, InputMode::Tsf);
  EXPECT_EQ(s.DetectionLevel, DetectionLevel::Balanced);
  EXPECT_EQ(s.PasteApps, u"Resolve.exe");
  EXPECT_EQ(s.SnippetMark, u";");
  EXPECT_EQ(s.SettingsVersion, 5);

  // Stops the test on a wrong size, because the loops below index into the list.
  ASSERT_EQ(s.AppRules.size(), 32u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_FALSE(s.AppRules[i].Enabled);
    EXPECT_EQ(s.AppRules[i].Profile, AppProfile::General);
  }
  EXPECT_EQ(s.AppRules[0].ToString(), u"mstsc.exe: OFF, General");
  // The code editors follow the six switched-off rules, in CodeApps order, so a rule added to the
  // first group moves the offset 6 used here.
  for (size_t i = 0; i < Settings::CodeApps.size(); ++i) {
    EXPECT_EQ(s.AppRules[6 + i].Process, std::u16string(Settings::CodeApps[i]));
    EXPECT_EQ(s.AppRules[6 + i].Profile, AppProfile::Code);
    EXPECT_TRUE(s.AppRules[6 + i].Enabled);
  }
  // The look-up ignores letter case but returns the rule with its stored spelling; an empty name
  // matches nothing.
  ASSERT_NE(s.FindRule(u"CODE.EXE"), nullptr);
  EXPECT_EQ(s.FindRule(u"CODE.EXE")->Process, u"Code.exe");
  EXPECT_EQ(s.FindRule(u""), nullptr);

  // A fresh record names an active profile that its empty list lacks. Normalize closes that gap by
  // adding the profile, with no values of its own.
  s.Normalize();
  ASSERT_EQ(s.Profiles.size(), 1u);
  EXPECT_EQ(s.Profiles[0].Name, u"標準");
  EXPECT_FALSE(s.Profiles[0].Values.has_value());
}

// An input outside its range moves to the nearer bound, and the bounds themselves are allowed: for
// JapaneseThreshold 1 becomes 2, 20 stays and 21 becomes 20.
TEST(Settings, NormalizeClampsEveryRange) {
  struct Case {
    // A pointer to member lets one loop drive int32_t fields that differ only in name and range.
    int32_t Settings::*member;
    int32_t low, high;
  };
  const Case cases[] = {{&Settings::JapaneseThreshold, 2, 20}, {&Settings::MaxPendingKeys, 2, 12},
                        {&Settings::IdleFlushMs, 100, 3000},   {&Settings::MaxHoldMs, 200, 5000},
                        {&Settings::SessionIdleMs, 300, 60000}, {&Settings::FeedbackWindowMs, 500, 30000},
                        {&Settings::ImeTimeoutMs, 50, 2000}};
  for (const auto& c : cases) {
    // Only the first element spells out std::pair, which fixes the type for the plain braces after
    // it. The INT32 extremes would expose clamping arithmetic that overflows.
    for (auto [in, out] : {std::pair{c.low - 1, c.low}, {c.low, c.low}, {c.high, c.high}, {c.high + 1, c.high},
                           {INT32_MIN, c.low}, {INT32_MAX, c.high}}) {
      Settings s;
      s.*c.member = in;
      s.Normalize();
      EXPECT_EQ(s.*c.member, out) << "low " << c.low << " input " << in;
    }
  }
  Settings s;
  s.JapaneseThreshold = 0;
  s.SessionIdleMs = 100000;
  s.Normalize();
  EXPECT_EQ(s.JapaneseThreshold, 2);
  EXPECT_EQ(s.SessionIdleMs, 60000);
}

TEST(Settings, NormalizeCleansProfilesAndRules) {
  Settings s;
  // After trimming, " A" and "A" are the same profile. The blank and the null name have nothing to
  // be found by and are dropped.
  s.Profiles = {{u" A", nlohmann::ordered_json{{"x", 1}}}, {u"A", nlohmann::ordered_json{{"x", 2}}}, {u"  ", {}},
                {std::nullopt, {}}, {u"B", {}}};
  // Trims to "Work", which is not in the list, so Normalize has to add it; the expected order
  // below shows it goes to the front.
  s.ActiveProfile = u"  Work ";
  // "code.exe" and " Code.exe " meet once trimmed and compared without letter case. The survivor
  // is taken whole, with its spelling, its Enabled value and its profile.
  s.AppRules = {{u"code.exe", true, AppProfile::General, {}}, {u"   ", true, AppProfile::Game, {}},
                {std::nullopt, true, AppProfile::Game, {}}, {u" Code.exe ", false, AppProfile::Code, {}},
                {u"other.exe", true, AppProfile::Game, {}}};
  s.Normalize();

  ASSERT_EQ(s.ProfileNames(), (std::vector<std::u16string>{u"Work", u"A", u"B"}));
  EXPECT_FALSE(s.Profiles[0].Values.has_value());
  EXPECT_EQ((*s.Profiles[1].Values)["x"], 1);  // the first of the group keeps its values
  EXPECT_EQ(s.ActiveProfile, u"Work");

  ASSERT_EQ(s.AppRules.size(), 2u);
  EXPECT_EQ(s.AppRules[0], (AppRule{u"Code.exe", false, AppProfile::Code, {}}));  // the later rule wins
  EXPECT_EQ(s.AppRules[1].Process, u"other.exe");
}

// With no active name, Normalize picks an existing profile rather than adding one, so the list
// keeps its two entries.
TEST(Settings, BlankActiveProfileTakesTheFirstProfile) {
  Settings s;
  s.Profiles = {{u"Home", {}}, {u"Work", {}}};
  s.ActiveProfile = std::nullopt;
  s.Normalize();
  EXPECT_EQ(s.ActiveProfile, u"Home");
  EXPECT_EQ(s.Profiles.size(), 2u);
}

TEST(Settings, DerivedValues) {
  Settings s;
  // The cast 42 imitates a stored number that matches no level; it gives 4, as Balanced does,
  // instead of failing.
  const std::pair<DetectionLevel, int> thresholds[] = {{DetectionLevel::Aggressive, 3},
                                                       {DetectionLevel::Balanced, 4},
                                                       {DetectionLevel::Manual, 4},
                                                       {DetectionLevel::Conservative, 7},
                                                       {static_cast<DetectionLevel>(42), 4}};
  for (auto [level, expected] : thresholds) {
    s.DetectionLevel = level;
    EXPECT_EQ(s.EffectiveJapaneseThreshold(), expected);
  }
  s.CompositionOpacity = CompositionOpacity::Percent80;
  EXPECT_DOUBLE_EQ(s.CompositionOpacityValue(), 0.8);
  s.CompositionOpacity = static_cast<CompositionOpacity>(9);
  EXPECT_DOUBLE_EQ(s.CompositionOpacityValue(), 1.0);

  // System follows the caller's answer about the platform theme and counts an unknown answer as
  // dark. Light ignores the answer, hence true for false.
  s.CompositionTheme = CompositionTheme::System;
  EXPECT_FALSE(s.CompositionIsLight(std::nullopt));
  EXPECT_TRUE(s.CompositionIsLight(true));
  s.CompositionTheme = CompositionTheme::Light;
  EXPECT_TRUE(s.CompositionIsLight(false));
}

TEST(Settings, ParseColor) {
  // Three digits are short for six, each one doubled: f, a, 0 become ff, aa, 00, which is 255,
  // 170, 0.
  EXPECT_EQ(Settings::ParseColor(u"#fa0"), (Rgb{255, 170, 0}));
  EXPECT_EQ(Settings::ParseColor(u"  ##1A2b3C "), (Rgb{0x1A, 0x2B, 0x3C}));
  // "12 456", "-12345" and "0x1234" are six characters long, so a length check alone would pass
  // them, and a lenient number parser could accept the sign or the 0x prefix. Each character must
  // be a hex digit.
  for (auto bad : {u"12345", u"zzzzzz", u"", u"#", u"12 456", u"-12345", u"0x1234", u"1234567"}) {
    EXPECT_FALSE(Settings::ParseColor(bad).has_value()) << ToUtf8(bad);
  }
}

TEST(Settings, CloneIsIndependent) {
  Settings s;
  // Fills Profiles, which is empty in a fresh record; without this Profiles[0] below would be out
  // of bounds.
  s.Normalize();
  s.AppKinds.push_back(AppKind{u"k", AppProfile::Game, {}, {}, false});
  Settings copy = s.Clone();
  copy.AppRules[0].Enabled = true;
  copy.AppKinds[0].Name = u"changed";
  copy.Profiles[0].Values = nlohmann::ordered_json::object();
  EXPECT_FALSE(s.AppRules[0].Enabled);
  EXPECT_EQ(s.AppKinds[0].Name, u"k");
  EXPECT_FALSE(s.Profiles[0].Values.has_value());
}

TEST(SettingsRules, PerApplicationLookUps) {
  Settings s;
  // A built-in rule switches mstsc.exe off. An application without a rule is enabled and gets the
  // General profile.
  EXPECT_FALSE(s.IsAppEnabled(u"mstsc.exe"));
  EXPECT_TRUE(s.IsAppEnabled(u"notepad.exe"));
  EXPECT_EQ(s.ProfileFor(u"Code.exe"), AppProfile::Code);
  EXPECT_EQ(s.ProfileFor(u"notepad.exe"), AppProfile::General);

  // The nameless kind stands first to show that it neither matches a rule nor ends the search
  // before "play".
  s.AppKinds = {AppKind{std::nullopt, AppProfile::General, {}, {}, false},
                AppKind{u"play", AppProfile::Game, {}, {}, false}};
  // FindRule hands out a pointer into the record, so writing through it changes the rule itself.
  // The kind's Game profile now hides the rule's Code profile.
  s.FindRule(u"Code.exe")->Kind = u"play";
  EXPECT_EQ(s.ProfileFor(u"code.exe"), AppProfile::Game);
  s.FindRule(u"Code.exe")->Kind = u"Play";  // kind names count letter case
  EXPECT_EQ(s.KindFor(u"code.exe"), nullptr);
  EXPECT_EQ(s.ProfileFor(u"code.exe"), AppProfile::Code);
}

// The flag passed in counts only for an application without a rule, and only while StopInGames is
// on. A rule decides by its own profile, whatever the flag says: General gives false for true,
// Game gives true for false.
TEST(SettingsRules, IsGame) {
  Settings s;
  s.AppRules.push_back({u"office.exe", true, AppProfile::General, {}});
  EXPECT_TRUE(s.IsGame(u"unknown.exe", true));
  EXPECT_FALSE(s.IsGame(u"unknown.exe", false));
  EXPECT_FALSE(s.IsGame(u"office.exe", true));
  s.StopInGames = false;
  EXPECT_FALSE(s.IsGame(u"unknown.exe", true));
  s.AppRules.push_back({u"game.exe", true, AppProfile::Game, {}});
  EXPECT_TRUE(s.IsGame(u"game.exe", false));
}

TEST(SettingsRules, ForAppAppliesTheKindsOverrides) {
  Settings s;
  s.DetectionLevel = DetectionLevel::Conservative;
  // The two kinds differ in one optional: false in "chat" is an override, empty in "plain" means
  // leave the setting alone. That is why ForApp returns an equal record for plain.exe.
  s.AppKinds = {AppKind{u"chat", AppProfile::General, {}, false, false}, AppKind{u"plain", AppProfile::General, {}, {}, false}};
  s.AppRules.push_back({u"chat.exe", true, AppProfile::General, u"chat"});
  s.AppRules.push_back({u"plain.exe", true, AppProfile::General, u"plain"});

  Settings chat = s.ForApp(u"chat.exe");
  EXPECT_FALSE(chat.LiveConversion);
  EXPECT_EQ(chat.DetectionLevel, DetectionLevel::Conservative);
  // ForApp works on a copy, so the record it was called on keeps its value.
  EXPECT_TRUE(s.LiveConversion);
  EXPECT_EQ(s.ForApp(u"plain.exe"), s);
}

TEST(SettingsRules, ContainsApp) {
  const OptionalText list = u"a.exe; b.exe\nc.exe";
  EXPECT_TRUE(Settings::ContainsApp(list, u"B.EXE"));
  EXPECT_TRUE(Settings::ContainsApp(u"Resolve.exe", u"resolve.exe"));
  // An empty list, a null list and an empty name each give no match, so callers need no check
  // beforehand.
  EXPECT_FALSE(Settings::ContainsApp(u"", u"a.exe"));
  EXPECT_FALSE(Settings::ContainsApp(std::nullopt, u"a.exe"));
  EXPECT_FALSE(Settings::ContainsApp(list, u""));
  // Space-separated ".exe" names inside one piece each count; a spaced name does not split.
  EXPECT_TRUE(Settings::ContainsApp(u"one.exe  two.exe,x", u"TWO.exe"));
  EXPECT_TRUE(Settings::ContainsApp(u"My App.exe", u"my app.exe"));
  EXPECT_FALSE(Settings::ContainsApp(u"My App.exe", u"App.exe"));
  // A piece splits at spaces only if each part ends in ".exe". Here "two" does not, so the whole
  // piece stays one name and "one.exe" is not found.
  EXPECT_FALSE(Settings::ContainsApp(u"one.exe two", u"one.exe"));
  EXPECT_FALSE(Settings::ContainsApp(u"a.exe b.ex", u"a.exe"));
}

}  // namespace
}  // namespace vastrel
