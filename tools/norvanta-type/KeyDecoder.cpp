#include "KeyDecoder.h"

#include <array>
#include <cstdint>
#include <map>
#include <string_view>

#include "platform/KeyCaps.h"
#include "platform/Utf.h"

namespace norvanta_type {

namespace {

using platform::KeyEvent;
using platform::kKeyCaps;
using platform::KeyCap;

KeyEvent key(uint16_t code, std::u16string characters, std::u16string ignoring, uint32_t flags = 0) {
  return KeyEvent{code, std::move(characters), std::move(ignoring), flags};
}

KeyEvent functionKey(uint16_t code, char16_t character, uint32_t flags = platform::kFunctionFlag) {
  return key(code, std::u16string(1, character), std::u16string(1, character), flags);
}

std::optional<KeyEvent> printable(char c) {
  for (const KeyCap& cap : kKeyCaps) {
    if (c == cap.plain) return key(cap.code, std::u16string(1, c), std::u16string(1, c));
    if (c == cap.shifted) {
      return key(cap.code, std::u16string(1, c), std::u16string(1, cap.plain), platform::kShiftFlag);
    }
  }
  if (c == ' ') return key(49, u" ", u" ");
  return std::nullopt;
}

// The escape sequences of the keys this client knows, by their name without modifiers ("[A" for
// "\x1b[1;2A" too); F2, F3 and F4 stand in for the keys a terminal cannot send:
// Control+semicolon (the language flip), かな and 英数. F5 ("[15~", or "OT" on some terminals,
// named alike here): the input menu, which a terminal has no icon for.
constexpr std::string_view kMenuSequence = "[15~";

const std::map<std::string, KeyEvent>& sequences() {
  static const std::map<std::string, KeyEvent> table = {
      {"\x1b", key(53, u"\x1b", u"\x1b")},
      {"[A", functionKey(126, 0xF700)},
      {"[B", functionKey(125, 0xF701)},
      {"[D", functionKey(123, 0xF702)},
      {"[C", functionKey(124, 0xF703)},
      {"OA", functionKey(126, 0xF700)},
      {"OB", functionKey(125, 0xF701)},
      {"OD", functionKey(123, 0xF702)},
      {"OC", functionKey(124, 0xF703)},
      {"[H", functionKey(115, 0xF729)},
      {"[F", functionKey(119, 0xF72B)},
      {"OH", functionKey(115, 0xF729)},
      {"OF", functionKey(119, 0xF72B)},
      {"[1~", functionKey(115, 0xF729)},
      {"[4~", functionKey(119, 0xF72B)},
      {"[3~", functionKey(117, 0xF728)},
      {"[5~", functionKey(116, 0xF72C)},
      {"[6~", functionKey(121, 0xF72D)},
      {"[17~", functionKey(97, 0xF709)},
      {"[18~", functionKey(98, 0xF70A)},
      {"[19~", functionKey(100, 0xF70B)},
      {"[20~", functionKey(101, 0xF70C)},
      {"[21~", functionKey(109, 0xF70D)},
      {"[Z", key(48, u"\t", u"\t", platform::kShiftFlag)},  // Shift+Tab
      {"OQ", key(41, u";", u";", platform::kControlFlag)},
      {"[12~", key(41, u";", u";", platform::kControlFlag)},
      {"OR", key(104, u"", u"")},
      {"[13~", key(104, u"", u"")},
      {"OS", key(102, u"", u"")},
      {"[14~", key(102, u"", u"")},
  };
  return table;
}

size_t utf8Length(unsigned char lead);

struct EscapeSequence {
  // Bytes taken, the escape included; 0 while the sequence is not complete yet.
  size_t length = 0;
  // "[" with the final byte ("[A"), "[" with the first parameter and "~" ("[3~"), or "O" with
  // the final byte; empty for an escape before anything else (Alt with a key).
  std::string name;
  // The modifier parameter of CSI sequences ("1;2" is Shift) as key flags.
  uint32_t modifiers = 0;
};

uint32_t modifierFlags(int parameter) {
  const int bits = parameter - 1;
  if (bits <= 0) return 0;
  uint32_t flags = 0;
  if (bits & 1) flags |= platform::kShiftFlag;
  if (bits & 2) flags |= platform::kOptionFlag;
  if (bits & 4) flags |= platform::kControlFlag;
  if (bits & 8) flags |= platform::kCommandFlag;
  return flags;
}

// Reads the sequence at the front of `bytes` (which starts with an escape): CSI ("\x1b[",
// parameter bytes, intermediate bytes, a final byte), SS3 ("\x1bO" and one byte), or an escape
// before any other key.
EscapeSequence readEscape(std::string_view bytes) {
  EscapeSequence sequence;
  if (bytes.size() < 2) return sequence;
  const char introducer = bytes[1];
  if (introducer == 0x1B) {
    sequence.length = 1;  // two escapes: the first is the Escape key
    sequence.name = "\x1b";
    return sequence;
  }
  if (introducer == 'O') {
    if (bytes.size() < 3) return sequence;
    sequence.length = 3;
    sequence.name = std::string("O") + bytes[2];
    if (sequence.name == "OT") sequence.name = std::string(kMenuSequence);
    return sequence;
  }
  if (introducer != '[') {
    const size_t length = utf8Length(static_cast<unsigned char>(introducer));
    if (bytes.size() < 1 + length) return sequence;
    sequence.length = 1 + length;
    return sequence;
  }
  size_t j = 2;
  while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) ++j;
  const std::string_view parameters = bytes.substr(2, j - 2);
  while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) ++j;
  if (j == bytes.size()) return sequence;
  const char final = bytes[j];
  sequence.length = j + 1;
  if (final < 0x40 || final > 0x7E) {
    // Not a sequence after all: the escape alone, the rest read as keys.
    sequence.length = 1;
    sequence.name = "\x1b";
    return sequence;
  }
  const size_t semicolon = parameters.find(';');
  const std::string_view first = parameters.substr(0, semicolon);
  if (semicolon != std::string_view::npos) {
    int modifier = 0;
    for (const char digit : parameters.substr(semicolon + 1)) {
      if (digit < '0' || digit > '9') break;
      modifier = modifier * 10 + (digit - '0');
      if (modifier > 64) break;
    }
    sequence.modifiers = modifierFlags(modifier);
  }
  sequence.name = final == '~' ? "[" + std::string(first) + "~" : std::string("[") + final;
  return sequence;
}

