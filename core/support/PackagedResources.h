// The word lists packaged into the core library, by resource name.
#pragma once

#include <span>

#include "platform/EmbeddedResource.h"

namespace vastrel {

// Generated at build time from core/data.
std::span<const platform::EmbeddedResourceEntry> PackagedResources();

}  // namespace vastrel
