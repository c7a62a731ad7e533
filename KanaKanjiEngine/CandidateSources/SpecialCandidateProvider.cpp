/*
 * Collects candidates that fixed rules, not a dictionary lookup, make from one input, and keeps
 * the process-wide list of providers used by default. A request copies that list under its lock
 * and hands the copy to the collecting function, so the lock is not held while providers run. The
 * remaining functions are building blocks for provider rules: one gives every candidate the same
 * shape, the others count input, normalise the reading, parse integers strictly and write UTF-16.
 */
#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

#include <limits>
#include <mutex>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/CandidateSources/CalendarSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/CommaSeparatedNumberSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/EmailAddressSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/TimeExpressionSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/TypographySpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/UnicodeSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/VersionSpecialCandidateProvider.h"

namespace kanakanji {

std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::calendar() {
  return std::make_shared<const CalendarSpecialCandidateProvider>();
}
std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::emailAddress() {
  return std::make_shared<const EmailAddressSpecialCandidateProvider>();
}
std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::typography() {
  return std::make_shared<const TypographySpecialCandidateProvider>();
}
std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::unicode() {
  return std::make_shared<const UnicodeSpecialCandidateProvider>();
}
std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::version() {
  return std::make_shared<const VersionSpecialCandidateProvider>();
}
std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::timeExpression() {
  return std::make_shared<const TimeExpressionSpecialCandidateProvider>();
}
std::shared_ptr<const SpecialCandidateProvider> SpecialCandidateProvider::commaSeparatedNumber() {
  return std::make_shared<const CommaSeparatedNumberSpecialCandidateProvider>();
}

namespace {

// The list lives behind a lock so that a replacement never races a request copying it.
struct DefaultList {
  std::mutex mutex;
  // This order is the order of the offered candidates: for "1234" the time 12:34 comes before
  // 1,234 because timeExpression stands before commaSeparatedNumber.
  SpecialCandidateProviderList providers{
      SpecialCandidateProvider::calendar(), SpecialCandidateProvider::emailAddress(),
      SpecialCandidateProvider::unicode(),  SpecialCandidateProvider::version(),
      SpecialCandidateProvider::timeExpression(), SpecialCandidateProvider::commaSeparatedNumber()};
};

// A function-local static is built on the first call, so code that runs during static
// initialisation elsewhere can use the list too.
DefaultList& defaultList() {
  static DefaultList list;  // initialised once, safely against concurrent first use
  return list;
}

}  // namespace

SpecialCandidateProviderList defaultSpecialCandidateProviders() {
  auto& list = defaultList();
  std::lock_guard lock(list.mutex);
  // The copy is made before the lock is released. Its shared pointers keep the providers alive
  // even if the list is replaced while a request still uses them.
  return list.providers;
}

void setDefaultSpecialCandidateProviders(SpecialCandidateProviderList providers) {
  auto& list = defaultList();
  std::lock_guard lock(list.mutex);
  list.providers = std::move(providers);
}

std::vector<Candidate> provideSpecialCandidates(const SpecialCandidateProviderList& providers,
                                                const KanaKanjiConverter* converter, const ComposingText& inputData,
                                                const SpecialCandidateOptions& options) {
  std::vector<Candidate> result;
  for (const auto& provider : providers) {
    // A null entry in a caller's list is skipped, not dereferenced.
    if (!provider) continue;
    auto candidates = provider->provideCandidates(converter, inputData, options);
    result.insert(result.end(), std::make_move_iterator(candidates.begin()),
                  std::make_move_iterator(candidates.end()));
  }
  return result;
}

Candidate makeSpecialCandidate(std::u16string text, std::u16string ruby, ComposingCount composingCount,
                               const SpecialCandidateShape& shape) {
  // The text is copied here because the candidate below takes the original by move; moving it at
  // this point would leave the candidate's own text empty.
  DicdataElement element(text, std::move(ruby), shape.cid, shape.cid, shape.mid, shape.value, 0,
                         DicdataElementMetadata::empty);
  return Candidate(std::move(text), shape.value, std::move(composingCount), shape.mid, {std::move(element)}, {},
                   true, shape.isLearningTarget);
}

namespace special_candidate {

ComposingCount inputElementCount(const ComposingText& inputData) {
  return ComposingCount::inputCount(static_cast<int>(inputData.input().size()));
}

// Composition comes first: か followed by the combining mark U+3099 becomes が and then ガ, one
// character in place of two.
std::u16string katakanaReading(const ComposingText& inputData) { return toKatakana(nfc(inputData.convertTarget())); }

namespace {

int digitValue(char16_t c, int base) {
  int v = -1;
  if (c >= u'0' && c <= u'9') v = c - u'0';
  else if (c >= u'a' && c <= u'f') v = c - u'a' + 10;
  else if (c >= u'A' && c <= u'F') v = c - u'A' + 10;
  // The base check also turns away letters in decimal: "a" has the value 10, which is not below
  // 10. A character that is no digit keeps -1 and passes through as -1.
  return v < base ? v : -1;
}

std::optional<long long> parseInteger(std::u16string_view text, int base) {
  bool negative = false;
  // At most one sign is removed, so in "+-1" the second sign reaches the digit loop and is refused
  // there.
  if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  // Catches both an empty text and a sign with nothing after it.
  if (text.empty()) return std::nullopt;
  // Accumulate towards the negative side, whose range is one larger.
  constexpr long long lowest = std::numeric_limits<long long>::min();
  long long value = 0;
  for (const char16_t c : text) {
    const int d = digitValue(c, base);
    if (d < 0) return std::nullopt;
    // Tests before multiplying, since signed overflow is undefined. Division rounds towards zero,
    // which makes the bound exact: in base 10, after 922337203685477580 an 8 still fits and gives
    // the lowest value, while a 9 moves the bound to -922337203685477579 and is refused.
    if (value < (lowest + d) / base) return std::nullopt;
    value = value * base - d;
  }
  if (!negative) {
    // The lowest value has no positive counterpart, so 9223372036854775808 without a minus sign is
    // absent.
    if (value == lowest) return std::nullopt;
    value = -value;
  }
  return value;
}

}  // namespace

std::optional<long long> parseDecimal(std::u16string_view text) { return parseInteger(text, 10); }
std::optional<long long> parseHexadecimal(std::u16string_view text) { return parseInteger(text, 16); }

bool isAsciiDigits(std::u16string_view text) {
  if (text.empty()) return false;
  for (const char16_t c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

void appendScalar(std::u16string& out, char32_t scalar) {
  if (scalar < 0x10000) {
    out.push_back(static_cast<char16_t>(scalar));
  } else {
    // Splits the 20 bits left after the subtraction into a surrogate pair. U+1F600 leaves 0xF600,
    // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. The scalar
    // must not exceed 0x10FFFF; the range is not checked here.
    scalar -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
  }
}

}  // namespace special_candidate

}  // namespace kanakanji
