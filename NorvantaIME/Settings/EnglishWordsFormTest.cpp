// The English words tab: the level picker stores the level by name with its note, each list keeps
// its unsaved text while the other is shown, a save writes only the list shown, and removing an
// automatically added word's line makes the core forget it.
#include "NorvantaIME/Settings/EnglishWordsForm.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"

namespace norvanta {
namespace {

// Each test sets up its files first and builds the form after them, since the form shows lists
// read from that folder.
class EnglishWordsFormTest : public ::testing::Test, public testing::SettingsBench {};

TEST_F(EnglishWordsFormTest, ThePickerStoresTheLevelAndShowsItsNote) {
  SettingsModel& m = model();
  EnglishWordsForm form(m);
  EXPECT_EQ(form.selectedLevel(), 1);
  form.selectLevel(3);
  EXPECT_EQ(config()["DetectionLevel"], "Manual");
  EXPECT_STREQ(form.detectionNote(), "自動では切り替えず、提案だけ出します (変換中に Tab で英字に)。");
  form.selectLevel(9);  // out of range: nothing
  EXPECT_EQ(m.detectionLevel.get(), DetectionLevelSetting::manual);
}

TEST_F(EnglishWordsFormTest, EachListKeepsItsUnsavedTextAndASaveWritesOnlyTheOneShown) {
  write("dictionaries/english.txt", "game\n");
  write("dictionaries/japanese.txt", "sake\n");
  SettingsModel& m = model();
  EnglishWordsForm form(m);
  // This edit to the English list stays unsaved for the rest of the test. It must survive the
  // switch to the other list and that list's save, so the file still holds only "game" while the
  // text still has both lines.
  form.setText(u"game\nsake\n");
  form.editing = EnglishWordsForm::Kind::japanese;
  EXPECT_EQ(form.text(), u"sake\n");
  form.setText(u"sake\nnori\n");
  // The count is in UTF-8 bytes: the four characters compared take three bytes each, which makes
  // 12.
  EXPECT_EQ(form.listFooter()[0].substr(0, 12), "英単語と");
  ASSERT_TRUE(form.saveList());
  EXPECT_EQ(read("dictionaries/japanese.txt"), "sake\nnori\n");
  EXPECT_EQ(read("dictionaries/english.txt"), "game\n");
  form.editing = EnglishWordsForm::Kind::english;
  EXPECT_EQ(form.text(), u"game\nsake\n");
}

TEST_F(EnglishWordsFormTest, RemovingAnAutomaticLineAndSavingMakesTheCoreForgetTheWord) {
  write("dictionaries/english.txt", "git  # 自動で登録 (2026-01-02)\nnpm  # 自動で登録 (2026-01-02)\n");
  core.entries = {{AutoWordKind::english, u"git", u"git"}, {AutoWordKind::english, u"npm", u"npm"}};
  SettingsModel& m = model();
  EnglishWordsForm form(m);
  // A save that drops no line must forget nothing, although the core knows both words.
  ASSERT_TRUE(form.saveList());
  EXPECT_TRUE(core.forgotten.empty());
  // Only the git line goes. The npm line stays as it was, so the core must be told of git alone.
  form.setText(u"npm  # 自動で登録 (2026-01-02)\n");
  ASSERT_TRUE(form.saveList());
  EXPECT_EQ(core.forgotten, (std::vector<AutoWord>{{AutoWordKind::english, u"git", u"git"}}));
}

TEST_F(EnglishWordsFormTest, OpeningAListOnAFreshFolderCreatesItEmpty) {
  SettingsModel& m = model();
  EnglishWordsForm form(m);
  form.editing = EnglishWordsForm::Kind::japanese;
  form.openListInEditor();
  EXPECT_EQ(read("dictionaries/japanese.txt"), "");
  ASSERT_EQ(workspace.opened.size(), 1u);
  EXPECT_EQ(workspace.opened[0].url, platform::fileURL(file("dictionaries/japanese.txt").string()));
}

TEST_F(EnglishWordsFormTest, AFailedWriteKeepsTheTextAndShowsTheFileInTheBanner) {
  SettingsModel& m = model();
  EnglishWordsForm form(m);
  // A plain file takes the folder's name, so english.txt cannot be created below it and the save
  // has to fail.
  write("dictionaries", "a file where the folder should be");
  form.setText(u"game\n");
  EXPECT_FALSE(form.saveList());
  EXPECT_EQ(form.text(), u"game\n");
  ASSERT_TRUE(m.errorMessage.get());
  // Only the start of the message is compared, because the reason after the colon depends on the
  // system.
  EXPECT_EQ(m.errorMessage.get()->rfind("english.txt に保存できませんでした: ", 0), 0u);
  // A failed save must not count as a change.
  EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace norvanta
