// The phrases tab's editor over a model on a temporary folder: adding, updating, renaming and
// merging entries, the reading rule, deleting, a stale selection, and the built-in list.
#include "NorvantaIME/Settings/PhrasesForm.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"

namespace norvanta {
namespace {

class PhrasesFormTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  // The form keeps a reference to the model, so the model comes first. The single built-in pair is
  // what the last test counts in the title.
  void SetUp() override {
    m = &model();
    form = std::make_unique<PhrasesForm>(*m, std::vector<PhrasesForm::BuiltIn>{{u"よろ", u"よろしくお願いいたします。"}});
  }
  // Sets the fields directly, with no check on the way; the form judges them only when asked.
  void type(std::u16string name, std::u16string text) {
    form->name = std::move(name);
    form->text = std::move(text);
  }
  // Keeps the model's order, so the tests can check sorting as well as content.
  std::vector<std::u16string> names() const {
    std::vector<std::u16string> out;
    for (const auto& e : m->phrases.get()) out.push_back(e.name);
    return out;
  }
  nlohmann::json snippets() const { return nlohmann::json::parse(read("snippets.json")); }

  SettingsModel* m = nullptr;
  std::unique_ptr<PhrasesForm> form;
};

TEST_F(PhrasesFormTest, TheReadingRuleDecidesTheNoteAndTheButton) {
  struct Case {
    std::u16string name, text;
    bool note, enabled;
  };
  // The name is trimmed and the text is not: three blanks are a valid text, while a blank name
  // counts as empty. An empty name or text turns the button off without showing the note, which is
  // only for a reading with characters that are not allowed, such as an inner space, kana, a
  // semicolon or a full-width letter.
  const Case cases[] = {
      {u" yoro ", u"よろしく", false, true},   {u"yo ro", u"よろしく", true, false},
      {u"よろ", u"よろしく", true, false},     {u"yoro;", u"よろしく", true, false},
      {u"ｙoro", u"よろしく", true, false},    {u"yoro", u"", false, false},
      {u"  ", u"よろしく", false, false},      {u"yoro", u"   ", false, true},
      {u"\nyoro\n", u"よろしく", false, true},
  };
  for (const Case& c : cases) {
    // Labels a failing case by its lengths: the first one shows as "xxxx6", four characters of
    // text and six of name.
    SCOPED_TRACE(std::string(c.text.size(), 'x') + std::to_string(c.name.size()));
    type(c.name, c.text);
    EXPECT_EQ(form->nameIsInvalid(), c.note);
    EXPECT_EQ(form->canAddOrUpdate(), c.enabled);
  }
}

TEST_F(PhrasesFormTest, AddingSortsByCodeOrderAndTypingAnExistingReadingUpdatesIt) {
  type(u" yoro ", u"よろしく");
  EXPECT_STREQ(form->addOrUpdateTitle(), "追加");
  ASSERT_TRUE(form->addOrUpdate());
  type(u"Otsu", u"お疲れさまです");
  ASSERT_TRUE(form->addOrUpdate());
  type(u"abc", u"一行目\n二行目");
  ASSERT_TRUE(form->addOrUpdate());
  // The form adds each entry at the end, so this order comes from the model. Upper case sorts
  // before lower case: O is 0x4F, a is 0x61 and y is 0x79.
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"Otsu", u"abc", u"yoro"}));
  EXPECT_EQ(snippets()["abc"], "一行目\n二行目");
  EXPECT_EQ(PhrasesForm::oneLine(m->phrases.get()[1].text), u"一行目 \u23CE 二行目");
  // A successful add clears the editor, so the next phrase starts with no selection.
  EXPECT_TRUE(form->name.empty() && form->text.empty() && !form->selection);

  // Nothing is selected here; the matching reading alone turns the add into an update, and the
  // count stays at three.
  type(u"yoro", u"よろしくお願いします");
  EXPECT_STREQ(form->addOrUpdateTitle(), "更新");
  ASSERT_TRUE(form->addOrUpdate());
  EXPECT_EQ(form->phrasesHeader(), "登録した定型文 (3)");
  EXPECT_EQ(snippets()["yoro"], "よろしくお願いします");
  // Three adds and one update make four changes.
  EXPECT_EQ(changes, 4);
}

