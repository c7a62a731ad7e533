/*
 * Exercises the settings object by itself, with no conversion run: which pairs it takes, where the
 * accepted ones land, and what it writes for a replay. consoleTestOptions supplies options in v3
 * or v2 form, because some keys are refused for v2. The round trip test joins both halves by
 * encoding the written requests, decoding them and applying them to a second settings object. The
 * error texts are compared word for word, so a change of wording has to be made here too.
 */
#include "KanaKanjiEngine/Console/BrindoSessionSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kanakanji {
namespace {

using SettingsOptions = ConvertRequestOptions;

// The right context is there to show that the constructor picks it up. The left context is there
// because no key sets it, so a change to it would show a key writing to the wrong place. The v2
// options carry neither.
SettingsOptions consoleTestOptions(bool v3 = true) {
  SettingsOptions options = SettingsOptions::application(std::filesystem::temp_directory_path(), std::nullopt);
  if (v3) {
    SettingsOptions::TulmaiV3DependentMode mode;
    mode.rightSideContext = u"です";
    mode.leftSideContext = u"左";
    options.tulmaiMode.versionDependentMode = SettingsOptions::TulmaiVersionDependentMode::makeV3(mode);
  } else {
    options.tulmaiMode.versionDependentMode = SettingsOptions::TulmaiVersionDependentMode::makeV2({});
  }
  return options;
}

// accepted tells whether applyConfig should return no error for the pair.
struct ConsoleConfigCase {
  std::string key;
  std::string value;
  bool accepted;
};

// Every case gets fresh settings, so its result cannot depend on the cases before it.
TEST(BrindoSessionSettings, KeysAcceptTheirValueFormsAndRejectOthersUnchanged) {
  // The rows contrast the parsers. Numbers may have a plus sign and leading zeros but no spaces or
  // trailing letters, view and inputStyle words must match exactly, and truth words and prediction
  // modes ignore case. 2147483648 is one more than INT_MAX, and the row of twenty nines does not
  // fit in int64_t.
  const std::vector<ConsoleConfigCase> cases = {
      {"displayTopN", "+5", true},        {"displayTopN", "007", true},
      {"displayTopN", "0", true},         {"displayTopN", "-3", false},
      {"displayTopN", "+", false},        {"displayTopN", "5x", false},
      {"displayTopN", "", false},         {"displayTopN", " 5", false},
      {"displayTopN", "99999999999999999999", false},
      {"view", "main", true},             {"view", "prediction", true},
      {"view", "Main", false},            {"view", "PREDICTION", false},
      {"inputStyle", "direct", true},     {"inputStyle", "roman2kana", true},
      {"inputStyle", "Direct", false},    {"inputStyle", "mapped", false},
      {"onlyWholeConversion", "YES", true}, {"onlyWholeConversion", "Off", true},
      {"onlyWholeConversion", " true", false}, {"onlyWholeConversion", "2", false},
      {"predictionMode", "AutoMix", true}, {"predictionMode", "manualmix", true},
      {"predictionMode", "auto", false},
      {"tulmai.profile", "", true},       {"tulmai.profile", "プロフィール", true},
      {"tulmai.topic", "天気", true},     {"tulmai.rightContext", "", true},
      {"tulmai.alignmentSeparator", "on", true}, {"tulmai.alignmentSeparator", "maybe", false},
      {"tulmai.inferenceLimit", "3", true}, {"tulmai.inferenceLimit", "0", true},
      {"tulmai.inferenceLimit", "-1", false}, {"tulmai.inferenceLimit", "2147483648", false},
      {"tulmai.requestRichCandidates", "1", true}, {"tulmai.requestRichCandidates", "", false},
      {"tulmai.experimentalPredictiveInput", "no", true},
      {"tulmai.experimentalPredictiveInput", "nope", false},
  };
  for (const auto& c : cases) {
    BrindoSessionSettings settings(consoleTestOptions(), InputStyle::direct(), 1, "main");
    // A copy, not a reference, so it still holds the old state if applyConfig writes something.
    const auto before = settings.requestOptions.tulmaiMode;
    const auto error = settings.applyConfig(c.key, c.value);
    EXPECT_EQ(!error.has_value(), c.accepted) << c.key << "=" << c.value;
    if (error) {
      // All keys in the table are known ones, so a refusal has to be a value error. For an empty
      // value the text simply ends after the colon and space.
      EXPECT_EQ(error->errorDescription(), "Invalid config value for " + c.key + ": " + c.value);
      EXPECT_EQ(settings.displayTopN, 1);
      EXPECT_EQ(settings.view, BrindoCandidateView::main);
      EXPECT_TRUE(settings.inputStyle == InputStyle::direct());
      EXPECT_TRUE(settings.requestOptions.tulmaiMode == before) << c.key;
    }
  }
}

// Applies the keys one after another to the same object and checks them together at the end, so a
// key that overwrote another's setting would be noticed. ASSERT_FALSE on the returned optional
// means that there was no error.
TEST(BrindoSessionSettings, AcceptedValuesReachTheirSetting) {
  BrindoSessionSettings s(consoleTestOptions(), InputStyle::direct(), 1, "main");
  ASSERT_FALSE(s.applyConfig("displayTopN", "+5"));
  ASSERT_FALSE(s.applyConfig("view", "prediction"));
  ASSERT_FALSE(s.applyConfig("inputStyle", "roman2kana"));
  ASSERT_FALSE(s.applyConfig("onlyWholeConversion", "YES"));
  ASSERT_FALSE(s.applyConfig("predictionMode", "ManualMix"));
  ASSERT_FALSE(s.applyConfig("tulmai.topic", "天気"));
  ASSERT_FALSE(s.applyConfig("tulmai.alignmentSeparator", "true"));
  ASSERT_FALSE(s.applyConfig("tulmai.inferenceLimit", "7"));
  ASSERT_FALSE(s.applyConfig("tulmai.requestRichCandidates", "on"));
  ASSERT_FALSE(s.applyConfig("tulmai.experimentalPredictiveInput", "1"));
  EXPECT_EQ(s.displayTopN, 5);
  EXPECT_EQ(s.view, BrindoCandidateView::prediction);
  EXPECT_TRUE(s.inputStyle == InputStyle::roman2kana());
  EXPECT_EQ(s.requestOptions.requestQuery, SettingsOptions::RequestQuery::exactMatch);
  EXPECT_EQ(s.requestOptions.requireJapanesePrediction, SettingsOptions::PredictionMode::manualMix);
  // A reference into s, so the checks further down see what the later applyConfig calls did. A
  // copy would keep the state of this moment.
  const auto& v3 = s.requestOptions.tulmaiMode.versionDependentMode.v3;
  EXPECT_EQ(v3.topic, std::u16string(u"天気"));
  EXPECT_TRUE(v3.enableAlignmentSeparator);
  EXPECT_EQ(v3.leftSideContext, std::u16string(u"左"));  // untouched by every key
  EXPECT_EQ(s.requestOptions.tulmaiMode.inferenceLimit, 7);
  EXPECT_TRUE(s.requestOptions.tulmaiMode.requestRichCandidates);
  EXPECT_TRUE(s.requestOptions.experimentalTulmaiPredictiveInput);

  // An empty right context empties the session's and removes the option's.
  EXPECT_EQ(s.rightSideContext, u"です");
  ASSERT_FALSE(s.applyConfig("tulmai.rightContext", ""));
  EXPECT_EQ(s.rightSideContext, u"");
  EXPECT_EQ(v3.rightSideContext, std::nullopt);
  // Sets a profile first, so that the nullopt below proves the empty value removed it.
  ASSERT_FALSE(s.applyConfig("tulmai.profile", "p"));
  ASSERT_FALSE(s.applyConfig("tulmai.profile", ""));
  EXPECT_EQ(v3.profile, std::nullopt);

  // The initial copies never move.
  EXPECT_EQ(s.initialDisplayTopN, 1);
  EXPECT_EQ(s.initialView, BrindoCandidateView::main);
  EXPECT_TRUE(s.initialInputStyle == InputStyle::direct());
}

// Two kinds of refusal are told apart: a key that matches nothing, and a known key that the v2
// form does not take.
TEST(BrindoSessionSettings, UnknownKeysAndV2OnlyRefusals) {
  BrindoSessionSettings s(consoleTestOptions(false), InputStyle::direct(), 1, "main");
  const auto unknown = s.applyConfig("displaytopn", "3");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->errorDescription(), "Unknown config key: displaytopn");
  // "true" would be accepted for each of these keys on a v3 session, so the refusal can come only
  // from the form.
  for (const std::string key : {"tulmai.topic", "tulmai.rightContext", "tulmai.alignmentSeparator"}) {
    const auto error = s.applyConfig(key, "true");
    ASSERT_TRUE(error) << key;
    EXPECT_EQ(error->kind, BrindoSessionError::Kind::invalidConfigValue) << key;
  }
  // The profile key works for both forms, and here it must land in the v2 member.
  EXPECT_FALSE(s.applyConfig("tulmai.profile", "p"));
  EXPECT_EQ(s.requestOptions.tulmaiMode.versionDependentMode.v2.profile, std::u16string(u"p"));
}

