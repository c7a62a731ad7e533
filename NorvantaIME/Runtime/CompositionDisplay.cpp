// The half of the input controller that shows the core's answers in the client: commits,
// marked text with clause highlights, the candidate panel and the suggestion panel.
#include <chrono>
#include <cmath>
#include <string>

#include "NorvantaIME/Runtime/InputController.h"
#include "platform/Utf.h"

namespace norvanta {

namespace {

// Wait between the highlight reaching a candidate and its meaning appearing, so that stepping
// quickly through the list shows none on the way.
constexpr auto kMeaningDelay = std::chrono::milliseconds(1500);
constexpr double kSuggestionFontSize = 13;
// Vertical space between the lower edge of the caret rectangle and the top of the suggestion
// panel.
constexpr double kSuggestionGap = 6;

// A UTF-16 pair is a unit from D800 to DBFF followed by one from DC00 to DFFF. apply() uses both
// tests to see whether a deletion would begin between the two.
bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Inserts the commits in order, then shows the view or, when the result has none, clears the
// composition. A missing result changes nothing at all, unlike a result without a view.
void NorvantaInputController::apply(const std::optional<SessionResult>& result, platform::TextInputClient* client) {
  if (!result || client == nullptr) return;
  for (const TextEdit& edit : result->commits) {
    std::optional<platform::TextRange> replacement;
    if (edit.deleteBefore >= 1) {
      platform::TextRange marked = client->markedRange();
      int64_t location = marked.location;
      // Without marked text, the deletion counts back from the selection instead.
      if (marked.length < 1 || !marked.found()) location = client->selectedRange().location;
      if (location != platform::kNotFound) {
        // Clamped so that the range cannot begin before the document: location 1 with deleteBefore
        // 3 gives count 1 and the range {0, 1}.
        int64_t count = std::min(location, edit.deleteBefore);
        // A count that would cut a character in half takes the whole character.
        if (count > 0 && location - count > 0) {
          // Reads the unit just before the range together with the first unit in it. For "ab" and
          // a two-unit emoji with the caret at 4, deleteBefore 1 reads {2, 2}, finds a pair and
          // widens the replacement to {2, 2}.
          if (auto pair = client->substring({location - count - 1, 2});
              pair && pair->size() == 2 && isHighSurrogate((*pair)[0]) && isLowSurrogate((*pair)[1])) {
            ++count;
          }
        }
        if (count > 0) replacement = platform::TextRange{location - count, count};
      }
    }
    client->insertText(edit.text, replacement);
    // Lowered here so that clearComposition() below does not send the client an empty marking
    // after the insertion.
    hasMarkedText_ = false;
    if (services_.statistics && services_.statistics->isEnabled() && appKind_ != AppKind::disabled) {
      // Records the deletion the core asked for, not the clamped or widened count.
      services_.statistics->recordCommit(edit.text, edit.deleteBefore, bundleID_);
    }
  }
  if (result->view) {
    showComposition(*result->view, client);
  } else {
    clearComposition(client);
  }
}

// The marked text is set first because showSuggestion() then asks the client for its selection and
// caret rectangle, which have to reflect the new text.
void NorvantaInputController::showComposition(const CompositionView& view, platform::TextInputClient* client) {
  platform::MarkedText text;
  text.text = view.text;
  const auto length = static_cast<int64_t>(view.text.size());
  if (view.converting && !view.clauses.empty()) {
    int64_t offset = 0;
    for (size_t i = 0; i < view.clauses.size(); ++i) {
      const auto h = static_cast<int64_t>(view.clauses[i].size());
      const int style = static_cast<int64_t>(i) == view.selectedClause ? platform::kSelectedConvertedTextStyle
                                                                        : platform::kConvertedTextStyle;
      addMarkStyle(style, {offset, h}, text);
      // Advances even when addMarkStyle() skipped the clause, so later clauses keep their own
      // positions.
      offset += h;
    }
  } else {
    addMarkStyle(platform::kRawTextStyle, {0, length}, text);
  }
  client->setMarkedText(text, {length, 0}, std::nullopt);
  hasMarkedText_ = length > 0;
  updateCandidates(view);
  showSuggestion(view.suggestion, client);
}

void NorvantaInputController::addMarkStyle(int style, platform::TextRange range, platform::MarkedText& text) const {
  // A clause reaching past the text, or an empty one, is not highlighted.
  if (range.length <= 0 || range.location < 0 || range.end() > static_cast<int64_t>(text.text.size())) return;
  platform::TextAttributes attributes = markForStyle(style, range);
  if (attributes.empty()) return;
  text.runs.push_back({range, std::move(attributes)});
}

void NorvantaInputController::clearComposition(platform::TextInputClient* client) {
  if (hasMarkedText_) {
    client->setMarkedText({}, {0, 0}, std::nullopt);
    hasMarkedText_ = false;
  }
  candidateList_.clear();
  if (services_.candidatePanel) services_.candidatePanel->hide();
  hideSuggestion();
  // A meaning still waiting on the queue compares its key with this one and drops out.
  meaningKey_.reset();
}

void NorvantaInputController::updateCandidates(const CompositionView& view) {
  platform::CandidatePanel* panel = services_.candidatePanel;
  if (panel == nullptr) return;
  // Fewer than two candidates close the panel, and the stored list is forgotten along with it.
  if (view.candidates.size() < 2) {
    meaningKey_.reset();
    candidateList_.clear();
    panel->hide();
    return;
  }
  selectingFromCore_ = true;
  // The same list in a visible panel is not reloaded, only stepped. A hidden panel is loaded again
  // even when the list is unchanged.
  if (!(view.candidates == candidateList_ && panel->isVisible())) {
    candidateList_ = view.candidates;
    panel->update(candidates(client()));
    panel->show(platform::kCandidatesBelowComposition);
    // moveHighlight() counts its steps from this value, so it has to return to the first row with
    // each reload.
    windowIndex_ = 0;
  }
  // An index outside the list leaves the highlight where it is.
  if (view.selectedIndex >= 0 && view.selectedIndex < static_cast<int64_t>(view.candidates.size())) {
    moveHighlight(static_cast<int>(view.selectedIndex));
  }
  scheduleMeaning(view);
  selectingFromCore_ = false;
}

// Moves the highlight by single steps from windowIndex_: going from 3 to 1 is two moves up. The
// panel must not be null, which updateCandidates() has checked. A panel that cannot step leaves
// windowIndex_ unchanged, so it keeps matching the row shown.
void NorvantaInputController::moveHighlight(int target) {
  platform::CandidatePanel* panel = services_.candidatePanel;
  if (!panel->respondsToStepping()) return;
  const bool down = windowIndex_ < target;
  for (int i = std::abs(target - windowIndex_); i > 0; --i) {
    if (down) {
      panel->moveDown();
    } else {
      panel->moveUp();
    }
  }
  windowIndex_ = target;
}

void NorvantaInputController::scheduleMeaning(const CompositionView& view) {
  if (!view.meaning) {
    meaningKey_.reset();
    return;
  }
  // The index is part of the key so that two candidates with the same meaning still count as
  // different highlights.
  const std::string key = std::to_string(view.selectedIndex) + ":" + platform::utf16ToUtf8(*view.meaning);
  if (meaningKey_ == key) return;
  meaningKey_ = key;
  if (!services_.mainQueue) return;
  // The task may outlive the controller, so it holds only a weak pointer and gives up when the
  // lock fails.
  std::weak_ptr<NorvantaInputController*> weak = self_;
  services_.mainQueue->postAfter(kMeaningDelay, [weak, key, meaning = *view.meaning] {
    auto self = weak.lock();
    if (!self) return;
    NorvantaInputController& controller = **self;
    platform::CandidatePanel* panel = controller.services_.candidatePanel;
    // Queued tasks are not cancelled; one whose key has been replaced or reset since does nothing
    // here.
    if (controller.meaningKey_ != key || panel == nullptr || !panel->isVisible()) return;
    panel->showAnnotation(meaning);
  });
}

void NorvantaInputController::hideSuggestion() {
  if (suggestionPanel_) suggestionPanel_->orderOut();
}

void NorvantaInputController::showSuggestion(const std::optional<std::u16string>& suggestion,
                                             platform::TextInputClient* client) {
  const platform::TextRange selection = client->selectedRange();
  if (!suggestion || !selection.found()) {
    hideSuggestion();
    return;
  }
  const auto caret = client->caretRect(selection.location);
  if (!caret || !std::isfinite(caret->x) || !std::isfinite(caret->y) || !std::isfinite(caret->width) ||
      !std::isfinite(caret->height) || !(caret->height > 0)) {
    hideSuggestion();
    return;
  }
  platform::WindowSystem& windows = server().windowSystem();
  const platform::Size label = windows.labelSize(*suggestion, kSuggestionFontSize);
  const platform::Size content{label.width + 24, label.height + 16};
  // Made on first use and kept; hideSuggestion() only orders it out.
  if (!suggestionPanel_) suggestionPanel_ = windows.makeSuggestionPanel(content);
  suggestionPanel_->setContent(*suggestion, content);

  std::optional<platform::Screen> screen;
  for (const platform::Screen& s : windows.screens()) {
    // The first screen touching the caret wins, and the main screen serves when none does.
    if (s.frame.intersects(*caret)) {
      screen = s;
      break;
    }
  }
  if (!screen) screen = windows.mainScreen();
  if (screen) {
    const platform::Rect& v = screen->visibleFrame;
    // Under the caret line, left-aligned with it, kept inside the visible frame; the lower
    // and left edges win when the panel is larger than the frame.
    const double x = std::max(v.minX(), std::min(v.maxX() - content.width, caret->minX()));
    // The y axis grows upwards: a caret at y 500 with a panel 32 high gives 500 - 32 - 6 = 462. At
    // y 10 the result is -28, which the next line raises to the frame's lower edge.
    const double below = caret->minY() - content.height - kSuggestionGap;
    const double y = std::max(v.minY(), std::min(v.maxY() - content.height, below));
    suggestionPanel_->setFrameOrigin(x, y);
  }
  suggestionPanel_->orderFront();
}

}  // namespace norvanta
