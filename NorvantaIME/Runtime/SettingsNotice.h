// Telling the person who started the server that the core could not read its settings.
#pragma once

#include <optional>
#include <string>

#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

// Makes the core read its settings now (one session made and ended) and, when it could not and
// set the file aside as "config.json.broken" (the core's own warning goes only to its log), the
// line that says so. Nothing when the settings were read or the core is not loaded.
std::optional<std::string> loadSettingsNoticingSetAside(const NativeCore& core);

}  // namespace norvanta
