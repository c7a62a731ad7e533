// One line of a console driver: decoded, executed, and the outcome kept for display. Lines from a
// replayed file go through the same path, except that their ":dump" lines are skipped: a command
// file from elsewhere must not pick which file of the user's gets replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "KanaKanjiEngine/Console/BrindoSession.h"

namespace kanakanji {

struct BrindoCommandLineOutcome {
  enum class Kind : uint8_t { executed, malformed, failed, skippedDump };
  Kind kind = Kind::executed;
  std::optional<BrindoSession::ExecutionResult> result;
  std::string error;  // the session error's sentence, for `failed`
};

enum class BrindoLineSource : uint8_t { typed, replayed };

BrindoCommandLineOutcome runBrindoCommandLine(BrindoSession& session, std::string_view line, BrindoLineSource source);

}  // namespace kanakanji
