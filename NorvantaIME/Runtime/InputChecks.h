// Replaying a file of typed inputs through fresh core sessions and comparing what a client
// would receive with the expected text: "input<TAB>expected" per line, "#" lines are comments.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

struct InputCheck {
  std::u16string input;
  std::u16string expected;
  bool operator==(const InputCheck&) const = default;
};

// The checks of a file's text: lines split at the first tab, nothing trimmed; empty lines,
// comments and lines without a tab are left out.
std::vector<InputCheck> parseInputChecks(std::string_view text);

// Types each check (with a final line feed) into a new session and prints its verdict, then
// "N/M input checks passed". 0 when all passed and at least one was checked.
int runInputChecks(const std::string& path, const NativeCore& core, std::FILE* out);

}  // namespace norvanta
