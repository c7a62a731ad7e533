// The introductions to features that came with each version: the packaged list, dotted versions,
// which entries are new since the last seen version, and whether to offer them at launch.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvanta {

struct WhatsNewEntry {
  std::string id;
  std::string version;  // "next" (or anything that is no version) is never selected
  std::string title;
  std::string summary;
  std::vector<std::string> steps;
  std::optional<std::string> example;  // JSON key "try"
  std::optional<std::string> keys;
  std::optional<std::string> symbol;

  bool operator==(const WhatsNewEntry&) const = default;
};

namespace whatsnew {

// The entries of a what's-new document ({"entries": [...]}); nothing when any required key is
// missing or any value has the wrong type.
std::optional<std::vector<WhatsNewEntry>> decode(std::string_view json);
// The bundle's "WhatsNew.json"; empty when missing or unreadable.
std::vector<WhatsNewEntry> packagedEntries();
std::vector<WhatsNewEntry> entriesInFile(const std::string& path);

std::optional<std::vector<int64_t>> parseVersion(std::string_view version);
// -1, 0 or 1; nothing when either side is no version. Missing pieces count as 0.
std::optional<int> compareVersions(std::string_view a, std::string_view b);
// Entries newer than `lastSeen` (when given) and not newer than `current`, newest first, file
// order among equals.
std::vector<WhatsNewEntry> newEntries(const std::vector<WhatsNewEntry>& entries,
                                      const std::optional<std::string>& lastSeen, std::string_view current);
// The running bundle's short version, "0" without one.
std::string appVersion();

}  // namespace whatsnew

struct WhatsNewDecision {
  enum class Kind { show, nothing, markSeen };
  Kind kind = Kind::nothing;
  std::vector<WhatsNewEntry> entries;  // for show
};

WhatsNewDecision decideWhatsNew(const std::optional<std::string>& lastSeen, bool onboardingSeen,
                                std::string_view current, const std::optional<std::vector<WhatsNewEntry>>& entries,
                                bool neverAsk, bool later, const std::vector<WhatsNewEntry>& defaultEntries);
// Every entry has a title, a step and a version that is "next" or parses.
bool whatsNewEntriesAreValid(const std::vector<WhatsNewEntry>& entries);

}  // namespace norvanta
