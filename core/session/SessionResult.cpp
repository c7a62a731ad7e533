/*
 * Writes a session's answer as compact JSON by appending UTF-8 bytes to a single string. ToJson
 * emits the fields in a fixed order and leaves quoting and escaping to AppendString, which the
 * array and optional writers go through as well. The helpers only append, so they can be chained
 * on one buffer.
 */
#include "core/session/SessionResult.h"

#include "core/support/Utf.h"

namespace vastrel {
namespace {

void AppendInt(std::string& b, int64_t value) { b += std::to_string(value); }

void AppendBool(std::string& b, bool value) { b += value ? "true" : "false"; }

void AppendOptionalString(std::string& b, const std::optional<std::u16string>& text) {
  if (text) {
    AppendString(b, *text);
  } else {
    b += "null";
  }
}

// Only units below 0x20, the quote and the backslash need an escape; 0x7F and everything above it
// pass unchanged.
bool WrittenAsItIs(char16_t c) { return c >= 0x20 && c != u'"' && c != u'\\'; }

}  // namespace

void AppendString(std::string& b, std::u16string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  b += '"';
  size_t i = 0;
  while (i < text.size()) {
    // A run that needs no escape is encoded in one go. Surrogates never need one, so a
    // pair stays inside its run and a lone half becomes U+FFFD, as in ToUtf8.
    size_t end = i;
    while (end < text.size() && WrittenAsItIs(text[end])) ++end;
    if (end > i) {
      const std::u16string_view run = text.substr(i, end - i);
      const size_t at = b.size();
      // The string grows by the exact encoded length first, so Utf8Length and WriteUtf8 must agree
      // on every run. The write address is taken after the resize, which may move the buffer.
      b.resize(at + Utf8Length(run));
      WriteUtf8(run, b.data() + at);
      i = end;
      continue;
    }
    const char16_t c = text[i++];
    switch (c) {
      case u'\r': b += "\\r"; break;
      case u'\n': b += "\\n"; break;
      case u'\t': b += "\\t"; break;
      case u'"': b += "\\\""; break;
      case u'\\': b += "\\\\"; break;
      default:
        // Only units below 0x20 get here, so two hex digits after the fixed zeros are enough: 0x1F
        // gives 1 and f.
        b += "\\u00";
        b += kHex[c >> 4];
        b += kHex[c & 0xF];
    }
  }
  b += '"';
}

void AppendArray(std::string& b, const std::vector<std::u16string>& items) {
  b += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) b += ',';
    AppendString(b, items[i]);
  }
  b += ']';
}

std::string SessionResult::ToJson() const {
  std::string b;
  // A composing view's answer is some 300 bytes (its hint alone near 100): one allocation.
  b.reserve(512);
  b += "{\"consumed\":";
  AppendBool(b, Consumed);
  b += ",\"commits\":[";
  for (size_t i = 0; i < Commits.size(); ++i) {
    const TextEdit& e = Commits[i];
    if (i > 0) b += ',';
    b += "{\"deleteBefore\":";
    AppendInt(b, e.DeleteBefore);
    b += ",\"text\":";
    AppendString(b, e.Text);
    // Without an expected text the key is left out, not written as null; an empty expected text is
    // still written.
    if (e.Expect) {
      b += ",\"expect\":";
      AppendString(b, *e.Expect);
    }
    b += '}';
  }
  b += "],\"view\":";
  if (!View) {
    b += "null}";
    return b;
  }
  const CompositionView& v = *View;
  b += "{\"text\":";
  AppendString(b, v.Text);
  b += ",\"converting\":";
  AppendBool(b, v.Converting);
  b += ",\"selectedIndex\":";
  AppendInt(b, v.SelectedIndex);
  b += ",\"selectedClause\":";
  AppendInt(b, v.SelectedClause);
  b += ",\"hint\":";
  AppendString(b, v.Hint);
  b += ",\"candidates\":";
  AppendArray(b, v.Candidates);
  b += ",\"clauses\":";
  // Absent clauses become an empty array, so the host sees no difference between none and an empty
  // list. Suggestion and meaning do keep that difference, as null or "".
  if (v.Clauses) {
    AppendArray(b, *v.Clauses);
  } else {
    b += "[]";
  }
  b += ",\"suggestion\":";
  AppendOptionalString(b, v.Suggestion);
  b += ",\"meaning\":";
  AppendOptionalString(b, v.Meaning);
  // One note per candidate, whatever the length of the notes list.
  b += ",\"notes\":[";
  for (size_t i = 0; i < v.Candidates.size(); ++i) {
    if (i > 0) b += ',';
    if (v.Notes && i < v.Notes->size()) {
      AppendOptionalString(b, (*v.Notes)[i]);
    } else {
      b += "null";
    }
  }
  b += "]}}";
  return b;
}

}  // namespace vastrel
