// The values every stage of the conversion shares: a candidate with its template expansion, the path
// records the lattice search hands to candidate building, the conversion result, and the orders,
// top-k selection and de-duplication applied wherever candidates are collected.
#pragma once

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingCount.h"
#include "KanaKanjiEngine/Converter/LatticeRange.h"
#include "KanaKanjiEngine/DictionaryStore/CIDData.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji {

// What the caller does after committing a candidate: move the caret by a signed number of characters.
struct CompleteAction {
  enum class Kind { moveCursor };
  Kind kind = Kind::moveCursor;
  int offset = 0;

  static CompleteAction moveCursor(int offset) { return {Kind::moveCursor, offset}; }
  friend bool operator==(const CompleteAction&, const CompleteAction&) = default;
};

// One clause of a path. `dataEndIndex` (index of the clause's last element in its path's data, -1
// while it holds none) takes no part in equality.
struct ClauseDataUnit {
  int mid = 500;
  int nextLcid = 1316;
  std::u16string text;
  std::vector<LatticeRange> ranges;
  int dataEndIndex = -1;

  friend bool operator==(const ClauseDataUnit& a, const ClauseDataUnit& b) {
    return a.mid == b.mid && a.nextLcid == b.nextLcid && a.text == b.text && a.ranges == b.ranges;
  }
};

// A path cut into clauses; each clause carries the path's total value at its last word.
struct CandidateData {
  struct Clause {
    ClauseDataUnit clause;
    float value = 0;
  };
  std::vector<Clause> clauses;
  std::vector<DicdataElement> data;
};

// Expands one matched tag into its preview text. The candidate sources supply the real previews;
// the defaults format the current date and draw random values.
struct TemplateExpanders {
  std::function<std::u16string(std::u16string_view tag)> date;
  std::function<std::u16string(std::u16string_view tag)> random;

  static const TemplateExpanders& defaults();
};

class Candidate {
 public:
  Candidate(std::u16string text, float value, ComposingCount composingCount, int lastMid,
            std::vector<DicdataElement> data, std::vector<CompleteAction> actions, bool inputable,
            bool isLearningTarget);

  std::u16string text;
  float value;
  ComposingCount composingCount;
  int lastMid;
  std::vector<DicdataElement> data;
  std::vector<CompleteAction> actions;
  bool isLearningTarget;

  // Fixed at creation: whether the candidate can be entered as it stands, and the total character
  // count of the readings of `data` when it was made.
  bool inputable() const { return inputable_; }
  int rubyCount() const { return rubyCount_; }

  void withActions(std::vector<CompleteAction> newActions) { actions = std::move(newActions); }
  // A next word joined onto a committed candidate keeps the reading count of what was typed.
  void keepRubyCount(int count) { rubyCount_ = count; }

  // Replaces date tags, then random tags, leftmost first, each expansion searching the text again
  // from its start so a preview that holds a tag is expanded in turn. The number of expansions is
  // bounded, so a preview that keeps producing tags cannot loop forever; what remains stays as text.
  static std::u16string parseTemplate(std::u16string_view text,
                                      const TemplateExpanders& expanders = TemplateExpanders::defaults());
  // In place; a changed text is no longer a learning target.
  void parseTemplate(const TemplateExpanders& expanders = TemplateExpanders::defaults());
  static constexpr int maxTemplateExpansions = 64;

  // The leading elements that form one clause, as a candidate.
  static Candidate makePrefixClauseCandidate(const std::vector<DicdataElement>& data);

  friend bool operator==(const Candidate& a, const Candidate& b);

 private:
  bool inputable_;
  int rubyCount_;
};

// The three orders; each is applied by a stable sort.
enum class CandidateOrder { value, reading, valueThenText };

bool candidateBefore(const Candidate& a, const Candidate& b, CandidateOrder order);
// The first min(k, count) candidates of the stably sorted list.
std::vector<Candidate> topK(const std::vector<Candidate>& candidates, int k, CandidateOrder order);
// First position of each text, best content: a strictly higher value or a strictly longer reading wins.
std::vector<Candidate> uniqueCandidates(const std::vector<Candidate>& candidates,
                                        const std::unordered_set<std::u16string>& seenTexts = {});

struct ConversionResult {
  std::vector<Candidate> mainResults;
  std::vector<Candidate> predictionResults;
  std::vector<Candidate> englishPredictionResults;
  std::vector<Candidate> firstClauseResults;
};

}  // namespace kanakanji
