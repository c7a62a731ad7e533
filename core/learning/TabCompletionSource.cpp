/*
 * Turns the text being typed into at most one TabCompletion, trying the user's snippets, the
 * built-in phrases, the calculator, and then dates and times. Snippets match by typed letters or
 * by reading, built-ins and dates by reading alone, and the calculator gets only the raw text. The
 * switches are asked during the lookup, so a changed setting counts from the next call. Snippets
 * are kept in a prepared form between calls and rebuilt when the store's contents differ.
 */
#include "core/learning/TabCompletionSource.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/learning/Calculator.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Indexed by CivilTime::DayOfWeek, so Sunday has to stay first.
constexpr const char16_t* kWeekDays[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};

std::optional<int> DayOffset(std::u16string_view kana) {
  static constexpr std::pair<std::u16string_view, int> kDays[] = {
      {u"きょう", 0}, {u"ほんじつ", 0}, {u"あした", 1}, {u"あす", 1}, {u"あさって", 2}, {u"きのう", -1}, {u"おととい", -2},
  };
  for (const auto& [reading, offset] : kDays)
    if (reading == kana) return offset;
  return std::nullopt;
}

}  // namespace

// Lookup compares whole readings, so a phrase offered at two stages of typing needs two rows: よろ
// and よろしく are both listed, and よろし in between finds nothing.
const std::vector<TabCompletionSource::BuiltInPhrase>& TabCompletionSource::BuiltInPhrases() {
  static const std::vector<BuiltInPhrase> kPhrases = {
      {u"よろ", u"よろしくお願いいたします。"},
      {u"よろしく", u"よろしくお願いいたします。"},
      {u"おつ", u"お疲れ様です。"},
      {u"おつかれ", u"お疲れ様です。"},
      {u"ありが", u"ありがとうございます。"},
      {u"ありがとう", u"ありがとうございます。"},
      {u"おせわ", u"いつもお世話になっております。"},
      {u"しょうち", u"承知しました。"},
      {u"かしこ", u"かしこまりました。"},
      {u"かくにん", u"確認いたします。"},
      {u"ごかくにん", u"ご確認のほどよろしくお願いいたします。"},
      {u"ごけんとう", u"ご検討のほどよろしくお願いいたします。"},
      {u"ひきつづき", u"引き続きよろしくお願いいたします。"},
      {u"もうしわけ", u"申し訳ございません。"},
      {u"おてすう", u"お手数をおかけしますが、"},
      {u"おいそが", u"お忙しいところ恐れ入りますが、"},
      {u"しつれい", u"失礼いたします。"},
      {u"おさきに", u"お先に失礼いたします。"},
      {u"りょ", u"了解しました。"},
  };
  return kPhrases;
}

std::u16string TabCompletionSource::BuiltInPhrasesText() {
  std::u16string out;
  for (const auto& p : BuiltInPhrases()) {
    if (!out.empty()) out += u'\n';
    out += p.Reading;
    out += u'\t';
    out += p.Phrase;
  }
  return out;
}

std::optional<TabCompletion> TabCompletionSource::Find(std::u16string_view raw, std::u16string_view kana,
                                                       Timestamp localNow) {
  // Without typed text there is no offer, even if a reading is passed.
  if (raw.empty()) return std::nullopt;
  // An empty std::function counts as switched off; calling it would throw std::bad_function_call.
  if (Phrases && Phrases()) {
    if (auto phrase = FindPhrase(raw, kana)) return TabCompletion{TabCompletionKind::Phrase, {std::move(*phrase)}};
  }
  if (DateTimeAndCalculation && DateTimeAndCalculation()) {
    if (auto result = Calculator::Completions(raw)) return TabCompletion{TabCompletionKind::Calculation, std::move(*result)};
    if (auto forms = DateTimeCompletions(kana, localNow)) return TabCompletion{TabCompletionKind::DateTime, std::move(*forms)};
  }
  return std::nullopt;
}

