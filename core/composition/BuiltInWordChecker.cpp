#include "core/composition/BuiltInWordChecker.h"

#include <memory>

#include "core/composition/DictionarySource.h"
#include "core/support/BuiltOnce.h"
#include "core/support/Unicode.h"

namespace vastrel {

BuiltInWordChecker::BuiltInWordChecker(std::u16string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(u'\n', pos);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    size_t b = 0, e = line.size();
    while (b < e && IsWhiteSpace(line[b])) ++b;
    while (e > b && IsWhiteSpace(line[e - 1])) --e;
    line = line.substr(b, e - b);
    if (line.empty() || line.front() == u'#') continue;
    words_.emplace(line);
  }
}

const BuiltInWordChecker& BuiltInWordChecker::Shared() {
  return BuiltOnce<BuiltInWordChecker>([] {
    return std::make_unique<BuiltInWordChecker>(DictionarySource::ReadEmbedded("english-words.txt"));
  });
}

std::shared_ptr<const IWordChecker> BuiltInWordChecker::SharedHandle() {
  return std::shared_ptr<const IWordChecker>(std::shared_ptr<void>(), &Shared());
}

}  // namespace vastrel
