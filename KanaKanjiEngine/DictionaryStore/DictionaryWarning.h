// Where the dictionary readers report damaged files: one line beginning "Warning: ".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kanakanji {

using DictionaryWarningSink = std::function<void(std::string_view)>;

// Emits one warning line; the default sink writes it to standard output, as the engine's other warnings.
void dictionaryWarning(std::string_view message);
// Replaces the sink (tests capture, tools redirect); returns the previous one. Not thread-safe:
// set it before the engine runs.
DictionaryWarningSink setDictionaryWarningSink(DictionaryWarningSink sink);

}  // namespace kanakanji
