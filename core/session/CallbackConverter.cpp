/*
 * Passes conversion and learning requests to the callbacks the host registered and turns the
 * replies into clauses. Clauses travel both ways as lines of reading, tab and text. Convert asks
 * ConvertClauses without a context and joins the texts; ConvertClauses has ParseClauses check the
 * reply. No state is kept here: each request copies the callback pointer once, so the null check
 * and the call use the same one even if the host registers again meanwhile.
 */
#include "core/session/CallbackConverter.h"

#include <cstdlib>
#include <memory>

#include "core/session/HostCallbacks.h"

namespace vastrel {
namespace {

struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

// The tab counts as well, because it separates reading from text.
bool HoldsLineBreak(std::u16string_view s) { return s.find_first_of(u"\t\n\r") != std::u16string_view::npos; }

}  // namespace

std::optional<std::vector<ConversionClause>> CallbackConverter::ParseClauses(std::u16string_view reply,
                                                                             std::u16string_view hiragana) {
  std::vector<ConversionClause> clauses;
  std::u16string joined;
  for (const auto& line : HostCallbacks::SplitLines(reply)) {
    const size_t tab = line.find(u'\t');
    // An empty reading adds nothing to the joined text, so the comparison at the end could not
    // catch it.
    if (tab == std::u16string::npos || tab == 0) return std::nullopt;
    clauses.push_back({line.substr(0, tab), line.substr(tab + 1)});
    joined += clauses.back().Reading;
  }
  // The emptiness check matters for an empty reading, which an empty reply would otherwise match.
  if (clauses.empty() || joined != hiragana) return std::nullopt;
  return clauses;
}

std::optional<std::vector<ConversionClause>> CallbackConverter::ConvertClauses(
    std::u16string_view hiragana, const std::optional<std::u16string>& context) {
  const auto callback = HostCallbacks::Convert();
  if (callback == nullptr) return std::nullopt;
  const CString kana(HostCallbacks::ToUtf8(hiragana));
  const CString ctx(context ? HostCallbacks::ToUtf8(*context) : nullptr);
  // A null context tells the host there is none, so a context that failed to convert must stop the
  // call and not pass as absent.
  if (!kana || (context && !ctx)) return std::nullopt;
  const auto reply = HostCallbacks::TakeUtf8(callback(kana.get(), ctx.get()));
  if (!reply) return std::nullopt;
  return ParseClauses(*reply, hiragana);
}

std::optional<std::u16string> CallbackConverter::Convert(std::u16string_view hiragana) {
  const auto clauses = ConvertClauses(hiragana, std::nullopt);
  if (!clauses || clauses->empty()) return std::nullopt;
  // Clause texts may be empty, so the result can be an empty string, which is not the same as no
  // answer.
  std::u16string text;
  for (const auto& c : *clauses) text += c.Text;
  return text;
}

void CallbackConverter::Learn(const std::optional<std::u16string>& context,
                              const std::vector<ConversionClause>& clauses) {
  // One read of the slot per batch: the batch goes to the callback it started with.
  const auto callback = HostCallbacks::Learn();
  if (callback == nullptr || clauses.empty()) return;
  std::u16string lines;
  for (const auto& c : clauses) {
    // A carriage return would break the line format for a host reading CR LF, so it counts too.
    if (c.Reading.empty() || c.Text.empty() || HoldsLineBreak(c.Reading) || HoldsLineBreak(c.Text)) return;
    // Readings are never empty here, so an empty buffer means the first clause; the last line gets
    // no line feed.
    if (!lines.empty()) lines += u'\n';
    lines += c.Reading;
    lines += u'\t';
    lines += c.Text;
  }
  const CString ctx(context ? HostCallbacks::ToUtf8(*context) : nullptr);
  const CString text(HostCallbacks::ToUtf8(lines));
  if (!text || (context && !ctx)) return;
  callback(ctx.get(), text.get());
}

}  // namespace vastrel
