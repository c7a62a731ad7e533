#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace kanakanji::detail {

namespace {
// Printable ASCII, kana and CJK punctuation, full-width ASCII and the common ideographs are one
// cluster per code unit (the voicing combining marks excepted), which covers nearly every reading.
bool oneClusterPerUnit(std::u16string_view text) {
  for (char16_t c : text) {
    const bool plain = (c >= 0x20 && c <= 0x7E) || (c >= 0x3000 && c <= 0x30FF && c != 0x3099 && c != 0x309A) ||
                       (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0x4E00 && c <= 0x9FFF);
    if (!plain) return false;
  }
  return true;
}

icu::BreakIterator* characterIterator() {
  // Creating an iterator costs far more than using one; each thread keeps its own.
  thread_local std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> created(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) created.reset();
    return created;
  }();
  return it.get();
}
}  // namespace

std::vector<std::u16string> graphemeClusters(std::u16string_view text) {
  std::vector<std::u16string> out;
  if (text.empty()) return out;
  icu::BreakIterator* it = oneClusterPerUnit(text) ? nullptr : characterIterator();
  if (!it) {
    out.reserve(text.size());
    for (char16_t c : text) out.emplace_back(1, c);
    return out;
  }
  icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  it->setText(u);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    out.emplace_back(text.substr(start, end - start));
  }
  return out;
}

size_t graphemeCount(std::u16string_view text) {
  if (text.empty()) return 0;
  icu::BreakIterator* it = oneClusterPerUnit(text) ? nullptr : characterIterator();
  if (!it) return text.size();
  icu::UnicodeString u(false, text.data(), static_cast<int32_t>(text.size()));
  it->setText(u);
  size_t n = 0;
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++n;
  return n;
}

}  // namespace kanakanji::detail