size_t utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

std::vector<DecodedKey> decodeKeys(std::string& pending, bool flush) {
  std::vector<DecodedKey> out;
  size_t i = 0;
  auto emit = [&out](KeyEvent event) { out.push_back({DecodedKey::Kind::key, std::move(event)}); };
  while (i < pending.size()) {
    const auto c = static_cast<unsigned char>(pending[i]);
    if (c == 0x1B) {
      const EscapeSequence sequence = readEscape(std::string_view(pending).substr(i));
      if (sequence.length == 0) {
        if (!flush) break;
        // Nothing more came: the Escape key, and what follows it is typed as it is.
        emit(key(53, u"\x1b", u"\x1b"));
        ++i;
        continue;
      }
      i += sequence.length;
      if (sequence.name == kMenuSequence) {
        out.push_back({DecodedKey::Kind::menu, {}});
        continue;
      }
      const auto found = sequences().find(sequence.name);
      // A sequence this client does not know (Alt with a letter, keys it has no code for) is
      // dropped whole: none of its bytes may reach the document as text.
      if (found == sequences().end()) continue;
      KeyEvent event = found->second;
      if ((event.modifierFlags & platform::kFunctionFlag) != 0) event.modifierFlags |= sequence.modifiers;
      emit(std::move(event));
      continue;
    }
    if (c == 0x03 || c == 0x04) {
      out.push_back({DecodedKey::Kind::quit, {}});
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      emit(key(36, u"\r", u"\r"));
    } else if (c == '\t') {
      emit(key(48, u"\t", u"\t"));
    } else if (c == 0x7F || c == 0x08) {
      emit(key(51, u"\x7f", u"\x7f"));
    } else if (c == 0x00) {
      emit(key(49, u" ", u" ", platform::kControlFlag));  // Control+Space
    } else if (c < 0x20) {
      // Control and a letter: the letter's key with Control held.
      const char letter = static_cast<char>('a' + c - 1);
      auto event = printable(letter);
      if (event) {
        event->characters = std::u16string(1, static_cast<char16_t>(c));
        event->modifierFlags |= platform::kControlFlag;
        emit(*event);
      }
    } else if (c < 0x80) {
      if (auto event = printable(static_cast<char>(c))) emit(*event);
    } else {
      const size_t length = utf8Length(c);
      if (i + length > pending.size()) break;
      // Text pasted or typed through the terminal's own input method: one key per character.
      const std::u16string text = platform::utf8ToUtf16(pending.substr(i, length));
      emit(key(10, text, text));
      i += length;
      continue;
    }
    ++i;
  }
  pending.erase(0, i);
  return out;
}

}  // namespace norvanta_type
