/*
 * Reads rules that tie a reading and one candidate to cue words, then picks a candidate by
 * counting which cues occur in the surrounding text. Load adds the packaged rules before the
 * user's, and that order settles ties in Choose. AddText also keeps the longest reading up to
 * date, which limits how far Choose has to search.
 */
#include "core/dictionaries/ContextRules.h"

#include <algorithm>
#include <exception>

#include "core/session/Log.h"

namespace vastrel {

using namespace dictionary_text;

ContextRules ContextRules::Load(const std::optional<std::filesystem::path>& userDirectory,
                                const PackagedReader& packaged) {
  ContextRules r;
  r.AddText(packaged("contexts.txt"));
  if (!userDirectory) return r;
  try {
    if (auto text = ReadUserFile(*userDirectory, "contexts.txt")) r.AddText(*text);
  } catch (const std::exception& e) {
    Log::Warn(std::string("ユーザーの文脈辞書を読めませんでした: ") + e.what());
  }
  return r;
}

void ContextRules::AddText(std::u16string_view text) {
  for (auto raw : Split(text, u'\n')) {
    auto line = StripComment(raw);
    size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) continue;
    // Exactly a reading and a candidate must stand before the first colon, or the line is skipped.
    // Later colons belong to the cues.
    auto head = SplitAny(line.substr(0, colon), u" \t\u3000");
    if (head.size() != 2) continue;
    auto cues = SplitAny(line.substr(colon + 1), u" \t\r\u3000");
    if (cues.empty()) continue;
    auto it = rules_.find(head[0]);
    if (it == rules_.end()) it = rules_.emplace(std::u16string(head[0]), std::vector<Rule>{}).first;
    // A second line for the same candidate becomes a rule of its own; the scores of the two are
    // not added up.
    it->second.push_back(Rule{std::u16string(head[1]), {cues.begin(), cues.end()}});
    maxReadingLength_ = std::max(maxReadingLength_, head[0].size());
  }
}

std::optional<std::u16string> ContextRules::Choose(std::u16string_view reading,
                                                   std::u16string_view surrounding) const {
  size_t prefixLength = 0;
  return Choose(reading, surrounding, prefixLength);
}

std::optional<std::u16string> ContextRules::Choose(std::u16string_view reading, std::u16string_view surrounding,
                                                   size_t& prefixLength) const {
  if (surrounding.empty()) return std::nullopt;
  // No key is longer than the longest listed reading, so longer prefixes need no lookup.
  for (size_t i = std::min(reading.size(), maxReadingLength_); i >= 1; --i) {
    auto it = rules_.find(reading.substr(0, i));
    if (it == rules_.end()) continue;
    const Rule* best = nullptr;
    int bestScore = 0;
    for (const auto& rule : it->second) {
      int score = 0;
      // A cue counts once however often it occurs in the text.
      for (const auto& cue : rule.Cues)
        if (surrounding.find(cue) != std::u16string_view::npos) ++score;
      // Starting from 0 with a strict comparison means that a rule without a matching cue cannot
      // win, and on equal scores the earlier rule stays.
      if (score > bestScore) {
        best = &rule;
        bestScore = score;
      }
    }
    // Ends the search rather than trying a shorter prefix, whose rules belong to a different
    // reading. prefixLength is left as it was.
    if (!best) return std::nullopt;
    std::u16string out = best->Candidate;
    // The rest is appended as it is, without the check for known endings that CandidateDictionary
    // makes.
    out.append(reading.substr(i));
    prefixLength = i;
    return out;
  }
  return std::nullopt;
}

int ContextRules::Count() const {
  // Counts rules, so a reading with three candidates on three lines adds 3.
  size_t n = 0;
  for (const auto& [_, list] : rules_) n += list.size();
  return static_cast<int>(n);
}

}  // namespace vastrel
