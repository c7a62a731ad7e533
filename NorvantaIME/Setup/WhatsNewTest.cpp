// Dotted versions, the selection of new entries, the launch decision and the packaged list.
#include "NorvantaIME/Setup/WhatsNew.h"

#include <gtest/gtest.h>

#include <set>

namespace norvanta {
namespace {

using Parts = std::vector<int64_t>;

// Signs belong to single pieces and leading zeros are dropped. Among the rejected texts, the
// 20-digit number overflows 64 bits and the last one uses full-width digits, whose bytes are not
// ASCII digits.
TEST(WhatsNewVersionTest, ParsingAndComparing) {
  EXPECT_EQ(whatsnew::parseVersion("+1.-2"), (Parts{1, -2}));
  EXPECT_EQ(whatsnew::parseVersion("01.002"), (Parts{1, 2}));
  EXPECT_EQ(whatsnew::parseVersion("0"), (Parts{0}));
  for (const char* bad : {"", "1..2", "1.2.", ".1", "beta", "1.x", "1.2 ", "next", "+", "1.+-2", "99999999999999999999",
                          "１.2"}) {
    EXPECT_FALSE(whatsnew::parseVersion(bad).has_value()) << bad;
  }
  EXPECT_EQ(whatsnew::compareVersions("0.1.10", "0.1.9"), 1);
  // The shorter version is filled with zeros, so 1.0 and 1.0.0 are equal.
  EXPECT_EQ(whatsnew::compareVersions("1.0", "1.0.0"), 0);
  EXPECT_EQ(whatsnew::compareVersions("0.1.5", "0.2.0"), -1);
  EXPECT_FALSE(whatsnew::compareVersions("next", "0.1.5").has_value());
}

// Entries whose positions and versions the tests below rely on: index 1 has the unselectable
// "next", and "b" and "b2" carry equal versions written differently. The null symbol must decode
// as none. The result is dereferenced unchecked, so this text has to stay valid for decode.
std::vector<WhatsNewEntry> sample() {
  return *whatsnew::decode(R"({"entries": [
    {"id": "a", "version": "0.1.5", "title": "A", "summary": "", "steps": ["s"], "try": "yoro", "keys": "Tab"},
    {"id": "n", "version": "next", "title": "N", "summary": "", "steps": ["s"], "symbol": null},
    {"id": "b", "version": "0.1.6", "title": "B", "summary": "", "steps": ["s"]},
    {"id": "b2", "version": "0.1.6.0", "title": "B2", "summary": "", "steps": ["s"]},
    {"id": "c", "version": "0.1.7", "title": "C", "summary": "", "steps": ["s"]}]})");
}

std::vector<std::string> ids(const std::vector<WhatsNewEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

TEST(WhatsNewSelectionTest, NewestFirstFileOrderAmongEquals) {
  const auto entries = sample();
  using Ids = std::vector<std::string>;
  // Above 0.1.4 and up to 0.1.6: "c" is too new and "n" has no version. The tie keeps "b" before
  // "b2", and the older "a" comes last.
  EXPECT_EQ(ids(whatsnew::newEntries(entries, "0.1.4", "0.1.6")), (Ids{"b", "b2", "a"}));
  EXPECT_EQ(ids(whatsnew::newEntries(entries, "0.1.5", "0.1.6")), (Ids{"b", "b2"}));
  EXPECT_EQ(ids(whatsnew::newEntries(entries, "0.1.6", "0.1.7")), (Ids{"c"}));
  EXPECT_TRUE(whatsnew::newEntries(entries, "0.1.6", "0.1.6").empty());
  EXPECT_EQ(ids(whatsnew::newEntries(entries, std::nullopt, "0.1.7")), (Ids{"c", "b", "b2", "a"}));
  // An unreadable last-seen version selects nothing; it is not treated like an absent one, which
  // would let everything up to the current version through.
  EXPECT_TRUE(whatsnew::newEntries(entries, "beta", "0.1.7").empty());
  EXPECT_TRUE(whatsnew::newEntries(entries, std::nullopt, "x").empty());
}

TEST(WhatsNewDecisionTest, Rules) {
  const auto entries = sample();
  using Kind = WhatsNewDecision::Kind;
  const std::vector<WhatsNewEntry> onlyNext = {entries[1]};
  // The passed list wins over the defaults, which do hold 0.1.6 entries. Since "next" is not
  // selected, nothing is fresh and the version is just marked seen.
  EXPECT_EQ(decideWhatsNew("0.1.5", true, "0.1.6", onlyNext, false, false, entries).kind, Kind::markSeen);
  EXPECT_EQ(decideWhatsNew("0.1.5", true, "x", std::nullopt, false, false, entries).kind, Kind::nothing);
  EXPECT_EQ(decideWhatsNew(std::nullopt, false, "0.1.6", std::nullopt, false, false, entries).kind, Kind::markSeen);
  // With onboarding done and no version recorded, 0.1.4 is assumed, so the 0.1.5 entry is offered
  // as well.
  const auto shown = decideWhatsNew(std::nullopt, true, "0.1.6", std::nullopt, false, false, entries);
  EXPECT_EQ(shown.kind, Kind::show);
  EXPECT_EQ(ids(shown.entries), (std::vector<std::string>{"b", "b2", "a"}));
}

TEST(WhatsNewFileTest, DecodingIsStrict) {
  // In turn: the steps are missing, the id is a number, a trailing comma breaks the syntax, and
  // the text is no JSON at all.
  EXPECT_FALSE(whatsnew::decode(R"({"entries": [{"id": "a", "version": "1", "title": "A", "summary": ""}]})"));
  EXPECT_FALSE(whatsnew::decode(R"({"entries": [{"id": 1, "version": "1", "title": "A", "summary": "", "steps": []}]})"));
  EXPECT_FALSE(whatsnew::decode(R"({"entries": [], } )"));
  EXPECT_FALSE(whatsnew::decode("not json"));
  const auto entries = sample();
  EXPECT_EQ(entries[0].example, "yoro");
  EXPECT_FALSE(entries[2].example.has_value());
  EXPECT_FALSE(entries[1].symbol.has_value());
  EXPECT_TRUE(whatsNewEntriesAreValid(entries));
  auto noSteps = entries;
  noSteps[0].steps.clear();
  EXPECT_FALSE(whatsNewEntriesAreValid(noSteps));
}

TEST(WhatsNewFileTest, ThePackagedListHoldsWhatTheGuideNeeds) {
  const auto entries = whatsnew::entriesInFile(std::string(NORVANTA_SOURCE_DIR) + "/NorvantaIME/Setup/WhatsNew.json");
  // A missing or malformed file would give an empty list, which whatsNewEntriesAreValid accepts,
  // so the count is what catches it.
  EXPECT_GT(entries.size(), 6u);
  EXPECT_TRUE(whatsNewEntriesAreValid(entries));
  std::set<std::string> distinct;
  for (const auto& e : entries) distinct.insert(e.id);
  // Equal sizes mean that no id occurs twice.
  EXPECT_EQ(distinct.size(), entries.size());
}

}  // namespace
}  // namespace norvanta
