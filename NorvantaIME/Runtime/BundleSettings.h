// The product keys of the bundle's information dictionary, read once on first use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Bundle.h"

namespace norvanta {

inline constexpr const char* kDefaultConnectionName = "Norvanta_Connection";

// "InputMethodConnectionName" when it is a string, else the default.
std::string connectionName(const platform::Bundle& bundle);
// "QRLUpdatesEnabled": true unless the key holds the boolean false.
bool updatesEnabled(const platform::Bundle& bundle);
// "QRLSupportURL" / "QRLSourceURL": a string that is a URL with a scheme, else nothing.
std::optional<std::string> supportURL(const platform::Bundle& bundle);
std::optional<std::string> sourceURL(const platform::Bundle& bundle);

// Whether a text is an absolute URL: a scheme, a colon, and no blanks or control characters.
bool isValidURL(std::string_view text);

// The main bundle's values, each read the first time it is asked for and never again.
struct BundleSettings {
  static bool updatesEnabled();
  static const std::optional<std::string>& supportURL();
  static const std::optional<std::string>& sourceURL();
};

}  // namespace norvanta
