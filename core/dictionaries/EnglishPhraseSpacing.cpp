/*
 * Turns a phrase list into a table of word lengths and uses it to cut joined phrases in running
 * text. Parse accepts only lines whose words join exactly to their key, and Format relies on this:
 * the stored lengths add up to the token's length. The overloads without a table use the
 * process-wide one from Boundaries.
 */
#include "core/dictionaries/EnglishPhraseSpacing.h"

#include "core/support/Utf.h"

namespace vastrel {

using namespace dictionary_text;

EnglishPhraseSpacing::Table EnglishPhraseSpacing::Load(const PackagedReader& packaged) {
  return Parse(packaged("english-phrases.txt"));
}

EnglishPhraseSpacing::Table EnglishPhraseSpacing::Parse(std::u16string_view text) {
  Table table;
  for (auto raw : Split(text, u'\n')) {
    if (!raw.empty() && raw.front() == u'#') continue;
    auto fields = Split(TrimTrailingCr(raw), u'\t');
    if (fields.size() != 2) continue;
    auto words = SplitAny(fields[1], u" ");
    std::u16string joined;
    std::vector<size_t> lengths;
    for (auto w : words) {
      joined.append(w);
      lengths.push_back(w.size());
    }
    // The comparison respects case, although the key is lower-cased afterwards. The check for no
    // words rejects a line holding just a tab, where both sides are empty and would match.
    if (joined != fields[0] || lengths.empty()) continue;
    // For a repeated key the later line replaces the earlier lengths; lengths is passed without a
    // move so that it is still intact for this.
    if (auto [kept, added] = table.Emplace(AsciiLower(fields[0]), lengths); !added) *kept = std::move(lengths);
  }
  return table;
}

const EnglishPhraseSpacing::Table& EnglishPhraseSpacing::Boundaries() {
  // If Load throws, the static stays uninitialised and the next call tries again.
  static const Table table = Load();
  return table;
}

bool EnglishPhraseSpacing::IsTokenCharacter(char16_t c) {
  if (IsAsciiLetter(c) || IsAsciiDigit(c)) return true;
  switch (c) {
    case u'\'': case u'@': case u'#': case u'+': case u'-': case u'.': case u'/': case u':': case u'_':
      return true;
    default:
      return false;
  }
}

bool EnglishPhraseSpacing::IsPhrase(std::u16string_view token, const Table& table) {
  // The detector asks for many lower-case slices; those are looked up as they are.
  bool lower = true;
  for (char16_t c : token)
    if (IsAsciiUpper(c)) lower = false;
  return lower ? table.Contains(token) : table.Contains(AsciiLower(token));
}

std::u16string EnglishPhraseSpacing::Format(std::u16string_view text, const Table& table) {
  std::u16string out;
  out.reserve(text.size() + 8);
  size_t i = 0;
  while (i < text.size()) {
    if (!IsTokenCharacter(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    size_t start = i;
    while (i < text.size() && IsTokenCharacter(text[i])) ++i;
    auto token = text.substr(start, i - start);
    const std::vector<size_t>* lengths = table.Find(AsciiLower(token));
    if (lengths == nullptr) {
      out.append(token);
      continue;
    }
    size_t at = 0;
    // Lengths {5, 3} cut THANKYOU into THANK and YOU; slicing the original token, not the lowered
    // key, keeps the case.
    for (size_t k = 0; k < lengths->size(); ++k) {
      if (k > 0) out.push_back(u' ');
      out.append(token.substr(at, (*lengths)[k]));
      at += (*lengths)[k];
    }
  }
  return out;
}

}  // namespace vastrel
