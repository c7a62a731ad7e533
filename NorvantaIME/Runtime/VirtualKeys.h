// Turning a macOS key-down into the Windows-style virtual-key code the core takes.
#pragma once

#include <optional>

#include "platform/KeyEvent.h"

namespace norvanta {

// Nothing when the key has no code for the core (it then goes to the client unasked).
std::optional<int> windowsVirtualKey(const platform::KeyEvent& event);

}  // namespace norvanta
