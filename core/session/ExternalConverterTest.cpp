/*
 * Runs MozcConverter, HybridConverter and the core services against a fake helper script and
 * checks both the results and the exact request lines. Every test gets its own temporary profile
 * directory, which is also the channel to the script: files such as reply, learn-reply and mode
 * steer it, while requests.log and starts are read back. A control file therefore has to be
 * written before the call that should see it. Many expectations count log lines, so they depend on
 * which readings are already cached and on whether a HelperWaitLimit is alive.
 */
#include "core/session/ExternalConverter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/session/CoreServices.h"
#include "core/session/HostCallbacks.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace fs = std::filesystem;

// The script is executed straight from the source tree, so it needs its execute permission there;
// without it the converter would report a missing dependency.
const fs::path kHelper = fs::path(NORVANTA_SOURCE_DIR) / "core/session/testdata/fake-conversion-helper.sh";

class ExternalConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string
    // and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "mozc-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    profile = pattern;
  }
  void TearDown() override {
    // The converter goes before the directory, so nothing it still does while being destroyed
    // finds its profile gone.
    converter.reset();
    std::error_code ec;
    fs::remove_all(profile, ec);
  }

  // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
  // text is on disk before the next call reaches the helper.
  void Write(const std::string& name, const std::string& text) { std::ofstream(profile / name, std::ios::binary) << text; }
  // A file that does not exist gives an empty list, the same as an empty file.
  std::vector<std::string> Lines(const std::string& name) const {
    std::ifstream in(profile / name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The reference stays valid until the next Make or TearDown, since the fixture owns the
  // converter.
  MozcConverter& Make(MozcConverter::Timeouts timeouts = MozcConverter::Timeouts()) {
    converter = std::make_unique<MozcConverter>(kHelper, profile, timeouts);
    return *converter;
  }

  fs::path profile;
  std::unique_ptr<MozcConverter> converter;
};

// The same values as RecordSeparator and UnitSeparator, each a single byte in UTF-8.
const std::string RS = "\x1e", US = "\x1f";

TEST_F(ExternalConverterTest, ConvertsClausesFromRecordsAndCachesTheirCandidates) {
  // The second record has an empty reading and is skipped; empty and repeated candidates drop.
  Write("reply", "きょうは" + US + "今日は" + US + US + "京は" + US + "今日は" + RS + US + "x" + RS + "いい" + US + "良い");
  auto& mozc = Make();
  ASSERT_TRUE(mozc.IsAvailable());
  // The first candidate of each record becomes the value of its clause, so the two usable records
  // give 今日は and 良い.
  const auto clauses = mozc.ConvertClauses(u"きょうはいい", u"前");
  ASSERT_TRUE(clauses);
  EXPECT_EQ(*clauses, (std::vector<ConversionClause>{{u"きょうは", u"今日は"}, {u"いい", u"良い"}}));
  EXPECT_EQ(mozc.Candidates(u"きょうは"), (std::vector<std::u16string>{u"今日は", u"京は"}));
  EXPECT_EQ(mozc.Convert(u"きょうはいい"), u"今日は良い");
  // One convert request for the context, one for the empty context; the cached reading sent nothing.
  EXPECT_EQ(Lines("requests.log"), (std::vector<std::string>{"C\t前\tきょうはいい", "C\t\tきょうはいい"}));
  // A reading of several segments gives one joined candidate.
  EXPECT_EQ(mozc.Candidates(u"ほかの"), (std::vector<std::u16string>{u"今日は良い"}));
}

TEST_F(ExternalConverterTest, EveryFieldIsCleanedOfSeparatorsTabsAndLineBreaks) {
  // Each forbidden character turns into one space and is not dropped: the context a, LF, b, CR, c,
  // 0x1F arrives as "a b c " with the space at its end.
  auto& mozc = Make();
  mozc.ConvertClauses(u"か\tな\x1e", u"a\nb\rc\x1f");
  mozc.Learn(u"x\ty", {{u"よ\x1eみ", u"読\x1fみ"}, {u"に", u"二\n"}});
  const auto lines = Lines("requests.log");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "C\ta b c \tか な ");
  // Exactly two clause records, each with one field separator.
  EXPECT_EQ(lines[1], "L\tx y\tよ み" + US + "読 み" + RS + "に" + US + "二 ");
}

