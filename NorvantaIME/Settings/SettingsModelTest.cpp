// The configuration half of the settings model over temporary data folders.
#include "NorvantaIME/Settings/SettingsModel.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Assigning a setting of the model saves config.json at once, so these tests assign and then look
// at the file, at core.reloads and at the banner.
class SettingsModelTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  // The keys in the order of the file, which ordered_json keeps; a plain nlohmann::json would sort
  // them and hide a change of order.
  std::vector<std::string> keysOfFile() const {
    std::vector<std::string> keys;
    const json saved = config();
    for (const auto& [key, value] : saved.items()) keys.push_back(key);
    return keys;
  }
  // Someone else rewrites config.json; its write time moves on even on a coarse clock.
  void writeConfigElsewhere(const std::string& text) {
    // The file has to exist already: reading its write time throws otherwise.
    const auto before = fs::last_write_time(file("config.json"));
    write("config.json", text);
    fs::last_write_time(file("config.json"), before + std::chrono::seconds(2));
  }
};

TEST_F(SettingsModelTest, WithoutAFileTheDefaultsShowAndOneToggleWritesOnlyItsKey) {
  SettingsModel& m = model();
  EXPECT_FALSE(m.errorMessage.get());
  EXPECT_TRUE(m.enabled && m.liveConversion && m.flipLanguage && m.autoUserDictionaryNotify);
  EXPECT_FALSE(m.spaceAroundEnglish || m.fileLog || m.logTypedText);
  EXPECT_EQ(m.detectionLevel.get(), DetectionLevelSetting::balanced);
  EXPECT_EQ(m.flipKey.get(), FlipKey::controlSemicolon);
  EXPECT_FALSE(fs::exists(file("config.json")));  // loading writes nothing
  EXPECT_EQ(core.reloads, 0);

  m.spaceAroundEnglish = true;
  // Settings that were not touched stay out of the file, so they go on following the defaults. A
  // file without a version gets the current one, 5.
  EXPECT_EQ(config(), json::parse(R"({"SpaceAroundEnglish": true, "SettingsVersion": 5})"));
  EXPECT_EQ(core.reloads, 1);
  // No temporary file is left behind after the save.
  EXPECT_FALSE(fs::exists(file("config.json.tmp")));
}

TEST_F(SettingsModelTest, AHandWrittenFileKeepsItsUnknownKeysTheirOrderAndItsVersion) {
  // Comments, trailing commas and single quotes are all accepted here, and the saved file is plain
  // JSON again.
  write("config.json", R"(// written by hand
{
  "Zeta": {"b": 1, "a": [1.5, "x/y"],},
  /* kept */ "LiveConversion": false,
  "Alpha": 12345678901234,
  "SettingsVersion": 3,
  'Quoted': 'single',
})");
  SettingsModel& m = model();
  EXPECT_FALSE(m.errorMessage.get());
  EXPECT_FALSE(m.liveConversion);
  m.fileLog = true;
  // Setting a value back to its default stores false; it does not take the key out again.
  m.fileLog = false;
  const json saved = config();
  // Known keys keep their places and a new one goes to the end. The comments of the file do not
  // survive the save.
  EXPECT_EQ(keysOfFile(), (std::vector<std::string>{"Zeta", "LiveConversion", "Alpha", "SettingsVersion", "Quoted", "FileLog"}));
  EXPECT_EQ(saved["Zeta"], json::parse(R"({"b": 1, "a": [1.5, "x/y"]})"));
  // Too large for 32 bits, so it shows that unknown numbers are not narrowed on the way through.
  EXPECT_EQ(saved["Alpha"].get<int64_t>(), 12345678901234);
  // An existing version is left alone, not raised to 5.
  EXPECT_EQ(saved["SettingsVersion"], 3);
  EXPECT_EQ(saved["FileLog"], false);
  EXPECT_EQ(saved["Quoted"], "single");
  EXPECT_NE(read("config.json").find("\"x/y\""), std::string::npos);  // slashes are not escaped
  EXPECT_NE(read("config.json").find("\n  \"Alpha\""), std::string::npos);  // one member per line
}

