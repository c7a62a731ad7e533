// The read-only tables a session is built over: the detector's word lists, the candidate,
// context-rule and misspelling dictionaries and the romaji typo corrector. Loading them is
// most of what making a session costs, so sessions over the same dictionary files share one
// set; a change to the user's dictionary folder is picked up by the next session made.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "core/composition/CompositionDetector.h"

namespace vastrel {

class CandidateDictionary;
class ContextRules;
class MisspellingDictionary;
class RomajiTypoCorrector;

struct SessionTables {
  CompositionDetector::Tables Detector;
  std::shared_ptr<const CandidateDictionary> Candidates;
  std::shared_ptr<const vastrel::ContextRules> ContextRules;
  std::shared_ptr<const MisspellingDictionary> Misspellings;
  std::shared_ptr<const RomajiTypoCorrector> RomajiTypos;

  // The packaged lists with the user's files in `dictionaries` (which need not exist).
  static std::shared_ptr<const SessionTables> Load(const std::filesystem::path& dictionaries);
  // Names, sizes and change times of the files in `dictionaries`; equal while none changed.
  static std::string Fingerprint(const std::filesystem::path& dictionaries);
  // The process's tables over `dictionaries`, loaded again only when its files changed.
  static std::shared_ptr<const SessionTables> Shared(const std::filesystem::path& dictionaries);
};

// Keeps the tables of the last folder asked for, and loads them again when its files change.
class SessionTablesCache final {
 public:
  std::shared_ptr<const SessionTables> Get(const std::filesystem::path& dictionaries);

 private:
  std::mutex gate_;
  std::filesystem::path folder_;
  std::string fingerprint_;
  std::shared_ptr<const SessionTables> tables_;
};

}  // namespace vastrel
