/*
 * Checks conversion requests, option values, sessions, English completions and the loading of
 * next-word rows against small dictionaries written into a temporary folder. The fixture tests
 * write their words first, build a converter on that folder and then compare the texts, scores and
 * counts that requestCandidates returns. A converter carries its composition from one request to
 * the next, so where two requests must not affect each other, a test calls stopComposition between
 * them. The options test also changes the default provider list and the warning sink, which are
 * shared, and puts both back.
 */
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace {

using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;
using Options = ConvertRequestOptions;

// Direct style keeps the keys as they are given, so "abc" stays Latin instead of being read as
// romaji.
ComposingText directText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

// Both predictions are off and the provider list is empty, so a request yields conversions and
// variants only. A test switches on the one field it is about. Passing true for reset triggers the
// deprecation warning.
Options options(const std::filesystem::path& folder, bool reset = false) {
  return Options(10, Options::PredictionMode::disabled, Options::PredictionMode::disabled, KeyboardLanguage::ja_JP,
                 false, false, false, LearningType::nothing, 0, reset, folder, folder, TextReplacer{},
                 SpecialCandidateProviderList{}, Options::TulmaiMode::off(), false, false,
                 Options::TypoCorrectionMode::automatic, std::nullopt);
}

std::vector<std::u16string> texts(const std::vector<Candidate>& list) {
  std::vector<std::u16string> out;
  for (const auto& c : list) out.push_back(c.text);
  return out;
}

// The sink is a free function, so what it receives gathers in a global. It appends, which means a
// test has to clear the string first and can then detect a second warning as well as a missing
// one.
std::string captured;
void capture(std::string_view line) { captured += line; }

TEST(ConvertRequestOptionsTest, ProvidersWarningAndRawValues) {
  TempDir dir;
  // The default list is shared with the other tests, so it is saved here and put back below. The
  // checks in between are EXPECTs, which carry on after a failure and so still reach the restoring
  // call.
  const auto saved = defaultSpecialCandidateProviders();
  struct None : SpecialCandidateProvider {
    std::vector<Candidate> provideCandidates(const KanaKanjiConverter*, const ComposingText&,
                                             const SpecialCandidateOptions&) const override {
      return {};
    }
  };
  // The one default list: what the setter puts there is what a request without its own list asks.
  const SpecialCandidateProviderList replaced{std::make_shared<None>()};
  setDefaultSpecialCandidateProviders(replaced);
  Options withDefault = Options::application(dir.path(), u"1.0");
  EXPECT_EQ(withDefault.specialCandidateProviders, replaced);
  EXPECT_TRUE(options(dir.path()).specialCandidateProviders.empty());  // an explicit empty list stays empty
  setDefaultSpecialCandidateProviders(saved);
  EXPECT_EQ(Options::application(dir.path(), u"1.0").specialCandidateProviders, saved);
  EXPECT_EQ(withDefault.metadata->versionString, u"Norvanta 1.0");
  EXPECT_EQ(Options::application(dir.path(), std::nullopt).metadata->versionString, u"Norvanta unknown");
  EXPECT_EQ(withDefault.N_best, 10);
  EXPECT_EQ(withDefault.requestQuery, Options::RequestQuery::default_);

  // The expected text is exactly one warning. It comes from constructing `resetting`; another from
  // `quiet`, or from setting its field afterwards, would make the captured string longer and fail
  // the comparison. The old sink returns before the check.
  captured.clear();
  auto sink = Options::warningSink;
  Options::warningSink = capture;
  Options resetting = options(dir.path(), true);
  Options quiet = options(dir.path(), false);
  quiet.shouldResetMemory = true;  // setting the field later writes nothing
  Options::warningSink = sink;
  EXPECT_EQ(captured,
            "Warning: Passing `shouldResetMemory: true` in `ConvertRequestOptions` is deprecated. Use "
            "`KanaKanjiConverter.resetMemory` instead.\n");

  // Raw values must match exactly: the spelling with a hyphen is refused rather than normalised,
  // and an empty string is not taken to mean `none`.
  EXPECT_EQ(keyboardLanguageFromRawValue(u"none"), KeyboardLanguage::none);
  EXPECT_EQ(keyboardLanguageFromRawValue(u""), std::nullopt);
  EXPECT_EQ(keyboardLanguageFromRawValue(u"ja-JP"), std::nullopt);
  EXPECT_EQ(rawValue(KeyboardLanguage::el_GR), u"el_GR");
  EXPECT_EQ(Options::Metadata::withAppVersionString(u"1.0").versionString, u"pembrix Version 1.0");
  EXPECT_EQ(ConverterBehaviorSemantics::replacementTargetFromRawValue(0), ConverterBehaviorSemantics::ReplacementTarget::emoji);
  EXPECT_EQ(ConverterBehaviorSemantics::replacementTargetFromRawValue(1), std::nullopt);
  EXPECT_EQ(ConverterBehaviorSemantics::replacementTargetFromRawValue(255), std::nullopt);
}

// A v2 mode with default contents must still differ from the off mode, in equality and in hash, so
// the kind itself has to count. For personalization, a change in alpha alone is enough to make two
// values unequal.
TEST(ConvertRequestOptionsTest, TulmaiModeEquality) {
  auto off = Options::TulmaiMode::off();
  EXPECT_EQ(off, Options::TulmaiMode::off());
  auto v2 = off;
  v2.versionDependentMode = Options::TulmaiVersionDependentMode::makeV2({});
  EXPECT_NE(v2, off);
  EXPECT_NE(v2.versionDependentMode.hash(), off.versionDependentMode.hash());
  Options::TulmaiMode::PersonalizationMode a{5, 0.75, 0.5f, u"b", u"p"};
  auto b = a;
  b.alpha = 0.25f;
  EXPECT_FALSE(a == b);
}

class ConverterFixture : public ::testing::Test {
 protected:
  // The dictionary must be on disk before the converter is built on it. The words share id 10, so
  // word values and the number of connections decide the ranking: for かな, 仮名 costs -5 as one word,
  // while 蚊 and 名 cost -15 together and need one more connection.
  void SetUp() override {
    writeFixtureDictionary(dir.path(),
                           {word(u"仮名", u"カナ", 10, -5), word(u"金", u"カネ", 10, -6), word(u"蚊", u"カ", 10, -7),
                            word(u"名", u"ナ", 10, -8), word(u"な", u"ナ", 10, -9), word(u"北", u"キタ", 10, -5),
                            word(u"来た", u"キタ", 10, -6), word(u"木", u"キ", 10, -7), word(u"田", u"タ", 10, -7),
                            word(u"「」", u"カッコ", 10, -5)},
                           {{0, {-1, {}}}, {10, {-2, {}}}});
    converter = std::make_unique<KanaKanjiConverter>(std::make_shared<DicdataStore>(dir.path()));
  }
  // Members are destroyed in reverse order, so declaring dir first keeps it alive until the
  // converter is gone.
  TempDir dir;
  std::unique_ptr<KanaKanjiConverter> converter;
};

TEST_F(ConverterFixture, EmptyInputLeavesEverythingAlone) {
  const auto result = converter->requestCandidates(ComposingText(), options(dir.path(), false));
  EXPECT_TRUE(result.mainResults.empty() && result.firstClauseResults.empty() && result.predictionResults.empty() &&
              result.englishPredictionResults.empty());
  // Empty results alone could also come from a search that found nothing; a zero lookup count
  // shows that no full lookup was made.
  EXPECT_EQ(converter->lastLatticeStatistics().fullLookups, 0);
}

TEST_F(ConverterFixture, ListHoldsSentencesClausesWordsAndVariantsOnce) {
  const auto result = converter->requestCandidates(directText(u"かな"), options(dir.path()));
  const auto t = texts(result.mainResults);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.front(), u"仮名");
  // The same text can arise as a sentence, a clause, a word and a variant. A set as large as the
  // list proves that each text is kept once.
  std::unordered_set<std::u16string> unique(t.begin(), t.end());
  EXPECT_EQ(unique.size(), t.size());
  EXPECT_NE(std::find(t.begin(), t.end(), u"カナ"), t.end());  // katakana variant
  EXPECT_NE(std::find(t.begin(), t.end(), u"かな"), t.end());  // hiragana variant
  EXPECT_NE(std::find(t.begin(), t.end(), u"蚊"), t.end());   // a first-position word
  EXPECT_FALSE(result.firstClauseResults.empty());
  // Brackets get their caret action.
  const auto brackets = converter->requestCandidates(directText(u"かっこ"), options(dir.path()));
  // The fixture has 「」 under the reading カッコ. Its action moves the cursor back by one, which puts
  // it between the brackets.
  const auto it = std::find_if(brackets.mainResults.begin(), brackets.mainResults.end(),
                               [](const Candidate& c) { return c.text == u"「」"; });
  // An ASSERT, because the next line dereferences the iterator.
  ASSERT_NE(it, brackets.mainResults.end());
  EXPECT_EQ(it->actions, std::vector<CompleteAction>{CompleteAction::moveCursor(-1)});
}

