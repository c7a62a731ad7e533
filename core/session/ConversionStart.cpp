/*
 * Turns a segmented composition into one clause list that keeps segment order. Japanese kana goes
 * through the converter and then has its candidate list extended, while an English segment becomes
 * a single clause mixing letter cases with romaji readings. Selections are made in layers: per
 * clause while building, then by context across clauses, then from the caller's kept choices, so
 * the later layers win.
 */
#include "core/session/ConversionStart.h"

#include <algorithm>

#include "core/composition/CompositionDetector.h"

namespace vastrel {
bool IsSuruAfterEnglish(const Clause& clause) {
  const auto& forms = CompositionDetector::SuruForms();
  const bool suru = std::any_of(forms.begin(), forms.end(),
                                [&](const std::u16string& form) { return clause.Reading.starts_with(form); });
  const std::u16string text = clause.Text();
  // True for したい converted to 死体, false when the text stayed したい. The empty test must come before
  // front().
  return suru && !text.empty() && !ClauseBuilder::IsKana(text.front()) && text != clause.Reading;
}

std::vector<Clause> BuildClauses(const std::vector<CompositionSegment>& segments, bool preferJapanese,
                                 const ClauseBuilder& builder, const CandidateLists& lists,
                                 const ConversionSources& sources,
                                 const std::map<std::u16string, std::u16string>& keptChoices) {
  std::vector<Clause> clauses;
  for (size_t i = 0; i < segments.size(); ++i) {
    const CompositionSegment& segment = segments[i];
    const int index = static_cast<int>(i);
    if (!segment.IsEnglish) {
      if (segment.Kana.empty()) continue;
      std::vector<Clause> parts = builder.ConvertJapanese(segment.Kana);
      // Only the first clause touches the English segment, so later clauses of the same segment
      // keep the converter's choice.
      if (i > 0 && segments[i - 1].IsEnglish && !parts.empty() && IsSuruAfterEnglish(parts[0]))
        ClauseBuilder::Prefer(parts[0], parts[0].Reading);
      int offset = 0;
      for (auto& part : parts) {
        const int length = static_cast<int>(part.Reading.size());
        // Offsets count UTF-16 units from the segment's start: ねこが and すき ask for 0+3, then 3+2.
        // Raw has to be set before AddRawCandidates runs below.
        if (sources.RawForReading) part.Raw = sources.RawForReading(index, offset, length);
        offset += length;
      }
      for (auto& part : parts) {
        CandidateLists::AddOldKana(part);
        lists.AddTranslations(part);
        CandidateLists::AddRawCandidates(part);
        lists.MoveEmojiLast(part);
        clauses.push_back(std::move(part));
      }
      continue;
    }
    // With preferJapanese set, a protected segment falls through and gets the full English and
    // romaji list instead of its literal text alone.
    if (segment.IsProtected && !preferJapanese) {
      clauses.emplace_back(segment.Raw, true, std::vector<std::u16string>{segment.Raw});
      continue;
    }
    const std::vector<std::u16string> english = CandidateLists::EnglishCandidates(segment.Raw, sources.ProperNouns);
    const std::vector<std::u16string> romaji =
        sources.RomajiCandidates ? sources.RomajiCandidates(segment.Raw) : std::vector<std::u16string>{};
    std::vector<std::u16string> all;
    // Without romaji candidates preferJapanese changes nothing here: English leads and the learned
    // letter case still applies.
    const bool romajiFirst = preferJapanese && !romaji.empty();
    const auto& first = romajiFirst ? romaji : english;
    const auto& second = romajiFirst ? english : romaji;
    all.insert(all.end(), first.begin(), first.end());
    all.insert(all.end(), second.begin(), second.end());
    Clause clause(segment.Raw, true, ClauseBuilder::Distinct(all));
    if (!romajiFirst && sources.LearnedLetterCase) {
      const auto learned = sources.LearnedLetterCase(segment.Raw);
      if (learned && std::find(clause.Candidates.begin(), clause.Candidates.end(), *learned) != clause.Candidates.end())
        ClauseBuilder::Prefer(clause, *learned);
    }
    if (sources.KanaForSegment) clause.Kana = sources.KanaForSegment(index);
    clauses.push_back(std::move(clause));
  }
  // "kinouGitHubnoissuewomimashita": きのう is a segment of its own, and only the later
  // segment's ました says it is 昨日.
  if (segments.size() > 1) builder.PreferByContext(clauses);
  // Runs last, so a kept choice overrides the context cues; one that is no longer a candidate is
  // ignored.
  for (auto& clause : clauses) {
    auto kept = keptChoices.find(clause.Reading);
    if (kept == keptChoices.end()) continue;
    if (std::find(clause.Candidates.begin(), clause.Candidates.end(), kept->second) != clause.Candidates.end())
      ClauseBuilder::Prefer(clause, kept->second);
  }
  return clauses;
}

}  // namespace vastrel
