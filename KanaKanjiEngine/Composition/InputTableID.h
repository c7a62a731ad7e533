// The name of an input table: a built-in table or one registered under a name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kanakanji {

// Identifies a table by kind and name together, so a table registered under the name "empty" has a
// different id from the built-in empty one. InputStyleManager uses it as its map key.
class InputTableID final {
 public:
  enum class Kind : uint8_t { defaultRomanToKana, defaultAZIK, defaultKanaJIS, defaultKanaUS, empty, tableName };

  static InputTableID defaultRomanToKana() { return InputTableID(Kind::defaultRomanToKana, {}); }
  static InputTableID defaultAZIK() { return InputTableID(Kind::defaultAZIK, {}); }
  static InputTableID defaultKanaJIS() { return InputTableID(Kind::defaultKanaJIS, {}); }
  static InputTableID defaultKanaUS() { return InputTableID(Kind::defaultKanaUS, {}); }
  static InputTableID empty() { return InputTableID(Kind::empty, {}); }
  static InputTableID tableName(std::u16string name) { return InputTableID(Kind::tableName, std::move(name)); }

  Kind kind() const { return kind_; }
  // The registered name; empty for the built-in ids.
  const std::u16string& name() const { return name_; }

  friend bool operator==(const InputTableID& a, const InputTableID& b) {
    return a.kind_ == b.kind_ && a.name_ == b.name_;
  }
  friend bool operator!=(const InputTableID& a, const InputTableID& b) { return !(a == b); }
  // Uses the same two fields as ==. Ids with the same name but different kinds get different
  // hashes, because the name part is equal and the kind part is not.
  size_t hash() const { return static_cast<size_t>(kind_) * 1000003u ^ std::hash<std::u16string>()(name_); }

 private:
  // Private, so that only tableName() can pass a name; built-in ids of one kind are therefore
  // equal.
  InputTableID(Kind kind, std::u16string name) : kind_(kind), name_(std::move(name)) {}
  Kind kind_;
  std::u16string name_;
};

}  // namespace kanakanji

// Lets unordered_map take the id as a key without naming a hasher.
template <>
struct std::hash<kanakanji::InputTableID> {
  size_t operator()(const kanakanji::InputTableID& id) const { return id.hash(); }
};
