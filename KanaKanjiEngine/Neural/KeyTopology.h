// Keyboard neighbour models of the typo correction: which keys a typed key may have been meant as,
// and how far apart they are (in key widths), so that near misses cost less than far ones.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kanakanji {

class KeyTopology {
 public:
  enum class ID { macOSStandardQwerty, iOSStandardQwerty, iOSStandardFlickTenkey };
  using NeighborDistances = std::unordered_map<char16_t, float>;

  static std::u16string_view rawValue(ID id);
  static std::optional<ID> fromRawValue(std::u16string_view raw);

  // Built once per process on first use, then shared read-only.
  static const KeyTopology& shared(ID id);

  ID id() const { return id_; }
  // Empty for a character without neighbours.
  const NeighborDistances& neighborDistances(char16_t character) const;
  const std::unordered_map<char16_t, NeighborDistances>& neighborDistancesByCharacter() const { return byCharacter_; }

  struct KeyCentre {
    char16_t character;
    float x;
    float y;
  };
  // Neighbours are the other keys whose centres lie within 1.65 key widths.
  static KeyTopology fromKeyCentres(ID id, const KeyCentre* centres, std::size_t count);
  // Every other character of the same group is a neighbour at distance 1.
  static KeyTopology fromKeyGroups(ID id, const std::u16string_view* groups, std::size_t count);

 private:
  explicit KeyTopology(ID id) : id_(id) {}
  ID id_;
  std::unordered_map<char16_t, NeighborDistances> byCharacter_;
};

}  // namespace kanakanji
