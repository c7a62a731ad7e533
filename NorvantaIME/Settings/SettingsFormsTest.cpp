// The general and conversion tabs over a settings model on a temporary folder: each switch writes
// its own key, the dependent controls, the defaults button and the learning reset's confirmation.
#include "NorvantaIME/Settings/SettingsForms.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"

namespace norvanta {
namespace {

// Returns copies, because callers pass temporary sections that are gone after the call. The copies
// still act on the model, since each holds a pointer to its setting.
std::vector<SettingToggle> togglesOf(const std::vector<FormSection>& sections) {
  std::vector<SettingToggle> toggles;
  for (const auto& section : sections) {
    for (const auto& item : section.items) {
      // get_if gives null for pickers and button rows, which are skipped.
      if (auto* t = std::get_if<SettingToggle>(&item)) toggles.push_back(*t);
    }
  }
  return toggles;
}

// The reference points into the caller's vector and is valid only as long as that vector.
const SettingToggle& toggleTitled(const std::vector<SettingToggle>& toggles, const std::string& title) {
  for (const auto& t : toggles) {
    if (t.title == title) return t;
  }
  // An exception fails the running test and names the missing title.
  throw std::runtime_error("no toggle " + title);
}

class SettingsFormsTest : public ::testing::Test, public testing::SettingsBench {};

TEST_F(SettingsFormsTest, EverySwitchWritesItsOwnKeyAndHasTheCoreReload) {
  SettingsModel& m = model();
  // The learning reset plays no part here, so its callback does nothing.
  ConversionSettingsForm conversion(m, [] {});
  auto toggles = togglesOf(generalSettingsSections(m));
  for (auto& t : togglesOf(conversion.sections())) toggles.push_back(t);
  // Pairs of title and key in the order of the rows, the general tab first; a moved row fails as
  // well as a renamed one.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Norvanta を有効にする", "Enabled"},
      {"ライブ変換", "LiveConversion"},
      {"英単語の前後に半角スペース", "SpaceAroundEnglish"},
      {"/ $ @ で始まる語はそのまま入力", "SigilWordsDirect"},
      {"誤判定をその場で反転", "FlipLanguage"},
      {"ファイルにログを書く", "FileLog"},
      {"ログに入力した文字を残す", "LogTypedText"},
      {"打ち間違いを直す", "CorrectTypos"},
      {"確定後も文脈に合わせて直す", "AutoCorrectAfterCommit"},
      {"英訳の候補", "TranslationCandidates"},
      {"候補の意味を表示", "ShowCandidateMeanings"},
      {"変換を学習する", "LearningEnabled"},
  };
  // Stops here on a different count, since the loop indexes both lists together.
  ASSERT_EQ(toggles.size(), expected.size());
  for (size_t i = 0; i < toggles.size(); ++i) {
    const SettingToggle& t = toggles[i];
    EXPECT_EQ(t.title, expected[i].first);
    ASSERT_TRUE(t.detail.has_value()) << t.title;  // every switch of these tabs explains itself
    const int reloads = core.reloads;
    const bool before = t.isOn();
    // setOn() works regardless of the enabling rule, so dependent switches are exercised too.
    t.setOn(!before);
    EXPECT_EQ(config()[expected[i].second], !before) << t.title;
    // Compared with the count from just before the change, so one switch causes exactly one
    // reload.
    EXPECT_EQ(core.reloads, reloads + 1) << t.title;
  }
}

TEST_F(SettingsFormsTest, TheSectionsInOrderWithTheFlipPickerAndTheButtons) {
  SettingsModel& m = model();
  const auto sections = generalSettingsSections(m);
  // Must hold before the sections are indexed below.
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(sections[0].header, "入力");
  EXPECT_EQ(sections[1].header, "反転");
  EXPECT_EQ(sections[2].header, "診断");
  EXPECT_FALSE(sections[3].header);
  EXPECT_EQ(sections[3].footer, "設定は変えるとすぐ保存され、開いている入力欄にもそのまま効きます。");
  // Item 0 is the switch and item 1 the picker; std::get throws if the row is of another kind.
  const auto& picker = std::get<FlipKeyPicker>(sections[1].items[1]);
  EXPECT_EQ(picker.label, "反転キー");
  EXPECT_STREQ(FlipKeyPicker::title(FlipKey::controlQuote), "Control + ' (JIS は :)");
  // Index 2 is the third choice, Control + Shift + Space.
  picker.select(2);
  EXPECT_EQ(config()["FlipKey"], "ControlShiftSpace");
  const auto& buttons = std::get<ButtonRow>(sections[3].items[0]).buttons;
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0].title, "データフォルダを開く");
  EXPECT_EQ(buttons[1].title, "config.json を編集…");
  EXPECT_EQ(buttons[2].title, "既定に戻す");
  EXPECT_TRUE(buttons[2].trailing);
  buttons[1].action();  // a missing file is made empty and opened
  EXPECT_TRUE(std::filesystem::exists(file("config.json")));
  ASSERT_EQ(workspace.opened.size(), 1u);
  // Only the file name is looked for, because the folder in front of it is temporary.
  EXPECT_NE(workspace.opened[0].url.find("config.json"), std::string::npos);
}

