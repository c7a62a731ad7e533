/*
 * Turns the sectioned text of the vocabulary into the word list and the look-up sets that the
 * class answers from. Parse walks the text line by line and carries the current section from one
 * line to the next, so the meaning of a token depends on the last header above it. Tokens that do
 * not fit their section's rule are dropped without an error. Shared runs the same Parse over the
 * embedded list and hands out one instance.
 */
#include "core/composition/AiDevVocabulary.h"


#include "core/composition/DictionarySource.h"
#include "core/support/BuiltOnce.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Runs of at least one a-z joined by single hyphens, at least two parts.
bool IsHyphenJoined(std::u16string_view s) {
  // "fine-tune" gives two valid parts and passes. "a--b" has an empty middle part and "-x" an
  // empty first one, so both fail, and a word with no hyphen ends with one part and fails the last
  // test.
  size_t parts = 0;
  size_t start = 0;
  while (true) {
    size_t dash = s.find(u'-', start);
    std::u16string_view part = s.substr(start, dash == std::u16string_view::npos ? std::u16string_view::npos : dash - start);
    if (!IsLowerAsciiWord(part)) return false;
    ++parts;
    if (dash == std::u16string_view::npos) break;
    start = dash + 1;
  }
  return parts >= 2;
}

// Empty pieces are skipped, so runs of separators act as one and the callback may read a piece's
// first character without a check. The views point into `s` and last no longer than it does.
template <typename F>
void SplitAt(std::u16string_view s, std::u16string_view separators, F&& piece) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find_first_of(separators, i);
    if (j == std::u16string_view::npos) j = s.size();
    if (j > i) piece(s.substr(i, j - i));
    i = j + 1;
  }
}

}  // namespace

AiDevVocabulary AiDevVocabulary::Parse(std::u16string_view text) {
  AiDevVocabulary v;
  std::u16string section = u"words";
  ForEachLine(text, [&](std::u16string_view raw) {
    // The comment is cut before trimming, so "vim # tools" leaves "vim" and a line holding nothing
    // but a comment becomes empty.
    if (size_t hash = raw.find(u'#'); hash != std::u16string_view::npos) raw = raw.substr(0, hash);
    std::u16string line = ToLowerInvariant(TrimWhiteSpace(raw));
    if (line.empty()) return;
    // The line is already lower-case here and the name is trimmed again, so "[ Commands ]" selects
    // "commands".
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      section = std::u16string(TrimWhiteSpace(std::u16string_view(line).substr(1, line.size() - 2)));
      return;
    }
    if (section == u"phrases") {
      std::vector<std::u16string_view> pieces;
      SplitAt(line, u" \t\r", [&](std::u16string_view p) { pieces.push_back(p); });
      // A phrase is exactly two words: "three word name" is dropped whole. Rejoining with one
      // space gives the form that IsPhrase looks up, however wide the gap in the text.
      if (pieces.size() == 2 && IsLowerAsciiWord(pieces[0]) && IsLowerAsciiWord(pieces[1])) {
        std::u16string joined(pieces[0]);
        joined += u' ';
        joined += pieces[1];
        v.phrases_.insert(std::move(joined));
      }
      return;
    }
    SplitAt(line, u" \t\r,", [&](std::u16string_view token) {
      if (section == u"commands") {
        if (token.front() != u'/') return;
        // All leading slashes go, so "//double-slash" is stored as "double-slash", while a token
        // of slashes alone has no name and is dropped.
        size_t k = token.find_first_not_of(u'/');
        if (k == std::u16string_view::npos) return;
        std::u16string_view name = token.substr(k);
        for (char16_t c : name)
          if (!IsAsciiLower(c) && c != u'-') return;
        v.commands_.emplace(name);
      } else if (section == u"strong") {
        // A strong word goes into both containers, so Words() covers it too. One under four
        // letters enters neither.
        if (token.size() < 4 || !IsLowerAsciiWord(token)) return;
        v.strong_.emplace(token);
        v.words_.emplace_back(token);
      } else if (IsLowerAsciiWord(token)) {
        v.words_.emplace_back(token);
      } else if (IsHyphenJoined(token)) {
        v.hyphenated_.emplace(token);
      }
    });
  });
  return v;
}

// The order of the words counts, and both must come in lower case, since the stored phrases are
// lower-case and the match is exact.
bool AiDevVocabulary::IsPhrase(std::u16string_view previous, std::u16string_view next) const {
  std::u16string joined(previous);
  joined += u' ';
  joined += next;
  return phrases_.find(joined) != phrases_.end();
}

const AiDevVocabulary& AiDevVocabulary::Shared() {
  return BuiltOnce<AiDevVocabulary>([] {
    return std::make_unique<AiDevVocabulary>(Parse(DictionarySource::ReadEmbedded("ai-dev.txt")));
  });
}

}  // namespace vastrel
