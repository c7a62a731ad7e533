/*
 * Builds neighbour tables for three keyboard layouts and looks them up by typed character. The two
 * letter keyboards are described by key centres, with neighbours found by straight-line distance;
 * the flick keyboard is described by groups whose members all count as one step apart. shared
 * picks the builder for a layout and keeps the finished table for the life of the process, and
 * neighborDistances reads from such a table. The name functions turn a layout into text and back
 * without touching the tables.
 */
#include "KanaKanjiEngine/Neural/KeyTopology.h"

#include <cmath>

namespace kanakanji {

namespace {

// Along a letter row this reaches the next key (1.0) but not the one after it (2.0).
constexpr float kKeyNeighbourRadius = 1.65f;

// Mac JIS-style layout; "1" sits left of where the digit row would line up with the letters.
constexpr KeyTopology::KeyCentre kMacQwertyCentres[] = {
    {u'1', -1.0f, 0}, {u'2', 0.25f, 0}, {u'3', 1.25f, 0}, {u'4', 2.25f, 0}, {u'5', 3.25f, 0}, {u'6', 4.25f, 0},
    {u'7', 5.25f, 0}, {u'8', 6.25f, 0}, {u'9', 7.25f, 0}, {u'0', 8.25f, 0}, {u'-', 9.25f, 0}, {u'^', 10.25f, 0},
    {u'q', 0, 1}, {u'w', 1, 1}, {u'e', 2, 1}, {u'r', 3, 1}, {u't', 4, 1}, {u'y', 5, 1},
    {u'u', 6, 1}, {u'i', 7, 1}, {u'o', 8, 1}, {u'p', 9, 1}, {u'@', 10, 1}, {u'[', 11, 1},
    {u'a', 0.25f, 2}, {u's', 1.25f, 2}, {u'd', 2.25f, 2}, {u'f', 3.25f, 2}, {u'g', 4.25f, 2}, {u'h', 5.25f, 2},
    {u'j', 6.25f, 2}, {u'k', 7.25f, 2}, {u'l', 8.25f, 2}, {u';', 9.25f, 2}, {u']', 10.25f, 2},
    {u'z', 0.8f, 3}, {u'x', 1.8f, 3}, {u'c', 2.8f, 3}, {u'v', 3.8f, 3}, {u'b', 4.8f, 3}, {u'n', 5.8f, 3},
    {u'm', 6.8f, 3}, {u',', 7.8f, 3}, {u'.', 8.8f, 3}, {u'/', 9.8f, 3}, {u'_', 10.8f, 3},
};

// Rows lie 1.5 apart here, so a key in the next row counts only up to about 0.69 to the side: a to
// z is sqrt(1 + 2.25), about 1.80, and they are no neighbours.
constexpr KeyTopology::KeyCentre kPhoneQwertyCentres[] = {
    {u'q', 0, 1}, {u'w', 1, 1}, {u'e', 2, 1}, {u'r', 3, 1}, {u't', 4, 1},
    {u'y', 5, 1}, {u'u', 6, 1}, {u'i', 7, 1}, {u'o', 8, 1}, {u'p', 9, 1},
    {u'a', 0.5f, 2.5f}, {u's', 1.5f, 2.5f}, {u'd', 2.5f, 2.5f}, {u'f', 3.5f, 2.5f}, {u'g', 4.5f, 2.5f},
    {u'h', 5.5f, 2.5f}, {u'j', 6.5f, 2.5f}, {u'k', 7.5f, 2.5f}, {u'l', 8.5f, 2.5f},
    {u'z', 1.5f, 4}, {u'x', 2.5f, 4}, {u'c', 3.5f, 4}, {u'v', 4.5f, 4}, {u'b', 5.5f, 4}, {u'n', 6.5f, 4}, {u'm', 7.5f, 4},
};

// One group per flick key; voiced rows are keys of their own.
constexpr std::u16string_view kFlickKeyGroups[] = {
    u"アイウエオ", u"カキクケコ", u"ガギグゲゴ", u"サシスセソ", u"ザジズゼゾ", u"タチツテト", u"ダヂヅデド", u"ナニヌネノ",
    u"ハヒフヘホ", u"バビブベボ", u"パピプペポ", u"マミムメモ", u"ヤユヨ",     u"ャュョ",     u"ラリルレロ", u"ワヲンー",
};

}  // namespace

std::u16string_view KeyTopology::rawValue(ID id) {
  switch (id) {
    case ID::macOSStandardQwerty: return u"macOSStandardQwerty";
    case ID::iOSStandardQwerty: return u"iOSStandardQwerty";
    case ID::iOSStandardFlickTenkey: return u"iOSStandardFlickTenkey";
  }
  return u"";
}

// Compares with rawValue, so the spelling lives in one place, but a new layout must also join this
// list or its name is not recognised.
std::optional<KeyTopology::ID> KeyTopology::fromRawValue(std::u16string_view raw) {
  for (ID id : {ID::macOSStandardQwerty, ID::iOSStandardQwerty, ID::iOSStandardFlickTenkey}) {
    if (rawValue(id) == raw) return id;
  }
  return std::nullopt;
}

KeyTopology KeyTopology::fromKeyCentres(ID id, const KeyCentre* centres, std::size_t count) {
  KeyTopology topology(id);
  for (std::size_t i = 0; i < count; ++i) {
    NeighborDistances neighbours;
    for (std::size_t k = 0; k < count; ++k) {
      // A character listed at two centres must not become its own neighbour, hence the second
      // test.
      if (k == i || centres[k].character == centres[i].character) continue;
      const float dx = centres[k].x - centres[i].x;
      const float dy = centres[k].y - centres[i].y;
      const float distance = std::sqrt(dx * dx + dy * dy);
      if (distance <= kKeyNeighbourRadius) neighbours.emplace(centres[k].character, distance);
    }
    // Keys without neighbours get no entry, so a lookup that finds nothing and a lonely key look
    // the same to the caller.
    if (!neighbours.empty()) topology.byCharacter_[centres[i].character] = std::move(neighbours);
  }
  return topology;
}

KeyTopology KeyTopology::fromKeyGroups(ID id, const std::u16string_view* groups, std::size_t count) {
  KeyTopology topology(id);
  for (std::size_t g = 0; g < count; ++g) {
    for (char16_t c : groups[g]) {
      NeighborDistances neighbours;
      for (char16_t other : groups[g]) {
        if (other != c) neighbours.emplace(other, 1.0f);
      }
      // The last group naming a character decides its neighbours; if it stands alone there, an
      // entry from an earlier group has to go.
      if (neighbours.empty()) {
        topology.byCharacter_.erase(c);
      } else {
        topology.byCharacter_[c] = std::move(neighbours);
      }
    }
  }
  return topology;
}

const KeyTopology& KeyTopology::shared(ID id) {
  // Function-local statics give the thread-safe one-time construction.
  switch (id) {
    case ID::macOSStandardQwerty: {
      static const KeyTopology mac = fromKeyCentres(id, kMacQwertyCentres, std::size(kMacQwertyCentres));
      return mac;
    }
    case ID::iOSStandardQwerty: {
      static const KeyTopology phone = fromKeyCentres(id, kPhoneQwertyCentres, std::size(kPhoneQwertyCentres));
      return phone;
    }
    case ID::iOSStandardFlickTenkey: break;
  }
  static const KeyTopology flick = fromKeyGroups(ID::iOSStandardFlickTenkey, kFlickKeyGroups, std::size(kFlickKeyGroups));
  return flick;
}

const KeyTopology::NeighborDistances& KeyTopology::neighborDistances(char16_t character) const {
  // The result is a reference, so the empty answer needs an object that outlives the call.
  static const NeighborDistances none;
  const auto it = byCharacter_.find(character);
  return it == byCharacter_.end() ? none : it->second;
}

}  // namespace kanakanji
