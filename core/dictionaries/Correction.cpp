/*
 * Classifies a correction by whether ASCII letters occur in the shown and in the corrected text,
 * and renders it as a report or as a one-line dump. Both renderings call Kind afresh, so the label
 * follows the current field values.
 */
#include "core/dictionaries/Correction.h"

#include <algorithm>
#include <ctime>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool HasAsciiLetter(std::u16string_view s) { return std::any_of(s.begin(), s.end(), IsAsciiLetter); }

std::string FormatLocal(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  // localtime_r fills the caller's own tm, so concurrent calls share no static buffer.
  localtime_r(&tt, &tm);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &tm);
  return buffer;
}

}  // namespace

std::u16string Correction::Kind() const {
  bool shown = HasAsciiLetter(Shown);
  bool corrected = HasAsciiLetter(Corrected);
  // Exactly one side must contain ASCII letters to name a direction: にほんgo corrected to 日本語 takes
  // the second branch, while letters on both sides or on neither fall through.
  if (corrected && !shown) return u"英語のつもりがかなになった (みいてぃんg)";
  if (shown && !corrected) return u"日本語のつもりが英字になった (にほんgo)";
  return u"そのほか";
}

std::u16string Correction::ToReportText() const {
  return u"種類: " + Kind() + u"\n打ったもの (キーをそのまま): " + Typed + u"\n出たもの: " + Shown +
         u"\n期待した結果: " + Corrected + u"\n最後に押したキー: " + LastKey + u"\n前後の文: " + Before;
}

std::string Correction::ToString() const {
  return "Correction { Typed = " + ToUtf8(Typed) + ", Shown = " + ToUtf8(Shown) + ", Corrected = " +
         ToUtf8(Corrected) + ", LastKey = " + ToUtf8(LastKey) + ", Before = " + ToUtf8(Before) +
         ", Time = " + FormatLocal(Time) + ", Kind = " + ToUtf8(Kind()) + " }";
}

}  // namespace vastrel
