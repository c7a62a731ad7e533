// An import through the coordinator with the bundled core: the words land in userdict.txt, the
// change notification recreates the controller's session, and typing the reading offers the word.
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/BundledCoreTestSupport.h"
#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

class ImportEndToEndTest : public testing::ControllerBench {
 protected:
  const NativeCore& core() override { return testing::bundledCore(); }

  // What the marked text and the candidate panel offer after the reading and Space (twice).
  std::vector<std::u16string> offered(const std::string& romaji) {
    type(romaji);
    std::vector<std::u16string> seen{client.markedText().text};
    press(49, u" ");
    seen.push_back(client.markedText().text);
    press(49, u" ");
    seen.push_back(client.markedText().text);
    for (const auto& c : panel.candidates()) seen.push_back(c);
    press(53, u"\x1B");  // Escape: back to nothing composed
    press(53, u"\x1B");
    client.setDocument(u"");
    return seen;
  }
};

TEST_F(ImportEndToEndTest, ImportedWordIsOfferedAfterTheChangeNotification) {
  ASSERT_TRUE(core().isLoaded());
  const fs::path data = core().dataDirectory().value_or("");
  ASSERT_FALSE(data.empty());
  const fs::path userdict = data / "userdict.txt";
  std::error_code ignored;
  fs::remove(userdict, ignored);
  const std::u16string word = u"野留晩多輪";
  const auto before = offered("norubantawa");
  ASSERT_EQ(std::find(before.begin(), before.end(), word), before.end());

  SettingsModel::Setup setup;
  setup.dataDirectory = data;
  setup.core = SettingsCoreLink::of(core());
  setup.bus = &bus;
  platform::FakeWorkspace workspace;
  setup.workspace = &workspace;
  SettingsModel model(std::move(setup));
  platform::FakeUserDefaults defaults;
  ImportCoordinator::Services services;
  services.model = &model;
  services.defaults = &defaults;
  services.mainQueue = &queue;
  services.core = ImportCoreLink::of(core());
  services.home = dataDir;
  ImportCoordinator coordinator(std::move(services));

  testing::writeFile(dataDir / "export.txt", "!Microsoft IME Dictionary Tool\nのるばんたわ\t野留晩多輪\t名詞\n");
  auto preview = coordinator.preview(ImportSource::file, dataDir / "export.txt");
  ASSERT_TRUE(std::holds_alternative<ImportPreview>(preview));
  EXPECT_EQ(std::get<ImportPreview>(preview).newCount, 1);
  coordinator.performImport(std::get<ImportPreview>(preview));
  const std::string text = testing::readFile(userdict);
  EXPECT_NE(text.find("のるばんたわ\t野留晩多輪\n"), std::string::npos) << text;

  queue.runDue();  // the notification reaches the controller on the main queue
  const auto after = offered("norubantawa");
  EXPECT_NE(std::find(after.begin(), after.end(), word), after.end());
  fs::remove(userdict, ignored);
}

}  // namespace
}  // namespace norvanta