// Covers both ways in: the function called directly and the constructor's view text, which falls
// back to main instead of failing.
TEST(BrindoSessionSettings, OnlyTheExactWordSelectsThePredictionView) {
  EXPECT_EQ(candidateViewForSession("prediction"), BrindoCandidateView::prediction);
  for (const std::string text : {"Prediction", "", "main", "predictions"}) {
    EXPECT_EQ(candidateViewForSession(text), BrindoCandidateView::main) << text;
  }
  BrindoSessionSettings fromV3(consoleTestOptions(), InputStyle::direct(), 1, "Prediction");
  EXPECT_EQ(fromV3.view, BrindoCandidateView::main);
  EXPECT_EQ(fromV3.rightSideContext, u"です");
  BrindoSessionSettings fromV2(consoleTestOptions(false), InputStyle::direct(), 1, "prediction");
  EXPECT_EQ(fromV2.view, BrindoCandidateView::prediction);
  EXPECT_EQ(fromV2.rightSideContext, u"");
}

// Goes through encodedCommand, so the comparisons cover the text of the requests and not just
// their keys and values.
std::vector<std::string> consoleConfigLines(const BrindoSessionSettings& s) {
  std::vector<std::string> lines;
  for (const auto& r : s.makeConfigurationRequests()) lines.push_back(r.encodedCommand());
  return lines;
}

