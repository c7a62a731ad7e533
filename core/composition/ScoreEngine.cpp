/*
 * Judges a run of typed keys in one pass: early exits for empty and obvious input, then detectors
 * appending to one shared list, then the sums going through a chain of tests where the first match
 * decides. The romaji analysis comes first because the dictionary, typo and length findings are
 * added only when the letters read as romaji. The kana detector reads the key codes, while the
 * English and user evaluators get the letters as typed.
 */
#include "core/composition/ScoreEngine.h"

#include <algorithm>

#include "core/composition/DictionaryDetector.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/EnglishDetector.h"
#include "core/composition/KanaDetector.h"
#include "core/composition/ProperNouns.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/TypoDetector.h"
#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// A configured threshold of 0 or 1 acts as 2, so a lone one-point finding such as a long vowel
// cannot decide for Japanese.
constexpr int32_t kMinimumThreshold = 2;

// "+#;-#;0": an explicit sign, and zero as a plain 0.
std::u16string Signed(int32_t value) {
  std::string text = value > 0 ? "+" + std::to_string(value) : std::to_string(value);
  return ToUtf16(text);
}

// Owns the Japanese words the typo detector reads, so they live as long as it does.
struct OwningTypoDetector {
  // Declared first so that it is destroyed last, after the detector that reads its words.
  std::shared_ptr<const DictionaryDetector> dictionary;
  TypoDetector typo;
};

}  // namespace

std::u16string DetectionResult::Describe() const {
  std::u16string line = ToUtf16(ToString(Verdict));
  line += u" " + Log::Text(Text) + u" JP=" + ToUtf16(std::to_string(JapaneseScore)) + u" EN=" +
          ToUtf16(std::to_string(EnglishScore)) + u" " + Summary;
  if (Contributions.empty()) return line;
  line += u" | ";
  // Reasons can quote typed letters, so without text recording only the source and the scores are
  // written.
  const bool full = Log::RecordText();
  for (size_t i = 0; i < Contributions.size(); ++i) {
    const Contribution& c = Contributions[i];
    if (i > 0) line += u", ";
    line += full ? c.ToString() : c.Source() + u"(JP" + Signed(c.Japanese()) + u" EN" + Signed(c.English()) + u")";
  }
  return line;
}

// A missing settings function becomes one that returns the defaults, so the one-argument Evaluate
// can call it unchecked. A missing user evaluator stays empty and is tested where it is used.
ScoreEngine::ScoreEngine(std::shared_ptr<const RomajiDetector> romaji, std::shared_ptr<const KanaDetector> kana,
                         std::shared_ptr<const EnglishDetector> english,
                         std::shared_ptr<const DictionaryDetector> dictionary, std::shared_ptr<const TypoDetector> typo,
                         UserEvaluator user, std::function<DetectionSettings()> settings)
    : romaji_(std::move(romaji)),
      kana_(std::move(kana)),
      english_(std::move(english)),
      dictionary_(std::move(dictionary)),
      typo_(std::move(typo)),
      user_(std::move(user)),
      settings_(settings ? std::move(settings) : [] { return DetectionSettings{}; }) {}

ScoreEngine ScoreEngine::CreateDefault(UserEvaluator user, std::function<DetectionSettings()> settings,
                                       const std::optional<std::filesystem::path>& userDictionaryDirectory,
                                       std::span<const std::u16string> developerWords) {
  auto romaji = std::make_shared<const RomajiDetector>(RomajiDetector::CreateDefault(userDictionaryDirectory));
  auto japanese = DictionarySource::Load("japanese.txt", userDictionaryDirectory).ToVector();
  auto dictionary = std::make_shared<const DictionaryDetector>(japanese, *romaji);
  auto nouns = ProperNouns::Load(userDictionaryDirectory);
  auto english =
      std::make_shared<const EnglishDetector>(EnglishDetector::Load(userDictionaryDirectory, nouns, developerWords));
  auto kana = std::make_shared<const KanaDetector>(japanese, *romaji);
  auto holder =
      std::make_shared<const OwningTypoDetector>(OwningTypoDetector{dictionary, TypoDetector(dictionary->Words())});
  // Points at the detector but shares ownership of the whole holder, so the dictionary words stay
  // alive for as long as this pointer is held.
  std::shared_ptr<const TypoDetector> typo(holder, &holder->typo);
  return ScoreEngine(std::move(romaji), std::move(kana), std::move(english), std::move(dictionary), std::move(typo),
                     std::move(user), std::move(settings));
}