TEST_F(SettingsModelTest, ValuesOfTheWrongTypeGiveEachSettingsDefault) {
  struct Case {
    const char* file;
    bool enabled;
    DetectionLevelSetting level;
    FlipKey flip;
  };
  // A number counts as a boolean (0 is false, 2 gives true), but the text "false" does not and
  // gives the default, true. A level may be a name in any case or its number in the enum: 2 is
  // conservative, 7 is out of range and gives balanced. "3" in quotes is an unknown name, not
  // manual. A flip key is taken by name only.
  const Case cases[] = {
      {R"({"Enabled": 0})", false, DetectionLevelSetting::balanced, FlipKey::controlSemicolon},
      {R"({"Enabled": "false"})", true, DetectionLevelSetting::balanced, FlipKey::controlSemicolon},
      {R"({"Enabled": 2, "DetectionLevel": "conSERVative"})", true, DetectionLevelSetting::conservative,
       FlipKey::controlSemicolon},
      {R"({"Enabled": false, "DetectionLevel": 2})", false, DetectionLevelSetting::conservative, FlipKey::controlSemicolon},
      {R"({"DetectionLevel": 0, "FlipKey": "controlquote"})", true, DetectionLevelSetting::aggressive, FlipKey::controlQuote},
      {R"({"DetectionLevel": 7, "FlipKey": 1})", true, DetectionLevelSetting::balanced, FlipKey::controlSemicolon},
      {R"({"DetectionLevel": "Fast", "FlipKey": "F5"})", true, DetectionLevelSetting::balanced, FlipKey::controlSemicolon},
      {R"({"DetectionLevel": "3", "FlipKey": "CONTROLSHIFTSPACE"})", true, DetectionLevelSetting::balanced,
       FlipKey::controlShiftSpace},
      {R"([true])", true, DetectionLevelSetting::balanced, FlipKey::controlSemicolon},
  };
  for (const Case& c : cases) {
    write("config.json", c.file);
    SettingsModel& m = model();
    EXPECT_EQ(m.enabled.get(), c.enabled) << c.file;
    EXPECT_EQ(m.detectionLevel.get(), c.level) << c.file;
    EXPECT_EQ(m.flipKey.get(), c.flip) << c.file;
    // A wrong type is not an error for the banner; only that setting falls back.
    EXPECT_FALSE(m.errorMessage.get()) << c.file;
  }
}

TEST_F(SettingsModelTest, AValueStaysAsReadUntilItsSettingIsAssigned) {
  write("config.json", R"({"DetectionLevel": 2, "FlipKey": "controlquote"})");
  SettingsModel& m = model();
  // A save for another setting must not rewrite the two values in the spelling the model itself
  // would use.
  m.correctTypos = false;
  EXPECT_EQ(config()["DetectionLevel"], 2);
  EXPECT_EQ(config()["FlipKey"], "controlquote");
  m.detectionLevel = DetectionLevelSetting::conservative;  // the same value, still stored
  m.flipKey = FlipKey::controlQuote;
  EXPECT_EQ(config()["DetectionLevel"], "Conservative");
  EXPECT_EQ(config()["FlipKey"], "ControlQuote");
  // One reload for each of the three assignments, including the two that did not change the value.
  EXPECT_EQ(core.reloads, 3);
}

TEST_F(SettingsModelTest, AnUnreadableFileIsShownAndCopiedAsideBeforeTheFirstSave) {
  // The closing brace is missing, so the whole text fails to parse.
  const std::string broken = "{\"Enabled\": false, \"AppProfiles\": {\"a.b\": \"code\"} oops";
  write("config.json", broken);
  SettingsModel& m = model();
  ASSERT_TRUE(m.errorMessage.get());
  EXPECT_TRUE(m.errorMessage.get()->starts_with("config.json を読めませんでした (保存すると上書きされます): ")) << *m.errorMessage.get();
  // Nothing is salvaged from the broken text: "Enabled" is false in it, but the default shows.
  EXPECT_TRUE(m.enabled);
  EXPECT_FALSE(fs::exists(file("config.json.broken")));  // nothing is written before a save

  m.tabPhrases = false;
  EXPECT_EQ(read("config.json.broken"), broken);
  EXPECT_EQ(config(), json::parse(R"({"TabPhrases": false, "SettingsVersion": 5})"));
  // A successful save takes the banner away.
  EXPECT_FALSE(m.errorMessage.get());

  // The copy is made once: the next save leaves it as it was.
  write("config.json.broken", "kept");
  m.tabPhrases = true;
  EXPECT_EQ(read("config.json.broken"), "kept");
}

