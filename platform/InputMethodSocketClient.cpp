/*
 * Plays the application's side of the input-method connection, keeping a document that the server
 * queries and edits over a Unix socket. Each request goes through exchange(), which sends one line
 * and then handles what the server sends until "done", so one key may cause several queries and
 * edits before it returns. receive() handles lines that arrive between requests. Both hand server
 * calls to answer(), which also stores the panel state. Nothing here is locked, so calls on one
 * client must not overlap.
 */
#include "platform/InputMethodSocketClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Utf.h"

namespace platform {

namespace {

// Missing, malformed and negative numbers all become kNotFound, so "-1" and "abc" read alike.
int64_t locationFrom(const std::string& field) {
  const auto value = protocolInteger(field);
  return !value || *value < 0 ? kNotFound : *value;
}
// Falls back to 0 instead; answer() also uses it for the highlighted row and the start of a style
// run.
int64_t lengthFrom(const std::string& field) {
  const auto value = protocolInteger(field);
  return !value || *value < 0 ? 0 : *value;
}
std::string location(int64_t value) { return value == kNotFound ? std::string("-1") : std::to_string(value); }

// With location -1 nothing is replaced and the length is ignored; "3" and "2" give the two units
// starting at 3.
std::optional<TextRange> replacementFrom(const std::string& loc, const std::string& len) {
  const int64_t at = locationFrom(loc);
  if (at == kNotFound) return std::nullopt;
  return TextRange{at, lengthFrom(len)};
}

}  // namespace

std::unique_ptr<InputMethodSocketClient> InputMethodSocketClient::connect(const std::string& socketPath,
                                                                          const std::string& applicationId,
                                                                          std::string* error) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || socketPath.size() >= sizeof address.sun_path) {
    if (error) *error = "cannot make a socket for " + socketPath;
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // The length check above and the zeroed address leave room for the terminating zero, so a long
  // path is refused rather than cut short.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // The reason is read before close(), which may change errno.
    if (error) *error = socketPath + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  std::unique_ptr<InputMethodSocketClient> client(new InputMethodSocketClient(fd));
  client->document_.setBundleIdentifier(applicationId.empty() ? std::nullopt
                                                              : std::optional<std::string>(applicationId));
  if (!client->exchange({"hello", applicationId})) {
    if (error) *error = socketPath + ": the server closed the connection";
    return nullptr;
  }
  return client;
}

// `handled` gets the server's verdict, whatever is typed locally afterwards, and stays untouched
// when the connection fails. True only says that the connection held, even if the key typed
// nothing.
bool InputMethodSocketClient::sendKey(const KeyEvent& key, bool* handled) {
  bool done = false;
  if (!exchange({"key", std::to_string(key.keyCode), std::to_string(key.modifierFlags), utf16ToUtf8(key.characters),
                 utf16ToUtf8(key.charactersIgnoringModifiers)},
                &done))
    return false;
  if (handled) *handled = done;
  if (done) return true;
  // What a plain text view does with the keys it receives.
  if ((key.modifierFlags & (kControlFlag | kCommandFlag)) != 0) return true;
  if (key.keyCode == 51) {
    document_.deleteBackward();
  } else if (key.keyCode == 36 || key.keyCode == 76) {
    document_.typeCharacters(u"\n");
  } else if (!key.characters.empty() && key.characters[0] >= 0x20 && key.characters[0] != 0x7F &&
             !(key.characters[0] >= 0xF700 && key.characters[0] <= 0xF8FF)) {
    // Only the first unit decides: controls below 0x20, 0x7F and the private-use range 0xF700 to
    // 0xF8FF are not typed, so a tab (0x09) is dropped while "a" (0x61) goes in.
    document_.typeCharacters(key.characters);
  }
  return true;
}

bool InputMethodSocketClient::pick(const std::u16string& candidate, std::optional<int> row) {
  if (row) return exchange({"pick", utf16ToUtf8(candidate), std::to_string(*row)});
  return exchange({"pick", utf16ToUtf8(candidate)});
}

std::optional<Menu> InputMethodSocketClient::menu() {
  Menu menu;
  if (!exchange({"menu"}, nullptr, &menu)) return std::nullopt;
  return menu;
}

bool InputMethodSocketClient::receive(std::chrono::milliseconds timeout) {
  // A timeout is not a failure. The end of the stream counts as readable, so a closed connection
  // reaches readLine() below and gives false.
  if (!socket_.waitReadable(timeout)) return true;
  do {
    const auto line = socket_.readLine();
    if (!line) return false;
    answer(protocolFields(*line));
  } while (socket_.waitReadable(std::chrono::milliseconds(0)));
  return true;
}

