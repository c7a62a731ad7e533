/*
 * Checks the key readers on a fake bundle whose dictionary the tests fill themselves. The
 * functions that take a bundle are used, not the cached members, so a changed key takes effect on
 * the next call.
 */
#include "NorvantaIME/Runtime/BundleSettings.h"

#include <gtest/gtest.h>

namespace norvanta {
namespace {

using platform::FakeBundle;
using platform::InfoValue;

TEST(BundleSettingsTest, ConnectionNameAndUpdatesFallBackOnMissingOrMalformedKeys) {
  FakeBundle bundle;
  EXPECT_EQ(connectionName(bundle), "Norvanta_Connection");
  EXPECT_TRUE(updatesEnabled(bundle));
  // Both keys are present but of the wrong type, a number and a text. The text "NO" is not read as
  // false.
  bundle.info["InputMethodConnectionName"] = InfoValue(int64_t{3});
  bundle.info["QRLUpdatesEnabled"] = InfoValue(std::string("NO"));
  EXPECT_EQ(connectionName(bundle), "Norvanta_Connection");
  EXPECT_TRUE(updatesEnabled(bundle));  // not a boolean: counts as true
  bundle.info["InputMethodConnectionName"] = InfoValue(std::string("Other_Connection"));
  bundle.info["QRLUpdatesEnabled"] = InfoValue(false);
  EXPECT_EQ(connectionName(bundle), "Other_Connection");
  EXPECT_FALSE(updatesEnabled(bundle));
}

TEST(BundleSettingsTest, OnlyRealUrlsAreTaken) {
  struct Case {
    // An empty optional leaves the key out of the bundle altogether.
    std::optional<InfoValue> value;
    std::optional<std::string> url;
  };
  for (const Case& c : {Case{std::nullopt, std::nullopt}, Case{InfoValue(std::string()), std::nullopt},
                        Case{InfoValue(true), std::nullopt}, Case{InfoValue(std::string("not a url")), std::nullopt},
                        Case{InfoValue(std::string("example.com/x")), std::nullopt},
                        Case{InfoValue(std::string("https:")), std::nullopt},
                        Case{InfoValue(std::string("https://norvanta.dev/report")), "https://norvanta.dev/report"},
                        Case{InfoValue(std::string("mailto:help@norvanta.dev")), "mailto:help@norvanta.dev"}}) {
    FakeBundle bundle;
    if (c.value) bundle.info["QRLSupportURL"] = *c.value;
    EXPECT_EQ(supportURL(bundle), c.url);
    // Only the support key is ever set, so this would catch the two keys being mixed up.
    EXPECT_EQ(sourceURL(bundle), std::nullopt);
  }
}

}  // namespace
}  // namespace norvanta