TEST_F(SettingsFormsTest, DependentControlsAreDisabledButKeepTheirValues) {
  SettingsModel& m = model();
  // Built once, before any change below, so the checks also prove that rows read the model's
  // current state.
  const auto general = generalSettingsSections(m);
  const auto& picker = std::get<FlipKeyPicker>(general[1].items[1]);
  const auto& logText = std::get<SettingToggle>(general[2].items[1]);
  ConversionSettingsForm conversion(m, [] {});
  // Copied into a local, because the vector searched is a temporary that ends with this statement.
  const auto correct = toggleTitled(togglesOf(conversion.sections()), "確定後も文脈に合わせて直す");

  EXPECT_TRUE(picker.isEnabled());
  m.flipLanguage = false;
  EXPECT_FALSE(picker.isEnabled());
  picker.select(1);  // cannot be changed while off
  // The refused selection left the default key in place.
  EXPECT_EQ(m.flipKey.get(), FlipKey::controlSemicolon);
  EXPECT_EQ(picker.selectedIndex(), 0);

  m.fileLog = true;
  logText.setOn(true);
  EXPECT_TRUE(logText.isEnabled());
  m.fileLog = false;
  EXPECT_FALSE(logText.isEnabled());
  // Turning the file log off disables the switch without clearing what it holds.
  EXPECT_TRUE(logText.isOn());

  EXPECT_TRUE(correct.isEnabled());
  // Manual is the one level that disables this switch; the conservative level below enables it
  // again.
  m.detectionLevel = DetectionLevelSetting::manual;
  EXPECT_FALSE(correct.isEnabled());
  m.detectionLevel = DetectionLevelSetting::conservative;
  EXPECT_TRUE(correct.isEnabled());
}

TEST_F(SettingsFormsTest, TheDefaultsButtonActsAtOnceAndEmptiesTheFileOfSettings) {
  // Written before the model is asked for, so that it loads these values. "Other" is a key the
  // settings do not know.
  write("config.json", R"({"Enabled": false, "LiveConversion": false, "SpaceAroundEnglish": true,
                          "FlipLanguage": false, "FlipKey": "controlQuote", "FileLog": true, "Other": 1})");
  SettingsModel& m = model();
  const auto sections = generalSettingsSections(m);
  std::get<ButtonRow>(sections[3].items[0]).buttons[2].action();
  // The model shows the defaults at once, without being loaded again.
  EXPECT_TRUE(m.enabled && m.liveConversion && !m.spaceAroundEnglish && m.sigilWordsDirect);
  EXPECT_TRUE(m.flipLanguage);
  EXPECT_EQ(m.flipKey.get(), FlipKey::controlSemicolon);
  EXPECT_FALSE(m.fileLog || m.logTypedText);
  const auto saved = config();
  // A reset removes the keys instead of writing default values, since a missing key already reads
  // as its default.
  EXPECT_FALSE(saved.contains("Enabled") || saved.contains("FlipKey") || saved.contains("FileLog"));
  // Keys that are not settings survive the reset.
  EXPECT_EQ(saved["Other"], 1);
}

TEST_F(SettingsFormsTest, TheLearningResetAsksFirstAndResetsOnlyOnReset) {
  SettingsModel& m = model();
  int resets = 0;
  ConversionSettingsForm form(m, [&resets] { ++resets; });
  // Kept for the whole test: the button's closure refers to the form, so it can be pressed more
  // than once.
  const auto sections = form.sections();
  ASSERT_EQ(sections.size(), 3u);
  // The reset button's row follows the learning switch in the third section.
  const auto& button = std::get<ButtonRow>(sections[2].items[1]).buttons.at(0);
  EXPECT_EQ(button.title, "学習をリセット…");
  EXPECT_EQ(button.role, FormButton::Role::destructive);

  EXPECT_FALSE(form.confirmReset());
  button.action();
  EXPECT_TRUE(form.confirmReset());
  // Pressing the button only asks; the callback has not run.
  EXPECT_EQ(resets, 0);
  form.answerReset(false);
  EXPECT_FALSE(form.confirmReset());
  EXPECT_EQ(resets, 0);

  // After a cancel, the same button raises the confirmation again.
  button.action();
  form.answerReset(true);
  EXPECT_EQ(resets, 1);
  form.answerReset(true);  // no confirmation showing: nothing more
  EXPECT_EQ(resets, 1);
}

TEST_F(SettingsFormsTest, TheBannerShowsTheModelsMessageOnlyWhileThereIsOne) {
  SettingsModel& m = model();
  // A model that loaded without trouble has no message, so the banner is absent rather than empty.
  EXPECT_FALSE(errorBannerText(m));
  m.errorMessage = std::string("config.json に保存できませんでした: x");
  EXPECT_EQ(errorBannerText(m), "config.json に保存できませんでした: x");
}

}  // namespace
}  // namespace norvanta
