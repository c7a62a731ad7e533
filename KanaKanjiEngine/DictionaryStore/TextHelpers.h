// Text helpers the dictionary files need: the engine's UTF-8 conversion and grapheme clusters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji::detail {

using kanakanji::toUtf16;
using kanakanji::toUtf8;
// Extended grapheme clusters, the "characters" of the character-id table and of readings.
std::vector<std::u16string> graphemeClusters(std::u16string_view text);
// The number of extended grapheme clusters, without making them.
size_t graphemeCount(std::u16string_view text);

}  // namespace kanakanji::detail
