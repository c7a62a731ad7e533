// One unit of typed input: a character, a composition separator or a key press.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ConverterUtils/Character.h"

namespace kanakanji {

// A value without setters, made only through the static factories. These leave unused fields
// empty: a character or separator has no intention and no modifiers, and a separator's value is a
// default-constructed Character. InputTable matches rules against these pieces and falls back to
// textCharacter() when no rule fits.
class InputPiece final {
 public:
  enum class Kind : uint8_t { character, compositionSeparator, key };
  enum class Modifier : uint8_t { shift };

  // A set of modifiers (the only one is shift).
  struct Modifiers {
    uint8_t bits = 0;
    static Modifiers of(std::initializer_list<Modifier> list) {
      Modifiers m;
      // A modifier takes the bit at its enum value, so shift (0) sets 1u << 0 = 1. Listing one
      // twice changes nothing, because the bits are ORed.
      for (Modifier x : list) m.bits |= static_cast<uint8_t>(1u << static_cast<uint8_t>(x));
      return m;
    }
    bool contains(Modifier x) const { return (bits >> static_cast<uint8_t>(x)) & 1u; }
    bool empty() const { return bits == 0; }
    friend bool operator==(Modifiers a, Modifiers b) { return a.bits == b.bits; }
  };

  static InputPiece character(Character c) { return InputPiece(Kind::character, std::nullopt, std::move(c), {}); }
  static InputPiece character(std::u16string_view c) { return character(Character(c)); }
  static InputPiece compositionSeparator() { return InputPiece(Kind::compositionSeparator, std::nullopt, {}, {}); }
  // The intention, if present, decides what the press counts as: key(t, x, {}) reads as t, and
  // without an intention it reads as x.
  static InputPiece key(std::optional<Character> intention, Character input, Modifiers modifiers) {
    return InputPiece(Kind::key, std::move(intention), std::move(input), modifiers);
  }

  Kind kind() const { return kind_; }
  bool isCharacter() const { return kind_ == Kind::character; }
  bool isSeparator() const { return kind_ == Kind::compositionSeparator; }
  bool isKey() const { return kind_ == Kind::key; }
  // The character of a `character` piece, or the key's own input character.
  const Character& characterValue() const { return value_; }
  const Character& input() const { return value_; }
  const std::optional<Character>& intention() const { return intention_; }
  Modifiers modifiers() const { return modifiers_; }

  // What the piece stands for as text: its character, a key's intention or else its
  // input, and nothing for a separator.
  std::optional<Character> textCharacter() const {
    switch (kind_) {
      case Kind::character:
        return value_;
      case Kind::key:
        return intention_ ? *intention_ : value_;
      case Kind::compositionSeparator:
        return std::nullopt;
    }
    return std::nullopt;
  }

  // Compares the stored fields, not the resulting text: a key with input a and no intention
  // differs from one with intention a, though textCharacter() gives a for both.
  friend bool operator==(const InputPiece& a, const InputPiece& b) {
    return a.kind_ == b.kind_ && a.value_ == b.value_ && a.intention_ == b.intention_ && a.modifiers_ == b.modifiers_;
  }
  friend bool operator!=(const InputPiece& a, const InputPiece& b) { return !(a == b); }

  // Mixes the same four fields as ==, so equal pieces hash alike as long as CharacterHash agrees
  // with Character equality.
  size_t hash() const {
    size_t h = static_cast<size_t>(kind_) * 31u + CharacterHash()(value_);
    // The + 1 keeps a present intention whose hash is 0 apart from an absent one.
    h = h * 31u + (intention_ ? CharacterHash()(*intention_) + 1 : 0);
    return h * 31u + modifiers_.bits;
  }

 private:
  InputPiece(Kind kind, std::optional<Character> intention, Character value, Modifiers modifiers)
      : kind_(kind), intention_(std::move(intention)), value_(std::move(value)), modifiers_(modifiers) {}

  Kind kind_;
  std::optional<Character> intention_;
  Character value_;
  Modifiers modifiers_;
};

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::InputPiece> {
  size_t operator()(const kanakanji::InputPiece& p) const { return p.hash(); }
};
