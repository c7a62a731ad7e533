#include "core/composition/LineOpeningLiteral.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/composition/CompositionDetector.h"
#include "core/support/Utf.h"

namespace vastrel::LineOpeningLiteral {

bool MayBe(std::u16string_view raw) {
  static constexpr std::u16string_view Commands[] = {u"man", u"pico", u"su", u"uname", u"joe"};
  if (raw.size() == 1) return raw == u"n" || raw == u"u";
  return std::find(std::begin(Commands), std::end(Commands), raw) != std::end(Commands);
}

// Japanese typed in parts puts spaces between its words: a particle or a short ending alone
// after the word ("su wo", "man ka") keeps it Japanese.
bool Is(std::u16string_view raw, std::u16string_view next) {
  if (!MayBe(raw) || std::count_if(next.begin(), next.end(), IsAsciiLetter) < 3) return false;
  const std::u16string lower = AsciiLower(next);
  const auto& particles = CompositionDetector::Particles();
  return std::find(particles.begin(), particles.end(), lower) == particles.end();
}

}  // namespace vastrel::LineOpeningLiteral
