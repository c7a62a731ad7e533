/*
 * Turns one console line into an outcome: decoding, the replay filter and execution run in that
 * order, and a SessionError becomes text in the outcome instead of leaving the function.
 */
#include "KanaKanjiEngine/Console/BrindoCommandLine.h"

namespace kanakanji {

BrindoCommandLineOutcome runBrindoCommandLine(BrindoSession& session, std::string_view line, BrindoLineSource source) {
  BrindoCommandLineOutcome out;
  const auto request = BrindoSessionRequest::decode(line);
  if (!request) {
    out.kind = BrindoCommandLineOutcome::Kind::malformed;
    return out;
  }
  // Tested before execute(), so a skipped dump does not enter the history.
  if (source == BrindoLineSource::replayed && request->as<BrindoSessionRequest::DumpHistory>()) {
    out.kind = BrindoCommandLineOutcome::Kind::skippedDump;
    return out;
  }
  try {
    out.result = session.execute(*request);
  } catch (const BrindoSession::SessionError& e) {
    out.kind = BrindoCommandLineOutcome::Kind::failed;
    out.error = e.error.errorDescription();
  }
  return out;
}

}  // namespace kanakanji
