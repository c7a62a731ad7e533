/*
 * Carries key events from a client to a core session and hands the core's answers to apply().
 * handle() first refreshes the application kind, then deals with the space, kana, eisu and flip
 * keys, and sends what remains to the core with the text around the caret. Commits, deactivation,
 * candidate choices and dictionary changes use the same session and also end in apply(). The core
 * and most other services are optional pointers, so they are tested before use. session_ is owned
 * here: it is created in the constructor, replaced when dictionaries change and destroyed in the
 * destructor.
 */
#include "NorvantaIME/Runtime/InputController.h"

#include <algorithm>
#include <tuple>

#include "NorvantaIME/Runtime/FlipKey.h"
#include "NorvantaIME/Runtime/VirtualKeys.h"

namespace norvanta {

namespace {

constexpr uint16_t kSpaceKey = 49;
constexpr uint16_t kKanaKey = 104;
constexpr uint16_t kEisuKey = 102;
constexpr uint16_t kBackspaceKey = 51;
constexpr int64_t kContextAfter = 20;
constexpr int64_t kFlipContextBefore = 400;

// Joins surrogate pairs into one scalar and keeps an unpaired surrogate as it is. For D83D DE00:
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
std::vector<char32_t> scalarsOf(std::u16string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Packs the flags into the core's own bits, so shift with command gives 1 + 8 = 9.
int coreModifiers(uint32_t flags) {
  int mask = 0;
  if (flags & platform::kShiftFlag) mask |= 1;
  if (flags & platform::kControlFlag) mask |= 2;
  if (flags & platform::kOptionFlag) mask |= 4;
  if (flags & platform::kCommandFlag) mask |= 8;
  return mask;
}

}  // namespace

NorvantaInputController::NorvantaInputController(platform::InputMethodServer& server,
                                                 platform::TextInputClient* client, InputControllerServices services)
    : InputMethodController(server, client),
      services_(std::move(services)),
      self_(std::make_shared<NorvantaInputController*>(this)) {
  if (services_.core) session_ = services_.core->createSession();
  if (services_.notifications) {
    // The callback holds only a weak pointer, so a notification delivered after the controller is
    // gone does nothing.
    std::weak_ptr<NorvantaInputController*> weak = self_;
    dictionaryObserver_ =
        services_.notifications->addObserver(platform::kUserDictionaryChanged, services_.mainQueue, [weak] {
          if (auto self = weak.lock()) (*self)->userDictionaryChanged();
        });
  }
}

NorvantaInputController::~NorvantaInputController() {
  // The token exists only if notifications was set, so the pointer needs no test of its own.
  if (dictionaryObserver_) services_.notifications->removeObserver(*dictionaryObserver_);
  if (services_.core) services_.core->destroySession(session_);
}

bool NorvantaInputController::handleEvent(const platform::InputEvent* event, platform::TextInputClient* client) {
  return handle(event, client);
}

// False lets the client handle the key itself, true keeps it from the client. The order of the
// branches matters: the special keys return before the general path can send them to the core.
bool NorvantaInputController::handle(const platform::InputEvent* event, platform::TextInputClient* client) {
  if (event == nullptr || event->type != platform::EventType::keyDown) return false;
  if (client == nullptr) return false;
  const platform::KeyEvent& key = event->key;
  const NativeCore* core = services_.core;
  // Done on every key, because the client's kind can change between keys, for instance when secure
  // input comes on.
  refreshAppKind(client);
  if (appKind_ == AppKind::disabled) return false;

  const bool controlOrCommand = (key.modifierFlags & (platform::kControlFlag | platform::kCommandFlag)) != 0;
  // A space key that would type an ideographic or no-break space types a plain one instead, after
  // the composition has been committed.
  if (key.keyCode == kSpaceKey && (key.characters == u"\u3000" || key.characters == u"\u00A0") && !controlOrCommand) {
    commitTo(client);
    client->insertText(u" ", std::nullopt);
    return true;
  }
  if (key.keyCode == kKanaKey) {
    directInput_ = false;
    if (core) {
      core->setDirect(session_, false);
      // In code applications leaving direct input is not enough; Japanese is switched on
      // separately there.
      if (appKind_ == AppKind::code) core->setCodeJapanese(session_, true);
    }
    if (services_.statistics && services_.statistics->isEnabled()) services_.statistics->resetLastScript();
    return true;
  }
  if (key.keyCode == kEisuKey) {
    // Committed before the switch, so text composed so far is not left open in direct mode.
    commitTo(client);
    directInput_ = true;
    if (core) {
      core->setDirect(session_, true);
      core->setCodeJapanese(session_, false);
    }
    if (services_.statistics && services_.statistics->isEnabled()) services_.statistics->resetLastScript();
    return true;
  }
  if (services_.profiles && services_.profiles->isFlipKey(key.keyCode, key.modifierFlags)) {
    std::optional<std::u16string> before;
    // Text before the caret is looked up only when nothing is composed; otherwise the core gets no
    // context.
    if (!hasMarkedText_) before = caretContext(client, kFlipContextBefore, false).first;
    std::optional<SessionResult> result;
    if (core) {
      result = core->flipLanguage(session_, before ? std::optional<std::u16string_view>(*before) : std::nullopt);
    }
    if (result) {
      apply(result, client);
      return true;
    }
    // With a composition open the key is swallowed even without an answer. With none, it goes on
    // as an ordinary key.
    if (hasMarkedText_) return true;
  }

  const auto virtualKey = windowsVirtualKey(key);
  if (!virtualKey) return false;
  const auto scalars = scalarsOf(key.characters);
  if (scalars.size() >= 2) {
    // The client inserts the characters itself, after whatever was composed.
    if (core) apply(core->handleMultiScalar(session_, key.characters), client);
    return false;
  }
  const char32_t scalar = scalars.empty() ? 0 : scalars[0];
  const int modifiers = coreModifiers(key.modifierFlags);
  // Remembered before apply() runs, so the statistics below judge the key by the state in which it
  // was pressed.
  const bool wasMarked = hasMarkedText_;
  std::optional<std::u16string> before;
  std::optional<std::u16string> after;
  // The limit of 0 is ignored, since the kind limit replaces it.
  if (!wasMarked) std::tie(before, after) = caretContext(client, 0, true);
  if (!core) return false;
  // The views borrow from before and after, which must stay alive until handleKey returns.
  auto view = [](const std::optional<std::u16string>& s) {
    return s ? std::optional<std::u16string_view>(*s) : std::nullopt;
  };
  const auto result =
      core->handleKey(session_, *virtualKey, static_cast<int>(scalar), modifiers, view(before), view(after));
  if (!result) return false;
  apply(result, client);

  if (TypingStatistics* stats = services_.statistics; stats && stats->isEnabled()) {
    if (key.keyCode == kBackspaceKey) {
      stats->recordKey(TypingStatistics::backspaceKey);
    } else if (!(scalar < 32 || scalar == 127 || (scalar >= 0xF700 && scalar <= 0xF8FF) || controlOrCommand)) {
      stats->recordKey(wasMarked && key.keyCode == kSpaceKey ? TypingStatistics::conversionSpaceKey
                                                              : TypingStatistics::plainKey);
      // Only a key passed on to the client is recorded as a character here.
      if (!result->consumed) stats->recordCharacter(scalar, bundleID_);
    }
  }
  return result->consumed;
}

std::pair<std::optional<std::u16string>, std::optional<std::u16string>> NorvantaInputController::caretContext(
    platform::TextInputClient* client, int64_t limit, bool useKindLimit) const {
  const platform::TextRange selection = client->selectedRange();
  // Without a known selection both sides are absent, which differs from empty text.
  if (!selection.found()) return {std::nullopt, std::nullopt};
  if (useKindLimit) limit = appKind_ == AppKind::code ? 4000 : 20;
  // Clamped at the start of the text: with a limit of 20, a caret at 100 reads 20 units from 80,
  // and a caret at 7 reads 7 units from 0.
  const int64_t start = std::max<int64_t>(0, selection.location - limit);
  auto before = client->substring({start, selection.location - start});
  // Starts at the end of the selection, so selected text appears on neither side.
  auto after = client->substring({selection.end(), kContextAfter});
  return {std::move(before), std::move(after)};
}

void NorvantaInputController::refreshAppKind(platform::TextInputClient* client) {
  bundleID_ = client->bundleIdentifier();
  AppKind kind = AppKind::general;
  if (services_.profiles) {
    const auto id = bundleID_ ? std::optional<std::string_view>(*bundleID_) : std::nullopt;
    kind = services_.secureInput ? services_.profiles->clientKind(id, *services_.secureInput)
                                 : services_.profiles->kind(id);
  }
  // The bundle identifier above is refreshed even when the kind stays the same; only a change of
  // kind reaches the core.
  if (kind == appKind_) return;
  // Nothing may stay composed where every key is about to pass.
  if (kind == AppKind::disabled) commitTo(client);
  appKind_ = kind;
  if (services_.core) services_.core->setAppKind(session_, kind);
}

void NorvantaInputController::commitTo(platform::TextInputClient* client) {
  if (!services_.core) return;
  apply(services_.core->commit(session_), client);
}

void NorvantaInputController::commitComposition(platform::TextInputClient* sender) {
  platform::TextInputClient* client = sender ? sender : this->client();
  if (client == nullptr) return;
  commitTo(client);
}

void NorvantaInputController::activateServer(platform::TextInputClient* sender) {
  platform::TextInputClient* client = sender ? sender : this->client();
  if (client) refreshAppKind(client);
}

void NorvantaInputController::deactivateServer(platform::TextInputClient* sender) {
  // The commit goes first, so learning it leaves pending can still be saved by the flush. The
  // session and the direct input setting survive deactivation.
  commitComposition(sender);
  if (services_.flushLearning) services_.flushLearning();
  if (services_.candidatePanel) services_.candidatePanel->hide();
  hideSuggestion();
  meaningKey_.reset();
  candidateList_.clear();
}

// Commits while the old session still exists, then replaces it. A new session knows neither the
// input mode nor the application kind, so both are set again from the controller's fields.
void NorvantaInputController::userDictionaryChanged() {
  commitComposition(client());
  if (!services_.core) return;
  services_.core->destroySession(session_);
  session_ = services_.core->createSession();
  services_.core->setDirect(session_, directInput_);
  services_.core->setAppKind(session_, appKind_);
}

// A row counts only if it is in range and still holds the given text. In the list a, b, a, row 2
// with "a" picks index 2, while no row picks index 0. Text no longer in the list is ignored.
void NorvantaInputController::selectCandidate(const std::u16string& candidate, std::optional<int> row) {
  if (client() == nullptr) return;
  int index;
  if (row && *row >= 0 && *row < static_cast<int>(candidateList_.size()) && candidateList_[*row] == candidate) {
    index = *row;
  } else {
    const auto it = std::find(candidateList_.begin(), candidateList_.end(), candidate);
    if (it == candidateList_.end()) return;
    index = static_cast<int>(it - candidateList_.begin());
  }
  windowIndex_ = index;
  if (services_.core) apply(services_.core->selectCandidate(session_, index), client());
}

void NorvantaInputController::candidateSelected(const std::u16string& candidate) {
  selectCandidate(candidate, std::nullopt);
}

void NorvantaInputController::candidateSelected(const std::u16string& candidate, int row) {
  selectCandidate(candidate, row);
}

void NorvantaInputController::candidateSelectionChanged(const std::u16string& candidate) {
  // Changes reported while this flag is set are not sent to the core as a choice.
  if (selectingFromCore_) return;
  // Only the user's pointer reaches the core this way; keys go through the key path.
  const platform::EventType type = server().currentEventType();
  if (type != platform::EventType::leftMouseDown && type != platform::EventType::leftMouseUp &&
      type != platform::EventType::leftMouseDragged)
    return;
  selectCandidate(candidate, std::nullopt);
}

}  // namespace norvanta
