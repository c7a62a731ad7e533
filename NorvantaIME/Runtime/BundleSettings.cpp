/*
 * Reads the program's own keys from a bundle's information dictionary, giving a default or nothing
 * when a key is missing or malformed. The free functions take the bundle as a parameter, while the
 * BundleSettings members call them on the main bundle and keep the first result in a static.
 */
#include "NorvantaIME/Runtime/BundleSettings.h"

namespace norvanta {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<std::string> urlAt(const platform::Bundle& bundle, const char* key) {
  auto text = bundle.stringValue(key);
  if (!text || !isValidURL(*text)) return std::nullopt;
  return text;
}

}  // namespace

bool isValidURL(std::string_view text) {
  const size_t colon = text.find(':');
  // The first colon ends the scheme, which must begin with a letter: "example.com/x" has no colon
  // and fails.
  if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) return false;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!(isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
  }
  // A bare scheme such as "https:" is refused.
  if (colon + 1 == text.size()) return false;
  for (const char c : text) {
    // The cast matters where char is signed: bytes of 0x80 and above would be negative there and
    // count as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::string connectionName(const platform::Bundle& bundle) {
  return bundle.stringValue("InputMethodConnectionName").value_or(kDefaultConnectionName);
}

bool updatesEnabled(const platform::Bundle& bundle) {
  return bundle.boolValue("QRLUpdatesEnabled").value_or(true);
}

std::optional<std::string> supportURL(const platform::Bundle& bundle) { return urlAt(bundle, "QRLSupportURL"); }
std::optional<std::string> sourceURL(const platform::Bundle& bundle) { return urlAt(bundle, "QRLSourceURL"); }

bool BundleSettings::updatesEnabled() {
  // The namespace is spelled out because the plain name would find this member, which takes no
  // bundle.
  static const bool value = norvanta::updatesEnabled(platform::mainBundle());
  return value;
}

const std::optional<std::string>& BundleSettings::supportURL() {
  static const auto value = norvanta::supportURL(platform::mainBundle());
  return value;
}

const std::optional<std::string>& BundleSettings::sourceURL() {
  static const auto value = norvanta::sourceURL(platform::mainBundle());
  return value;
}

}  // namespace norvanta