// The options reach the object through the constructor, so what is expected are those values, with
// absent options written as empty ones.
TEST(BrindoSessionSettings, ConfigurationRequestsWriteTheCreationSettings) {
  SettingsOptions options = consoleTestOptions();
  options.requireJapanesePrediction = SettingsOptions::PredictionMode::autoMix;
  BrindoSessionSettings v3(options, InputStyle::roman2kana(), 4, "prediction");
  ASSERT_FALSE(v3.applyConfig("displayTopN", "9"));  // later changes are not written
  // Compared element by element, so the order counts. The limit of 10 is not set by this test; it
  // comes with the options that consoleTestOptions starts from.
  const std::vector<std::string> expectedV3 = {
      ":cfg displayTopN=4",
      ":cfg view=prediction",
      ":cfg inputStyle=roman2kana",
      ":cfg onlyWholeConversion=false",
      ":cfg predictionMode=automix",
      ":cfg tulmai.inferenceLimit=10",
      ":cfg tulmai.requestRichCandidates=false",
      ":cfg tulmai.experimentalPredictiveInput=false",
      ":cfg tulmai.profile=",
      ":cfg tulmai.topic=",
      ":cfg tulmai.rightContext=です",
      ":cfg tulmai.alignmentSeparator=false",
  };
  EXPECT_EQ(consoleConfigLines(v3), expectedV3);

  BrindoSessionSettings v2(consoleTestOptions(false), InputStyle::direct(), 1, "main");
  const auto lines = consoleConfigLines(v2);
  // Eight common lines and the profile make nine, where the v3 list above has twelve.
  ASSERT_EQ(lines.size(), 9U);
  EXPECT_EQ(lines.back(), ":cfg tulmai.profile=");
}

