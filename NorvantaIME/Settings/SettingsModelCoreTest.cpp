// The settings model with the real core library: what the model writes is what the core's
// next session does.
#include <gtest/gtest.h>

#include <algorithm>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/PrivateCore.h"
#include "platform/NotificationBus.h"
#include "platform/Workspace.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

using testing::PrivateCore;
using testing::typeLetters;

class SettingsModelCoreTest : public ::testing::Test {
 protected:
  SettingsModelCoreTest() {
    SettingsModel::Setup setup;
    setup.dataDirectory = SettingsModel::dataDirectoryURL(bundled.core());
    setup.core = SettingsCoreLink::of(bundled.core());
    setup.bus = &bus;
    setup.workspace = &workspace;
    model = std::make_unique<SettingsModel>(std::move(setup));
  }

  PrivateCore bundled;
  platform::InProcessNotificationBus bus;
  platform::FakeWorkspace workspace;
  std::unique_ptr<SettingsModel> model;
};

TEST_F(SettingsModelCoreTest, SwitchingTheInputMethodOffLetsTheNextSessionPassEveryKey) {
  ASSERT_TRUE(bundled.core().isLoaded());
  EXPECT_EQ(model->dataDirectory(), bundled.data());
  SessionHandle before = bundled.core().createSession();
  const auto composed = typeLetters(bundled.core(), before, "a");
  // Destroyed before the assertions, since a failing ASSERT returns at once and would leave the
  // session open.
  bundled.core().destroySession(before);
  ASSERT_TRUE(composed);
  ASSERT_TRUE(composed->consumed) << "the core composes typed letters while on";

  // The assignment alone saves config.json, so no explicit save() is needed before the next
  // session is made.
  model->enabled = false;
  EXPECT_FALSE(model->errorMessage.get());
  SessionHandle after = bundled.core().createSession();
  const auto passed = typeLetters(bundled.core(), after, "a");
  bundled.core().destroySession(after);
  ASSERT_TRUE(passed);
  EXPECT_FALSE(passed->consumed);

  model->enabled = true;
  SessionHandle again = bundled.core().createSession();
  EXPECT_TRUE(typeLetters(bundled.core(), again, "a")->consumed);
  bundled.core().destroySession(again);
}

TEST_F(SettingsModelCoreTest, AWordAddedToTheUserDictionaryIsACandidateOfTheSessionMadeAfterTheNotice) {
  ASSERT_TRUE(bundled.core().isLoaded());
  // As every input controller does: a new session when the dictionaries change.
  SessionHandle session = bundled.core().createSession();
  // The callback captures session by reference, so after the notice candidatesOf types into the
  // new session without being told.
  const auto token = bus.addObserver(platform::kUserDictionaryChanged, nullptr, [&] {
    bundled.core().commit(session);
    bundled.core().destroySession(session);
    session = bundled.core().createSession();
  });
  auto candidatesOf = [&](std::string_view romaji) {
    typeLetters(bundled.core(), session, romaji);
    const auto converted = typeLetters(bundled.core(), session, " ");
    std::vector<std::u16string> candidates;
    if (converted && converted->view) candidates = converted->view->candidates;
    bundled.core().commit(session);
    return candidates;
  };
  const std::u16string word = u"喵布屋";
  const auto before = candidatesOf("nyanpuya");
  // The word must be absent at first; otherwise finding it later would prove nothing about the
  // save.
  ASSERT_EQ(std::find(before.begin(), before.end(), word), before.end());

  // Adding changes only the model's list; it is saveUserWords that writes the file and posts the
  // notice that replaces the session.
  ASSERT_TRUE(model->addUserWord(u"にゃんぷや", word));
  ASSERT_TRUE(model->saveUserWords());
  const auto candidates = candidatesOf("nyanpuya");
  EXPECT_NE(std::find(candidates.begin(), candidates.end(), word), candidates.end());
  // The observer refers to local variables of this test, so it has to go before they do.
  bus.removeObserver(token);
  bundled.core().destroySession(session);
}

}  // namespace
}  // namespace norvanta