// Queries must be answered inside this loop: the server holds up the message until the reply comes
// or its timeout passes, and only then can it send "done".
bool InputMethodSocketClient::exchange(const std::vector<std::string>& message, bool* handled, Menu* menu) {
  if (!socket_.writeLine(protocolLine(message))) return false;
  while (auto line = socket_.readLine()) {
    const auto fields = protocolFields(*line);
    const std::string& verb = fields[0];
    if (verb == "done") {
      if (handled) *handled = fields.size() > 1 && fields[1] == "1";
      return true;
    }
    if (verb == "error") return false;
    if (verb == "item" && menu) {
      if (fields.size() > 1 && fields[1] == "-") {
        menu->items.push_back(MenuItem::makeSeparator());
      } else if (fields.size() > 2) {
        MenuItem item;
        item.title = fields[1];
        item.action = fields[2];
        menu->items.push_back(item);
      }
      continue;
    }
    answer(fields);
  }
  return false;
}

// A verb starting with "?" gets exactly one reply line, the others none: a surplus "=" line would
// be taken as the answer to the server's next query.
void InputMethodSocketClient::answer(const std::vector<std::string>& f) {
  const std::string& verb = f[0];
  auto get = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
  if (verb == "?selected" || verb == "?marked") {
    const TextRange r = verb == "?selected" ? document_.selectedRange() : document_.markedRange();
    socket_.writeLine(protocolLine({"=", location(r.location), std::to_string(r.length)}));
  } else if (verb == "?text") {
    const auto text = document_.substring({locationFrom(get(1)), lengthFrom(get(2))});
    // An empty text goes out as "=" with an empty field, which stays distinct from "=!" for no
    // text at all.
    socket_.writeLine(text ? protocolLine({"=", utf16ToUtf8(*text)}) : std::string("=!"));
  } else if (verb == "?rect") {
    const auto rect = document_.caretRect(locationFrom(get(1)));
    socket_.writeLine(rect ? protocolLine({"=", std::to_string(rect->x), std::to_string(rect->y),
                                           std::to_string(rect->width), std::to_string(rect->height)})
                           : std::string("=!"));
  } else if (verb == "insert") {
    document_.insertText(utf8ToUtf16(get(1)), replacementFrom(get(2), get(3)));
  } else if (verb == "mark") {
    MarkedText text;
    text.text = utf8ToUtf16(get(1));
    const std::string runs = get(6);
    // Cuts the runs at commas, then at their first two colons: "0:2:1,2:3:2" gives units 0 and 1
    // style "1" and units 2 to 4 style "2". A piece with fewer than two colons is skipped.
    size_t start = 0;
    while (start < runs.size()) {
      size_t comma = runs.find(',', start);
      if (comma == std::string::npos) comma = runs.size();
      const std::string run = runs.substr(start, comma - start);
      const size_t a = run.find(':');
      const size_t b = run.find(':', a == std::string::npos ? a : a + 1);
      if (a != std::string::npos && b != std::string::npos) {
        MarkedText::Run r;
        r.range = {lengthFrom(run.substr(0, a)), lengthFrom(run.substr(a + 1, b - a - 1))};
        r.attributes[MarkedText::kStyleAttribute] = run.substr(b + 1);
        text.runs.push_back(r);
      }
      start = comma + 1;
    }
    document_.setMarkedText(text, {locationFrom(get(2)), lengthFrom(get(3))}, replacementFrom(get(4), get(5)));
  } else if (verb == "panel") {
    candidatesShown_ = get(1) == "1";
    highlighted_ = static_cast<int>(lengthFrom(get(2)));
    candidates_.clear();
    for (size_t i = 3; i < f.size(); ++i) candidates_.push_back(utf8ToUtf16(f[i]));
    // Hiding the panel drops its annotation, so an old one does not come back when the panel is
    // next shown.
    if (!candidatesShown_) annotation_.reset();
  } else if (verb == "annotation") {
    annotation_ = utf8ToUtf16(get(1));
  } else if (verb == "suggest") {
    if (f.size() > 1) {
      suggestion_ = utf8ToUtf16(get(1));
    } else {
      suggestion_.reset();
    }
  } else if (verb == "welcome") {
  } else if (!verb.empty() && verb[0] == '?') {
    socket_.writeLine("=!");  // a call this client does not know still gets its answer
  }
}

}  // namespace platform
