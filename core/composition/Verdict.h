// A language decision about a run of typed letters.
#pragma once

#include <cstdint>
#include <string_view>

namespace vastrel {

enum class Verdict : int32_t {
  Undecided = 0,  // not enough input yet
  Japanese = 1,
  English = 2,
  Unknown = 3,  // the input ended without a decision
};

// The name log lines show.
constexpr std::string_view ToString(Verdict v) {
  switch (v) {
    case Verdict::Undecided: return "Undecided";
    case Verdict::Japanese: return "Japanese";
    case Verdict::English: return "English";
    case Verdict::Unknown: return "Unknown";
  }
  return "Undecided";
}

}  // namespace vastrel