TEST_F(ExternalConverterTest, AnEmptyReplyIsRememberedUntilALearnRequest) {
  auto& mozc = Make();
  EXPECT_FALSE(mozc.ConvertClauses(u"ぬ", std::nullopt));
  EXPECT_FALSE(mozc.ConvertClauses(u"ぬ", std::nullopt));
  // The second call is answered from memory. Learn then drops that answer, because learning may
  // change the result, so the log grows by one L and one more C to three lines.
  EXPECT_EQ(Lines("requests.log").size(), 1u);
  mozc.Learn(std::nullopt, {{u"ぬ", u"奴"}});
  EXPECT_FALSE(mozc.ConvertClauses(u"ぬ", std::nullopt));
  EXPECT_EQ(Lines("requests.log").size(), 3u);
  EXPECT_TRUE(mozc.IsAvailable()) << "an empty reply is no failure";
}

TEST_F(ExternalConverterTest, EveryFifthAcknowledgedLearnRequestIsFollowedBySave) {
  auto& mozc = Make();
  const std::vector<ConversionClause> clause{{u"き", u"木"}};
  for (int i = 0; i < 4; ++i) mozc.Learn(std::nullopt, clause);
  Write("learn-reply", "NO");
  mozc.Learn(std::nullopt, clause);  // not acknowledged: does not count
  Write("learn-reply", "OK");
  mozc.Learn(std::nullopt, clause);
  // Six L lines, of which five were acknowledged, and then the S. Had the refused one counted, S
  // would stand at index 5, before the last L.
  const auto lines = Lines("requests.log");
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[5].substr(0, 1), "L");
  EXPECT_EQ(lines[6], "S");
  mozc.Learn(std::nullopt, {});
  EXPECT_EQ(Lines("requests.log").size(), 7u) << "an empty batch sends nothing";
}

TEST_F(ExternalConverterTest, AHelperThatDoesNotStartIsGivenUpAfterThreeAttempts) {
  Write("mode", "noready");
  auto& mozc = Make();
  // The same reading is asked five times, so three starts also show that a failed exchange is not
  // remembered as an empty answer. Calls four and five stop at the limit of MaxFailures.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(mozc.ConvertClauses(u"あ", std::nullopt));
  EXPECT_EQ(Lines("starts").size(), 3u);
  EXPECT_EQ(mozc.Failures(), 3);
  EXPECT_FALSE(mozc.IsAvailable());
  EXPECT_FALSE(mozc.MissingDependency());
  EXPECT_TRUE(mozc.Candidates(u"あ").empty());
}

TEST_F(ExternalConverterTest, MissingDependenciesMakeTheConverterUnavailableAtOnce) {
  Write("mode", "exit127");
  auto& mozc = Make();
  EXPECT_FALSE(mozc.Convert(u"あ"));
  EXPECT_TRUE(mozc.MissingDependency());
  EXPECT_FALSE(mozc.IsAvailable());
  EXPECT_FALSE(mozc.Convert(u"あ"));
  // One start is enough here: exit status 127 rules out further attempts without using up the
  // three failures.
  EXPECT_EQ(Lines("starts").size(), 1u);
}

TEST_F(ExternalConverterTest, AProgramThatCannotBeExecutedIsAMissingDependency) {
  const fs::path script = profile / "not-executable.sh";
  std::ofstream(script) << "#!/bin/sh\necho READY\n";
  // The file exists but has no execute permission, so IsInstalled still holds and only the attempt
  // to start it shows the problem.
  fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);
  MozcConverter mozc(script, profile);
  EXPECT_TRUE(mozc.IsInstalled());
  EXPECT_FALSE(mozc.Convert(u"あ"));
  EXPECT_TRUE(mozc.MissingDependency());

  MozcConverter missing(profile / "no-such-helper", profile);
  EXPECT_FALSE(missing.IsInstalled());
  EXPECT_FALSE(missing.IsAvailable());
  EXPECT_FALSE(missing.Convert(u"あ"));
}

TEST_F(ExternalConverterTest, ASilentHelperTimesOutAndCountsAFailure) {
  Write("mode", "silent");
  // Only the reply time-out is short. The start keeps its ten seconds, so a slow machine does not
  // turn this into a failed start.
  auto& mozc = Make({.Reply = 20, .Start = 10000, .Exit = 1000});
  EXPECT_FALSE(mozc.Convert(u"あ"));
  EXPECT_EQ(mozc.Failures(), 1);
  EXPECT_TRUE(mozc.IsAvailable());
}