TEST_F(PhrasesFormTest, RenamingOntoAThirdEntryMergesThemIntoOne) {
  for (const auto& [n, t] : {std::pair{u"aa", u"A"}, std::pair{u"bb", u"B"}, std::pair{u"cc", u"C"}}) {
    type(n, t);
    ASSERT_TRUE(form->addOrUpdate());
  }
  form->select(m->phrases.get()[0].id);  // aa
  EXPECT_EQ(form->name, u"aa");
  EXPECT_EQ(form->text, u"A");
  form->name = u"cc";
  ASSERT_TRUE(form->addOrUpdate());
  // Both aa and the old cc are gone, and the remaining cc carries the text of aa, because the
  // edited entry wins.
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"bb", u"cc"}));
  EXPECT_EQ(snippets()["cc"], "A");

  form->select(m->phrases.get()[0].id);  // bb, renamed to a new reading
  form->name = u"dd";
  ASSERT_TRUE(form->addOrUpdate());
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"cc", u"dd"}));
}

TEST_F(PhrasesFormTest, DeleteAndClearAndAStaleSelection) {
  type(u"yoro", u"よろしく");
  ASSERT_TRUE(form->addOrUpdate());
  type(u"otsu", u"お疲れさま");
  ASSERT_TRUE(form->addOrUpdate());
  EXPECT_FALSE(form->canDelete());
  // The rows are sorted, so row 0 is otsu although it was added second.
  form->select(m->phrases.get()[0].id);
  form->clear();
  EXPECT_TRUE(form->name.empty() && !form->selection);
  EXPECT_EQ(changes, 2);  // clearing saves nothing

  form->select(m->phrases.get()[0].id);
  form->deleteSelected();
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"yoro"}));
  EXPECT_TRUE(form->name.empty());

  form->select(m->phrases.get()[0].id);
  m->load();  // the window shown again: new ids
  // The old id matches no row after the reload, so the selection stays set but points at nothing.
  form->select(form->selection);
  EXPECT_EQ(form->name, u"yoro");  // the fields keep their contents
  EXPECT_STREQ(form->addOrUpdateTitle(), "更新");
  changes = 0;
  // Nothing matches the stale id, so yoro stays. The save still runs and counts as one change, and
  // the fields are cleared.
  form->deleteSelected();
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"yoro"}));
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(form->name.empty());
}

TEST_F(PhrasesFormTest, ALineBreakInsideTheReadingIsRefusedWithTheBanner) {
  type(u"yo\nro", u"よろしく");
  // The break is inside the reading, where trimming does not reach, unlike the "\nyoro\n" case
  // above.
  EXPECT_TRUE(form->nameIsInvalid());
  EXPECT_FALSE(form->addOrUpdate());
  ASSERT_TRUE(m->errorMessage.get());
  EXPECT_EQ(*m->errorMessage.get(), PhrasesForm::kLineBreakInName);
  // The refusal comes before any save, so the file is not even created.
  EXPECT_FALSE(std::filesystem::exists(file("snippets.json")));
}

TEST_F(PhrasesFormTest, AFileTheCoreReadsLenientlyIsKeptAndOneThatCannotBeReadIsNeverOverwritten) {
  // The comment and the trailing comma are not strict JSON, yet the entry must load.
  write("snippets.json", "{\n  // mine\n  \"yoro\": \"よろしく\",\n}\n");
  m->load();
  EXPECT_EQ(names(), (std::vector<std::u16string>{u"yoro"}));
  const std::string broken = "{\"yoro\": \"よろしく\" oops";
  write("snippets.json", broken);
  m->load();
  // A failed load leaves the list empty. Saving from that state would replace the user's phrases
  // with the one new entry, which the check on the file's text below rules out.
  EXPECT_TRUE(m->phrases->empty());
  type(u"otsu", u"お疲れさま");
  form->addOrUpdate();
  EXPECT_EQ(read("snippets.json"), broken);
  EXPECT_TRUE(m->errorMessage.get());
}

TEST_F(PhrasesFormTest, TheBuiltInSwitchFollowsTabPhrasesAndKeepsItsValue) {
  FormSection section = form->tabSection();
  ASSERT_EQ(section.items.size(), 3u);
  // Refers into the section, so the section must stay alive. The toggle's condition is asked again
  // at each call, so it follows the first switch without a new section.
  const auto& builtIn = std::get<SettingToggle>(section.items[1]);
  std::get<SettingToggle>(section.items[0]).setOn(false);
  EXPECT_FALSE(builtIn.isEnabled());
  EXPECT_TRUE(builtIn.isOn());
  EXPECT_EQ(config()["TabPhrases"], false);
  // Turning off the first switch only disables this one. Its own value is never assigned, so no
  // key is written for it.
  EXPECT_FALSE(config().contains("TabBuiltInPhrases"));
  std::get<SettingToggle>(section.items[0]).setOn(true);
  EXPECT_TRUE(builtIn.isEnabled());
  EXPECT_EQ(form->builtInsTitle(), "既定の定型文 (1)");
}

}  // namespace
}  // namespace norvanta
