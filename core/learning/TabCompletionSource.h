// The completion sources of one session for the Tab key: the user's snippets, the
// built-in business phrases, dates and times, and the calculator.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/learning/SnippetStore.h"
#include "core/learning/TabCompletion.h"
#include "core/learning/Timestamp.h"

namespace vastrel {

class TabCompletionSource final {
 public:
  struct UserEntry {
    std::u16string LowerName;
    std::u16string Reading;  // empty when the name has no kana reading
    std::u16string Text;
    bool operator==(const UserEntry&) const = default;
  };
  struct BuiltInPhrase {
    std::u16string_view Reading;
    std::u16string_view Phrase;
  };
  using ToKana = std::function<std::u16string(std::u16string_view)>;
  using Switch = std::function<bool()>;

  static const std::vector<BuiltInPhrase>& BuiltInPhrases();
  // The host export's form: reading, tab, phrase; rows joined by LF, none after the last.
  static std::u16string BuiltInPhrasesText();

  // Both may be absent; the store is not owned and must outlive the source.
  TabCompletionSource(const SnippetStore* userPhrases, ToKana toKana)
      : userPhrases_(userPhrases), toKana_(std::move(toKana)) {}

  // `raw`: the text as typed; `kana`: the whole reading; `localNow`: local wall-clock time.
  std::optional<TabCompletion> Find(std::u16string_view raw, std::u16string_view kana, Timestamp localNow);
  std::optional<std::u16string> FindPhrase(std::u16string_view raw, std::u16string_view kana);
  const std::vector<UserEntry>& UserEntries(const SnippetStore& store);
  static std::optional<std::vector<std::u16string>> DateTimeCompletions(std::u16string_view kana, Timestamp localNow);

  Switch Phrases = [] { return true; };
  Switch BuiltIns = [] { return true; };
  Switch DateTimeAndCalculation = [] { return true; };

 private:
  const SnippetStore* userPhrases_;
  ToKana toKana_;
  std::vector<UserEntry> userCache_;
  std::optional<std::vector<SnippetStore::Pair>> userSource_;
};

}  // namespace vastrel
