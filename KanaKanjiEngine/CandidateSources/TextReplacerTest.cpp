// The emoji replacer over small files: what loading keeps, the search keys, and the offers.
#include "KanaKanjiEngine/CandidateSources/TextReplacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

using Target = ConverterBehaviorSemantics::ReplacementTarget;
const std::vector<Target> kEmoji{Target::emoji};

// Collects the engine's warnings while alive.
struct CapturedWarnings {
  std::vector<std::string> lines;
  DictionaryWarningSink previous;
  CapturedWarnings() {
    previous = setDictionaryWarningSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~CapturedWarnings() { setDictionaryWarningSink(previous); }
};

std::vector<std::u16string> texts(const std::vector<TextReplacer::SearchResultItem>& items) {
  std::vector<std::u16string> out;
  for (const auto& i : items) out.push_back(i.text);
  return out;
}

std::vector<std::u16string> offers(const std::vector<TextReplacer::ReplacementCandidate>& list) {
  std::vector<std::u16string> out;
  for (const auto& c : list) out.push_back(c.replace);
  return out;
}

// A thumbs-up group with its tones, a smile with an empty search item and no variations, and a
// word listed on two lines.
constexpr std::string_view kFile =
    "👍\tgood,いいね\t👍🏻,👍🏼,👍🏽\n"
    "😀\tsmile,,happy\t\n"
    "😊\tsmile,にこにこ\t\n";

TEST(TextReplacerTest, LoadsGroupsWordsAndVariations) {
  const auto r = TextReplacer::fromText(kFile, "test");
  ASSERT_EQ(r.emojiGroups().size(), 3u);
  EXPECT_EQ(r.emojiGroups()[0].base, u"👍");
  EXPECT_EQ(r.emojiGroups()[0].variations, (std::vector<std::u16string>{u"👍🏻", u"👍🏼", u"👍🏽"}));
  EXPECT_TRUE(r.emojiGroups()[1].variations.empty());
  EXPECT_EQ(r.emojiSearchDict().at(u"good"), (std::vector<std::u16string>{u"👍", u"👍🏻", u"👍🏼", u"👍🏽"}));
  // Lines add to a word's list in file order; the empty item between two commas is no word.
  EXPECT_EQ(r.emojiSearchDict().at(u"smile"), (std::vector<std::u16string>{u"😀", u"😊"}));
  EXPECT_EQ(r.emojiSearchDict().at(u"happy"), (std::vector<std::u16string>{u"😀"}));
  EXPECT_FALSE(r.emojiSearchDict().count(u""));
  EXPECT_EQ(r.nonBaseEmojis(), (std::unordered_set<std::u16string>{u"👍🏻", u"👍🏼", u"👍🏽"}));
}

TEST(TextReplacerTest, SearchNormalisesTheQuery) {
  const auto r = TextReplacer::fromText(std::string(kFile) + std::string("😺\tねこ,Cat\t\n"), "test");
  struct Case {
    std::u16string_view query;
    bool ignoreNonBase;
    std::vector<std::u16string> found;
  };
  const Case cases[] = {
      {u"smile", false, {u"😀", u"😊"}},
      {u"Smile", false, {u"😀", u"😊"}},      // lower-cased first
      {u"ニコニコ", false, {u"😊"}},           // katakana finds the hiragana word
      {u"ネコ", false, {u"😺"}},
      {u"Cat", false, {}},                     // a word written with capitals is never found
      {u"good", false, {u"👍", u"👍🏻", u"👍🏼", u"👍🏽"}},
      {u"good", true, {u"👍"}},                // only the base without its tones
      {u"unknown", false, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(texts(r.getSearchResult(c.query, kEmoji, c.ignoreNonBase)), c.found)
        << std::string(c.query.begin(), c.query.end());
  }
  const auto hits = r.getSearchResult(u"ニコニコ", kEmoji, false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].query, u"にこにこ");
  EXPECT_EQ(hits[0].getDebugInformation(), u"SearchResultItem(😊)");
  EXPECT_TRUE(r.getSearchResult(u"smile", {}, false).empty());
}

TEST(TextReplacerTest, ReplacementOffersByCharacter) {
  const auto r = TextReplacer::fromText(std::string(kFile) + std::string("👍🏻\tagain\t\n"), "test");
  struct Case {
    std::u16string_view left, center;
    std::vector<std::u16string> offered;
  };
  const Case cases[] = {
      // A toned thumbs-up (one character): the plain one and the other tones, in file order.
      {u"", u"👍🏼", {u"👍", u"👍🏻", u"👍🏽"}},
      {u"", u"👍", {u"👍🏻", u"👍🏼", u"👍🏽"}},
      // Two characters or none at the centre: the last character on the left decides.
      {u"ok👍🏽", u"ab", {u"👍", u"👍🏻", u"👍🏼"}},
      {u"ok👍🏽", u"", {u"👍", u"👍🏻", u"👍🏼"}},
      {u"", u"", {}},
      {u"x", u"y", {}},
      // A group holding only its base offers nothing, without looking left.
      {u"👍", u"😀", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(offers(r.getReplacementCandidate(c.left, c.center, u"", kEmoji)), c.offered);
  // 👍🏻 is also a base of its own later line: only the first group that holds it is offered.
  const auto first = r.getReplacementCandidate(u"", u"👍🏻", u"", kEmoji);
  EXPECT_EQ(offers(first), (std::vector<std::u16string>{u"👍", u"👍🏼", u"👍🏽"}));
  EXPECT_EQ(first[0].target, u"👍🏻");
  EXPECT_EQ(first[0].base, u"👍");
  EXPECT_EQ(first[0].getDebugInformation(), u"ReplacementCandidate(👍🏻->👍)");
  EXPECT_TRUE(r.getReplacementCandidate(u"", u"👍🏼", u"", {}).empty());
}

TEST(TextReplacerTest, TheFirstMalformedLineEndsTheReadingAndIsReported) {
  CapturedWarnings warnings;
  // Line 4 has two fields; CR LF ends one line; everything after the bad line is ignored.
  const auto r = TextReplacer::fromText("😀\ta\t\r\n\n😊\tb\t\n😺\tc\n🐱\td\t\n", "emoji.txt");
  EXPECT_EQ(r.emojiGroups().size(), 2u);
  EXPECT_TRUE(r.getSearchResult(u"d", kEmoji, false).empty());
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("emoji.txt has a malformed line 4 "), std::string::npos) << warnings.lines[0];
}

TEST(TextReplacerTest, UnreadableOrUndecodableFilesGiveTheEmptyReplacer) {
  CapturedWarnings warnings;
  testing::TempDir dir;
  const auto bad = dir.path() / "bad.txt";
  std::ofstream(bad, std::ios::binary) << "\xff\xfe\t\t\n";
  for (const auto& path : {bad, dir.path() / "missing.txt", dir.path()}) {
    const TextReplacer r([&] { return path; });
    EXPECT_TRUE(r.emojiGroups().empty());
    EXPECT_TRUE(r.emojiSearchDict().empty());
  }
  EXPECT_EQ(warnings.lines.size(), 3u);
  const auto good = dir.path() / "good.txt";
  std::ofstream(good, std::ios::binary) << kFile;
  int calls = 0;
  const TextReplacer r([&] {
    ++calls;
    return good;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.emojiGroups().size(), 3u);
  EXPECT_TRUE(TextReplacer::empty().getSearchResult(u"smile", kEmoji, false).empty());
}

// Adapters made one after another, or at once on several threads, share one parsed copy of a
// file; a changed file is read again, and a file that gives nothing is tried again each time.
TEST(TextReplacerTest, SharedFromFileParsesEachVersionOfAFileOnce) {
  CapturedWarnings warnings;
  testing::TempDir dir;
  const auto file = dir.path() / "emoji.txt";
  std::ofstream(file, std::ios::binary) << kFile;
  const auto first = TextReplacer::sharedFromFile(file);
  ASSERT_EQ(first.emojiGroups().size(), 3u);
  std::vector<const std::vector<TextReplacer::EmojiGroup>*> seen(4);
  {
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&] { slot = &TextReplacer::sharedFromFile(file).emojiGroups(); });
    for (auto& t : threads) t.join();
  }
  for (const auto* groups : seen) EXPECT_EQ(groups, &first.emojiGroups());

  std::ofstream(file, std::ios::binary | std::ios::app) << "🐱\tcat\t\n";
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(1));
  const auto changed = TextReplacer::sharedFromFile(file);
  EXPECT_EQ(changed.emojiGroups().size(), 4u);
  EXPECT_EQ(texts(changed.getSearchResult(u"cat", kEmoji, false)), (std::vector<std::u16string>{u"🐱"}));
  EXPECT_EQ(first.emojiGroups().size(), 3u) << "a copy handed out keeps its data";
  EXPECT_EQ(&TextReplacer::sharedFromFile(file).emojiGroups(), &changed.emojiGroups());
  EXPECT_TRUE(warnings.lines.empty());

  const auto bad = dir.path() / "bad.txt";
  std::ofstream(bad, std::ios::binary) << "\xff\xfe\t\t\n";
  for (const auto& path : {bad, dir.path() / "missing.txt"}) {
    EXPECT_TRUE(TextReplacer::sharedFromFile(path).emojiGroups().empty());
    EXPECT_TRUE(TextReplacer::sharedFromFile(path).emojiGroups().empty());
  }
  EXPECT_EQ(warnings.lines.size(), 2u) << "each reported (the sink says a warning once)";
  std::ofstream(bad, std::ios::binary | std::ios::trunc) << kFile;
  EXPECT_EQ(TextReplacer::sharedFromFile(bad).emojiGroups().size(), 3u) << "a mended file is read";
}

}  // namespace
}  // namespace kanakanji
