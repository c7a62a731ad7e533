#include "core/session/SessionResult.h"

namespace vastrel {
namespace {

void AppendInt(std::u16string& b, int64_t value) {
  const std::string digits = std::to_string(value);
  b.append(digits.begin(), digits.end());
}

void AppendBool(std::u16string& b, bool value) { b += value ? u"true" : u"false"; }

void AppendOptionalString(std::u16string& b, const std::optional<std::u16string>& text) {
  if (text) {
    AppendString(b, *text);
  } else {
    b += u"null";
  }
}

}  // namespace

void AppendString(std::u16string& b, std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  b += u'"';
  for (const char16_t c : text) {
    switch (c) {
      case u'\r': b += u"\\r"; break;
      case u'\n': b += u"\\n"; break;
      case u'\t': b += u"\\t"; break;
      case u'"': b += u"\\\""; break;
      case u'\\': b += u"\\\\"; break;
      default:
        if (c < 0x20) {
          b += u"\\u00";
          b += kHex[c >> 4];
          b += kHex[c & 0xF];
        } else {
          // Everything else, surrogate halves included, goes out as it is; the UTF-8
          // encoding at the interface turns a lone half into U+FFFD.
          b += c;
        }
    }
  }
  b += u'"';
}

void AppendArray(std::u16string& b, const std::vector<std::u16string>& items) {
  b += u'[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) b += u',';
    AppendString(b, items[i]);
  }
  b += u']';
}

std::u16string SessionResult::ToJson() const {
  std::u16string b;
  b.reserve(128);
  b += u"{\"consumed\":";
  AppendBool(b, Consumed);
  b += u",\"commits\":[";
  for (size_t i = 0; i < Commits.size(); ++i) {
    const TextEdit& e = Commits[i];
    if (i > 0) b += u',';
    b += u"{\"deleteBefore\":";
    AppendInt(b, e.DeleteBefore);
    b += u",\"text\":";
    AppendString(b, e.Text);
    if (e.Expect) {
      b += u",\"expect\":";
      AppendString(b, *e.Expect);
    }
    b += u'}';
  }
  b += u"],\"view\":";
  if (!View) {
    b += u"null}";
    return b;
  }
  const CompositionView& v = *View;
  b += u"{\"text\":";
  AppendString(b, v.Text);
  b += u",\"converting\":";
  AppendBool(b, v.Converting);
  b += u",\"selectedIndex\":";
  AppendInt(b, v.SelectedIndex);
  b += u",\"selectedClause\":";
  AppendInt(b, v.SelectedClause);
  b += u",\"hint\":";
  AppendString(b, v.Hint);
  b += u",\"candidates\":";
  AppendArray(b, v.Candidates);
  b += u",\"clauses\":";
  if (v.Clauses) {
    AppendArray(b, *v.Clauses);
  } else {
    b += u"[]";
  }
  b += u",\"suggestion\":";
  AppendOptionalString(b, v.Suggestion);
  b += u",\"meaning\":";
  AppendOptionalString(b, v.Meaning);
  // One note per candidate, whatever the length of the notes list.
  b += u",\"notes\":[";
  for (size_t i = 0; i < v.Candidates.size(); ++i) {
    if (i > 0) b += u',';
    if (v.Notes && i < v.Notes->size()) {
      AppendOptionalString(b, (*v.Notes)[i]);
    } else {
      b += u"null";
    }
  }
  b += u"]}}";
  return b;
}

}  // namespace vastrel
