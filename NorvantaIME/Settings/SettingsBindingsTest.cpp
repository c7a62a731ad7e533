// Every bound control writes its own config.json key with the value's stored form, nothing while
// the model loads, and is disabled exactly while its rule says so.
#include "NorvantaIME/Settings/SettingsBindings.h"

#include <gtest/gtest.h>

#include <set>

#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"

namespace norvanta {
namespace {

// The bench supplies the model, the parsed config file and the fake core whose reloads the tests
// count.
class SettingsBindingsTest : public ::testing::Test, public testing::SettingsBench {};

TEST_F(SettingsBindingsTest, EachBindingWritesItsKeyWithItsEncodingAndHasTheCoreReload) {
  SettingsModel& m = model();
  std::set<std::string> keys;
  // One model serves the whole loop, so changes add up. FlipLanguage goes from on to off just
  // before FlipKey is reached, which means FlipKey is changed while disabled: change() does not
  // consult the enabling rule.
  for (const SettingBinding& b : settingBindings()) {
    SCOPED_TRACE(b.key);
    // insert() reports false in .second when the key was already there.
    EXPECT_TRUE(keys.insert(b.key).second) << "bound twice";
    // The count is taken afresh for each row, so the check below proves one reload per change, not
    // just a total.
    const int reloads = core.reloads;
    const nlohmann::json before = b.encoded(m);
    b.change(m);
    // Guards the checks that follow: a change that left the value alone could otherwise pass.
    EXPECT_NE(b.encoded(m), before);
    EXPECT_EQ(config()[b.key].dump(), b.encoded(m).dump());  // an ordered and a plain document compare by text
    EXPECT_EQ(core.reloads, reloads + 1);
  }
  // The general, conversion, English words and user dictionary tabs' controls, each once.
  EXPECT_EQ(keys, (std::set<std::string>{"Enabled", "LiveConversion", "SpaceAroundEnglish", "SigilWordsDirect",
                                         "FlipLanguage", "FlipKey", "FileLog", "LogTypedText", "CorrectTypos",
                                         "AutoCorrectAfterCommit", "TranslationCandidates", "ShowCandidateMeanings",
                                         "LearningEnabled", "DetectionLevel", "AutoUserDictionary",
                                         "AutoUserDictionaryNotify"}));
}

TEST_F(SettingsBindingsTest, PickersStoreTheChoiceByName) {
  SettingsModel& m = model();
  // The file holds the choice's name, not its position, so reordering the choices would not alter
  // the meaning of a saved file.
  m.flipKey = FlipKey::controlQuote;
  m.detectionLevel = DetectionLevelSetting::manual;
  EXPECT_EQ(config()["FlipKey"], "ControlQuote");
  EXPECT_EQ(config()["DetectionLevel"], "Manual");
}

TEST_F(SettingsBindingsTest, NothingIsWrittenWhileTheModelLoads) {
  SettingsModel& m = model();
  // With the flag up, the store steps return before they touch the JSON, so neither a file nor a
  // reload may result.
  m.loading = true;
  for (const SettingBinding& b : settingBindings()) b.change(m);
  m.loading = false;
  EXPECT_FALSE(std::filesystem::exists(file("config.json")));
  EXPECT_EQ(core.reloads, 0);
}

TEST_F(SettingsBindingsTest, DisablingRulesFollowTheValuesTheyDependOnAndChangeNoStoredKey) {
  SettingsModel& m = model();
  struct Case {
    const char* key;
    std::function<void(SettingsModel&)> arrange;
    bool enabled;
  };
  // The cases run in order on one model and inherit what earlier ones set. The last
  // AutoUserDictionaryNotify case turns on only autoUserDictionary and relies on learningEnabled
  // from the case before it.
  const Case cases[] = {
      {"FlipKey", [](SettingsModel& s) { s.flipLanguage = false; }, false},
      {"FlipKey", [](SettingsModel& s) { s.flipLanguage = true; }, true},
      {"LogTypedText", [](SettingsModel& s) { s.fileLog = false; }, false},
      {"LogTypedText", [](SettingsModel& s) { s.fileLog = true; }, true},
      {"AutoCorrectAfterCommit", [](SettingsModel& s) { s.detectionLevel = DetectionLevelSetting::manual; }, false},
      {"AutoCorrectAfterCommit", [](SettingsModel& s) { s.detectionLevel = DetectionLevelSetting::conservative; }, true},
      {"AutoUserDictionary", [](SettingsModel& s) { s.learningEnabled = false; }, false},
      {"AutoUserDictionaryNotify", [](SettingsModel& s) { s.learningEnabled = false; }, false},
      {"AutoUserDictionary", [](SettingsModel& s) { s.learningEnabled = true; s.autoUserDictionary = false; }, true},
      {"AutoUserDictionaryNotify", [](SettingsModel& s) { s.learningEnabled = true; s.autoUserDictionary = false; }, false},
      {"AutoUserDictionaryNotify", [](SettingsModel& s) { s.autoUserDictionary = true; }, true},
      {"Enabled", [](SettingsModel& s) { s.learningEnabled = false; s.fileLog = false; }, true},
  };
  // Set before the cases turn the file log off, so the check after the loop can show that
  // disabling a control leaves its stored value alone.
  m.logTypedText = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    c.arrange(m);
    EXPECT_EQ(settingBinding(c.key).isEnabled(m), c.enabled);
  }
  // The file log went off above: the typed-text key keeps what the user chose.
  EXPECT_EQ(config()["LogTypedText"], true);
  // The model stores this key but no control of these tabs is bound to it, so the lookup must
  // throw.
  EXPECT_THROW(settingBinding("TabPhrases"), std::out_of_range);
}

}  // namespace
}  // namespace norvanta
