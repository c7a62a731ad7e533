/*
 * Turns a snapshot of session state into the view the host shows, keeping nothing between calls.
 * Composing chooses the text, preview list and suggestion and takes its key line from
 * ComposingHint; Converting joins the clause texts and shows the candidates of the selected
 * clause. PreviewCandidates and TypedKeys produce values that fit the state's Preview and Typed
 * fields, so they run before the view is built.
 */
#include "core/session/CompositionViewBuilder.h"

#include <algorithm>

#include "core/support/Utf.h"

namespace vastrel::CompositionViewBuilder {
namespace {

// Negative indexes such as -1, the default PredictionIndex, fail, and so does 0 for an empty list.
bool InRange(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}  // namespace

std::u16string ComposingHint(const ComposingState& state) {
  std::u16string hint;
  if (state.AlphanumericAtEnd) {
    hint = ViewHints::AlphanumericEnd;
  } else {
    hint = state.TabConversion ? ViewHints::SpaceOrTabConverts : ViewHints::SpaceConverts;
    hint += ViewHints::ComposingKeys;
  }
  // Each prefix goes in front of the hint so far, so the last one added reads first: predictions,
  // completion, text suggestion, keys.
  if (state.TextSuggestion) hint = u"Tab → " + *state.TextSuggestion + u" (英字に)　" + hint;
  // A misspelling suggestion hides the completion.
  if (state.CompletionHint && !state.Misspelling) hint = *state.CompletionHint + u"　" + hint;
  if (!state.Predictions.empty()) hint = std::u16string(ViewHints::PredictionsPrefix) + hint;
  return hint;
}

CompositionView Composing(const ComposingState& state) {
  CompositionView view;
  view.Text = InRange(state.PredictionIndex, state.Predictions.size()) ? state.Predictions[state.PredictionIndex]
                                                                        : state.Display;
  // The field defaults to 0, which would mark a first candidate; -1 stands unless the shown text
  // is found in the preview.
  view.SelectedIndex = -1;
  if (state.Preview) {
    view.Candidates = *state.Preview;
    // With {"go", "ご"} and the text "ご" this gives 1.
    const auto at = std::find(view.Candidates.begin(), view.Candidates.end(), view.Text);
    if (at != view.Candidates.end()) view.SelectedIndex = static_cast<int32_t>(at - view.Candidates.begin());
  }
  view.Converting = false;
  view.Hint = ComposingHint(state);
  view.SelectedClause = -1;
  // Same precedence as in ComposingHint, so the hint and the suggestion agree.
  if (state.Misspelling) {
    view.Suggestion = state.Misspelling;
  } else if (state.CompletionHint) {
    view.Suggestion = state.CompletionHint;
  }
  if (!state.Predictions.empty()) view.Predictions = state.Predictions;
  view.SelectedPrediction = state.PredictionIndex;
  view.Typed = state.Typed;
  return view;
}

CompositionView Converting(const ConvertingState& state) {
  CompositionView view;
  std::vector<std::u16string> clauses;
  clauses.reserve(state.Clauses.size());
  // One pass fills both, so the entries of Clauses joined in order equal Text.
  for (const auto& clause : state.Clauses) {
    view.Text += clause.Text;
    clauses.push_back(clause.Text);
  }
  view.Clauses = std::move(clauses);
  view.SelectedClause = state.SelectedClause;
  // Otherwise the joined text still shows, with no candidates or notes.
  if (InRange(state.SelectedClause, state.Clauses.size())) {
    const auto& selected = state.Clauses[state.SelectedClause];
    view.Candidates = selected.Candidates;
    view.SelectedIndex = selected.Index;
    view.Notes = selected.Notes;
  } else {
    view.SelectedIndex = -1;
  }
  view.Converting = true;
  view.Hint = ViewHints::Converting;
  view.Meaning = state.Meaning;
  view.Suggestion = state.Misspelling;
  view.SelectedPrediction = -1;
  view.Typed = state.Typed;
  return view;
}

std::optional<std::vector<std::u16string>> PreviewCandidates(bool autoMode, std::u16string_view raw) {
  // The length test comes first, so both letters exist when read.
  if (!autoMode || raw.size() != 2 || AsciiToLower(raw[0]) != u'g' || AsciiToLower(raw[1]) != u'o')
    return std::nullopt;
  return std::vector<std::u16string>{std::u16string(raw), u"ご"};
}

std::optional<std::u16string> TypedKeys(bool showTypedKeys, std::u16string_view raw) {
  if (!showTypedKeys || raw.empty()) return std::nullopt;
  return std::u16string(raw);
}

std::u16string CompletionAcceptedLog(std::u16string_view kindName) {
  return u"Tab の補完 (" + std::u16string(kindName) + u") を入れました";
}

}  // namespace vastrel::CompositionViewBuilder
