// The five functions the core calls back into the application, and what answers them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "NorvantaIME/Runtime/ConversionService.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/WordCheckCache.h"
#include "NorvantaIME/Runtime/WordRegistration.h"
#include "platform/TaskQueue.h"

namespace norvanta {

// Who the callbacks talk to. Every pointer must stay valid while the core may call back.
struct HostCallbackServices {
  ConversionService* conversion = nullptr;
  WordRegistration* registration = nullptr;
  WordCheckCache* wordCheck = nullptr;
  // Where learning is handed over to (the main queue): the engine is touched only there.
  platform::TaskQueue* mainQueue = nullptr;
};

// The services the callbacks use; each one not installed (null) is the default: no conversion,
// no registration, the shared spell checker on the system clock, the process's main queue.
HostCallbackServices hostCallbackServices();
void installHostCallbackServices(const HostCallbackServices& services);
// The process-wide word check (the self-test reads its count).
WordCheckCache& sharedWordCheckCache();

// The callbacks, as the core's function-pointer types want them. Replies are malloc'ed
// copies that the core frees; argument texts belong to the core and are read only.
char* convertCallback(const char* reading, const char* context);
char* candidatesCallback(const char* reading);
int isWordCallback(const char* word);
void learnCallback(const char* context, const char* clauses);
int registerCallback(int kind, const char* reading, const char* word);

// Registers the callbacks with the core, each call only when its function is bound:
// vastrel_init (convert, candidates, word check), vastrel_init_learning, vastrel_init_auto_dictionary.
void registerHostCallbacks(const NativeCore& core);

// The reading and word pairs of the learning text: lines split at their first tab, lines
// without a tab or with an empty side dropped.
std::vector<ClausePair> parseLearningLines(std::string_view clauses);
// Clause lines: "reading\ttext" per clause, joined by line feeds, none after the last.
std::string clauseLines(const std::vector<ClausePair>& clauses);

}  // namespace norvanta