TEST_F(ConverterFixture, NoPathGivesTheVariantsInOrder) {
  // ゔ has no word and no generated entry of its own in the fixture beyond the single-kana ones;
  // with N_best 0 no path reaches the end.
  auto o = options(dir.path());
  o.N_best = 0;
  const auto result = converter->requestCandidates(directText(u"ゔぁいおりん"), o);
  ASSERT_EQ(result.mainResults.size(), 2u);  // katakana and hiragana; the upper case merges into the katakana
  EXPECT_EQ(result.mainResults[0].text, u"ヴァイオリン");
  EXPECT_FLOAT_EQ(result.mainResults[0].value, -7);
  EXPECT_EQ(result.mainResults[1].text, u"ゔぁいおりん");
  EXPECT_FLOAT_EQ(result.mainResults[1].value, -14.5f);
  // No sentence was found that could be split into clauses, so the first-clause list holds the
  // same two variants in the same order.
  EXPECT_EQ(texts(result.firstClauseResults), texts(result.mainResults));
}

TEST_F(ConverterFixture, VariantsOfLatinLetters) {
  auto o = options(dir.path());
  o.fullWidthRomanCandidate = true;
  // Called directly, the variant method does not merge equal texts. Latin letters have no kana to
  // change, so the first two variants are both "abc"; a full request would keep one.
  const auto v = converter->wholeInputVariantCandidates(directText(u"abc"), o);
  ASSERT_EQ(v.size(), 4u);
  EXPECT_EQ(texts(v), (std::vector<std::u16string>{u"abc", u"abc", u"ABC", u"ａｂｃ"}));
  EXPECT_FLOAT_EQ(v[0].value, -14);
  EXPECT_FLOAT_EQ(v[2].value, -14.6f);
  // The candidate's value and that of its single element are separate numbers, -14.6 and -15 here,
  // so both are checked.
  EXPECT_FLOAT_EQ(v[2].data[0].value(), -15);
  EXPECT_FLOAT_EQ(v[3].value, -14.7f);
}

