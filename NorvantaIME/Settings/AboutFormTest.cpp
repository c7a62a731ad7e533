// The about tab: the version line from the bundle, the source location, the what's-new switch
// over "WhatsNewPromptDisabled" and the tutorial button that records nothing.
#include "NorvantaIME/Settings/AboutForm.h"

#include <gtest/gtest.h>

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

// The id tells entries apart in the checks, and the version decides whether one is shown.
WhatsNewEntry entry(const std::string& id, const std::string& version) {
  WhatsNewEntry e;
  e.id = id;
  e.version = version;
  e.title = id;
  return e;
}

// Holds the fakes and records what was shown. The services point into the bench, so it must
// outlive the forms it makes and must not move.
struct AboutBench {
  platform::FakeBundle bundle;
  platform::FakeUserDefaults defaults;
  std::vector<std::vector<WhatsNewEntry>> shown;
  std::vector<WhatsNewEntry> packaged;

  // Each call makes a new form over the same fakes, as a reopened window would find them.
  AboutForm form() {
    AboutForm::Services s;
    s.bundle = &bundle;
    s.defaults = &defaults;
    // Reads packaged at the time of the call, so a test can change the list after the form exists.
    s.packagedEntries = [this] { return packaged; };
    s.showWhatsNew = [this](const std::vector<WhatsNewEntry>& e) { shown.push_back(e); };
    return AboutForm(std::move(s));
  }
};

TEST(AboutFormTest, TheVersionLineAndTheSourceLocationComeFromTheBundle) {
  struct Case {
    std::map<std::string, platform::InfoValue> info;
    std::string version, source;
  };
  // The first case has all values as strings. In the second the build number is an integer, which
  // is not read as a string and shows as "?", and there is no source URL. The third has a source
  // text without a colon, which the URL check refuses.
  const Case cases[] = {
      {{{"CFBundleShortVersionString", std::string("1.2.0")}, {"CFBundleVersion", std::string("45")},
        {"QRLSourceURL", std::string("https://example.org/norvanta/src")}},
       "バージョン 1.2.0 (45)", "https://example.org/norvanta/src"},
      {{{"CFBundleShortVersionString", std::string("1.2.0")}, {"CFBundleVersion", int64_t{45}}},
       "バージョン 1.2.0 (?)", AboutForm::kSourceFallback},
      {{{"QRLSourceURL", std::string("not a url")}}, "バージョン ? (?)", AboutForm::kSourceFallback},
  };
  for (const Case& c : cases) {
    AboutBench bench;
    bench.bundle.info = c.info;
    const AboutForm form = bench.form();
    EXPECT_EQ(form.versionLine(), c.version);
    EXPECT_EQ(form.sourceLocation(), c.source);
    EXPECT_NE(form.distributionNotice().find("ソースコードは " + c.source + " から入手できます。"), std::string::npos);
  }
}

TEST(AboutFormTest, TheWhatsNewSwitchStartsFromTheDefaultsAndStoresTheOpposite) {
  AboutBench bench;
  AboutForm form = bench.form();
  // Nothing is stored yet, and that counts as on.
  EXPECT_TRUE(form.whatsNewPrompt());
  form.setWhatsNewPrompt(false);
  // The key says "disabled", so switching off stores true.
  EXPECT_EQ(bench.defaults.values.at("WhatsNewPromptDisabled"), true);
  form.setWhatsNewPrompt(true);
  EXPECT_EQ(bench.defaults.values.at("WhatsNewPromptDisabled"), false);
  // Changed behind the existing form, so only a new form, which reads the defaults in its
  // constructor, can see it.
  bench.defaults.values["WhatsNewPromptDisabled"] = true;
  EXPECT_FALSE(bench.form().whatsNewPrompt());
}

TEST(AboutFormTest, TheTutorialShowsEntriesUpToThisVersionNewestFirstAndRecordsNothing) {
  AboutBench bench;
  bench.bundle.info["CFBundleShortVersionString"] = std::string("0.2.0");
  // The running version is 0.2.0, so "c" at 0.3.0 must stay out, and the rest must come back in
  // reverse order: "b", then "a".
  bench.packaged = {entry("a", "0.1.0"), entry("b", "0.2.0"), entry("c", "0.3.0")};
  AboutForm form = bench.form();
  form.showWhatsNew();
  form.showWhatsNew();
  // The second call must show the window too, which it would not if the first had marked the
  // entries as seen. ASSERT stops the test before the indexes below could run past the end.
  ASSERT_EQ(bench.shown.size(), 2u);
  ASSERT_EQ(bench.shown[0].size(), 2u);
  EXPECT_EQ(bench.shown[0][0].id, "b");
  EXPECT_EQ(bench.shown[0][1].id, "a");
  EXPECT_TRUE(bench.defaults.values.empty());
  bench.packaged.clear();
  form.showWhatsNew();
  EXPECT_TRUE(bench.shown.back().empty());  // shown even with nothing to show
}

TEST(AboutFormTest, TheCreditsBeginWithTheFiveFixedRows) {
  const auto& credits = AboutForm::credits();
  ASSERT_GE(credits.size(), 5u);
  EXPECT_EQ(credits[0].name, "Vastrel");
  EXPECT_EQ(credits[0].note, "Norvanta は Vastrel をもとに作られています。");
  EXPECT_EQ(credits[1].note, "かな漢字変換エンジン");
  EXPECT_EQ(credits[2].note, "英訳の候補・候補の意味");
  EXPECT_EQ(credits[3].note, "英単語の一覧");
  EXPECT_EQ(credits[4].name, "Unicode CLDR");
  // Covers the rows after the fixed five as well, so a new credit needs its holders and licence.
  for (const auto& c : credits) EXPECT_FALSE(c.detail.empty()) << c.name;
}

}  // namespace
}  // namespace norvanta
