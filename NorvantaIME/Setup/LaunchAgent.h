// The per-user service that keeps Norvanta running: the launch agent's property list, and the
// systemd user unit that carries the same meaning on this platform.
#pragma once

#include <optional>
#include <string>

namespace norvanta {

inline constexpr const char* kLaunchAgentLabel = "jp.co.kelmo.Norvanta.launcher";
// The service's file name under "<config>/systemd/user".
inline constexpr const char* kUserServiceName = "jp.co.kelmo.Norvanta.launcher.service";

// The agent as an XML property list: the label, "/usr/bin/open -g -j <bundle>", run at load and
// every 60 s, interactive, in the graphical session. Written by the property-list library, so
// any path is escaped.
std::string launchAgentPropertyList(const std::string& bundlePath);

// The same service as a systemd user unit: the bundle's program, started at login and started
// again 60 s after it ends. Nothing for a path a unit file cannot hold (a control character).
std::optional<std::string> userServiceUnit(const std::string& bundlePath);

}  // namespace norvanta
