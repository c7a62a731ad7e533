/*
 * Builds the one-line hint from the default choice, flattening line breaks before cutting it to
 * length.
 */
#include "core/learning/TabCompletion.h"

namespace vastrel {

std::u16string TabCompletion::Hint() const {
  std::u16string text;
  if (!Choices.empty()) {
    const std::u16string& first = Choices.front();
    for (size_t i = 0; i < first.size(); ++i) {
      const char16_t c = first[i];
      if (c == u'\r') {
        // CR LF is one break, so it gives one space, not two.
        if (i + 1 < first.size() && first[i + 1] == u'\n') ++i;
        text.push_back(u' ');
      } else if (c == u'\n' || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029) {
        text.push_back(u' ');
      } else {
        text.push_back(c);
      }
    }
  }
  // Exactly 30 units stay whole; 31 become 30 and the ellipsis.
  if (text.size() > 30) text = text.substr(0, 30) + u"…";
  std::u16string hint = u"Tab → " + text;
  if (Choices.size() >= 2) hint += u"　(Tab で次の形)";
  return hint;
}

}  // namespace vastrel