TEST_F(SettingsModelTest, ATopLevelThatIsNotAnObjectLoadsAsDefaultsAndIsKeptAside) {
  // Valid JSON, so there is no banner, but a save would still replace it with an object. That is
  // why the copy is made here too.
  write("config.json", "[1, 2]");
  SettingsModel& m = model();
  EXPECT_FALSE(m.errorMessage.get());
  m.learningEnabled = false;
  EXPECT_EQ(read("config.json.broken"), "[1, 2]");
  EXPECT_EQ(config()["LearningEnabled"], false);
}

TEST_F(SettingsModelTest, ResetRemovesTheNineteenKeysOnlyWithOneWrite) {
  // All nineteen settings have a value here; the version, both spellings of the app profiles and
  // IdleFlushMs are not among them and must survive.
  write("config.json", R"({
    "Enabled": false, "LiveConversion": false, "AutoCorrectAfterCommit": false, "SpaceAroundEnglish": true,
    "SigilWordsDirect": false, "TranslationCandidates": false, "ShowCandidateMeanings": false, "CorrectTypos": false,
    "LearningEnabled": false, "AutoUserDictionary": false, "AutoUserDictionaryNotify": false,
    "DetectionLevel": "Manual", "FileLog": true, "LogTypedText": true, "TabPhrases": false, "TabBuiltInPhrases": false,
    "TabDateTimeAndCalculation": false, "FlipLanguage": false, "FlipKey": "ControlQuote",
    "SettingsVersion": 4, "AppProfiles": {"com.example.a": "code"}, "appProfiles": {"x": "ai"}, "IdleFlushMs": 700})");
  SettingsModel& m = model();
  int notified = 0;
  m.enabled.observe([&notified](bool) { ++notified; });
  m.resetToDefaults();
  // The reset is one save, not one for each key, so the core reloads once.
  EXPECT_EQ(core.reloads, 1);
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(m.enabled && !m.fileLog);
  EXPECT_EQ(m.detectionLevel.get(), DetectionLevelSetting::balanced);
  EXPECT_EQ(config(), json::parse(R"({"SettingsVersion": 4, "AppProfiles": {"com.example.a": "code"},
                                      "appProfiles": {"x": "ai"}, "IdleFlushMs": 700})"));
}

TEST_F(SettingsModelTest, AppKindsAreTrimmedReplacedIgnoringCaseAndMovedToTheNewSpelling) {
  // A kind that is not a string and an empty identifier are not shown. " Other " is shown trimmed.
  write("config.json", R"({"AppProfiles": {"com.example.editor": "general", " Other ": "AI", "bad": 3, "": "code"}})");
  SettingsModel& m = model();
  EXPECT_EQ(m.appProfiles.get(), (std::map<std::string, AppKind>{{"com.example.editor", AppKind::general},
                                                                  {"Other", AppKind::ai}}));
  int redraws = 0;
  m.appProfiles.observe([&redraws](const auto&) { ++redraws; });
  // The identifier is trimmed and matched without regard to case. The old spelling is removed and
  // the new one added at the end; entries the user did not touch stay as written, " Other " and
  // the unusable ones included.
  m.setAppKind(AppKind::code, "  Com.Example.Editor\t");
  EXPECT_EQ(config()["AppProfiles"],
            json::parse(R"({" Other ": "AI", "bad": 3, "": "code", "Com.Example.Editor": "code"})"));
  EXPECT_EQ(m.appProfiles->at("Com.Example.Editor"), AppKind::code);
  EXPECT_EQ(redraws, 1);
  // No kind means removing the entry. Since nothing is saved here, the reload count stays at 1.
  m.setAppKind(std::nullopt, "   ");  // nothing left of the identifier: nothing happens
  EXPECT_EQ(core.reloads, 1);

  // The key with a small "a" is read when the other is absent. The next save moves the profiles to
  // "AppProfiles" and drops the old key, even if no entry is left.
  write("config.json", R"({"appProfiles": {"only.one": "code"}})");
  SettingsModel& older = model();
  EXPECT_EQ(older.appProfiles->at("only.one"), AppKind::code);
  older.setAppKind(std::nullopt, "ONLY.ONE");
  EXPECT_EQ(config(), json::parse(R"({"AppProfiles": {}, "SettingsVersion": 5})"));
  EXPECT_TRUE(older.appProfiles->empty());
}

