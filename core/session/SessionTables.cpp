/*
 * Loads the dictionary tables of a folder into one read-only set and keeps the latest set for the
 * whole process. Shared asks a single cache, which fingerprints the folder on each call and loads
 * again only when the folder or the fingerprint differs. A session that holds an earlier set keeps
 * it alive through its shared pointer.
 */
#include "core/session/SessionTables.h"

#include <algorithm>
#include <vector>

#include "core/composition/RomajiTypoCorrector.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/MisspellingDictionary.h"

namespace vastrel {

namespace fs = std::filesystem;

std::shared_ptr<const SessionTables> SessionTables::Load(const fs::path& dictionaries) {
  auto t = std::make_shared<SessionTables>();
  t->Detector = CompositionDetector::LoadTables(dictionaries);
  t->Candidates = std::make_shared<const CandidateDictionary>(CandidateDictionary::Load(dictionaries));
  t->ContextRules = std::make_shared<const vastrel::ContextRules>(ContextRules::Load(dictionaries));
  t->Misspellings = std::make_shared<const MisspellingDictionary>(MisspellingDictionary::Load(dictionaries));
  // Built from the romaji table inside Detector, so this must come after Detector is loaded.
  t->RomajiTypos = std::make_shared<const RomajiTypoCorrector>(RomajiTypoCorrector::Load(t->Detector.Romaji));
  return t;
}

std::string SessionTables::Fingerprint(const fs::path& dictionaries) {
  std::vector<std::string> entries;
  std::error_code ec;
  // A folder that cannot be opened ends the loop at once and gives an empty fingerprint, the same
  // as an empty folder.
  for (fs::directory_iterator it(dictionaries, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError, timeError;
    const auto size = it->file_size(sizeError);
    const auto time = it->last_write_time(timeError);
    std::string entry = it->path().filename().string();
    entry += '\t';
    entry += sizeError ? std::string("-") : std::to_string(size);
    entry += '\t';
    entry += timeError ? std::string("-") : std::to_string(time.time_since_epoch().count());
    entries.push_back(std::move(entry));
  }
  // Directory order is unspecified; without sorting, unchanged files could give a different text
  // and force a reload.
  std::sort(entries.begin(), entries.end());
  std::string out;
  for (const auto& e : entries) out += e + '\n';
  return out;
}

std::shared_ptr<const SessionTables> SessionTablesCache::Get(const fs::path& dictionaries) {
  std::lock_guard lock(gate_);
  // Taken before loading, so a file changed during the load gives a different fingerprint on the
  // next call and is read then.
  std::string fingerprint = SessionTables::Fingerprint(dictionaries);
  if (!tables_ || folder_ != dictionaries || fingerprint_ != fingerprint) {
    tables_ = SessionTables::Load(dictionaries);
    folder_ = dictionaries;
    fingerprint_ = std::move(fingerprint);
  }
  return tables_;
}

std::shared_ptr<const SessionTables> SessionTables::Shared(const fs::path& dictionaries) {
  // Never destroyed: a session may still be made while the process exits.
  static auto* cache = new SessionTablesCache;
  return cache->Get(dictionaries);
}

}  // namespace vastrel
