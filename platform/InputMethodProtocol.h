// The line protocol between the input-method server and a client process over a Unix socket.
//
// One line per message, UTF-8, ending in a line feed; fields are separated by tabs. Inside a
// field a backslash, tab, line feed and carriage return are written \\, \t, \n and \r.
// Locations and lengths are UTF-16 units of the client's document; -1 stands for "not found".
//
// Client to server (each is answered, after any client calls it causes, by "done"):
//   hello <application id, may be empty>   first line; answered by "welcome <connection name>"
//   key <mac key code> <modifier flags> <characters> <characters ignoring modifiers>
//   activate | deactivate | commit
//   purpose <text|password>                the focused field's purpose; a password field turns
//                                          secure input on while this client is served
//   pick <candidate text> [<row>]          the user clicked a candidate in the panel
//   menu                                   answered by "item <title> <action>" lines, "-" for a separator
//   action <action name>                   a menu item was chosen
//   = <fields>  |  =!                      the answer to a server call ("=!" for none)
// Server to client:
//   ?selected | ?marked                    answer "= <location> <length>"
//   ?text <location> <length>              answer "= <text>" or "=!"
//   ?rect <index>                          answer "= <x> <y> <width> <height>" or "=!"
//   insert <text> <location> <length>      insert, replacing the range (or, with -1, nothing)
//   mark <text> <selection location> <selection length> <replacement location> <replacement length> <runs>
//                                          runs: "location:length:style" joined by ","
//   panel <shown 0|1> <highlighted row> <candidate>...
//   annotation <text>                      also unsolicited, between the client's messages
//   suggest [<text> <x> <y>]               without fields: hidden
//   done <handled 0|1>
//   error <reason>                         the connection is refused and closed
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string escapeField(std::string_view field);
std::string unescapeField(std::string_view field);
// Joins escaped fields with tabs; no line feed.
std::string protocolLine(const std::vector<std::string>& fields);
// Splits a line (without its line feed) into unescaped fields.
std::vector<std::string> protocolFields(std::string_view line);
// A decimal integer field, or nothing.
std::optional<long long> protocolInteger(std::string_view field);

// The folder the sockets live in: $XDG_RUNTIME_DIR when set, else a private folder
// "norvanta-<uid>" in $TMPDIR (or "/tmp") made with 0700. Either is refused when it is not a
// folder (a link to one included), someone else owns it, or it is open to others.
std::optional<std::string> runtimeFolder(std::string* error = nullptr);
// The socket of a connection name in `folder`; nothing when the name could leave the folder.
std::optional<std::string> socketPath(const std::string& folder, const std::string& connectionName);

// Reads and writes whole lines on a socket; a short or failed write closes it for good.
class LineSocket final {
 public:
  explicit LineSocket(int fd) : fd_(fd) {}
  ~LineSocket();
  LineSocket(const LineSocket&) = delete;
  LineSocket& operator=(const LineSocket&) = delete;

  bool writeLine(const std::string& line);
  // The next line without its line feed, or nothing at the end of the stream or on an error.
  std::optional<std::string> readLine();
  // True when readLine() has something to return (a line, or the end) within `timeout`.
  bool waitReadable(std::chrono::milliseconds timeout);
  // Ends both directions, waking a reader blocked in readLine().
  void shutdown();
  int fd() const { return fd_; }

 private:
  int fd_;
  std::string buffer_;
  bool failed_ = false;
};

// Longest line accepted; a peer that sends more is cut off.
inline constexpr size_t kMaxProtocolLine = 1 << 20;

}  // namespace platform
