// Wraps PCRE2's 16-bit library for UTF-16 text: the constructor compiles a pattern once and keeps
// its group names, and the searches all run through FindWith, which copies the resulting offsets
// into a Match. The width macro must be defined before pcre2.h is included, since it selects the
// unit size there.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "core/support/Regex.h"

#include <pcre2.h>

#include <stdexcept>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Backtracking budget per match: generous for the core's small patterns, finite for hostile text.
constexpr uint32_t kMatchLimit = 200000;
// Bounds nested backtracking in the interpreter; JIT-compiled matching ignores this limit and
// heeds only the match limit.
constexpr uint32_t kDepthLimit = 2000;

PCRE2_SPTR16 Units(std::u16string_view s) { return reinterpret_cast<PCRE2_SPTR16>(s.data()); }

}  // namespace

// `names` pairs each group name with its group number, read once at compile time and copied into
// every Match.
struct Regex::Impl {
  pcre2_code_16* code = nullptr;
  std::vector<std::pair<std::u16string, size_t>> names;
};

Regex::Regex(std::u16string_view pattern, unsigned flags) : impl_(std::make_unique<Impl>()) {
  uint32_t options = PCRE2_UTF | PCRE2_NO_UTF_CHECK;
  if (flags & kIgnoreCase) options |= PCRE2_CASELESS;
  if (flags & kUnicodeClasses) options |= PCRE2_UCP;
  if (flags & kMultiline) options |= PCRE2_MULTILINE;
  // The pattern itself is checked; subjects are sanitised before every match instead.
  options &= ~PCRE2_NO_UTF_CHECK;
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  // On failure errorOffset counts UTF-16 units into the pattern, and that is the position the
  // exception reports.
  impl_->code = pcre2_compile_16(Units(pattern), pattern.size(), options, &errorCode, &errorOffset, nullptr);
  if (impl_->code == nullptr) {
    PCRE2_UCHAR16 buffer[256];
    pcre2_get_error_message_16(errorCode, buffer, 256);
    std::u16string message(reinterpret_cast<const char16_t*>(buffer));
    throw std::invalid_argument("regex: " + ToUtf8(message) + " at " + std::to_string(errorOffset));
  }
  // The result can be ignored: where JIT is unavailable, pcre2_match_16 runs the interpreter on
  // the same code.
  pcre2_jit_compile_16(impl_->code, PCRE2_JIT_COMPLETE);

  uint32_t count = 0;
  uint32_t entrySize = 0;
  PCRE2_SPTR16 table = nullptr;
  pcre2_pattern_info_16(impl_->code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info_16(impl_->code, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
  pcre2_pattern_info_16(impl_->code, PCRE2_INFO_NAMETABLE, &table);
  for (uint32_t i = 0; i < count; ++i) {
    // An entry is the group number in one unit, then the zero-terminated name. For (?<y>a) the
    // units are 1, 'y', 0.
    const char16_t* entry = reinterpret_cast<const char16_t*>(table + i * entrySize);
    impl_->names.emplace_back(std::u16string(entry + 1), static_cast<size_t>(entry[0]));
  }
}

Regex::~Regex() {
  if (impl_ && impl_->code) pcre2_code_free_16(impl_->code);
}

std::optional<Regex::Match> Regex::Find(std::u16string_view subject, size_t start, bool anchored) const {
  return FindWith(subject, start, anchored ? PCRE2_ANCHORED : 0);
}

std::optional<Regex::Match> Regex::FindWith(std::u16string_view subject, size_t start, unsigned options) const {
  // A start equal to the size is allowed, as an empty match can sit at the very end.
  if (start > subject.size()) return std::nullopt;
  // Lone surrogates would make PCRE2 reject the subject; they never match anything here.
  std::u16string clean;
  std::u16string_view text = subject;
  for (size_t i = 0; i < subject.size(); ++i) {
    char16_t c = subject[i];
    // Neighbours are read from the untouched subject. In D83D D83D DE00 only the first unit is
    // lone; the other two form a pair.
    bool lone = (IsHighSurrogate(c) && !(i + 1 < subject.size() && IsLowSurrogate(subject[i + 1]))) ||
                (IsLowSurrogate(c) && !(i > 0 && IsHighSurrogate(subject[i - 1])));
    if (lone) {
      // The copy is made at the first lone surrogate only. One unit replaces one unit, so match
      // offsets also fit the caller's text.
      if (clean.empty()) clean.assign(subject);
      clean[i] = 0xFFFD;
    }
  }
  if (!clean.empty()) text = clean;

  pcre2_match_data_16* data = pcre2_match_data_create_from_pattern_16(impl_->code, nullptr);
  pcre2_match_context_16* context = pcre2_match_context_create_16(nullptr);
  pcre2_set_match_limit_16(context, kMatchLimit);
  pcre2_set_depth_limit_16(context, kDepthLimit);
  int rc = pcre2_match_16(impl_->code, Units(text), text.size(), start, options, data, context);
  std::optional<Match> result;
  // Negative codes cover both no match and an exhausted limit, so either gives nullopt.
  if (rc > 0) {
    Match m;
    // Uses the caller's text, not `text`, which may point into the local `clean`.
    m.subject = subject;
    m.names = impl_->names;
    uint32_t pairs = pcre2_get_ovector_count_16(data);
    PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(data);
    m.groups.resize(pairs);
    for (uint32_t i = 0; i < pairs; ++i) {
      // rc is one more than the highest group that matched. For (a)|(b)|(c) on "b" it is 3: group
      // 1 is unset, group 3 lies beyond rc, and both keep their default.
      if (i < static_cast<uint32_t>(rc) && ovector[2 * i] != PCRE2_UNSET) {
        m.groups[i].start = static_cast<ptrdiff_t>(ovector[2 * i]);
        m.groups[i].end = static_cast<ptrdiff_t>(ovector[2 * i + 1]);
      }
    }
    result = std::move(m);
  }
  pcre2_match_context_free_16(context);
  pcre2_match_data_free_16(data);
  return result;
}

// The end condition takes part in matching, so a|ab fully matches "ab" by backtracking to the
// second branch; checking the end of a plain Find would see only "a".
bool Regex::FullMatch(std::u16string_view subject) const {
  return FindWith(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED).has_value();
}

std::vector<Regex::Match> Regex::FindAll(std::u16string_view subject) const {
  std::vector<Match> all;
  size_t at = 0;
  while (at <= subject.size()) {
    auto m = Find(subject, at);
    if (!m) break;
    // An empty match moves on by one unit, or the loop would find it again forever. a* on "baa"
    // gives 0-0, 1-3 and 3-3, then `at` becomes 4 and the loop ends.
    size_t next = m->end() > m->start() ? m->end() : m->end() + 1;
    all.push_back(std::move(*m));
    at = next;
  }
  return all;
}

// A group that matched empty text also gives an empty view; hasNamed tells the two apart for named
// groups.
std::u16string_view Regex::Match::text(size_t group) const {
  if (group >= groups.size() || !groups[group].matched()) return {};
  return subject.substr(static_cast<size_t>(groups[group].start),
                        static_cast<size_t>(groups[group].end - groups[group].start));
}

bool Regex::Match::hasNamed(std::u16string_view name) const {
  for (const auto& [n, index] : names) {
    if (n == name) return index < groups.size() && groups[index].matched();
  }
  return false;
}

// An unknown name gives an empty view, just as an unmatched group does.
std::u16string_view Regex::Match::named(std::u16string_view name) const {
  for (const auto& [n, index] : names) {
    if (n == name) return text(index);
  }
  return {};
}

}  // namespace vastrel
