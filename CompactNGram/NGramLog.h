// Where the n-gram module and the neural assist report why they answer nothing: one line each.
#pragma once

#include <functional>
#include <string_view>

namespace kanakanji {

using NGramLogSink = std::function<void(std::string_view)>;

// Writes the line to the sink; the default sink is standard output, where the engine's console shows it.
void ngramLog(std::string_view line);
// Replaces the sink (tests capture it); returns the previous one.
NGramLogSink setNGramLogSink(NGramLogSink sink);

}  // namespace kanakanji
