// The crash matrix of a store: its save is interrupted at every system call of the atomic
// write (failed in process, or the process killed), before and after the call, and a fresh
// load must then see the old content or the new one, never damage or a loss. Test-only.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/support/FileIo.h"

namespace vastrel::testing {

struct CrashCase {
  std::function<void()> Prepare;      // puts the old state in place, from scratch
  std::function<void()> Save;         // the store's save of the new state; may throw
  std::function<std::string()> Load;  // what a fresh load of the store sees, comparable
};

namespace crash_detail {

inline int calls = 0;         // system calls seen by the hook so far
inline int target = -1;       // the call to interrupt
inline bool targetAfter = false;
inline bool kill = false;     // die instead of failing the call

inline int Hook(std::string_view call, bool after) {
  const int index = after ? calls - 1 : calls++;
  if (index != target || after != targetAfter) return !after && call.starts_with("fsync") ? SkipFileCall : 0;
  if (kill) ::_exit(0);
  return EIO;
}

// Interrupts call `call` (counted from 0) from now on; -1 interrupts nothing. Flushes are
// skipped throughout: a killed process loses nothing the kernel already holds.
struct HookScope {
  HookScope(int call, bool after, bool dies) {
    calls = 0;
    target = call;
    targetAfter = after;
    kill = dies;
    SetFileFaultHookForTesting(&Hook);
  }
  ~HookScope() { target = -1; }
};

struct MatrixScope {
  MatrixScope() { target = -1; SetFileFaultHookForTesting(&Hook); }
  ~MatrixScope() { SetFileFaultHookForTesting(nullptr); }
};

inline void SaveIgnoringErrors(const CrashCase& c) {
  try {
    c.Save();
  } catch (...) {
  }
}

}  // namespace crash_detail

// Descriptions of every interruption after which the store loaded something other than
// the old or the new state, or could not save again; empty when the store is crash-safe.
// `steps` receives the number of system calls one save makes.
inline std::vector<std::string> RunCrashMatrix(const CrashCase& c, int* steps = nullptr) {
  using namespace crash_detail;
  MatrixScope matrix;
  std::vector<std::string> faults;
  c.Prepare();
  const std::string before = c.Load();
  c.Prepare();
  int count = 0;
  {
    HookScope scope(-1, false, false);
    SaveIgnoringErrors(c);
    count = calls;
  }
  const std::string after = c.Load();
  if (steps) *steps = count;
  if (before == after) faults.push_back("the save changes nothing a load sees");
  if (count == 0) faults.push_back("the save makes no system call through the atomic write");

  for (bool dies : {false, true}) {
    for (int call = 0; call < count; ++call) {
      for (bool late : {false, true}) {
        const std::string where = std::string(dies ? "killed " : "failed ") + (late ? "after" : "before") +
                                  " call " + std::to_string(call + 1) + " of " + std::to_string(count);
        c.Prepare();
        if (dies) {
          const pid_t child = ::fork();
          if (child == 0) {
            HookScope scope(call, late, true);
            SaveIgnoringErrors(c);
            ::_exit(0);
          }
          int status = 0;
          ::waitpid(child, &status, 0);
        } else {
          HookScope scope(call, late, false);
          SaveIgnoringErrors(c);
        }
        const std::string seen = c.Load();
        if (seen != before && seen != after) faults.push_back(where + ": loaded " + seen);
        // A leftover temporary must not stand in the way of the next save.
        SaveIgnoringErrors(c);
        if (c.Load() != after) faults.push_back(where + ": the next save did not take");
      }
    }
  }
  return faults;
}

}  // namespace vastrel::testing
