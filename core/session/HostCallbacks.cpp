/*
 * Holds the host's callbacks in atomic globals and moves strings across the C boundary. A request
 * such as MoreCandidates loads its callback, encodes the arguments to malloc'ed UTF-8, calls, then
 * decodes and frees the reply. A missing callback, a failed allocation or a null reply all end in
 * the same empty answer, so callers need no separate error path.
 */
#include "core/session/HostCallbacks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::atomic<vastrel_convert_callback> g_convert{nullptr};
std::atomic<vastrel_candidates_callback> g_candidates{nullptr};
std::atomic<vastrel_is_word_callback> g_isWord{nullptr};
std::atomic<vastrel_learn_callback> g_learn{nullptr};
std::atomic<vastrel_register_auto_word_callback> g_register{nullptr};
std::atomic<uint64_t> g_isWordRegistrations{0};

// Core strings and host replies both come from malloc, so they must be released with free and not
// with delete.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

}  // namespace

void HostCallbacks::SetConversion(vastrel_convert_callback convert, vastrel_candidates_callback candidates,
                                  vastrel_is_word_callback isWord) {
  g_convert.store(convert);
  g_candidates.store(candidates);
  g_isWord.store(isWord);
  // Counted after the slot is stored, so a reader that sees the new count also gets the new
  // callback.
  g_isWordRegistrations.fetch_add(1);
}
void HostCallbacks::SetLearn(vastrel_learn_callback learn) { g_learn.store(learn); }
void HostCallbacks::SetRegister(vastrel_register_auto_word_callback registerWord) { g_register.store(registerWord); }

vastrel_convert_callback HostCallbacks::Convert() { return g_convert.load(); }
vastrel_candidates_callback HostCallbacks::Candidates() { return g_candidates.load(); }
vastrel_is_word_callback HostCallbacks::IsWord() { return g_isWord.load(); }
uint64_t HostCallbacks::IsWordRegistrations() { return g_isWordRegistrations.load(); }
vastrel_learn_callback HostCallbacks::Learn() { return g_learn.load(); }
vastrel_register_auto_word_callback HostCallbacks::Register() { return g_register.load(); }

char* HostCallbacks::ToUtf8(std::u16string_view text) {
  // Encoded straight into the host's buffer: no copy on the way out of every key.
  auto* out = static_cast<char*>(std::malloc(Utf8Length(text) + 1));
  // Memory failure is reported as null and not thrown; the callers below check for it before
  // calling the host.
  if (out == nullptr) return nullptr;
  *WriteUtf8(text, out) = '\0';
  return out;
}

std::optional<std::u16string> HostCallbacks::TakeUtf8(char* reply) {
  if (reply == nullptr) return std::nullopt;
  const CString owned(reply);  // freed on every path, also when decoding throws
  return ToUtf16(std::string_view(owned.get()));
}

std::optional<std::u16string> HostCallbacks::FromUtf8(const char* text) {
  if (text == nullptr) return std::nullopt;
  return ToUtf16(std::string_view(text));
}

std::vector<std::u16string> HostCallbacks::SplitLines(std::u16string_view reply) {
  std::vector<std::u16string> lines;
  ForEachLine(reply, [&](std::u16string_view line) {
    // The carriage return goes before the empty check, so a line holding only "\r" is dropped too.
    // For example "a\r\n\r\nb" gives "a" and "b".
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
  });
  return lines;
}

std::vector<std::u16string> MoreCandidates(std::u16string_view reading) {
  // Loaded once into a local, so the pointer tested for null is the one called even if the host
  // registers again in between.
  const auto callback = HostCallbacks::Candidates();
  if (callback == nullptr) return {};
  // The core keeps ownership of the argument, which stays alive through the call and is freed on
  // return.
  const CString arg(HostCallbacks::ToUtf8(reading));
  if (!arg) return {};
  const auto reply = HostCallbacks::TakeUtf8(callback(arg.get()));
  if (!reply) return {};
  return HostCallbacks::SplitLines(*reply);
}

int RegisterAutoWord(int kind, std::u16string_view reading, std::u16string_view word) {
  const auto callback = HostCallbacks::Register();
  if (callback == nullptr) return 0;
  const CString r(HostCallbacks::ToUtf8(reading));
  const CString w(HostCallbacks::ToUtf8(word));
  if (!r || !w) return 0;
  const int reply = callback(kind, r.get(), w.get());
  // An unexpected reply such as 3 or -1 counts as 0, so callers only ever see the three documented
  // values.
  return reply == 1 || reply == 2 ? reply : 0;
}

}  // namespace vastrel