DetectionResult ScoreEngine::Evaluate(const DetectionInput& input, const DetectionSettings& settings) const {
  DetectionResult result;
  const int32_t threshold = std::max(settings.EffectiveJapaneseThreshold, kMinimumThreshold);
  // "coco" is judged as "koko". The English lookups below take input.Letters instead, because this
  // reading changes the spelling.
  const std::u16string letters = RomajiDetector::ReadCRow(input.Letters);
  const size_t n = letters.size();
  result.Text = letters;
  auto finish = [&](Verdict verdict, std::u16string_view summary) {
    result.Verdict = verdict;
    result.Summary = std::u16string(summary);
    return result;
  };
  if (n == 0) return finish(input.IsFinal ? Verdict::Unknown : Verdict::Undecided, u"入力なし");

  const bool romajiConsidered = settings.InputStyle != 1;
  const bool kanaConsidered = settings.InputStyle != 0;
  // Holds for romaji input alone: with kana on, the same key can be a kana, as X is さ.
  if (settings.InputStyle == 0 && n == 1 &&
      (letters[0] == u'l' || letters[0] == u'q' || letters[0] == u'v' || letters[0] == u'x'))
    return finish(Verdict::English, u"明らかな英字キー");

  auto& out = result.Contributions;
  bool romajiValid = false;
  bool beginsJapaneseWord = false;
  if (romajiConsidered) {
    auto analysis = romaji_->Analyze(letters, true, false);
    romajiValid = analysis->IsValid;
    if (analysis->IsValid) {
      if (analysis->StrongYouon > 0) out.emplace_back(u"Romaji", 3, 0, u"日本語特有の拗音 (kya/ryo …)");
      if (analysis->Tsu > 0) out.emplace_back(u"Romaji", 3, 0, u"tsu");
      if (analysis->LongVowels > 0) out.emplace_back(u"Romaji", 1, 0, u"長音 (ou/uu)");
      if (analysis->Sokuon > 0) out.emplace_back(u"Romaji", 1, 0, u"促音");
      dictionary_->Evaluate(letters, out);
      // Holds back an English verdict further down: "sak" may earn only 3 points, under the
      // default 4, and still be the start of "sakura".
      beginsJapaneseWord = dictionary_->Words().HasPrefix(letters);
      if (settings.TypoEnabled) typo_->Evaluate(letters, out);
      // Six letters earn 4, enough alone for the default threshold; five earn 3 and need another
      // finding.
      if (n >= 5 && analysis->Partial.empty() && !english_->IsPrefix(input.Letters))
        out.emplace_back(u"Romaji", n >= 6 ? 4 : 3, 0, u"5 文字以上がすべてローマ字として成立し、英単語にも当たらない");
    } else {
      // With kana on, the keys may still read as kana, so the entry scores 0 and only records the
      // reason.
      out.emplace_back(u"Romaji", 0, kanaConsidered ? 0 : 5,
                       analysis->InvalidReason.value_or(u"ローマ字として成立しない"));
    }
  }
  bool kanaWord = false;
  if (kanaConsidered) kanaWord = kana_->Evaluate(input.Keys, out);
  english_->Evaluate(input.Letters, out);
  if (settings.LearningEnabled && user_) user_(input.Letters, out);

  for (const auto& c : out) {
    result.JapaneseScore += c.Japanese();
    result.EnglishScore += c.English();
  }
  const int32_t j = result.JapaneseScore;
  const int32_t e = result.EnglishScore;
  const bool kanaAccepted = kanaConsidered && kanaWord;
  if (!romajiValid && !kanaAccepted) return finish(Verdict::English, u"日本語の入力として成立しない");
  // Both the sum and the lead must reach the threshold: at 4, scores of 5 to 2 lead by only 3 and
  // fall through.
  if (j >= threshold && j - e >= threshold) return finish(Verdict::Japanese, u"日本語スコアが閾値を超えた");
  bool particleNear = false;
  if (romajiValid && !input.IsFinal) {
    // One to three letters after a particle may open a Japanese word, so "toke", read as "to" plus
    // "ke", is not called English while typing goes on.
    if (auto particle = DictionaryDetector::StartsWithParticle(letters)) {
      size_t more = n - particle->size();
      particleNear = more >= 1 && more <= 3;
    }
  }
  if (e >= 3 && j < threshold && n >= 2 && !particleNear && !beginsJapaneseWord && !kanaAccepted)
    return finish(Verdict::English, u"英語の語と一致");
  // At the default of 6, five letters still wait and six end as Unknown. The cast keeps the
  // comparison signed, so a negative limit never waits.
  if (!input.IsFinal && static_cast<int64_t>(n) < settings.MaxPendingKeys)
    return finish(Verdict::Undecided, u"判定材料を収集中");
  return finish(Verdict::Unknown, u"判断できない");
}

}  // namespace vastrel
