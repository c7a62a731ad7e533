// The pieces of a composition: units typed (kana with the letters that made them) and
// the segments the detector splits them into.
#pragma once

#include <string>
#include <utility>

namespace vastrel {

struct CompositionUnit {
  std::u16string Kana;  // kana, a Japanese symbol, or the typed characters themselves
  std::u16string Raw;   // the characters typed for the unit, case kept

  bool operator==(const CompositionUnit&) const = default;
};

struct CompositionSegment {
  bool IsEnglish = false;
  std::u16string Kana;  // empty for English segments
  std::u16string Raw;
  bool IsProtected = false;

  CompositionSegment() = default;
  CompositionSegment(bool isEnglish, std::u16string kana, std::u16string raw)
      : IsEnglish(isEnglish), Kana(std::move(kana)), Raw(std::move(raw)) {}

  bool operator==(const CompositionSegment&) const = default;
};

}  // namespace vastrel
