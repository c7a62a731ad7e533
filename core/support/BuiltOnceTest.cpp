/*
 * Checks that a value, or the failure to build it, is made once and then handed to later callers,
 * by counting how often each build lambda runs.
 */
#include "core/support/BuiltOnce.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vastrel {
namespace {

int builds = 0;
int failedBuilds = 0;

// Both calls in the test pass through this one lambda, so they share one holder and get the same
// address.
const std::string& Greeting() {
  return BuiltOnce<std::string>([] {
    ++builds;
    return std::make_unique<std::string>("hello");
  });
}

const std::string& Broken() {
  return BuiltOnce<std::string>([]() -> std::unique_ptr<std::string> {
    ++failedBuilds;
    throw std::runtime_error("list unreadable");
  });
}

TEST(BuiltOnceTest, BuildsOnceAndHandsOutTheSameValue) {
  const std::string& first = Greeting();
  const std::string& second = Greeting();
  EXPECT_EQ(first, "hello");
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(builds, 1);
}

TEST(BuiltOnceTest, AFailedBuildIsRethrownToEveryCallerWithoutRebuilding) {
  for (int i = 0; i < 3; ++i) {
    try {
      Broken();
      ADD_FAILURE() << "no exception on call " << i;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "list unreadable");
    }
  }
  // Three calls, one build: the last two rethrow the stored exception.
  EXPECT_EQ(failedBuilds, 1);
}

}  // namespace
}  // namespace vastrel
