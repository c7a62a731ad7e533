// Replaying a file of typed inputs through fresh core sessions and comparing what a client
// would receive with the expected text: "input<TAB>expected" per line, "#" lines are comments.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

struct InputCheck {
  std::u16string input;
  std::u16string expected;
  bool operator==(const InputCheck&) const = default;
};

struct InputCheckFile {
  std::vector<InputCheck> checks;
  // The lines that are neither empty, a comment nor a check: their numbers (from 1) and text.
  std::vector<std::pair<size_t, std::string>> linesWithoutTab;
};

// The checks of a file's text: lines split at the first tab, nothing trimmed; empty lines and
// comments are left out, lines without a tab set aside.
InputCheckFile parseInputChecks(std::string_view text);

// Types each check (with a final line feed) into a new session and prints its verdict, then
// "N/M input checks passed". 0 when all passed, at least one was checked and no line lacked
// its tab.
int runInputChecks(const std::string& path, const NativeCore& core, std::FILE* out);

}  // namespace norvanta
