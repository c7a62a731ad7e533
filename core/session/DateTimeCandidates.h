// The current date or time offered for "きょう", "いま" and "なう", numeric forms of a typed
// date ("3がつ5にち") or clock time ("10じ5ふん"), the joining of engine clauses that
// together spell one, and the test learning uses to recognise such a choice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/CompositionOptions.h"
#include "core/session/ConversionClause.h"

namespace vastrel {

class DateTimeCandidates final {
 public:
  DateTimeCandidates() = delete;

  // The date forms of "きょう", the time forms of "いま"/"なう", or the typed-date forms;
  // empty for any other reading.
  static std::vector<std::u16string> TimeCandidates(std::u16string_view reading, LocalTime now);
  // Absent when the reading is neither a typed date nor a typed time; empty when it is one
  // that cannot exist (month 13, 2月30日, 25時).
  static std::optional<std::vector<std::u16string>> TypedDateCandidates(std::u16string_view reading,
                                                                        LocalTime now);
  static bool IsTypedDateOrTime(std::u16string_view reading);
  // Joins runs of two to four engine clauses whose readings together spell a typed date or time.
  static std::vector<ConversionClause> JoinDateTime(const std::vector<ConversionClause>& parts);
  // Whether the selected text of a clause depends on the date or the moment it was chosen.
  static bool IsDateTimeChoice(std::u16string_view reading, std::u16string_view selectedText);

  static bool IsNowReading(std::u16string_view reading);
  // The week-day characters, Sunday first.
  static std::u16string_view WeekDay(unsigned index);
};

}  // namespace vastrel
