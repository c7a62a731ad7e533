// Where the dictionary readers report damaged files: one line beginning "Warning: ".
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kanakanji {

using DictionaryWarningSink = std::function<void(std::string_view)>;

// Emits one warning line (each distinct line once); the default sink writes it to standard output,
// as the engine's other warnings.
void dictionaryWarning(std::string_view message);
// Replaces the sink (tests capture, tools redirect) and forgets which lines were said; returns the
// previous sink.
DictionaryWarningSink setDictionaryWarningSink(DictionaryWarningSink sink);

}  // namespace kanakanji
