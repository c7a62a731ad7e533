/*
 * Runs the what's-new check, prompt and tutorial against fake defaults, windows, log and clock, so
 * the six-second wait passes without real time. The fixture's start() plays one program start: it
 * builds a fresh guide, runs the launch check and moves the queue on by the prompt's delay. What
 * one start leaves for the next travels through the fake defaults, and tests compare those keys
 * after an answer or a close. The surfaces report their closing back to the guide, as a real
 * window would. Prompt texts, tutorial navigation and key caps are tested without the fixture, on
 * plain values.
 */
#include "NorvantaIME/Guidance/WhatsNewGuide.h"

#include <gtest/gtest.h>

#include <regex>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

// Title, summary and the single step are filler; the tests tell entries apart by id and select
// them by version. The symbol stays unset, which the fallback to "sparkles" relies on.
WhatsNewEntry newsItem(const std::string& id, const std::string& version) {
  WhatsNewEntry e;
  e.id = id;
  e.version = version;
  e.title = "title " + id;
  e.summary = "summary";
  e.steps = {"step"};
  return e;
}

// Reduces a list to its ids in order, so one comparison checks both the selection and the
// newest-first sorting.
std::vector<std::string> entryIds(const std::vector<WhatsNewEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

// A window without a toolkit. Its visibility lives in the shared fake window list rather than in
// the object, so the guide's window services and the test see the same state. The constructor adds
// the entry, so a surface must be made after the list was last cleared; otherwise at() throws.
class SimpleSurface final : public GuideSurface {
 public:
  SimpleSurface(platform::FakeWindowList& list, uint64_t id, std::function<void()> closed)
      : list_(list), id_(id), closed_(std::move(closed)) {
    list_.list.push_back({id, false, true, false});
  }
  bool isVisible() const override { return at().visible; }
  void center() override { ++centred; }
  void bringToFront() override {
    at().visible = true;
    ++fronts;
  }
  // Visibility drops before the callback runs, so the guide's will-close handler already finds
  // this window hidden in the list. The callback is synchronous: whatever the guide does on
  // closing is finished when closeWindow returns.
  void closeWindow() override {
    at().visible = false;
    closed_();
  }
  uint64_t windowId() const override { return id_; }
  int centred = 0, fronts = 0;

 private:
  // Can hand out a mutable entry from a const method because list_ is a reference. The entry is
  // looked up by id on each call instead of being kept as a pointer, since a push_back for the
  // second window may move the vector's elements.
  platform::WindowState& at() const {
    for (auto& w : list_.list) {
      if (w.id == id_) return w;
    }
    throw std::logic_error("no window");
  }
  platform::FakeWindowList& list_;
  uint64_t id_;
  std::function<void()> closed_;
};

class WhatsNewGuideTest : public ::testing::Test {
 protected:
  WhatsNewGuideTest() : queue(clock) {}
  // Replaces the previous guide, so references from an earlier call dangle afterwards. The service
  // lambdas read the fixture's members when they are called, which lets a test change version,
  // today or packaged after the guide exists.
  WhatsNewGuide& guide() {
    WhatsNewGuide::Services s;
    s.defaults = &defaults;
    s.mainQueue = &queue;
    s.log = &log;
    s.own.windows = &windows;
    s.packagedEntries = [this] { return packaged; };
    s.appVersion = [this] { return version; };
    s.today = [this] { return today; };
    guide_ = std::make_unique<WhatsNewGuide>(std::move(s));
    guide_->setPromptSurfaceMaker([this](WhatsNewGuide& g) -> GuideSurface* {
      // The surface holds a reference to the guide that made it. It must not be closed after
      // guide() has built another one, which is why start() drops both surfaces first.
      prompt_ = std::make_unique<SimpleSurface>(windows, 1, [&g] { g.promptWillClose(); });
      return prompt_.get();
    });
    guide_->setTutorialSurfaceMaker([this](WhatsNewGuide& g) -> GuideSurface* {
      tutorial_ = std::make_unique<SimpleSurface>(windows, 2, [&g] { g.tutorialWillClose(); });
      return tutorial_.get();
    });
    return *guide_;
  }
  // The launch check of one start, then the 6 s the prompt waits.
  void start(bool existingUser) {
    // Order matters: the old surfaces go before their list entries and before guide() destroys the
    // guide they refer to. Resetting the policy keeps a previous start from deciding the policy
    // checks of this one.
    prompt_.reset();
    tutorial_.reset();
    windows.list.clear();
    windows.policy = platform::ActivationPolicy::prohibited;
    guide().checkAtLaunch(existingUser);
    // 5999 ms and then 1 ms add up to kWhatsNewPromptDelay. Looking between the two steps catches
    // a prompt that comes too early, and looking after them one that comes too late.
    queue.runFor(std::chrono::milliseconds(5999));
    promptBefore6s = prompt_ != nullptr && prompt_->fronts > 0;
    queue.runFor(std::chrono::milliseconds(1));
  }
  // Counts being brought to the front, not mere existence, so a surface that was made but not
  // shown is no prompt. It stays true after the prompt has closed.
  bool prompted() const { return prompt_ != nullptr && prompt_->fronts > 0; }
  // An absent key gives nullopt, which lets the tables tell "not written" from a written value.
  std::optional<nlohmann::json> value(const char* key) const {
    auto it = defaults.values.find(key);
    if (it == defaults.values.end()) return std::nullopt;
    return it->second;
  }

  // Declaration order is needed here: the queue is constructed from the clock, and the guide,
  // declared after the services it points to, is destroyed before them.
  platform::FakeClock clock;
  platform::MainQueue queue;
  platform::FakeUserDefaults defaults;
  platform::FakeSystemLog log;
  platform::FakeWindowList windows;
  // Oldest first, while the tests expect newest first, so the sorting is exercised. "next" is no
  // version number, and its entry "n" is in none of the expected lists.
  std::vector<WhatsNewEntry> packaged = {newsItem("a", "0.1.5"), newsItem("n", "next"), newsItem("b", "0.1.6"),
                                         newsItem("c", "0.1.7")};
  std::string version = "0.1.7";
  std::string today = "2026-12-19";
  bool promptBefore6s = false;
  std::unique_ptr<WhatsNewGuide> guide_;
  std::unique_ptr<SimpleSurface> prompt_, tutorial_;
};

// Each row sets the three defaults, runs one start and compares what is stored and offered
// afterwards. A `none` in an "after" column means the key must be absent.
TEST_F(WhatsNewGuideTest, TheLaunchOutcomes) {
  using Json = std::optional<nlohmann::json>;
  struct Row {
    const char* what;
    Json lastSeen, disabled, snoozed;
    bool existingUser;
    std::string running;
    Json lastSeenAfter, snoozedAfter;
    std::vector<std::string> prompt;
  };
  const Json none;
  // The rows also fix the precedence of the checks. With 0.1.7 last seen, 0.1.8 running and a
  // postponement of today, there is no news, so 0.1.8 is stored and the postponement dropped;
  // being postponed matters only when there is something to offer. From 0.1.5 to 0.1.7 the offer
  // is "c", "b": the last-seen version itself is excluded, the running one included. Showing the
  // prompt writes nothing; that is left to the answer.
  const std::vector<Row> rows = {
      {"a new user sees no news of the installed version", none, none, Json("2026-12-18"), false, "0.1.7",
       Json("0.1.7"), none, {}},
      {"an existing user without a last-seen version", none, none, none, true, "0.1.6", none, none, {"b", "a"}},
      {"... whose version is 0.1.4: nothing written", none, none, none, true, "0.1.4", none, none, {}},
      {"the same version as last seen", Json("0.1.7"), none, none, true, "0.1.7", Json("0.1.7"), none, {}},
      {"a downgrade", Json("0.1.7"), none, none, true, "0.1.6", Json("0.1.7"), none, {}},
      {"a running version that does not parse", Json("0.1.5"), none, none, true, "beta", Json("0.1.5"), none, {}},
      {"nothing new up to the running version", Json("0.1.7"), none, Json("2026-12-19"), true, "0.1.8",
       Json("0.1.8"), none, {}},
      {"the offer switched off", Json("0.1.5"), Json(true), none, true, "0.1.7", Json("0.1.7"), none, {}},
      {"postponed today", Json("0.1.5"), none, Json("2026-12-19"), true, "0.1.7", Json("0.1.5"),
       Json("2026-12-19"), {}},
      {"postponed on another day", Json("0.1.5"), none, Json("2026-12-18"), true, "0.1.7", Json("0.1.5"),
       Json("2026-12-18"), {"c", "b"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    defaults.values.clear();
    prompt_.reset();
    if (row.lastSeen) defaults.values[kWhatsNewLastSeenVersionKey] = *row.lastSeen;
    if (row.disabled) defaults.values[kWhatsNewPromptDisabledKey] = *row.disabled;
    if (row.snoozed) defaults.values[kWhatsNewSnoozedDayKey] = *row.snoozed;
    version = row.running;
    start(row.existingUser);
    EXPECT_EQ(value(kWhatsNewLastSeenVersionKey), row.lastSeenAfter);
    EXPECT_EQ(value(kWhatsNewSnoozedDayKey), row.snoozedAfter);
    EXPECT_FALSE(promptBefore6s);
    EXPECT_EQ(prompted(), !row.prompt.empty());
    if (prompted()) {
      EXPECT_EQ(entryIds(guide_->prompt().entries), row.prompt);
      EXPECT_EQ(guide_->prompt().version, row.running);
    }
  }
}

// Every start() builds a new guide, so the postponement can survive through the defaults alone.
// あとで leaves the last-seen version at 0.1.5, and so the next day brings the same two entries.
TEST_F(WhatsNewGuideTest, ASnoozedDayHoldsTheSameNewsUntilTheNextDay) {
  defaults.values[kWhatsNewLastSeenVersionKey] = "0.1.5";
  start(true);
  ASSERT_TRUE(prompted());
  guide_->answerLater();
  EXPECT_EQ(value(kWhatsNewSnoozedDayKey), nlohmann::json("2026-12-19"));
  // With the prompt closed and no tutorial open, the application goes back to the policy it had
  // before the prompt.
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::prohibited);
  start(true);
  EXPECT_FALSE(prompted());
  today = "2026-12-20";
  start(true);
  ASSERT_TRUE(prompted());
  EXPECT_EQ(entryIds(guide_->prompt().entries), (std::vector<std::string>{"c", "b"}));
}

TEST_F(WhatsNewGuideTest, TheAnswersAndTheirDefaults) {
  using Json = std::optional<nlohmann::json>;
  struct Row {
    const char* what;
    std::function<void(WhatsNewGuide&)> answer;
    Json lastSeen, disabled, snoozed;
    bool tutorial;
  };
  const Json none;
  const std::vector<Row> rows = {
      {"今後は聞かない", [](auto& g) { g.answerNever(); }, Json("0.1.7"), Json(true), none, false},
      {"あとで", [](auto& g) { g.answerLater(); }, Json("0.1.5"), none, Json("2026-12-19"), false},
      {"Escape is あとで", [](auto& g) { g.promptKey(GuideKey::back); }, Json("0.1.5"), none, Json("2026-12-19"),
       false},
      {"the close button postpones", [](auto&) {}, Json("0.1.5"), none, Json("2026-12-19"), false},
      {"見る", [](auto& g) { g.answerShow(); }, Json("0.1.7"), none, none, true},
      {"Return is 見る", [](auto& g) { g.promptKey(GuideKey::defaultAction); }, Json("0.1.7"), none, none, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    defaults.values.clear();
    defaults.values[kWhatsNewLastSeenVersionKey] = "0.1.5";
    // A postponement of another day: replaced by あとで, forgotten by 見る and 今後は聞かない.
    defaults.values[kWhatsNewSnoozedDayKey] = "2026-12-01";
    start(true);
    ASSERT_TRUE(prompted());
    row.answer(*guide_);
    // The close button, when no answer closed the prompt.
    if (prompt_->isVisible()) prompt_->closeWindow();
    // The prompt has closed by now in every row, so promptWillClose has run too. The absent
    // snoozed day after 見る and 今後は聞かない shows that a close following an answer is not taken for a
    // postponement.
    EXPECT_EQ(value(kWhatsNewLastSeenVersionKey), row.lastSeen);
    EXPECT_EQ(value(kWhatsNewPromptDisabledKey), row.disabled);
    EXPECT_EQ(value(kWhatsNewSnoozedDayKey), row.snoozed);
    EXPECT_EQ(tutorial_ != nullptr && tutorial_->isVisible(), row.tutorial);
    if (row.tutorial) {
      // The tutorial opens on the newest entry and keeps the application in front.
      EXPECT_EQ(guide_->tutorial().current()->id, "c");
      EXPECT_EQ(windows.policy, platform::ActivationPolicy::accessory);
    } else {
      EXPECT_EQ(windows.policy, platform::ActivationPolicy::prohibited);
    }
  }
}

TEST(WhatsNewPromptModelTest, HeadingLineAndAtMostFourEntries) {
  WhatsNewPromptModel model{"0.2.0", {}};
  // Five entries are one more than kPromptListedEntries: ids 0 to 3 are listed and 5 - 4 = 1 goes
  // into the "more" line. Removing one reaches the limit exactly, where that line must vanish.
  for (int i = 0; i < 5; ++i) model.entries.push_back(newsItem(std::to_string(i), "0.2.0"));
  model.entries[1].symbol = "keyboard";
  EXPECT_EQ(model.heading(), "Norvanta が 0.2.0 になりました");
  EXPECT_EQ(model.line(), "新しい使い方が 5 つあります。チュートリアルを見ますか？");
  EXPECT_EQ(entryIds(model.listed()), (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(model.more(), "ほか 1 つ");
  EXPECT_EQ(whatsNewSymbol(model.entries[0]), "sparkles");
  EXPECT_EQ(whatsNewSymbol(model.entries[1]), "keyboard");
  model.entries.pop_back();
  EXPECT_EQ(model.listed().size(), 4u);
  EXPECT_EQ(model.more(), std::nullopt);
}

TEST(WhatsNewTutorialNavigatorTest, TheBarByNumberOfEntries) {
  struct Row {
    int entries;
    WhatsNewTutorialNavigator::Indicator indicator;
    std::string counter;
    const char* primary;
  };
  using I = WhatsNewTutorialNavigator::Indicator;
  // The rows sit on the limits: dots run from 2 to kMaxDots = 12 entries, and 13 switches to the
  // counter. The counter text is page + 1 over the size, so an empty list gives "1 / 0"; it has no
  // indicator to show it in. For the button, 0 + 1 >= size holds with 0 or 1 entries, giving 完了,
  // and fails from 2 on.
  const std::vector<Row> rows = {{0, I::none, "1 / 0", "完了"},
                                 {1, I::none, "1 / 1", "完了"},
                                 {2, I::dots, "1 / 2", "次へ"},
                                 {12, I::dots, "1 / 12", "次へ"},
                                 {13, I::counter, "1 / 13", "次へ"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entries);
    WhatsNewTutorialNavigator nav;
    std::vector<WhatsNewEntry> list;
    for (int i = 0; i < row.entries; ++i) list.push_back(newsItem(std::to_string(i), "0.1.5"));
    nav.reset(list);
    EXPECT_EQ(nav.indicator(), row.indicator);
    EXPECT_EQ(nav.counterText(), row.counter);
    EXPECT_STREQ(nav.primaryTitle(), row.primary);
    EXPECT_FALSE(nav.showsBack());
    EXPECT_EQ(nav.current() == nullptr, row.entries == 0);
  }
}

TEST(WhatsNewTutorialNavigatorTest, PagesKeysAndTheirEnds) {
  WhatsNewTutorialNavigator nav;
  nav.reset({newsItem("x", "0.1.6"), newsItem("y", "0.1.5")});
  // Command+Left on the first page does nothing; so do the current page and pages outside.
  for (int target : {0, -1, 2}) nav.go(target);
  EXPECT_FALSE(nav.key(GuideKey::back));
  EXPECT_EQ(nav.page(), 0);
  // Taken as a starting point, so the later check does not depend on what reset() does to the
  // count.
  const int changes = nav.changes();
  // False because Return turned the page here; true is kept for the request to finish.
  EXPECT_FALSE(nav.key(GuideKey::defaultAction));
  EXPECT_EQ(nav.page(), 1);
  EXPECT_TRUE(nav.forward());
  EXPECT_TRUE(nav.showsBack());
  EXPECT_STREQ(nav.primaryTitle(), "完了");
  // Return on the last page finishes.
  EXPECT_TRUE(nav.key(GuideKey::defaultAction));
  EXPECT_EQ(nav.page(), 1);
  nav.key(GuideKey::back);
  EXPECT_EQ(nav.page(), 0);
  EXPECT_FALSE(nav.forward());
  // One step forward and one back. The Return that asked to finish in between left the page alone
  // and so did not count.
  EXPECT_EQ(nav.changes(), changes + 2);
  // A new list starts again on its first page.
  nav.go(1);
  // The new list has one entry while the page is 1, so keeping the page would leave it outside the
  // list.
  nav.reset({newsItem("z", "0.1.7")});
  EXPECT_EQ(nav.page(), 0);
  EXPECT_TRUE(nav.forward());
}

TEST(WhatsNewTutorialPageTest, KeyCapsBadgeAndTryLine) {
  // The separator is " + " with its blanks. "Control+Space" contains none and stays a single cap.
  const std::vector<std::pair<std::string, std::vector<std::string>>> caps = {
      {"Control + Shift + Space", {"Control", "Shift", "Space"}},
      {"Control+Space", {"Control+Space"}},
      {"Tab", {"Tab"}},
  };
  for (const auto& [keys, expected] : caps) EXPECT_EQ(keyCaps(keys), expected) << keys;
  EXPECT_EQ(whatsnew_page::badge(newsItem("a", "0.1.6")), "0.1.6 の新機能");
  EXPECT_STREQ(whatsnew_page::kEmpty, "新しい機能の案内はありません");
  EXPECT_STREQ(whatsnew_page::kTryLead, "試してみる: メモなどのアプリで");
  EXPECT_STREQ(whatsnew_page::kTryAlone, "と打ってみてください");
  EXPECT_STREQ(whatsnew_page::kTryThenKeys, "と打って");
}

TEST_F(WhatsNewGuideTest, TheMenuItemShowsEveryEntryUpToTheRunningVersionAndWritesNothing) {
  version = "0.1.6";
  WhatsNewGuide& g = guide();
  g.showAllEntries();
  ASSERT_TRUE(tutorial_);
  // "c" is from 0.1.7, later than the running 0.1.6, and is left out. "a" and "b" appear although
  // no last-seen version is stored, since the menu does not ask what was seen.
  EXPECT_EQ(entryIds(g.tutorial().entries()), (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(defaults.values.empty());
  EXPECT_EQ(tutorial_->centred, 1);
  // Opening it again while it shows restarts on the first page and leaves the window in place.
  g.tutorial().go(1);
  g.showAllEntries();
  EXPECT_EQ(g.tutorial().page(), 0);
  EXPECT_EQ(tutorial_->centred, 1);
  // An empty list still opens, with only "完了".
  packaged.clear();
  g.showAllEntries();
  EXPECT_EQ(g.tutorial().current(), nullptr);
  // With no entries the navigator counts as being on the last page, so Return asks to finish and
  // the window closes.
  g.tutorialKey(GuideKey::defaultAction);
  EXPECT_FALSE(tutorial_->isVisible());
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::prohibited);
}

TEST(WhatsNewTodayTest, TheDayKeyIsAGregorianDate) {
  // The key comes from the real clock, so the test can check its form but not its value.
  // regex_match needs the whole string to fit, which also rules out extra text around the date.
  EXPECT_TRUE(std::regex_match(whatsnew::todayKey(), std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
}

}  // namespace
}  // namespace norvanta
