// What the packaged word lists make of typed lines: the detector as the product builds it,
// over the packaged lists, with the built-in word checker standing in for the host's.
#include <gtest/gtest.h>

#include <memory>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionDetector.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/composition/WordJudge.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Built once: loading every packaged list for each test would dominate the run.
CompositionDetector& Packaged() {
  static const std::unique_ptr<CompositionDetector> detector = [] {
    auto d = CompositionDetector::CreateDefault(std::nullopt);
    d->SpellChecker = std::shared_ptr<const IWordChecker>(&BuiltInWordChecker::Shared(), [](const IWordChecker*) {});
    if (DictionarySource::EmbeddedBytes("readings.txt")) {
      auto corrector = std::make_shared<RomajiTypoCorrector>(RomajiTypoCorrector::Load(d->SharedRomaji()));
      d->IsCommonJapanese = [corrector](std::u16string_view s) { return corrector->IsCommonJapanese(s); };
    }
    return d;
  }();
  return *detector;
}

struct Case {
  const char16_t* typed;
  const char16_t* expected;
};

void ExpectRenderings(std::initializer_list<Case> cases) {
  JudgeContext context;
  context.TechnicalTokens = true;
  for (const auto& c : cases)
    EXPECT_EQ(ToUtf8(WordJudge::JudgeLine(Packaged(), c.typed, context)), ToUtf8(c.expected)) << ToUtf8(c.typed);
}

TEST(PackagedListBehaviour, ListedHyphenatedNamesStayWhole) {
  // Without the entries the hyphens cut these names and their inner words read as romaji
  // ("Point-とーPoint", "gpgーprotectーとおl").
  ExpectRenderings({
      {u"Point-to-Pointpurotokoru", u"Point-to-Pointぷろとこる"},
      {u"peer-to-peernotsuushin", u"peer-to-peerのつうしん"},
      {u"D-Bus shisutemusa-bisu", u"D-Bus しすてむさーびす"},
      {u"gpg-protect-toolwokidousuru", u"gpg-protect-toolをきどうする"},
      {u"gpg-agentnisetsuzokusuru", u"gpg-agentにせつぞくする"},
      {u"mojiretsuchuuno end-of-line", u"もじれつちゅうの end-of-line"},
      {u"korewo point-to-point de", u"これを point-to-point で"},
  });
}

TEST(PackagedListBehaviour, EnglishLinesStayEnglish) {
  ExpectRenderings({
      {u"unexpected end of line or lexeme", u"unexpected end of line or lexeme"},
      {u"the era of AI", u"the era of AI"},
      {u"cannot take logarithm of zero", u"cannot take logarithm of zero"},
      {u"Create the same proxies as a radio action", u"Create the same proxies as a radio action"},
  });
}

TEST(PackagedListBehaviour, ParticlesBetweenEnglishWordsStayJapanese) {
  // The lists must not take the particle "to" between two names as English.
  ExpectRenderings({
      {u"Linux to Windows", u"Linux と Windows"},
      {u"GitHubnipush", u"GitHubにpush"},
      // A listed command-line name before "de" and an English word.
      {u"wsldeshell", u"wslでshell"},
  });
}

TEST(PackagedListBehaviour, ListedWordsThatReadAsRomajiNeedEnglishAround) {
  // "define" is a listed English word that reads completely as romaji: after Japanese it
  // stays kana until the user flips it (and the flip teaches it); after English it is English.
  ExpectRenderings({
      {u"korehadefine", u"これはでふぃね"},
      {u"I define it", u"I define it"},
  });
}

}  // namespace
}  // namespace vastrel
