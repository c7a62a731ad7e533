/*
 * Checks the profile operations of Settings through their results: which keys a profile holds, and
 * how adding, renaming, switching, removing, exporting and importing change the names, the active
 * profile and the current values. The tests start from a normalised default record, which has a
 * single profile named 標準. Refusals are expected as an empty optional, except in SwitchProfile,
 * which returns an unchanged normalised copy or throws.
 */
#include <gtest/gtest.h>

#include "core/config/Settings.h"
#include "core/config/SettingsJson.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Json = nlohmann::ordered_json;

Settings Normalised() { return Settings().Normalize(); }

TEST(SettingsProfiles, ProfileValuesLeaveOutTheSharedKeys) {
  const Json values = Normalised().ProfileValues();
  // The table in SettingsJson.cpp has 73 keys, so 60 remaining means 13 shared ones. A new setting
  // changes this number unless its key is shared.
  EXPECT_EQ(values.size(), 60u);
  EXPECT_TRUE(values.contains("ProfileNames"));
  for (auto key : Settings::SharedKeys) EXPECT_FALSE(values.contains(std::string(key))) << key;
}

TEST(SettingsProfiles, AddRenameAndRefusals) {
  const Settings base = Normalised();
  auto added = base.AddProfile(u"  Work ");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->ProfileNames(), (std::vector<std::u16string>{u"標準", u"Work"}));
  EXPECT_EQ(added->ActiveProfile, u"Work");
  // Equal down to "ProfileNames", because the values are captured before the new profile joins the
  // list.
  EXPECT_EQ(added->Profiles[0].Values, base.ProfileValues());
  EXPECT_EQ(added->Profiles[1].Values, added->Profiles[0].Values);
  EXPECT_FALSE(added->AddProfile(u"Work"));
  EXPECT_FALSE(added->AddProfile(u"   "));
  EXPECT_EQ(base.ProfileNames(), std::vector<std::u16string>{u"標準"});  // the original is untouched

  // Refused since the name is taken, even though the profile itself is the one holding it.
  EXPECT_FALSE(base.RenameProfile(u"標準", u"標準"));
  EXPECT_FALSE(base.RenameProfile(u"missing", u"x"));
  auto renamed = added->RenameProfile(u"Work", u" Office ");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->ProfileNames(), (std::vector<std::u16string>{u"標準", u"Office"}));
  EXPECT_EQ(renamed->ActiveProfile, u"Office");
}

TEST(SettingsProfiles, SwitchAppliesStoredValuesExceptSharedKeys) {
  Settings s = Normalised();
  // nlohmann reads a braced list of pairs that start with strings as an object. "Enabled" and
  // "FileLog" are shared keys and must have no effect, and "Unknown" must be ignored.
  s.Profiles.push_back(SettingsProfile{u"Quiet", Json{{"LiveConversion", false},
                                                      {"Enabled", false},
                                                      {"FileLog", true},
                                                      {"DetectionLevel", "Manual"},
                                                      {"Unknown", 1}}});
  Settings switched = s.SwitchProfile(u"Quiet");
  EXPECT_EQ(switched.ActiveProfile, u"Quiet");
  EXPECT_FALSE(switched.LiveConversion);
  EXPECT_EQ(switched.DetectionLevel, DetectionLevel::Manual);
  EXPECT_TRUE(switched.Enabled);
  EXPECT_FALSE(switched.FileLog);
  // The settings that were current went into the profile that was active.
  EXPECT_EQ((*switched.Profiles[0].Values)["LiveConversion"], true);

  Settings back = switched.SwitchProfile(u"標準");
  EXPECT_TRUE(back.LiveConversion);
  EXPECT_EQ(back.DetectionLevel, DetectionLevel::Balanced);

  // The active name and an unknown name both give just the normalised copy.
  EXPECT_EQ(s.SwitchProfile(u"標準"), Settings(s).Normalize());
  EXPECT_EQ(s.SwitchProfile(u"nobody"), Settings(s).Normalize());

  // The wrong type is accepted while it is only stored, and the exception comes when the switch
  // reads it.
  s.Profiles.back().Values = Json{{"LiveConversion", "no"}};
  EXPECT_THROW(s.SwitchProfile(u"Quiet"), SettingsFormatError);
}

