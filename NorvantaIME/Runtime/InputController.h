// Norvanta's input controller: one per client, carrying each key to the core session it
// owns and showing the core's answer in the client.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NorvantaIME/Runtime/InputControllerServices.h"
#include "platform/InputMethodController.h"
#include "platform/InputMethodServer.h"

namespace norvanta {

class NorvantaInputController final : public platform::InputMethodController {
 public:
  NorvantaInputController(platform::InputMethodServer& server, platform::TextInputClient* client,
                          InputControllerServices services);
  ~NorvantaInputController() override;

  bool handleEvent(const platform::InputEvent* event, platform::TextInputClient* client) override;
  void commitComposition(platform::TextInputClient* sender) override;
  void activateServer(platform::TextInputClient* sender) override;
  void deactivateServer(platform::TextInputClient* sender) override;
  std::vector<std::u16string> candidates(platform::TextInputClient*) override { return candidateList_; }
  void candidateSelected(const std::u16string& candidate) override;
  // A row that holds the chosen text wins over the first equal text in the list.
  void candidateSelected(const std::u16string& candidate, int row) override;
  void candidateSelectionChanged(const std::u16string& candidate) override;
  platform::Menu menu() override;
  void performMenuAction(const std::string& action) override;

  // The key path; true when the key was handled and the client must not see it.
  bool handle(const platform::InputEvent* event, platform::TextInputClient* client);
  // Applies one answer of the core: commits, then the marked text and the panels.
  void apply(const std::optional<SessionResult>& result, platform::TextInputClient* client);
  // Up to `limit` units before the caret (4000 in code applications with the kind limit, else
  // 20) and 20 after the selection.
  std::pair<std::optional<std::u16string>, std::optional<std::u16string>> caretContext(
      platform::TextInputClient* client, int64_t limit, bool useKindLimit) const;
  void refreshAppKind(platform::TextInputClient* client);
  // Commits and starts a fresh core session, so edited dictionaries take effect.
  void userDictionaryChanged();

  SessionHandle session() const { return session_; }
  AppKind appKind() const { return appKind_; }
  bool hasMarkedText() const { return hasMarkedText_; }
  bool directInput() const { return directInput_; }
  int windowIndex() const { return windowIndex_; }
  const std::optional<std::string>& meaningKey() const { return meaningKey_; }

 private:
  void commitTo(platform::TextInputClient* client);
  void showComposition(const CompositionView& view, platform::TextInputClient* client);
  void clearComposition(platform::TextInputClient* client);
  void updateCandidates(const CompositionView& view);
  void moveHighlight(int target);
  void scheduleMeaning(const CompositionView& view);
  void showSuggestion(const std::optional<std::u16string>& suggestion, platform::TextInputClient* client);
  void addMarkStyle(int style, platform::TextRange range, platform::MarkedText& text) const;
  void hideSuggestion();
  void selectCandidate(const std::u16string& candidate, std::optional<int> row);

  InputControllerServices services_;
  SessionHandle session_ = nullptr;
  std::vector<std::u16string> candidateList_;
  bool hasMarkedText_ = false;
  AppKind appKind_ = AppKind::general;
  std::optional<std::string> bundleID_;
  bool directInput_ = false;
  std::unique_ptr<platform::SuggestionPanel> suggestionPanel_;
  std::optional<platform::NotificationBus::Token> dictionaryObserver_;
  bool selectingFromCore_ = false;
  std::optional<std::string> meaningKey_;
  int windowIndex_ = 0;
  // Deferred work holds this weakly: it runs only while the controller lives.
  std::shared_ptr<NorvantaInputController*> self_;
};

}  // namespace norvanta
