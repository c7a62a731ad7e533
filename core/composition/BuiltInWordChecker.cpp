/*
 * Fills a set with the words of a one-per-line text and offers one process-wide checker over the
 * packaged list, by reference or as a shared pointer that owns nothing.
 */
#include "core/composition/BuiltInWordChecker.h"

#include <memory>

#include "core/composition/DictionarySource.h"
#include "core/support/BuiltOnce.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {

BuiltInWordChecker::BuiltInWordChecker(std::u16string_view text) {
  ForEachLine(text, [&](std::u16string_view raw) {
    const std::u16string_view line = TrimWhiteSpace(raw);
    if (!line.empty() && line.front() != u'#') words_.Insert(line);
  });
}

const BuiltInWordChecker& BuiltInWordChecker::Shared() {
  return BuiltOnce<BuiltInWordChecker>([] {
    return std::make_unique<BuiltInWordChecker>(DictionarySource::ReadEmbedded("english-words.txt"));
  });
}

std::shared_ptr<const IWordChecker> BuiltInWordChecker::SharedHandle() {
  // The aliasing constructor with an empty owner gives a pointer without a control block, so
  // releasing the last handle deletes nothing.
  return std::shared_ptr<const IWordChecker>(std::shared_ptr<void>(), &Shared());
}

}  // namespace vastrel