TEST(SettingsProfiles, RemoveSwitchesAwayFromTheActiveProfile) {
  EXPECT_FALSE(Normalised().RemoveProfile(u"標準"));
  Settings s = *Normalised().AddProfile(u"Work");
  // Changes only the current value; 標準 still stores true from the moment Work was added, and that
  // value must return after the removal.
  s.LiveConversion = false;  // current settings of Work
  EXPECT_FALSE(s.RemoveProfile(u"missing"));
  auto removed = s.RemoveProfile(u"Work");
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->ProfileNames(), std::vector<std::u16string>{u"標準"});
  EXPECT_EQ(removed->ActiveProfile, u"標準");
  EXPECT_TRUE(removed->LiveConversion);  // the first other profile's settings are current now
}

TEST(SettingsProfiles, ExportThenImportAddsASuffixedCopy) {
  Settings s = Normalised();
  s.SpaceAroundEnglish = true;
  const std::string exported = s.ExportProfile();
  const Json doc = Json::parse(exported);
  EXPECT_EQ(doc["format"], "vastrel-profile");
  EXPECT_EQ(doc["version"], 5);
  EXPECT_EQ(doc["name"], "標準");

  auto imported = s.ImportProfile(exported);
  ASSERT_TRUE(imported);
  EXPECT_EQ(imported->ProfileNames(), (std::vector<std::u16string>{u"標準", u"標準 (2)"}));
  EXPECT_EQ(imported->ActiveProfile, u"標準 (2)");
  // The expected values need their "ProfileNames" replaced, as this key follows the profile list,
  // which now has two entries. Comparing dumps also checks the key order.
  EXPECT_EQ(imported->ProfileValues().dump(), [&] {
    Json v = s.ProfileValues();
    v["ProfileNames"] = Json::array({"標準", "標準 (2)"});
    return v.dump();
  }());
  // The document still carries the plain name; with that and (2) taken, the next free suffix is 3.
  auto again = imported->ImportProfile(exported);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ActiveProfile, u"標準 (3)");
}

TEST(SettingsProfiles, ImportNamesAndRefusals) {
  const Settings s = Normalised();
  // Covers a missing, foreign and non-string format, text that is not JSON, values that are no
  // object, a numeric name, a known key of the wrong type and an array as root.
  for (const char* bad : {R"({"name": "x", "values": {}})", "not json", R"({"format": "vastrel-profile", "values": []})",
                          R"({"format": "other", "values": {}})", R"({"format": 5, "values": {}})",
                          R"({"format": "vastrel-profile", "name": 3, "values": {}})",
                          R"({"format": "vastrel-profile", "values": {"LiveConversion": "no"}})", "[]"}) {
    EXPECT_FALSE(s.ImportProfile(bad)) << bad;
  }
  // The comma before the last brace is deliberate: the import has to accept lenient JSON. The
  // missing name leads to the default one.
  auto nameless = s.ImportProfile(R"({"format": "vastrel-profile", "values": {"JapaneseThreshold": 99, "Enabled": false},})");
  ASSERT_TRUE(nameless);
  EXPECT_EQ(nameless->ActiveProfile, u"読み込んだプロファイル");
  EXPECT_EQ(nameless->JapaneseThreshold, 20);  // imported values are brought into range
  EXPECT_TRUE(nameless->Enabled);              // shared keys are not imported

  // 60 units are above the limit of 50, and without surrogates the cut lands exactly there.
  const std::string longName(60, 'n');
  auto named = s.ImportProfile(R"({"format": "vastrel-profile", "name": ")" + longName + R"(", "values": {}})");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->ActiveProfile, std::u16string(50, u'n'));
}

}  // namespace
}  // namespace vastrel
