// Ordinary sentences typed one after another into one document through the bundled core and the
// engine, with the learning each commit hands to the engine applied: words typed afterwards
// convert as they do in a fresh data folder, whatever the earlier sentences taught or left in the
// document around the caret.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Runtime/SelfCheck.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";

// The bundled core over a data folder of its own, loaded once per process.
const NativeCore& bundledCore() {
  static const NativeCore* core = [] {
    static const TemporaryDataDirectory data("typing-learning");
    static platform::FakeSystemLog log;
    auto* bound = new NativeCore(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", log);
    registerHostCallbacks(*bound);
    return bound;
  }();
  return *core;
}

class TypingLearningTest : public testing::ControllerBench {
 protected:
  const NativeCore& core() override { return bundledCore(); }

  void SetUp() override {
    if (!fs::exists(kDictionary / "louds" / "charID.chid")) GTEST_SKIP() << "no system dictionary in the bundle";
    ASSERT_TRUE(bundledCore().isLoaded()) << "libVastrelNative could not be loaded";
    NorvantaConverter::Setup setup;
    setup.dictionary = std::make_shared<kanakanji::DicdataStore>(kDictionary);
    setup.dataDirectory = engineData.path();
    setup.version = u"0.2.0";
    setup.mainQueue = &queue;
    setup.secureInput = &secure;
    converter = std::make_unique<NorvantaConverter>(std::move(setup));
    HostCallbackServices services;
    services.conversion = converter.get();
    services.mainQueue = &queue;
    installHostCallbackServices(services);
    ControllerBench::SetUp();
  }
  void TearDown() override {
    ControllerBench::TearDown();
    installHostCallbackServices({});
  }

  // Types the letters, converts with Space, commits with Return; the text the commit added.
  std::u16string typeAndCommit(const std::string& letters) {
    const size_t before = client.document().size();
    type(letters);
    press(49, u" ");
    press(36, u"\r");
    return client.document().substr(std::min(before, client.document().size()));
  }

  // The core hands its learning to a worker, which posts it to the main queue; bounded, since a
  // commit that teaches nothing would otherwise wait for ever.
  bool engineLearnt() {
    for (int i = 0; i < 5000; ++i) {
      queue.runDue();
      if (converter->learningDirty()) {
        converter->flushLearning();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  TemporaryDataDirectory engineData{"typing-learning-engine"};
  std::unique_ptr<NorvantaConverter> converter;
};

TEST_F(TypingLearningTest, OrdinarySentencesLeaveLaterUnrelatedConversionsAlone) {
  // Each sentence holds a cue of a homophone rule (駅 for 着く, 川 for 橋, 夏 for 暑い, 桜 for 花)
  // and teaches the engine its clauses.
  const char* sentences[] = {"ekinitsukimashita", "kawanohashiwowatarimashita", "natsuhaatsuidesu",
                             "sakuranohanagasakimashita"};
  // Words that begin with those rules' readings and are other words.
  const struct {
    const char* typed;
    std::u16string_view expected;
  } later[] = {
      {"tsukurimasu", u"作ります"}, {"tsukuru", u"作る"},         {"hashirimasu", u"走ります"},
      {"hanareru", u"離れる"}, {"atsumarimasu", u"集まります"},
  };
  for (const auto& word : later) {
    ASSERT_EQ(typeAndCommit(word.typed), word.expected) << word.typed << " in a fresh data folder";
  }
  // After each sentence, while its cue is still in the text before the caret.
  for (const char* sentence : sentences) {
    const std::u16string committed = typeAndCommit(sentence);
    ASSERT_FALSE(committed.empty()) << sentence;
    ASSERT_TRUE(engineLearnt()) << "the engine learnt nothing from " << sentence;
    for (const auto& word : later) {
      EXPECT_EQ(typeAndCommit(word.typed), word.expected)
          << word.typed << " after " << platform::utf16ToUtf8(committed);
    }
  }
}

}  // namespace
}  // namespace norvanta
