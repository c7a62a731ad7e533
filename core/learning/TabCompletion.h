// What the Tab key would insert for the text being composed: a phrase, a date or
// time, or the result of a calculation, with the hint line that announces it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vastrel {

enum class TabCompletionKind : int32_t { Phrase = 0, DateTime = 1, Calculation = 2 };

inline const char* TabCompletionKindName(TabCompletionKind kind) {
  switch (kind) {
    case TabCompletionKind::Phrase: return "Phrase";
    case TabCompletionKind::DateTime: return "DateTime";
    case TabCompletionKind::Calculation: return "Calculation";
  }
  return "Phrase";
}

struct TabCompletion {
  TabCompletionKind Kind = TabCompletionKind::Phrase;
  std::vector<std::u16string> Choices;  // never empty; the first is the default

  // "Tab → " and the first choice (line breaks as spaces, at most 30 units and "…"),
  // plus "　(Tab で次の形)" when there are more choices.
  std::u16string Hint() const;

  bool operator==(const TabCompletion&) const = default;
};

}  // namespace vastrel
