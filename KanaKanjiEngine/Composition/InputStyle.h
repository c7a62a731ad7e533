// How a run of input pieces becomes text: unchanged, through the romaji table, or
// through a table chosen by id.
#pragma once

#include <cstdint>

#include "KanaKanjiEngine/Composition/InputTableID.h"

namespace kanakanji {

class InputStyle final {
 public:
  enum class Kind : uint8_t { direct, roman2kana, mapped };

  static InputStyle direct() { return InputStyle(Kind::direct, InputTableID::empty()); }
  static InputStyle roman2kana() { return InputStyle(Kind::roman2kana, InputTableID::empty()); }
  static InputStyle mapped(InputTableID id) { return InputStyle(Kind::mapped, std::move(id)); }

  Kind kind() const { return kind_; }
  // The table id of a `mapped` style.
  const InputTableID& id() const { return id_; }

  friend bool operator==(const InputStyle& a, const InputStyle& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::mapped || a.id_ == b.id_);
  }
  friend bool operator!=(const InputStyle& a, const InputStyle& b) { return !(a == b); }
  size_t hash() const { return static_cast<size_t>(kind_) * 31u + (kind_ == Kind::mapped ? id_.hash() : 0); }

 private:
  InputStyle(Kind kind, InputTableID id) : kind_(kind), id_(std::move(id)) {}
  Kind kind_;
  InputTableID id_;
};

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::InputStyle> {
  size_t operator()(const kanakanji::InputStyle& s) const { return s.hash(); }
};
