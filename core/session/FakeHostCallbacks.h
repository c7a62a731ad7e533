// Test doubles of the host's five callbacks: fixture tables in, recorded calls out. Every
// reply is malloc'ed, as the callback contract requires. Header-only, for test programs.
#pragma once

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vastrel::testing {

// The callback functions are static so they can be registered as plain C function pointers, and
// they reach the fixtures and records through the one instance from Get().
struct FakeHost {
  struct ConvertCall {
    std::string kana;
    // Absent when the callback got a null context, which keeps that apart from an empty one.
    std::optional<std::string> context;
  };
  struct LearnCall {
    std::optional<std::string> context;
    std::string clauses;
  };
  struct RegisterCall {
    int kind;
    std::string reading, word;
  };

  std::mutex gate;  // learn arrives on a worker thread
  std::map<std::string, std::string> conversions;  // reading -> raw reply (clause lines)
  std::map<std::string, std::string> candidates;   // reading -> raw reply (one per line)
  std::set<std::string> words;                     // what is-word accepts
  int registerReply = 1;

  std::vector<ConvertCall> convertCalls;
  std::vector<std::string> candidateCalls;
  std::vector<std::string> isWordCalls;
  std::vector<LearnCall> learnCalls;
  std::vector<RegisterCall> registerCalls;

  // The instance outlives a single test, so both the fixtures and the recorded calls are cleared
  // here, and registerReply goes back to 1.
  void Reset() {
    std::lock_guard lock(gate);
    conversions.clear();
    candidates.clear();
    words.clear();
    registerReply = 1;
    convertCalls.clear();
    candidateCalls.clear();
    isWordCalls.clear();
    learnCalls.clear();
    registerCalls.clear();
  }

  static FakeHost& Get() {
    static FakeHost host;
    return host;
  }

  // Copies size() + 1 bytes so the terminating NUL comes along. The receiver owns the block and
  // releases it with free.
  static char* Dup(const std::string& s) {
    auto* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }

  // The call is recorded before the lookup, so a reading without a fixture still shows up in
  // convertCalls. Such a reading gets null, while a fixture holding an empty string gets an
  // allocated empty reply.
  static char* Convert(const char* kana, const char* context) {
    auto& h = Get();
    std::lock_guard lock(h.gate);
    h.convertCalls.push_back({kana, context ? std::optional<std::string>(context) : std::nullopt});
    const auto it = h.conversions.find(kana);
    return it == h.conversions.end() ? nullptr : Dup(it->second);
  }
  static char* Candidates(const char* reading) {
    auto& h = Get();
    std::lock_guard lock(h.gate);
    h.candidateCalls.emplace_back(reading);
    const auto it = h.candidates.find(reading);
    return it == h.candidates.end() ? nullptr : Dup(it->second);
  }
  // Answers 1 only for an exact match in words, and records the question either way.
  static int IsWord(const char* word) {
    auto& h = Get();
    std::lock_guard lock(h.gate);
    h.isWordCalls.emplace_back(word);
    return h.words.count(word) ? 1 : 0;
  }
  static void Learn(const char* context, const char* clauses) {
    auto& h = Get();
    std::lock_guard lock(h.gate);
    h.learnCalls.push_back({context ? std::optional<std::string>(context) : std::nullopt, clauses});
  }
  // The answer does not depend on the arguments: a test sets registerReply beforehand to play each
  // outcome.
  static int Register(int kind, const char* reading, const char* word) {
    auto& h = Get();
    std::lock_guard lock(h.gate);
    h.registerCalls.push_back({kind, reading, word});
    return h.registerReply;
  }
};

}  // namespace vastrel::testing