TEST_F(ExternalConverterTest, AReplyResetsTheFailureCountAndDisposeQuitsTheHelper) {
  Write("mode", "noready");
  auto& mozc = Make();
  EXPECT_FALSE(mozc.Convert(u"あ"));
  EXPECT_FALSE(mozc.Convert(u"い"));
  // Two failures are one short of the limit, so the helper may still be started a third time, now
  // in a mode that answers.
  EXPECT_EQ(mozc.Failures(), 2);
  Write("mode", "");
  Write("reply", "う" + US + "宇");
  EXPECT_EQ(mozc.Convert(u"う"), u"宇");
  EXPECT_EQ(mozc.Failures(), 0);
  mozc.Dispose();
  EXPECT_EQ(Lines("requests.log").back(), "Q");
}

TEST_F(ExternalConverterTest, WarmUpStartsTheHelperBeforeTheFirstRequest) {
  Write("reply", "あ" + US + "亜");
  auto& mozc = Make();
  mozc.WarmUp();
  mozc.Dispose();  // waits for the warm-up
  // The warm-up sends a real conversion, of あ without context, so the first logged line is a C
  // request and not the Q from Dispose.
  EXPECT_EQ(Lines("requests.log").front(), "C\t\tあ");
}

// One key call asks the helper several times (the clauses, then candidates per clause).
void OneKeyCall(MozcConverter& mozc, std::chrono::milliseconds limit = std::chrono::milliseconds(MozcConverter::TimeoutMs)) {
  // Lives until the function returns, so the three requests share one limit. Their readings
  // differ, so none can be answered from another's cached result.
  const HelperWaitLimit wait(limit);
  EXPECT_FALSE(mozc.ConvertClauses(u"あ", std::nullopt));
  EXPECT_TRUE(mozc.Candidates(u"い").empty());
  EXPECT_FALSE(mozc.Convert(u"う"));
}

TEST_F(ExternalConverterTest, InsideOneKeyCallAHelperThatFailedToStartIsNotStartedAgain) {
  Write("mode", "noready");
  auto& mozc = Make();
  // Three requests, but one start and one failure: the second and third find that the start
  // already failed inside this limit.
  OneKeyCall(mozc);
  EXPECT_EQ(Lines("starts").size(), 1u);
  EXPECT_EQ(mozc.Failures(), 1);
  OneKeyCall(mozc);
  EXPECT_EQ(Lines("starts").size(), 2u) << "the next call may try again";
  EXPECT_TRUE(mozc.IsAvailable());
}

// A helper that never answers: a key call gives up when its wait is over, long before the
// start time-out, and the start goes on for the calls after it.
TEST_F(ExternalConverterTest, AKeyCallNeverWaitsForAStartPastItsLimit) {
  // In this mode the helper starts but holds back its READY until the file go appears.
  Write("mode", "held");
  Write("reply", "あ" + US + "亜");
  auto& mozc = Make({.Reply = 1500, .Start = 4000, .Exit = 1000});
  const auto before = std::chrono::steady_clock::now();
  OneKeyCall(mozc, std::chrono::milliseconds(100));
  // Half the start time-out is 2000 ms: far enough above the 100 ms limit for a slow machine, yet
  // clearly below the 4000 ms a full wait would take.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(4000) / 2)
      << "the call waited for the start time-out";
  EXPECT_EQ(Lines("starts").size(), 1u);
  EXPECT_EQ(mozc.Failures(), 0) << "a start still under way is no failure";

  Write("go", "");
  // The limit inside OneKeyCall has ended, so this one is the outermost and gives the pending
  // start a fresh reply time-out.
  const HelperWaitLimit wait;
  EXPECT_EQ(mozc.Convert(u"あ"), u"亜") << "the same helper, ready now, answers the next call";
  EXPECT_EQ(Lines("starts").size(), 1u);
}

// A converter that answers every reading with a fixed text.
class FixedConverter final : public IKanjiConverter {
 public:
  std::optional<std::u16string> Convert(std::u16string_view) override { return u"系"; }
  std::optional<std::vector<ConversionClause>> ConvertClauses(std::u16string_view r,
                                                              const std::optional<std::u16string>&) override {
    // One clause spans the whole reading, so 系 in a result shows that it came from this converter.
    return std::vector<ConversionClause>{{std::u16string(r), u"系"}};
  }
};

