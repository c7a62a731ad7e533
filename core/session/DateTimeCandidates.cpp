/*
 * Builds date and time candidates from a kana reading and a given moment, and recognises readings
 * that spell a date or a clock time. Two anchored patterns decide what counts as typed;
 * TimeCandidates tries them first and then the fixed words for today and now. JoinDateTime uses
 * the same patterns to merge clauses that were split too finely, and IsDateTimeChoice uses them to
 * judge a selected text. The current moment is passed in as an argument, so results depend on the
 * arguments alone.
 */
#include "core/session/DateTimeCandidates.h"

#include <array>
#include <chrono>

#include "core/support/Regex.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Sunday comes first to match weekday::c_encoding(), which numbers Sunday as 0; reordering the
// array would shift every printed week-day.
constexpr std::array<std::u16string_view, 7> WeekDays = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
constexpr std::u16string_view Today = u"きょう";

// Compiled once, on the first call, and then shared. The anchors make the whole reading match, so
// "123がつ1にち" is refused rather than matched from its second digit. Ranges are not checked here:
// "13がつ1にち" matches and is turned down later.
const Regex& DateReading() {
  static const Regex r(u"^(?<m>[0-9０-９]{1,2})がつ(?<d>[0-9０-９]{1,2})にち$");
  return r;
}

const Regex& ClockReading() {
  static const Regex r(u"^(?<h>[0-9０-９]{1,2})じ(?<m>[0-9０-９]{1,2})(?:ふん|ぷん)$");
  return r;
}

// The groups hold at most two digits, so the value cannot overflow.
int Number(std::u16string_view digits) {
  int value = 0;
  for (char16_t c : digits) {
    // Full-width digits are shifted onto the ASCII ones before being added: "１２" gives 1, then 1 *
    // 10 + 2 = 12.
    if (c >= u'０' && c <= u'９') c = static_cast<char16_t>(c - u'０' + u'0');
    value = value * 10 + (c - u'0');
  }
  return value;
}

std::u16string Dec(long long v) { return ToUtf16(std::to_string(v)); }

// Fills with zeros on the left up to the width, as 5 to "05" for width 2. The sign is added after
// the padding and does not count towards the width; longer numbers are not cut.
std::u16string Pad(long long v, size_t width) {
  std::u16string s = Dec(v < 0 ? -v : v);
  if (s.size() < width) s.insert(0, width - s.size(), u'0');
  return v < 0 ? u"-" + s : s;
}

struct Moment {
  int year;
  unsigned month, day, hour, minute, weekday;
};

Moment Split(LocalTime now) {
  using namespace std::chrono;
  // Flooring to whole days gives midnight of the same day, and the remainder is the time since
  // then; seconds are dropped by the second floor, not rounded.
  const auto dayStart = floor<days>(now);
  const year_month_day ymd{dayStart};
  const hh_mm_ss<minutes> clock{floor<minutes>(now - dayStart)};
  return {static_cast<int>(ymd.year()),
          static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(clock.hours().count()),
          static_cast<unsigned>(clock.minutes().count()),
          weekday{dayStart}.c_encoding()};
}

bool ContainsAsciiDigit(std::u16string_view s) {
  for (char16_t c : s)
    if (c >= u'0' && c <= u'9') return true;
  return false;
}

}  // namespace

// The modulo keeps the index inside the array, so 7 is Sunday again.
std::u16string_view DateTimeCandidates::WeekDay(unsigned index) { return WeekDays[index % 7]; }

bool DateTimeCandidates::IsNowReading(std::u16string_view reading) {
  return reading == u"いま" || reading == u"なう";
}

bool DateTimeCandidates::IsTypedDateOrTime(std::u16string_view reading) {
  return DateReading().IsMatch(reading) || ClockReading().IsMatch(reading);
}

std::optional<std::vector<std::u16string>> DateTimeCandidates::TypedDateCandidates(std::u16string_view reading,
                                                                                   LocalTime now) {
  using namespace std::chrono;
  if (auto m = DateReading().Find(reading)) {
    // Month and day come from the reading but the year from now, so the same reading can be valid
    // in one year and not in another.
    const int month = Number(m->named(u"m"));
    const int dayNumber = Number(m->named(u"d"));
    const int yearNumber = Split(now).year;
    // Returns an engaged but empty result: the reading is a date, just not one that exists.
    // Callers tell this from nullopt, which means that the reading is something else.
    if (month < 1 || month > 12 || dayNumber < 1) return std::vector<std::u16string>{};
    const year_month_day date{year{yearNumber}, std::chrono::month{static_cast<unsigned>(month)},
                              day{static_cast<unsigned>(dayNumber)}};
    // Catches days beyond the month's end, such as 4/31, or 2/29 outside a leap year.
    if (!date.ok()) return std::vector<std::u16string>{};
    const std::u16string_view dayName = WeekDays[std::chrono::weekday{sys_days{date}}.c_encoding()];
    return std::vector<std::u16string>{
        Dec(month) + u"/" + Dec(dayNumber),
        Pad(month, 2) + u"/" + Pad(dayNumber, 2),
        Dec(month) + u"/" + Dec(dayNumber) + u"(" + std::u16string(dayName) + u")",
        Pad(yearNumber, 4) + u"/" + Pad(month, 2) + u"/" + Pad(dayNumber, 2),
    };
  }
  if (auto m = ClockReading().Find(reading)) {
    const int hour = Number(m->named(u"h"));
    const int minute = Number(m->named(u"m"));
    // Hours stop at 23, so 24じ0ふん yields no candidates.
    if (hour > 23 || minute > 59) return std::vector<std::u16string>{};
    return std::vector<std::u16string>{Dec(hour) + u":" + Pad(minute, 2), Pad(hour, 2) + u":" + Pad(minute, 2)};
  }
  return std::nullopt;
}

