// One case of the user correcting what the input method made of the typed keys:
// the material of a mis-detection report.
#pragma once

#include <chrono>
#include <string>

namespace vastrel {

struct Correction {
  std::u16string Typed;      // the raw keys as typed
  std::u16string Shown;      // what the input method showed
  std::u16string Corrected;  // what the user chose instead
  std::u16string LastKey;    // "Space (変換)" or "Enter (確定)"
  std::u16string Before;     // at most the last 20 characters committed before
  std::chrono::system_clock::time_point Time;

  bool operator==(const Correction&) const = default;

  // Which way the language detection went wrong, judged by ASCII letters alone.
  std::u16string Kind() const;
  // Six labelled lines without the time, for pasting into a report.
  std::u16string ToReportText() const;
  // "Correction { Typed = …, …, Kind = … }" (UTF-8), the time in local time.
  std::string ToString() const;
};

}  // namespace vastrel
