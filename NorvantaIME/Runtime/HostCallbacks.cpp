/*
 * Answers the core's callbacks by converting its UTF-8 texts, asking the installed services and
 * returning heap copies or codes. Each callback takes its own snapshot of the services, so they
 * can be installed while the core calls from another thread. Conversion, candidate, word and
 * registration requests are answered on the calling thread, while learning is parsed there and
 * then posted to the main queue.
 */
#include "NorvantaIME/Runtime/HostCallbacks.h"

#include <cstring>
#include <mutex>

#include "platform/MainQueue.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

// Guards installed, which callbacks may read on one thread while another replaces it.
std::mutex servicesMutex;
std::optional<HostCallbackServices> installed;

// strdup allocates with malloc, matching the free() on the core's side.
char* heapCopy(const std::string& text) { return strdup(text.c_str()); }

}  // namespace

WordCheckCache& sharedWordCheckCache() {
  static WordCheckCache cache(platform::systemClock(), platform::sharedSpellChecker());
  return cache;
}

// Copies the installed set under the lock and fills the gaps outside it, so each null member gets
// its own default. The defaults are static because the returned pointers outlive this call.
HostCallbackServices hostCallbackServices() {
  HostCallbackServices services;
  {
    std::lock_guard lock(servicesMutex);
    if (installed) services = *installed;
  }
  static NoConversionService noConversion;
  static NoWordRegistration noRegistration;
  if (services.conversion == nullptr) services.conversion = &noConversion;
  if (services.registration == nullptr) services.registration = &noRegistration;
  if (services.wordCheck == nullptr) services.wordCheck = &sharedWordCheckCache();
  if (services.mainQueue == nullptr) services.mainQueue = &platform::mainQueue();
  return services;
}

// Replaces the whole set: a member left null goes back to its default and does not keep the
// earlier service.
void installHostCallbackServices(const HostCallbackServices& services) {
  std::lock_guard lock(servicesMutex);
  installed = services;
}

std::string clauseLines(const std::vector<ClausePair>& clauses) {
  std::string out;
  for (size_t i = 0; i < clauses.size(); ++i) {
    if (i > 0) out += '\n';
    out += platform::utf16ToUtf8(clauses[i].first);
    out += '\t';
    out += platform::utf16ToUtf8(clauses[i].second);
  }
  return out;
}

std::vector<ClausePair> parseLearningLines(std::string_view text) {
  std::vector<ClausePair> pairs;
  for (const std::string_view line : platform::nonEmptyLines(text)) {
    const size_t tab = line.find('\t');
    // Only the first tab splits, so a later one stays in the word: "a\tb\tc" gives "a" and "b\tc".
    // A tab at either end of the line means an empty side.
    if (tab == std::string_view::npos || tab == 0 || tab + 1 == line.size()) continue;
    pairs.emplace_back(platform::utf8ToUtf16(line.substr(0, tab)), platform::utf8ToUtf16(line.substr(tab + 1)));
  }
  return pairs;
}

char* convertCallback(const char* reading, const char* context) {
  if (reading == nullptr) return nullptr;
  // The context is accepted and not used.
  const auto services = hostCallbackServices();
  if (services.conversion == nullptr) return nullptr;
  const auto clauses = services.conversion->segment(platform::utf8ToUtf16(reading));
  // No conversion is reported as null, whereas candidatesCallback() reports no candidates as an
  // empty text.
  if (clauses.empty()) return nullptr;
  return heapCopy(clauseLines(clauses));
}

char* candidatesCallback(const char* reading) {
  if (reading == nullptr) return nullptr;
  const auto services = hostCallbackServices();
  std::string out;
  if (services.conversion != nullptr) {
    const auto candidates = services.conversion->topCandidates(platform::utf8ToUtf16(reading));
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (i > 0) out += '\n';
      out += platform::utf16ToUtf8(candidates[i]);
    }
  }
  // No candidates is an empty text, not null.
  return heapCopy(out);
}

int isWordCallback(const char* word) {
  if (word == nullptr) return 0;
  const auto services = hostCallbackServices();
  if (services.wordCheck == nullptr) return 0;
  return services.wordCheck->isWord(word) ? 1 : 0;
}

void learnCallback(const char* context, const char* clauses) {
  if (clauses == nullptr) return;
  // Parsed here on the core's worker thread; the engine only ever sees it on the main queue.
  auto pairs = parseLearningLines(clauses);
  if (pairs.empty()) return;
  const auto services = hostCallbackServices();
  if (services.mainQueue == nullptr || services.conversion == nullptr) return;
  ConversionService* conversion = services.conversion;
  // The pairs are moved into the task because the core's text need not outlive this call. The
  // service is held by plain pointer and must still exist when the task runs.
  services.mainQueue->post([conversion, pairs = std::move(pairs)] { conversion->learn(pairs); });
}

int registerCallback(int kind, const char* reading, const char* word) {
  // The cast turns a negative kind into a very large number, so one comparison leaves only 0, 1
  // and 2.
  if (word == nullptr || static_cast<unsigned>(kind) > 2u) return kNotRegistered;
  const auto services = hostCallbackServices();
  if (services.registration == nullptr) return kNotRegistered;
  const std::u16string text = platform::utf8ToUtf16(word);
  // Without a reading the word serves as its own reading.
  AutoWord entry{static_cast<AutoWordKind>(kind), reading != nullptr ? platform::utf8ToUtf16(reading) : text, text};
  return services.registration->registerWord(entry);
}

void registerHostCallbacks(const NativeCore& core) {
  const auto& f = core.functions();
  if (f.initFunction != nullptr) f.initFunction(&convertCallback, &candidatesCallback, &isWordCallback);
  if (f.initLearningFunction != nullptr) f.initLearningFunction(&learnCallback);
  if (f.initAutoDictionaryFunction != nullptr) f.initAutoDictionaryFunction(&registerCallback);
}

}  // namespace norvanta
