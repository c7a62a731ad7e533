// The component file IBus reads to offer Norvanta as an input method: the engine's name, icon
// and the command IBus starts the engine with.
#pragma once

#include <string>

#include "platform/Bundle.h"

namespace norvanta {

// The bus name of the component and the engine's name within it.
inline constexpr const char* kIBusComponentName = "org.freedesktop.IBus.Norvanta";
inline constexpr const char* kIBusEngineName = "norvanta";

// The component's XML for the bundle at `bundle`'s path: IBus starts
// "<bundle>/Contents/MacOS/norvanta --ibus" and shows "<bundle>/Contents/Resources/norvanta.svg".
std::string ibusComponentXml(const platform::Bundle& bundle);

}  // namespace norvanta
