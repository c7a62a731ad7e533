// The language of the keyboard in use, which the dictionary lookups read.
#pragma once

namespace kanakanji {

enum class KeyboardLanguage { en_US, ja_JP, el_GR, none };

}  // namespace kanakanji
