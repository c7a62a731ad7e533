// What an input controller uses besides its client: the core, the shared panel, the queues,
// and the parts of other subsystems it calls (statistics, engine learning, menu actions).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/AppProfiles.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "platform/InputMethodMenu.h"
#include "platform/InputMethodPanels.h"
#include "platform/NotificationBus.h"
#include "platform/SecureInput.h"
#include "platform/TaskQueue.h"

namespace norvanta {

// The typing statistics as the key path and the menu see them.
class TypingStatistics {
 public:
  // The kinds of key the statistics count.
  enum KeyKind : int { plainKey = 0, backspaceKey = 1, conversionSpaceKey = 2 };
  virtual ~TypingStatistics() = default;
  virtual bool isEnabled() const = 0;
  virtual void recordKey(KeyKind kind) = 0;
  virtual void recordCharacter(char32_t scalar, const std::optional<std::string>& bundleID) = 0;
  virtual void recordCommit(const std::u16string& text, int64_t deleteBefore,
                            const std::optional<std::string>& bundleID) = 0;
  // Forgets which script was typed last (after a mode switch).
  virtual void resetLastScript() = 0;
  // Today's figures as menu lines, each sending `action`; empty when there is nothing to show.
  virtual std::vector<platform::MenuItem> menuItems(const std::string& action) = 0;
};

// What the input menu's items do; the windows and the updater belong to other subsystems.
class InputMenuActions {
 public:
  virtual ~InputMenuActions() = default;
  virtual void showSettings() = 0;
  virtual void showOnboarding() = 0;
  // The what's-new tutorial with every entry up to the running version.
  virtual void showWhatsNewTutorial() = 0;
  virtual void showStatistics() = 0;
  virtual void checkForUpdates() = 0;
  // Opens a folder or a web page with the desktop's default application.
  virtual void openFolder(const std::string& path) = 0;
  virtual void openURL(const std::string& url) = 0;
};

struct InputControllerServices {
  const NativeCore* core = nullptr;
  AppProfiles* profiles = nullptr;
  // The candidate panel all controllers share; none before the server exists.
  platform::CandidatePanel* candidatePanel = nullptr;
  platform::TaskQueue* mainQueue = nullptr;
  platform::NotificationBus* notifications = nullptr;
  const platform::SecureInput* secureInput = nullptr;
  // None: statistics are off.
  TypingStatistics* statistics = nullptr;
  // Saves the engine's pending learning at once, when it has any.
  std::function<void()> flushLearning;
  InputMenuActions* menuActions = nullptr;
  // The bundle's settings the menu reads.
  bool updatesEnabled = true;
  std::optional<std::string> supportURL;
};

}  // namespace norvanta
