// The real packaged lists, once they are built in, load through the default path.
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/composition/DictionarySource.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/dictionaries/MeaningDictionary.h"
#include "core/dictionaries/MisspellingDictionary.h"
#include "core/dictionaries/TranslationDictionary.h"
#include "core/dictionaries/UserDictionary.h"

namespace vastrel {
namespace {

bool Packaged(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (!DictionarySource::EmbeddedBytes(n)) return false;
  return true;
}

#define REQUIRE_PACKAGED(...) \
  if (!Packaged({__VA_ARGS__})) GTEST_SKIP() << "not packaged in this build"

TEST(PackagedListsTest, Candidates) {
  REQUIRE_PACKAGED("candidates.txt", "emoji.txt", "emoji-cldr.txt", "loanwords.txt", "brands.txt");
  auto d = CandidateDictionary::Load(std::nullopt);
  EXPECT_GT(d.Count(), 0);
  EXPECT_EQ(CandidateDictionary::SharedPackaged(), CandidateDictionary::SharedPackaged());
  EXPECT_FALSE(d.LookupWords(u"はし").empty());
}

TEST(PackagedListsTest, Contexts) {
  REQUIRE_PACKAGED("contexts.txt");
  EXPECT_GT(ContextRules::Load(std::nullopt).Count(), 0);
}

TEST(PackagedListsTest, Misspellings) {
  REQUIRE_PACKAGED("misspellings.txt");
  auto d = MisspellingDictionary::Load(std::nullopt);
  EXPECT_GT(d.Count(), 0);
}

TEST(PackagedListsTest, MeaningsAndTranslationsAreShared) {
  REQUIRE_PACKAGED("meanings.txt", "translations.txt");
  auto m = MeaningDictionary::Shared();
  auto t = TranslationDictionary::Shared();
  EXPECT_GT(m->Count(), 0);
  EXPECT_GT(t->Count(), 0);
  EXPECT_EQ(MeaningDictionary::Shared(), m);
  EXPECT_EQ(TranslationDictionary::Shared(), t);
}

TEST(PackagedListsTest, EnglishPhrases) {
  REQUIRE_PACKAGED("english-phrases.txt");
  EXPECT_EQ(EnglishPhraseSpacing::Format(u"thankyou"), u"thank you");
}

TEST(PackagedListsTest, BuiltInPhrases) {
  REQUIRE_PACKAGED("phrases.txt");
  UserDictionary d(std::nullopt, true, std::nullopt);
  auto words = d.Lookup(u"おうじさま");
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words[0], u"王子様");
}

}  // namespace
}  // namespace vastrel