std::optional<std::u16string> TabCompletionSource::FindPhrase(std::u16string_view raw, std::u16string_view kana) {
  if (userPhrases_ && userPhrases_->Count() > 0) {
    // Lowered only for the user's own names: most users have none, and this runs every key.
    const std::u16string lower = ToLowerInvariant(raw);
    // The first hit in store order wins, so an earlier entry matching by reading beats a later one
    // matching by name. The check for an empty Reading keeps entries without one from matching an
    // empty kana.
    for (const auto& e : UserEntries(*userPhrases_))
      if (e.LowerName == lower || (!e.Reading.empty() && e.Reading == kana)) return e.Text;
  }
  if (BuiltIns && BuiltIns() && !kana.empty()) {
    for (const auto& p : BuiltInPhrases())
      if (p.Reading == kana) return std::u16string(p.Phrase);
  }
  return std::nullopt;
}

// The reference points into the cache: its elements are good only until a call that finds the
// store changed, which clears and refills it.
const std::vector<TabCompletionSource::UserEntry>& TabCompletionSource::UserEntries(const SnippetStore& store) {
  auto pairs = store.Entries();
  // Compares the contents, not a count or a version, so an edit to a single text also causes a
  // rebuild.
  if (userSource_ && *userSource_ == pairs) return userCache_;
  userCache_.clear();
  for (const auto& [name, text] : pairs) {
    UserEntry e{ToLowerInvariant(name), u"", text};
    // Only names made wholly of ASCII letters are tried as romaji; a name such as "a1" can be
    // matched by its letters and digits alone.
    const bool letters = !e.LowerName.empty() && std::all_of(e.LowerName.begin(), e.LowerName.end(), IsAsciiLetter);
    if (toKana_ && letters) {
      e.Reading = toKana_(e.LowerName);
      // Letters left over mean the name is not complete romaji. A half-converted reading is
      // dropped, and the entry still matches by name.
      if (std::any_of(e.Reading.begin(), e.Reading.end(), IsAsciiLetter)) e.Reading.clear();
    }
    userCache_.push_back(std::move(e));
  }
  // Moved last because the loop above still reads from pairs.
  userSource_ = std::move(pairs);
  return userCache_;
}

std::optional<std::vector<std::u16string>> TabCompletionSource::DateTimeCompletions(std::u16string_view kana,
                                                                                    Timestamp localNow) {
  if (kana == u"いま") {
    const CivilTime t = localNow.ToCivil();
    const std::string hm = fmt::format("{:02}:{:02}", t.Hour, t.Minute);
    return std::vector<std::u16string>{
        ToUtf16(hm),
        ToUtf16(fmt::format("{}時{}分", t.Hour, t.Minute)),
        ToUtf16(fmt::format("{:04}/{:02}/{:02} {}", t.Year, t.Month, t.Day, hm)),
    };
  }
  const auto offset = DayOffset(kana);
  if (!offset) return std::nullopt;
  // Shifting by whole days keeps the time of day and lets ToCivil handle month and year ends:
  // 2024-12-31 plus 2 days is 2025-01-02.
  const CivilTime d = Timestamp{localNow.Ticks + *offset * Timestamp::TicksPerDay}.ToCivil();
  const std::u16string w = kWeekDays[d.DayOfWeek];
  return std::vector<std::u16string>{
      ToUtf16(fmt::format("{:04}/{:02}/{:02}", d.Year, d.Month, d.Day)),
      ToUtf16(fmt::format("{}月{}日(", d.Month, d.Day)) + w + u")",
      ToUtf16(fmt::format("{:04}-{:02}-{:02}", d.Year, d.Month, d.Day)),
      ToUtf16(fmt::format("{}年{}月{}日(", d.Year, d.Month, d.Day)) + w + u")",
      ToUtf16(fmt::format("{}/{}(", d.Month, d.Day)) + w + u")",
  };
}

}  // namespace vastrel