TEST_F(ConverterFixture, ExactMatchQueryAndTypoModes) {
  auto o = options(dir.path());
  o.requestQuery = Options::RequestQuery::exactMatch;
  const auto exact = converter->requestCandidates(directText(u"かな"), o);
  EXPECT_TRUE(exact.firstClauseResults.empty());
  // A ruby count of 2 means the candidate covers both kana. A word for the first kana alone, such
  // as 蚊, would have a count of 1 and must not appear for this query.
  for (const auto& c : exact.mainResults) EXPECT_EQ(c.rubyCount(), 2);
  converter->stopComposition();
  // For kana typed directly, automatic typo correction must give the same list as no correction,
  // in the same order. The composition is stopped between the two requests so that the second is
  // not built on the first.
  auto automatic = options(dir.path());
  auto disabled = automatic;
  disabled.typoCorrectionMode = Options::TypoCorrectionMode::disabled;
  const auto a = texts(converter->requestCandidates(directText(u"きたな"), automatic).mainResults);
  converter->stopComposition();
  EXPECT_EQ(a, texts(converter->requestCandidates(directText(u"きたな"), disabled).mainResults));
}

TEST_F(ConverterFixture, SessionsAndLearningContext) {
  EXPECT_EQ(converter->sessionCount(), 1u);
  EXPECT_EQ(converter->activeSessionID().rawValue, u"default");
  // Creating a session does not make it active. withSession switches to it for the length of the
  // callback and then back, and it throws for an id that has been removed.
  const auto id = converter->createSession();
  EXPECT_EQ(id.rawValue.size(), 36u);
  EXPECT_EQ(converter->activeSessionID().rawValue, u"default");
  converter->withSession(id, [&] {
    EXPECT_EQ(converter->activeSessionID(), id);
    return 0;
  });
  EXPECT_EQ(converter->activeSessionID().rawValue, u"default");
  converter->removeSession(id);
  EXPECT_THROW(converter->withSession(id, [] { return 0; }), ConversionSessionError);
  // Even after the default session is removed the count stays at one, so the converter is not left
  // without a session.
  converter->removeSession(ConversionSessionID{u"default"});
  EXPECT_EQ(converter->sessionCount(), 1u);

  // A candidate with no elements has no last word to remember, so lastData stays unset. The next
  // candidate has one element, and that becomes lastData.
  Candidate empty(u"x", -1, ComposingCount::inputCount(1), 501, {}, {}, true, true);
  converter->updateLearningData(empty);
  EXPECT_FALSE(converter->lastData().has_value());
  Candidate one(u"仮名", -1, ComposingCount::inputCount(2), 501, {word(u"仮名", u"カナ", 10, -5)}, {}, true, true);
  converter->updateLearningData(one);
  ASSERT_TRUE(converter->lastData().has_value());
  EXPECT_EQ(converter->lastData()->word, u"仮名");
}

