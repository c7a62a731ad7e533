/*
 * Keeps one process-wide map from table id to input table, filled with the built-in tables on
 * construction and extended by name later. Lookups return a table by value, which is cheap because
 * copies share their built contents.
 */
#include "KanaKanjiEngine/Composition/InputStyleManager.h"

#include <cstdio>
#include <string>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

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
  // The returned copy keeps its contents even if the name is registered again later.
  if (it != tables_.end()) return it->second;
  const std::string line = "Warning: Input table " + toUtf8(id.name()) +
                           " not found. Register the table with `InputStyleManager.registerInputStyle` first.\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  return InputTable::empty();
}

void InputStyleManager::registerInputStyle(const InputTable& table, const std::u16string& name) {
  // The key has kind tableName, so registering the name "empty" cannot replace a built-in table.
  shared().tables_.insert_or_assign(InputTableID::tableName(name), table);
}

}  // namespace kanakanji
