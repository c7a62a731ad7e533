#include "NorvantaIME/Statistics/StatsAppInfo.h"

namespace norvanta {

StatsAppInfoLookup& StatsAppInfoLookup::shared() {
  static XdgApplicationDirectory directory;
  static StatsAppInfoLookup lookup(directory);
  return lookup;
}

const StatsAppInfo& StatsAppInfoLookup::appInfo(const std::string& identifier) {
  if (auto it = cache_.find(identifier); it != cache_.end()) return it->second;
  StatsAppInfo info;
  if (auto app = directory_.find(identifier)) {
    info.found = true;
    info.name = app->name.empty() ? identifier : app->name;
    // A bundle's folder name shows without its suffix; only the exact lower-case one is taken off.
    if (info.name.ends_with(".app")) info.name.resize(info.name.size() - 4);
    info.icon = app->icon;
  } else {
    info.name = identifier;
  }
  return cache_.emplace(identifier, std::move(info)).first->second;
}

}  // namespace norvanta
