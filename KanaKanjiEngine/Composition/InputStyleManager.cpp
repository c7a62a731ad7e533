#include "KanaKanjiEngine/Composition/InputStyleManager.h"

#include <cstdio>
#include <string>

namespace kanakanji {
namespace {

std::string utf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

InputStyleManager::InputStyleManager() {
  tables_.emplace(InputTableID::empty(), InputTable::empty());
  tables_.emplace(InputTableID::defaultRomanToKana(), InputTable::defaultRomanToKana());
  tables_.emplace(InputTableID::defaultAZIK(), InputTable::defaultAZIK());
  tables_.emplace(InputTableID::defaultKanaJIS(), InputTable::defaultKanaJIS());
  tables_.emplace(InputTableID::defaultKanaUS(), InputTable::defaultKanaUS());
}

InputStyleManager& InputStyleManager::shared() {
  static InputStyleManager instance;
  return instance;
}

InputTable InputStyleManager::table(const InputTableID& id) const {
  auto it = tables_.find(id);
  if (it != tables_.end()) return it->second;
  const std::string line = "Warning: Input table " + utf8(id.name()) +
                           " not found. Register the table with `InputStyleManager.registerInputStyle` first.\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  return InputTable::empty();
}

void InputStyleManager::registerInputStyle(const InputTable& table, const std::u16string& name) {
  shared().tables_.insert_or_assign(InputTableID::tableName(name), table);
}

}  // namespace kanakanji