TEST_F(SettingsModelTest, AFolderThatCannotBeMadeShowsTheReasonAndKeepsTheSettings) {
  write("blocker", "a file where the folder would be");
  SettingsModel::Setup setup;
  // A folder cannot be created below a regular file, so every save of this model fails. The setup
  // is filled in by hand because the data folder has to differ from the bench's.
  setup.dataDirectory = file("blocker") / "data";
  setup.core = core.link();
  setup.bus = &bus;
  setup.workspace = &workspace;
  SettingsModel m(std::move(setup));
  m.liveConversion = false;
  ASSERT_TRUE(m.errorMessage.get());
  EXPECT_TRUE(m.errorMessage.get()->starts_with("config.json に保存できませんでした: ")) << *m.errorMessage.get();
  // The failed save does not take the user's choice back, and the document in memory already has
  // its version. The core is not told to reload, as no file changed for it.
  EXPECT_FALSE(m.liveConversion);
  EXPECT_EQ(m.raw["SettingsVersion"], 5);
  EXPECT_EQ(core.reloads, 0);
}

TEST_F(SettingsModelTest, ASaveAfterSomeoneElseWroteTheFilePutsOnlyTheUsersChangesOnTop) {
  write("config.json", R"({"LiveConversion": true, "AppProfiles": {"a.one": "code"}, "Old": 1})");
  SettingsModel& m = model();
  // Starts with the loaded value, so that false can only come from the observer.
  bool shownLive = true;
  m.liveConversion.observe([&shownLive](bool on) { shownLive = on; });
  m.spaceAroundEnglish = true;  // a save the model made itself does not count as someone else's
  // The other writer turns LiveConversion off, drops "Old" and adds "New" and a profile. All of
  // this has to survive the saves below.
  writeConfigElsewhere(R"({
    // the user's editor
    "LiveConversion": false, "SpaceAroundEnglish": true, "AppProfiles": {"a.one": "code", "b.two": "ai"}, "New": 2,
  })");
  // Saving starts from the file as it is now, not from the document loaded earlier, so "Old" does
  // not come back.
  m.fileLog = true;
  m.setAppKind(AppKind::disabled, "c.three");
  EXPECT_EQ(config(), json::parse(R"({"LiveConversion": false, "SpaceAroundEnglish": true,
      "AppProfiles": {"a.one": "code", "b.two": "ai", "c.three": "disabled"}, "New": 2,
      "FileLog": true, "SettingsVersion": 5})"));
  // The model takes over the other writer's values as well and tells its observers, so the window
  // shows what the file says.
  EXPECT_FALSE(m.liveConversion);
  EXPECT_FALSE(shownLive);
  EXPECT_EQ(m.appProfiles->size(), 3u);

  // A reset over another change removes the settings and nothing of the other writer's.
  writeConfigElsewhere(R"({"FileLog": true, "Enabled": false, "Extra": [1]})");
  m.resetToDefaults();
  EXPECT_EQ(config(), json::parse(R"({"Extra": [1], "SettingsVersion": 5})"));
}

TEST_F(SettingsModelTest, AFileThatTurnedUnreadableBeforeTheSaveIsCopiedAside) {
  write("config.json", R"({"Keep": true})");
  SettingsModel& m = model();
  // Readable when loaded, broken by the time of the save.
  writeConfigElsewhere("{ half written");
  m.enabled = false;
  EXPECT_EQ(read("config.json.broken"), "{ half written");
  // With nothing to merge from the file, the save falls back on the document in memory, which is
  // how "Keep" survives.
  EXPECT_EQ(config(), json::parse(R"({"Keep": true, "Enabled": false, "SettingsVersion": 5})"));
}

}  // namespace
}  // namespace norvanta
