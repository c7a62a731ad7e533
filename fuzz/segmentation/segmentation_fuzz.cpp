// The segmentation over random letter strings, the way typing reaches it: letters (with the
// marks, digits and capitals typing produces, and some backspaces) appended to a composition
// over the packaged word lists, then split into English and Japanese segments at every
// detection level, with and without the scored search. The segments must cover the typed
// text exactly, in order.
#include <cstdint>
#include <memory>

#include "core/composition/CompositionDetector.h"
#include "core/composition/CompositionText.h"
#include "core/support/Utf.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

using vastrel::CompositionDetector;
using vastrel::CompositionText;
using vastrel::DetectionLevel;

namespace {

// Mostly lower-case letters and the vowels, then capitals, marks and digits; 0x7F is a backspace.
constexpr std::u16string_view kAlphabet = u"abcdefghijklmnopqrstuvwxyzaeiouaeiounnkstyhmrw-'.,!?/:@_ AKNTZ01239\x7F";

bool scored = false;

CompositionDetector& Detector() {
  static const std::unique_ptr<CompositionDetector> detector = [] {
    auto d = CompositionDetector::CreateDefault(std::nullopt);
    d->UseScoredSegmentation = [] { return scored; };
    return d;
  }();
  return *detector;
}

std::u16string Joined(const std::vector<vastrel::CompositionSegment>& segments) {
  std::u16string out;
  for (const auto& s : segments) out += s.Raw;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::FillLog();
  (void)Detector();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  scored = (options & 1) != 0;
  CompositionDetector& detector = Detector();
  CompositionText text(detector);
  const auto level = static_cast<DetectionLevel>((options >> 1) % 4);
  text.Level = [level] { return level; };
  if (options & 8) text.PrecedingEnglish = (options & 16) != 0;
  if (options & 32) text.FollowingEnglish = (options & 64) != 0;
  text.KanaInput = false;

  const std::string_view rest = in.Rest().substr(0, 64);
  for (unsigned char b : rest) {
    // Typed characters stand for themselves, so seeds can be plain text; other bytes pick one.
    const char16_t c = kAlphabet.find(static_cast<char16_t>(b)) != std::u16string_view::npos
                           ? static_cast<char16_t>(b)
                           : kAlphabet[b % kAlphabet.size()];
    if (c == u'\x7F') {
      text.RemoveLast();
    } else {
      text.Append(c);
    }
  }
  const std::u16string raw = text.Raw();
  for (bool final : {false, true}) {
    const auto segments = text.Segments(final);
    FUZZ_CHECK(Joined(segments) == raw);
    (void)text.Display(final);
    (void)text.AllKana(final);
  }
  (void)text.ConversionSegments();
  (void)text.ProtectedSpans();

  // The detector alone over the same letters, typed the plain way.
  vastrel::Units units;
  std::u16string pending;
  detector.TypeText(raw, units, pending);
  for (bool final : {false, true}) {
    (void)detector.Segment(units, pending, text.PrecedingEnglish, text.FollowingEnglish, level, (options & 128) != 0,
                           false, final);
  }
  if (text.FlipLastWord()) (void)text.Segments(true);
  return 0;
}