// A negative move counts back from the end of the inserted text: one step for a single pair and
// two for {{}}. The whole text has to be a bracket pair, so an unclosed 「 and a pair followed by
// "a" get no action.
TEST(ConverterActionsTest, BracketTable) {
  auto c = [](std::u16string t) { return Candidate(std::move(t), 0, ComposingCount::inputCount(1), 501, {}, {}, true, true); };
  EXPECT_EQ(KanaKanjiConverter::getAppropriateActions(c(u"「」")), std::vector<CompleteAction>{CompleteAction::moveCursor(-1)});
  EXPECT_EQ(KanaKanjiConverter::getAppropriateActions(c(u"''")), std::vector<CompleteAction>{CompleteAction::moveCursor(-1)});
  EXPECT_EQ(KanaKanjiConverter::getAppropriateActions(c(u"{{}}")), std::vector<CompleteAction>{CompleteAction::moveCursor(-2)});
  EXPECT_TRUE(KanaKanjiConverter::getAppropriateActions(c(u"「")).empty());
  EXPECT_TRUE(KanaKanjiConverter::getAppropriateActions(c(u"「」a")).empty());
}

// The application's requests never reach Japanese completion: no completions and no cache, while
// the same readings with completion switched on get both.
TEST_F(ConverterFixture, ApplicationRequestsNeverAskForCompletions) {
  auto app = Options::application(dir.path(), u"1");
  app.specialCandidateProviders.clear();
  // The readings are requested one after another on the same converter, so extending a reading and
  // changing to a different one are both covered.
  for (const auto* r : {u"か", u"かな", u"かなき", u"きた"}) {
    EXPECT_TRUE(converter->requestCandidates(directText(r), app).predictionResults.empty());
    EXPECT_FALSE(converter->stablePredictionCandidateCache().has_value());
  }
  // Only the Japanese prediction mode differs from the application's options, so the completions
  // and the cache that now appear must come from that setting.
  auto predicting = app;
  predicting.requireJapanesePrediction = Options::PredictionMode::manualMix;
  const auto result = converter->requestCandidates(directText(u"か"), predicting);
  EXPECT_FALSE(result.predictionResults.empty());
  EXPECT_TRUE(converter->stablePredictionCandidateCache().has_value());
  // manualMix keeps them out of the main list.
  for (const auto& c : result.predictionResults) {
    if (c.text == u"蚊") continue;  // the exact reading is also a conversion
    // Text and ruby count are compared together, since the same text covering a different length
    // of the reading is another candidate.
    EXPECT_TRUE(std::none_of(result.mainResults.begin(), result.mainResults.end(),
                             [&](const Candidate& m) { return m.text == c.text && m.rubyCount() == c.rubyCount(); }));
  }
}

