// Installs a fresh fake model runtime for one test and puts the placeholder back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "KanaKanjiEngine/Neural/Tulm.h"
#include "KanaKanjiEngine/Neural/testdata/FakeModelRuntime.h"

namespace kanakanji {

class FakeRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedTulmCache::resetForTesting();
    fake = std::make_shared<FakeModelRuntime>();
    fake->loadablePaths = {"/models/a.gguf", "/models/b.gguf"};
    installModelRuntime(fake);
  }
  void TearDown() override {
    SharedTulmCache::resetForTesting();
    installModelRuntime(nullptr);
  }
  std::shared_ptr<FakeModelRuntime> fake;
};

}  // namespace kanakanji
