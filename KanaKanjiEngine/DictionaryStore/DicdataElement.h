// One word of the engine's dictionaries: surface, katakana reading, context ids, meaning id and score.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace kanakanji {

// Flags carried by every entry; a small option set over its raw bits.
struct DicdataElementMetadata {
  uint32_t rawValue = 0;

  static const DicdataElementMetadata empty;
  static const DicdataElementMetadata isLearned;
  static const DicdataElementMetadata isFromUserDictionary;

  constexpr DicdataElementMetadata() = default;
  constexpr explicit DicdataElementMetadata(uint32_t raw) : rawValue(raw) {}
  // The list-literal form: the members ORed together.
  constexpr DicdataElementMetadata(std::initializer_list<DicdataElementMetadata> members) {
    for (auto m : members) rawValue |= m.rawValue;
  }

  constexpr DicdataElementMetadata unionWith(DicdataElementMetadata o) const { return DicdataElementMetadata(rawValue | o.rawValue); }
  constexpr DicdataElementMetadata intersection(DicdataElementMetadata o) const { return DicdataElementMetadata(rawValue & o.rawValue); }
  constexpr DicdataElementMetadata symmetricDifference(DicdataElementMetadata o) const { return DicdataElementMetadata(rawValue ^ o.rawValue); }
  constexpr DicdataElementMetadata subtracting(DicdataElementMetadata o) const { return DicdataElementMetadata(rawValue & ~o.rawValue); }
  constexpr bool contains(DicdataElementMetadata o) const { return (rawValue & o.rawValue) == o.rawValue; }
  constexpr void insert(DicdataElementMetadata o) { rawValue |= o.rawValue; }
  constexpr void remove(DicdataElementMetadata o) { rawValue &= ~o.rawValue; }
  constexpr void update(DicdataElementMetadata o) { rawValue |= o.rawValue; }
  constexpr bool isEmpty() const { return rawValue == 0; }
  constexpr bool isSubset(DicdataElementMetadata o) const { return (rawValue & ~o.rawValue) == 0; }
  constexpr bool isSuperset(DicdataElementMetadata o) const { return o.isSubset(*this); }
  constexpr bool isDisjoint(DicdataElementMetadata o) const { return (rawValue & o.rawValue) == 0; }

  friend constexpr bool operator==(DicdataElementMetadata a, DicdataElementMetadata b) = default;
};

inline constexpr DicdataElementMetadata DicdataElementMetadata::empty{0u};
inline constexpr DicdataElementMetadata DicdataElementMetadata::isLearned{1u};
inline constexpr DicdataElementMetadata DicdataElementMetadata::isFromUserDictionary{2u};

struct DicdataElement {
  std::u16string word;
  std::u16string ruby;  // katakana; the key under which dictionaries file the entry
  int lcid = 0;
  int rcid = 0;
  int mid = 0;
  float baseValue = 0;
  float adjust = 0;
  DicdataElementMetadata metadata;

  DicdataElement(std::u16string word, std::u16string ruby, int lcid, int rcid, int mid, float value, float adjust,
                 DicdataElementMetadata metadata)
      : word(std::move(word)), ruby(std::move(ruby)), lcid(lcid), rcid(rcid), mid(mid), baseValue(value),
        adjust(adjust), metadata(metadata) {}
  DicdataElement(std::u16string word, std::u16string ruby, int cid, int mid, float value, float adjust,
                 DicdataElementMetadata metadata)
      : DicdataElement(std::move(word), std::move(ruby), cid, cid, mid, value, adjust, metadata) {}
  // The word is its own reading.
  DicdataElement(std::u16string ruby, int cid, int mid, float value, float adjust, DicdataElementMetadata metadata)
      : DicdataElement(ruby, ruby, cid, cid, mid, value, adjust, metadata) {}

  // baseValue + adjust, capped at 0: ranking never sees a positive score.
  float value() const {
    const float v = baseValue + adjust;
    return v < 0 ? v : 0;
  }
  DicdataElement adjustedData(float x) const {
    DicdataElement copy = *this;
    copy.adjust += x;
    return copy;
  }
  std::string debugDescription() const;

  // The score is not part of identity: the same word with another score is the same entry.
  friend bool operator==(const DicdataElement& a, const DicdataElement& b) {
    return a.word == b.word && a.ruby == b.ruby && a.lcid == b.lcid && a.rcid == b.rcid && a.mid == b.mid &&
           a.metadata == b.metadata;
  }
};

size_t hashValue(const DicdataElement& element);
// The readings of the elements, one after another: the reading of the text they spell.
std::u16string joinedRubies(std::span<const DicdataElement> elements);

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::DicdataElement> {
  size_t operator()(const kanakanji::DicdataElement& e) const noexcept { return kanakanji::hashValue(e); }
};
template <>
struct std::hash<kanakanji::DicdataElementMetadata> {
  size_t operator()(kanakanji::DicdataElementMetadata m) const noexcept { return std::hash<uint32_t>()(m.rawValue); }
};
