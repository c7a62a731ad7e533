// A compiled backtracking regular expression over UTF-16 text (PCRE2, 16-bit).
// Offsets are UTF-16 code units. Matching is bounded, so hostile input cannot hang a key press.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

class Regex final {
 public:
  enum Flags : unsigned {
    kNone = 0,
    kIgnoreCase = 1u << 0,  // Unicode simple case folding, independent of any locale
    kUnicodeClasses = 1u << 1,  // \d, \w, \s and [[:classes:]] match beyond ASCII
    kMultiline = 1u << 2,
  };

  struct Group {
    ptrdiff_t start = -1;  // -1 when the group did not take part
    ptrdiff_t end = -1;
    bool matched() const { return start >= 0; }
  };

  struct Match {
    std::vector<Group> groups;  // groups[0] is the whole match
    std::vector<std::pair<std::u16string, size_t>> names;
    std::u16string_view subject;

    size_t start() const { return static_cast<size_t>(groups[0].start); }
    size_t end() const { return static_cast<size_t>(groups[0].end); }
    std::u16string_view text(size_t group = 0) const;
    // The text of a named group, empty when the group did not take part or does not exist.
    std::u16string_view named(std::u16string_view name) const;
    bool hasNamed(std::u16string_view name) const;
  };

  // Throws std::invalid_argument with PCRE2's message when the pattern does not compile.
  explicit Regex(std::u16string_view pattern, unsigned flags = kNone);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // First match at or after `start`; with `anchored`, only a match beginning at `start` (like \G).
  // Returns nullopt on no match and when the match limit is reached.
  std::optional<Match> Find(std::u16string_view subject, size_t start = 0, bool anchored = false) const;
  bool IsMatch(std::u16string_view subject) const { return Find(subject).has_value(); }
  // True when the whole subject matches.
  bool FullMatch(std::u16string_view subject) const;
  std::vector<Match> FindAll(std::u16string_view subject) const;

 private:
  std::optional<Match> FindWith(std::u16string_view subject, size_t start, unsigned options) const;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vastrel
