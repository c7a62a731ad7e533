// The name and icon of an application the statistics list by identifier, kept for the life of
// the process (misses too, so an application installed later keeps its fallback until restart).
// Shares only the desktop look-up with the per-application tab, not its naming rules.
#pragma once

#include <map>
#include <string>

#include "NorvantaIME/Settings/AppInformation.h"

namespace norvanta {

struct StatsAppInfo {
  std::string name;
  std::string icon;    // an icon-theme name or an absolute image path; empty: the generic icon
  bool found = false;  // false: the identifier is shown as it is, with the "missing app" picture
  bool operator==(const StatsAppInfo&) const = default;
};

class StatsAppInfoLookup final {
 public:
  explicit StatsAppInfoLookup(ApplicationDirectory& directory) : directory_(directory) {}
  // Over the desktop's application folders; main thread only.
  static StatsAppInfoLookup& shared();

  // Each identifier reaches the directory at most once.
  const StatsAppInfo& appInfo(const std::string& identifier);

 private:
  ApplicationDirectory& directory_;
  std::map<std::string, StatsAppInfo> cache_;
};

}  // namespace norvanta