TEST_F(ExternalConverterTest, HybridChoosesByEngineAndFallsBackWhenTheHelperIsOut) {
  Write("reply", "か" + US + "蚊" + US + "課");
  auto mozc = std::make_shared<MozcConverter>(kHelper, profile);
  auto engine = ConversionEngine::Hybrid;
  // The engine is captured by reference and asked for again on later calls, so assigning to the
  // local variable switches the existing converter.
  HybridConverter hybrid([&] { return engine; }, mozc, std::make_shared<FixedConverter>(),
                         [](std::u16string_view) { return std::vector<std::u16string>{u"課", u"化"}; });
  EXPECT_EQ(hybrid.Convert(u"か"), u"蚊");
  // The helper's candidates come first and the other source adds what is new: 蚊, 課 and then 化,
  // with the second 課 dropped.
  EXPECT_EQ(hybrid.Candidates(u"か"), (std::vector<std::u16string>{u"蚊", u"課", u"化"}));
  engine = ConversionEngine::Mozc;
  EXPECT_EQ(hybrid.Candidates(u"か"), (std::vector<std::u16string>{u"蚊", u"課"}));
  engine = ConversionEngine::System;
  EXPECT_EQ(hybrid.Convert(u"か"), u"系");
  EXPECT_EQ(hybrid.Candidates(u"か"), (std::vector<std::u16string>{u"課", u"化"}));

  // With the helper out of use even the Mozc engine converts and lists through the other one.
  auto missing = std::make_shared<MozcConverter>(profile / "absent", profile);
  engine = ConversionEngine::Mozc;
  HybridConverter fallback([&] { return engine; }, missing, std::make_shared<FixedConverter>(),
                           [](std::u16string_view) { return std::vector<std::u16string>{u"化"}; });
  EXPECT_EQ(fallback.Convert(u"か"), u"系");
  EXPECT_EQ(fallback.Candidates(u"か"), (std::vector<std::u16string>{u"化"}));
}

// Answers with the reading, a tab and the value, so き gives "host" after the tab. The buffer comes
// from malloc and no pointer to it is kept here, so releasing it is up to the caller.
char* HostConvert(const char* kana, const char*) {
  const std::string line = std::string(kana) + "\t" + "host";
  auto* p = static_cast<char*>(std::malloc(line.size() + 1));
  std::memcpy(p, line.c_str(), line.size() + 1);
  return p;
}

TEST_F(ExternalConverterTest, TheServicesInstallOnlyAHelperThatExistsAndFallBackToTheHost) {
  auto shared = std::make_shared<SessionShared>(SessionShared::Folders{profile / "data", std::nullopt, std::nullopt});
  VastrelCoreServices services(shared);
  EXPECT_FALSE(services.InitExternalConverter(ToUtf16((profile / "absent").string()), std::nullopt));
  EXPECT_FALSE(services.ExternalConverter().first) << "a missing helper is not installed";

  Write("reply", "か" + US + "蚊");
  ASSERT_TRUE(services.InitExternalConverter(ToUtf16(kHelper.string()), ToUtf16(profile.string())));
  // This local name hides the fixture's member, which stays empty in this test.
  auto [converter, candidates] = services.ExternalConverter();
  ASSERT_TRUE(converter);
  EXPECT_EQ(converter->Convert(u"か"), u"蚊");
  EXPECT_EQ(candidates(u"か"), (std::vector<std::u16string>{u"蚊"}));

  // The helper goes away and no longer starts: after three failures the host's converter
  // takes over.
  HostCallbacks::SetConversion(&HostConvert, nullptr, nullptr);
  Write("crash", "");
  Write("mode", "noready");
  // Four readings that are not cached, unlike か, give the helper enough failing requests to reach
  // the limit of three.
  for (const auto* reading : {u"ひとつ", u"ふたつ", u"みっつ", u"よっつ"}) converter->Convert(reading);
  EXPECT_EQ(converter->Convert(u"き"), u"host");
  EXPECT_FALSE(services.ExternalConverter().first) << "new sessions take the host's converter";
  // The callbacks are set without any object and outlast this test, so they are cleared for the
  // tests that follow.
  HostCallbacks::SetConversion(nullptr, nullptr, nullptr);
}

}  // namespace
}  // namespace vastrel