TEST(BrindoSessionSettings, ConfigurationHeadReplaysIntoEqualSettings) {
  // Windows and limits of zero or below included: the head of a dump must replay without an error.
  struct Start {
    int64_t topN;
    int inferenceLimit;
    bool v3;
  };
  // The third start is written as 0 and 0 from -4 and -1. The last one uses the largest window the
  // key takes, since its upper bound is INT64_MAX.
  for (const Start start : {Start{3, 10, true}, Start{0, 0, true}, Start{-4, -1, false}, Start{INT64_MAX, 1, true}}) {
    SettingsOptions options = consoleTestOptions(start.v3);
    options.tulmaiMode.inferenceLimit = start.inferenceLimit;
    options.requestQuery = SettingsOptions::RequestQuery::exactMatch;
    BrindoSessionSettings original(options, InputStyle::roman2kana(), start.topN, "prediction");
    // Starts with another view, style and window than the original, so those must be changed by
    // the replayed requests. The form is the same, because a v2 session would refuse the v3 keys.
    BrindoSessionSettings replay(consoleTestOptions(start.v3), InputStyle::direct(), 1, "main");
    for (const auto& request : original.makeConfigurationRequests()) {
      const auto decoded = BrindoSessionRequest::decode(request.encodedCommand());
      ASSERT_TRUE(decoded);
      const auto* config = decoded->as<BrindoSessionRequest::SetConfig>();
      ASSERT_TRUE(config);
      const auto error = replay.applyConfig(config->key, config->value);
      // The streamed part is evaluated only when the expectation fails, and then error holds a
      // value, so the dereference is valid.
      EXPECT_FALSE(error) << error->errorDescription();
    }
    // Compared with the clamped window, not with the original's own: -4 comes back as 0.
    EXPECT_EQ(replay.displayTopN, std::max<int64_t>(start.topN, 0));
    EXPECT_EQ(replay.view, BrindoCandidateView::prediction);
    EXPECT_TRUE(replay.inputStyle == InputStyle::roman2kana());
    EXPECT_EQ(replay.requestOptions.requestQuery, SettingsOptions::RequestQuery::exactMatch);
    EXPECT_EQ(replay.requestOptions.tulmaiMode.inferenceLimit, std::max(start.inferenceLimit, 0));
    EXPECT_EQ(replay.rightSideContext, original.rightSideContext);
  }
}

// A negative index is printed as given. The file kinds share one factory, so the kind passed in
// alone decides the sentence.
TEST(BrindoSessionError, DescriptionsNameWhatFailed) {
  EXPECT_EQ(BrindoSessionError::invalidCandidateIndex(-2).errorDescription(),
            "Candidate index -2 is not available for the current context.");
  EXPECT_EQ(BrindoSessionError::fileFailure(BrindoSessionError::Kind::historyDumpFailed, "/tmp/h.txt", "denied")
                .errorDescription(),
            "Failed to dump command history to /tmp/h.txt: denied");
  EXPECT_EQ(BrindoSessionError::fileFailure(BrindoSessionError::Kind::userDictionaryFileReadFailed, "/d.json", "gone")
                .errorDescription(),
            "Failed to read user dictionary file at /d.json: gone");
  EXPECT_EQ(BrindoSessionError::fileFailure(BrindoSessionError::Kind::userDictionaryDecodeFailed, "/d.json", "bad")
                .errorDescription(),
            "Failed to decode user dictionary file at /d.json: bad");
}

}  // namespace
}  // namespace kanakanji
