/*
 * Splits a text into user-visible characters with ICU, turns each one into a synthetic key and
 * rebuilds the client's text from the core's replies. For every character, typeIntoSession makes
 * the key, hands it to the core and lets applyReply fold the reply into the text produced so far,
 * so the order of characters matters. sameText then compares texts by their NFC forms, and
 * CheckReport prints verdicts while counting the failed ones.
 */
#include "NorvantaIME/Runtime/SelfCheckDriver.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

#include "NorvantaIME/Runtime/TextEditing.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

icu::UnicodeString unicode(std::u16string_view text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
}

// Grapheme clusters, as a user sees characters.
std::vector<std::u16string_view> characters(std::u16string_view text) {
  // The pieces are views into `text`, so its storage must outlive them.
  std::vector<std::u16string_view> out;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator each UTF-16 unit becomes its own piece, so a surrogate pair is then
  // typed as two keys.
  if (U_FAILURE(status)) {
    for (size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    return out;
  }
  const icu::UnicodeString s = unicode(text);
  it->setText(s);
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    // ICU counts boundaries in UTF-16 units, the same units the view uses, so they serve as
    // offsets directly.
    out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
  }
  return out;
}

bool isUpperCase(std::u16string_view character) {
  const icu::UnicodeString s = unicode(character);
  if (s.countChar32() == 1) {
    const UChar32 c = s.char32At(0);
    if (u_hasBinaryProperty(c, UCHAR_UPPERCASE)) return true;
  }
  icu::UnicodeString upper(s), lower(s);
  upper.toUpper(icu::Locale::getRoot());
  lower.toLower(icu::Locale::getRoot());
  // A character that uppercasing changes is not upper case; one that stays the same must also be
  // cased, or "7" and "あ" would get the shift modifier.
  if (upper != s) return false;
  const bool cased = (s.countChar32() == 1 && u_hasBinaryProperty(s.char32At(0), UCHAR_CASED)) || lower != s;
  return cased;
}

}  // namespace

SyntheticKey syntheticKeyFor(std::u16string_view c) {
  SyntheticKey key;
  // Only the first UTF-16 unit is reported: "😊" gives 0xD83D, and "\r\n", one cluster of two
  // units, gives 13 and skips the table below.
  key.codeUnit = c.empty() ? 0 : c[0];
  key.modifiers = isUpperCase(c) ? 1 : 0;
  if (c.size() == 1) {
    const char16_t ch = c[0];
    switch (ch) {
      case u' ': key.virtualKey = 32; return key;
      case u'\n': key.virtualKey = 13; return key;
      case u'\t': key.virtualKey = 9; return key;
      case u',': key.virtualKey = 188; return key;
      case u'.': key.virtualKey = 190; return key;
      case u'-': key.virtualKey = 189; return key;
      case u'/': key.virtualKey = 191; return key;
      case u'[': key.virtualKey = 219; return key;
      case u']': key.virtualKey = 221; return key;
      default: break;
    }
    // Both cases of a letter share one key: 'b' gives 98 - 97 + 65 = 66, as 'B' does. Everything
    // unmatched keeps the default 7.
    if (ch >= u'a' && ch <= u'z') key.virtualKey = ch - u'a' + 'A';
    else if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9')) key.virtualKey = ch;
  }
  return key;
}

void applyReply(std::u16string& produced, const std::optional<SessionResult>& reply, std::u16string_view character) {
  if (reply) {
    // A deletion never cuts a surrogate pair in half: the whole pair goes.
    for (const auto& edit : reply->commits) applyTextEdit(produced, edit);
  }
  // No reply at all counts as not consumed, so the character still reaches the text.
  if (!reply || !reply->consumed) produced += character;
}

TypedText typeIntoSession(const NativeCore& core, std::u16string_view text, SessionHandle session,
                          std::optional<std::u16string_view> before) {
  TypedText typed;
  // With no key function bound, every reply is empty and the text passes through unchanged.
  const bool bound = core.functions().handleKeyFunction != nullptr;
  for (const auto character : characters(text)) {
    const SyntheticKey key = syntheticKeyFor(character);
    typed.last = bound ? core.handleKey(session, key.virtualKey, key.codeUnit, key.modifiers, before, std::nullopt)
                       : std::nullopt;
    applyReply(typed.produced, typed.last, character);
  }
  return typed;
}

bool sameText(std::u16string_view a, std::u16string_view b) {
  if (a == b) return true;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return false;
  const icu::UnicodeString x = nfc->normalize(unicode(a), status);
  const icu::UnicodeString y = nfc->normalize(unicode(b), status);
  // A failed normalization counts as different text.
  return U_SUCCESS(status) && x == y;
}

bool CheckReport::check(std::string_view name, bool passed) {
  // A string_view need not end in a null, so its length is passed as the precision.
  std::fprintf(out_, "%s %.*s\n", passed ? "PASS" : "FAIL", static_cast<int>(name.size()), name.data());
  if (!passed) ++failures_;
  return passed;
}

void CheckReport::print(std::string_view line) {
  std::fprintf(out_, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace norvanta
