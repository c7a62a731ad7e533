// Turns the bytes a terminal sends into key events with macOS key codes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/KeyEvent.h"

namespace norvanta_type {

struct DecodedKey {
  enum class Kind { key, quit };
  Kind kind = Kind::key;
  platform::KeyEvent event;
};

// Decodes every complete key at the front of `pending` and removes its bytes. A lone escape
// at the end stays pending unless `flush` is set (no more bytes are coming soon).
std::vector<DecodedKey> decodeKeys(std::string& pending, bool flush);

}  // namespace norvanta_type
