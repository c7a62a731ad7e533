// Turns the bytes a terminal sends into key events with macOS key codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyEvent.h"

namespace norvanta_type {

struct DecodedKey {
  // A key for the server, the end of the session, or the request to show the input menu.
  enum class Kind { key, quit, menu };
  Kind kind = Kind::key;
  platform::KeyEvent event;
};

// Decodes every complete key at the front of `pending` and removes its bytes. A lone escape
// at the end stays pending unless `flush` is set (no more bytes are coming soon).
std::vector<DecodedKey> decodeKeys(std::string& pending, bool flush);

}  // namespace norvanta_type
