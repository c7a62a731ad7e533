// How Norvanta behaves in a client application: ordinary, code, out of the way, or AI prompt.
#pragma once

#include <optional>
#include <string_view>

namespace norvanta {

// The order gives the number the core is told.
enum class AppKind { general = 0, code = 1, disabled = 2, ai = 3 };

inline int appKindNumber(AppKind kind) { return static_cast<int>(kind); }

inline std::string_view rawValue(AppKind kind) {
  switch (kind) {
    case AppKind::general: return "general";
    case AppKind::code: return "code";
    case AppKind::disabled: return "disabled";
    case AppKind::ai: return "ai";
  }
  return "general";
}

inline std::optional<AppKind> appKindFromRawValue(std::string_view raw) {
  for (AppKind k : {AppKind::general, AppKind::code, AppKind::disabled, AppKind::ai}) {
    if (raw == rawValue(k)) return k;
  }
  return std::nullopt;
}

}  // namespace norvanta
