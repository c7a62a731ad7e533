/*
 * Splits text into grapheme clusters and brings each to NFC, using ICU only when the text needs
 * it. The public functions first ask allSimple, or reach it through forEachCluster; for simple
 * text one code unit is one cluster and nothing has to be normalised. Other text goes through a
 * break iterator kept per thread, and each cluster found is normalised in the Character
 * constructor. Counting, splitting and offsets share the same cluster walk, so their results agree
 * with each other.
 */
#include "ConverterUtils/Character.h"

#include <unicode/ubrk.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <memory>
#include <stdexcept>

namespace kanakanji {
namespace {

// ICU owns this instance, so it is never closed here. If the lookup throws, the static stays unset
// and the next call tries again.
const UNormalizer2* nfcInstance() {
  static const UNormalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU NFC normaliser unavailable");
    return n;
  }();
  return instance;
}

// Code units that always form a cluster of their own and are their own NFC: most
// of ASCII, Latin-1, kana (without the combining voicing marks) and kanji. Text made
// only of these needs no break iterator, which is the engine's common case.
bool isSimpleUnit(char16_t u) {
  // Units below 0x20 take the slow way because CR LF is one cluster, not two.
  if (u < 0x300) return u != u'\r' && u >= 0x20;
  if (u >= 0x3000 && u <= 0x30FF) return u != 0x3099 && u != 0x309A;
  if (u >= 0x4E00 && u <= 0x9FFF) return true;
  // Stops before 0xFF9E and 0xFF9F, the half-width voicing marks, which join the cluster of the
  // unit before them.
  if (u >= 0xFF01 && u <= 0xFF9D) return true;
  return false;
}

bool allSimple(std::u16string_view text) {
  for (char16_t u : text)
    if (!isSimpleUnit(u)) return false;
  return true;
}

struct BreakIteratorCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};

// Opening an iterator is costly and one iterator can't serve two threads at once, so each thread
// keeps its own until it ends.
UBreakIterator* clusterIterator() {
  thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU character break iterator unavailable");
    return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(it);
  }();
  return iterator.get();
}

// Calls f(begin, end) for every cluster of the text.
template <typename F>
void forEachCluster(std::u16string_view text, F&& f) {
  // The callback must not start another walk on the same thread: it would reset the shared
  // iterator in the middle of this one. Building a Character inside it is fine, as nfc doesn't use
  // the iterator.
  if (text.empty()) return;
  if (allSimple(text)) {
    for (size_t i = 0; i < text.size(); ++i) f(i, i + 1);
    return;
  }
  UBreakIterator* it = clusterIterator();
  UErrorCode status = U_ZERO_ERROR;
  ubrk_setText(it, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    // If ICU refuses the text, each code unit counts as a cluster, so callers still cover the
    // whole text.
    for (size_t i = 0; i < text.size(); ++i) f(i, i + 1);
    return;
  }
  int32_t start = ubrk_first(it);
  for (int32_t end = ubrk_next(it); end != UBRK_DONE; start = end, end = ubrk_next(it))
    f(static_cast<size_t>(start), static_cast<size_t>(end));
  // The iterator refers to the caller's buffer without copying it, so it is detached before that
  // buffer can go away.
  ubrk_setText(it, nullptr, 0, &status);
}

}  // namespace

std::u16string nfc(std::u16string_view text) {
  if (allSimple(text)) return std::u16string(text);
  const UNormalizer2* n = nfcInstance();
  UErrorCode status = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  if (unorm2_isNormalized(n, src, length, &status) && U_SUCCESS(status)) return std::u16string(text);
  status = U_ZERO_ERROR;
  // Called without a buffer just to measure. That leaves an overflow error in status, and ICU
  // calls do nothing when entered with an error, hence the reset before the real call.
  int32_t needed = unorm2_normalize(n, src, length, nullptr, 0, &status);
  std::u16string out(static_cast<size_t>(needed), u'\0');
  status = U_ZERO_ERROR;
  unorm2_normalize(n, src, length, reinterpret_cast<UChar*>(out.data()), needed, &status);
  if (U_FAILURE(status)) return std::u16string(text);
  return out;
}

Character::Character(std::u16string_view cluster) : text_(nfc(cluster)) {}

// A surrogate pair counts as one scalar: D842 DFB7 gives U+20BB7. A lone surrogate gives 0, and so
// does U+0000, which can't be told from "none" here.
char32_t Character::singleScalar() const {
  if (text_.size() == 1) return U16_IS_SURROGATE(text_[0]) ? 0 : text_[0];
  if (text_.size() == 2 && U16_IS_LEAD(text_[0]) && U16_IS_TRAIL(text_[1]))
    return U16_GET_SUPPLEMENTARY(text_[0], text_[1]);
  return 0;
}

size_t CharacterListHash::operator()(const std::vector<Character>& list) const {
  // Starts from the length and multiplies before mixing in each element, so the order of the
  // characters matters. An empty list hashes to 0.
  size_t h = list.size();
  for (const Character& c : list) h = h * 1000003u ^ CharacterHash()(c);
  return h;
}

std::vector<Character> characters(std::u16string_view text) {
  std::vector<Character> out;
  // A cluster has at least one unit, so this is the upper bound.
  out.reserve(text.size());
  forEachCluster(text, [&](size_t b, size_t e) { out.emplace_back(text.substr(b, e - b)); });
  return out;
}

size_t characterCount(std::u16string_view text) {
  if (allSimple(text)) return text.size();
  size_t n = 0;
  forEachCluster(text, [&](size_t, size_t) { ++n; });
  return n;
}

size_t characterOffset(std::u16string_view text, size_t n) {
  if (allSimple(text)) return std::min(n, text.size());
  size_t seen = 0;
  size_t offset = 0;
  // The walk can't be stopped early, so clusters after the nth are visited and ignored. For e,
  // U+0301, a, b and n = 1 the first cluster ends at 2, which is the result; n = 0 gives 0.
  forEachCluster(text, [&](size_t, size_t e) {
    if (seen < n) {
      ++seen;
      offset = e;
    }
  });
  return offset;
}

std::u16string joined(const std::vector<Character>& list) {
  std::u16string out;
  for (const Character& c : list) out += c.text();
  return out;
}

}  // namespace kanakanji