std::vector<std::u16string> DateTimeCandidates::TimeCandidates(std::u16string_view reading, LocalTime now) {
  // An impossible date also ends here, with an empty list, because the optional is engaged even
  // when its vector is empty.
  if (auto typed = TypedDateCandidates(reading, now)) return std::move(*typed);
  const bool today = reading == Today;
  if (!today && !IsNowReading(reading)) return {};
  const Moment t = Split(now);
  const std::u16string year = Dec(t.year), year4 = Pad(t.year, 4);
  const std::u16string month = Dec(t.month), month2 = Pad(t.month, 2);
  const std::u16string day = Dec(t.day), day2 = Pad(t.day, 2);
  const std::u16string weekday(WeekDays[t.weekday]);
  const std::u16string date = year + u"年" + month + u"月" + day + u"日";
  const std::u16string shortDate = month + u"月" + day + u"日";
  const std::u16string slashDate = year4 + u"/" + month2 + u"/" + day2;
  if (today) {
    return {date,
            date + u"(" + weekday + u")",
            shortDate,
            shortDate + u"(" + weekday + u")",
            slashDate,
            year4 + u"-" + month2 + u"-" + day2,
            weekday + u"曜日"};
  }
  const std::u16string hour = Dec(t.hour), hour2 = Pad(t.hour, 2);
  const std::u16string minute = Dec(t.minute), minute2 = Pad(t.minute, 2);
  const std::u16string clock = hour2 + u":" + minute2;
  const std::u16string kanjiTime = hour + u"時" + minute + u"分";
  // In the third form hour % 12 makes both midnight and noon 0: 12:30 reads 午後0時30分 and 0:10 reads
  // 午前0時10分.
  return {clock,
          kanjiTime,
          std::u16string(t.hour < 12 ? u"午前" : u"午後") + Dec(t.hour % 12) + u"時" + minute + u"分",
          date + u"(" + weekday + u") " + kanjiTime,
          shortDate + u"(" + weekday + u") " + kanjiTime,
          date + u"(" + weekday + u") " + clock,
          slashDate + u" " + clock};
}

std::vector<ConversionClause> DateTimeCandidates::JoinDateTime(const std::vector<ConversionClause>& parts) {
  if (parts.size() < 2) return parts;
  // A quick scan that spares ordinary text the window search: both patterns need either がつ or じ in
  // the reading. A marker split across two clauses is not seen by it.
  bool mayHold = false;
  for (const auto& p : parts)
    if (p.Reading.find(u"がつ") != std::u16string::npos || p.Reading.find(u'じ') != std::u16string::npos)
      mayHold = true;
  if (!mayHold) return parts;
  std::vector<ConversionClause> joined;
  size_t i = 0;
  while (i < parts.size()) {
    bool replaced = false;
    // The longest window is tried first, and never runs past the end. For "3がつ", "5", "にち", "です"
    // the window of four fails on the trailing です, then three clauses match and i moves on by 3.
    // On the last clause size starts at 1, so the loop is skipped and the clause is copied as it
    // is.
    for (size_t size = std::min<size_t>(4, parts.size() - i); size >= 2; --size) {
      ConversionClause window;
      for (size_t k = i; k < i + size; ++k) {
        window.Reading += parts[k].Reading;
        window.Text += parts[k].Text;
      }
      if (IsTypedDateOrTime(window.Reading)) {
        joined.push_back(std::move(window));
        i += size;
        replaced = true;
        break;
      }
    }
    if (!replaced) joined.push_back(parts[i++]);
  }
  return joined;
}

bool DateTimeCandidates::IsDateTimeChoice(std::u16string_view reading, std::u16string_view selectedText) {
  if (reading == Today || IsNowReading(reading)) {
    if (ContainsAsciiDigit(selectedText) || selectedText.ends_with(u"曜日")) return true;
  }
  // A typed date written as 3月5日 just spells out its reading, so it does not count; the slash and
  // colon forms do.
  return IsTypedDateOrTime(reading) &&
         (selectedText.find(u'/') != std::u16string_view::npos || selectedText.find(u':') != std::u16string_view::npos);
}

}  // namespace vastrel
