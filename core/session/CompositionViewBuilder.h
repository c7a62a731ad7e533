// Builds the view the host shows from the controller's state: the composing view with its
// key hint, preview candidates, suggestion and predictions, and the conversion view of
// the clauses. Pure: the controller gathers the state, this decides how it looks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/CompositionView.h"

namespace vastrel {

namespace ViewHints {
inline constexpr std::u16string_view Converting =
    u"←→ 文節　Space/↓ 候補　1〜9 選択　Shift+←→ 区切り　Enter 確定　Esc 戻る";
inline constexpr std::u16string_view AlphanumericEnd =
    u"Enter 確定　Space 確定+空白　Shift+Space 日本語で変換　半角/全角 日本語に";
inline constexpr std::u16string_view SpaceOrTabConverts = u"Space/Tab 変換";
inline constexpr std::u16string_view SpaceConverts = u"Space 変換";
inline constexpr std::u16string_view ComposingKeys = u"　←→ 文節　Enter 確定　F7 カタカナ　F10 英字";
inline constexpr std::u16string_view PredictionsPrefix = u"Tab 予測の候補を選ぶ　";
}  // namespace ViewHints

// What the composing view is made of, as the controller knows it at that moment.
struct ComposingState {
  std::u16string Display;                   // the shown composition
  bool AlphanumericAtEnd = false;           // the text ends in alphanumeric input
  bool TabConversion = false;               // the option: Tab converts as Space does
  std::optional<std::u16string> TextSuggestion;  // the text's own suggestion (Tab → English)
  std::optional<std::vector<std::u16string>> Preview;
  std::optional<std::u16string> Misspelling;     // the misspelling suggestion
  std::optional<std::u16string> CompletionHint;  // the Tab completion's hint, when one applies
  std::vector<std::u16string> Predictions;
  int32_t PredictionIndex = -1;
  std::optional<std::u16string> Typed;
};

struct ConversionClauseView {
  std::u16string Text;  // the clause's selected text
  std::vector<std::u16string> Candidates;
  int32_t Index = 0;  // the selected candidate
  std::vector<std::optional<std::u16string>> Notes;
};

struct ConvertingState {
  std::vector<ConversionClauseView> Clauses;
  int32_t SelectedClause = 0;
  std::optional<std::u16string> Meaning;      // of the selected candidate, when the option shows them
  std::optional<std::u16string> Misspelling;  // the misspelling suggestion
  std::optional<std::u16string> Typed;
};

namespace CompositionViewBuilder {

// The composing key hint, with the suggestion, completion and prediction prefixes.
std::u16string ComposingHint(const ComposingState& state);
CompositionView Composing(const ComposingState& state);
// The conversion view; the selected clause must be one of the clauses.
CompositionView Converting(const ConvertingState& state);

// The choice between an English word and its kana that Space offers: raw letters that read
// "go" in any case, in the automatic mode only.
std::optional<std::vector<std::u16string>> PreviewCandidates(bool autoMode, std::u16string_view raw);
// The raw typed keys when the option shows them and there are any.
std::optional<std::u16string> TypedKeys(bool showTypedKeys, std::u16string_view raw);
// The decision log line of an accepted Tab completion.
std::u16string CompletionAcceptedLog(std::u16string_view kindName);

}  // namespace CompositionViewBuilder
}  // namespace vastrel
