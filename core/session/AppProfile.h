// The kind of client a session serves, which decides some pass-through rules.
#pragma once

#include <cstdint>

namespace vastrel {

enum class AppProfile : int32_t { General = 0, Code = 1, Game = 2 };

}  // namespace vastrel