TEST(EnglishCandidatesTest, CompletionsFollowTheTypedText) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {});
  KanaKanjiConverter converter(std::make_shared<DicdataStore>(dir.path()));
  // A fixed checker keeps the result independent of the spell checker on the machine. It knows
  // completions for "teh" in en-US and nothing else.
  struct Checker : SystemSpellChecker {
    std::vector<std::u16string> completions(std::u16string_view text, std::u16string_view language) override {
      if (text == u"teh" && language == u"en-US") return {u"the", u"then"};
      return {};
    }
  };
  converter.setSpellChecker(std::make_unique<Checker>());
  const auto c = converter.foreignCandidates(directText(u"teh").input(), u"en-US", -5);
  // The typed text leads and the checker's words follow in the checker's order. With -5 passed in,
  // they score -10 and then -15.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(texts(c), (std::vector<std::u16string>{u"teh", u"the", u"then"}));
  EXPECT_FLOAT_EQ(c[1].value, -10);
  EXPECT_FLOAT_EQ(c[2].value, -15);
  // The checker has nothing for either of these requests, and the typed text is then not offered
  // on its own.
  EXPECT_TRUE(converter.foreignCandidates(directText(u"teh").input(), u"el", -5).empty());
  EXPECT_TRUE(converter.foreignCandidates(directText(u"te1").input(), u"en-US", -5).empty());
}

TEST(PredictionRowsTest, RowsAndFallbacks) {
  TempDir dir;
  testing::writeBytes(dir.path() / "p" / "pc_7.csv", "さ,サ,10,,501,-9.5\nあ,,5,6,7,x\n\nshort,row\nい,イ,1,2,3,-1\r\nう,ウ,1,2,3,-2\n");
  DicdataStore store(dir.path());
  const auto rows = store.loadPostCompositionPredictionCSV(7);
  // Six lines give four rows, because the blank line and the one with two fields are dropped. In
  // the first row the empty right id takes the left id, 10. In the second the empty ruby takes the
  // word あ, and the unreadable value x becomes -30.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].word, u"さ");
  EXPECT_EQ(rows[0].rcid, 10);
  EXPECT_EQ(rows[0].mid, 501);
  EXPECT_FLOAT_EQ(rows[0].value(), -9.5f);
  EXPECT_EQ(rows[1].ruby, u"あ");
  EXPECT_FLOAT_EQ(rows[1].value(), -30);
  // A row ended by a carriage return and a line feed is a row of its own, its value read whole.
  EXPECT_EQ(rows[2].word, u"い");
  EXPECT_FLOAT_EQ(rows[2].value(), -1);
  EXPECT_EQ(rows[3].word, u"う");
  // A file saved with CR LF throughout reads as the same rows.
  testing::writeBytes(dir.path() / "p" / "pc_6.csv", "か,カ,1,2,3,-4\r\n\r\nき,キ,1,2,3,-5\r\n");
  const auto windows = store.loadPostCompositionPredictionCSV(6);
  // The line holding nothing but a carriage return and line feed counts as blank, not as a third
  // row.
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_FLOAT_EQ(windows[0].value(), -4);
  EXPECT_EQ(windows[1].word, u"き");
  EXPECT_FLOAT_EQ(windows[1].value(), -5);
  // No file was written for id 8, and that gives an empty list rather than an error.
  EXPECT_TRUE(store.loadPostCompositionPredictionCSV(8).empty());
  testing::writeBytes(dir.path() / "p" / "pc_9.csv", "\xff\xfe,a,1,1,1,1\n");
  // The bytes FF FE are not valid UTF-8, so the file yields no rows even though its line has six
  // fields.
  EXPECT_TRUE(store.loadPostCompositionPredictionCSV(9).empty());
}

}  // namespace
}  // namespace kanakanji
