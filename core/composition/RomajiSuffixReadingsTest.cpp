#include "core/composition/RomajiSuffixReadings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

RomajiSuffixReadings::End EndOf(const RomajiAnalysis& a) {
  if (!a.IsValid) return RomajiSuffixReadings::End::Invalid;
  return a.Partial.empty() ? RomajiSuffixReadings::End::Complete : RomajiSuffixReadings::End::Partial;
}

// Texts edited as a composition is: letters appended in runs of romaji, English and
// consonants, Backspace, a letter changed inside, a non-letter now and then. After every edit,
// the reading from each place ends as a fresh analysis of that suffix does, in both modes,
// with the built-in table and with a user table whose entries are longer than any built-in
// spelling (the reading then looks farther ahead).
TEST(RomajiSuffixReadings, EverySuffixEndsAsAFreshAnalysisAfterEveryEdit) {
  const RomajiDetector builtIn;
  const RomajiDetector custom(RomajiTable{{u"xtsuu", u"っ"}, {u"kwaaaa", u"くゎ"}, {u"nnn", u"ん"}, {u"q", u"く"}});
  const std::u16string_view runs[] = {u"kyouhaiitenkidesune", u"konnichiha", u"thequickbrownfox", u"ktkrwwsgbnpqzx",
                                      u"xtsuukwaaaannnq", u"shitteiruttchanmmo", u"nnnyannya"};
  for (const RomajiDetector* romaji : {&builtIn, &custom}) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
      std::mt19937 random(seed);
      auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
      RomajiSuffixReadings readings;
      std::u16string text;
      std::u16string_view run = runs[0];
      size_t at = 0;
      for (int edit = 0; edit < 120; ++edit) {
        const size_t roll = pick(100);
        if (roll < 72) {
          if (at >= run.size() || pick(6) == 0) {
            run = runs[pick(std::size(runs))];
            at = pick(run.size());
          }
          text += run[at++];
        } else if (roll < 86) {
          if (!text.empty()) text.pop_back();
        } else if (roll < 96) {
          if (!text.empty()) text[pick(text.size())] = static_cast<char16_t>(u'a' + pick(26));
        } else {
          text += u'-';
        }
        readings.Reset(*romaji, text);
        ASSERT_EQ(readings.Text(), text);
        // Asked from the end first, then from the start, so walks meet readings already made.
        for (size_t from : {text.size(), text.size() / 2, size_t{0}})
          if (from <= text.size()) (void)readings.FragmentEnd(from);
        for (size_t from = 0; from <= text.size(); ++from) {
          const std::u16string_view suffix = std::u16string_view(text).substr(from);
          SCOPED_TRACE("seed " + std::to_string(seed) + " \"" + ToUtf8(text) + "\" from " + std::to_string(from));
          ASSERT_EQ(readings.WordEnd(from), EndOf(*romaji->Analyze(suffix)));
          ASSERT_EQ(readings.FragmentEnd(from), EndOf(*romaji->AnalyzeFragment(suffix)));
        }
      }
    }
  }
}

}  // namespace
}  // namespace vastrel
