#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace kanakanji::detail {

namespace {
void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}
}  // namespace

std::u16string toUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) { len = 2; c = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; c = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; c = b & 0x07; min = 0x10000; }
    bool ok = len > 0 && i + len <= n;
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (t & 0x3F);
    }
    if (ok && (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      // Skip continuation bytes of the damaged sequence so one error gives one replacement.
      while (i < n && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
      continue;
    }
    appendUtf16(out, c);
    i += len;
  }
  return out;
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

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
