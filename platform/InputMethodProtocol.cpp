/*
 * Carries records of text fields over a local stream socket, one record per line. protocolLine
 * escapes the fields and joins them with tabs, LineSocket adds the newline and moves the bytes,
 * and protocolFields splits and unescapes at the other end. runtimeFolder and socketPath settle
 * where the socket lives, refusing a folder that belongs to or is open to other users.
 */
#include "platform/InputMethodProtocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

namespace platform {

std::string escapeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    switch (c) {
      // The backslash is escaped too, so that a field holding a backslash followed by "t" does not
      // come back as a tab.
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string unescapeField(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept.
    if (field[i] != '\\' || i + 1 == field.size()) {
      out += field[i];
      continue;
    }
    switch (field[++i]) {
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: out += field[i];
    }
  }
  return out;
}

std::string protocolLine(const std::vector<std::string>& fields) {
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += escapeField(fields[i]);
  }
  return line;
}

std::vector<std::string> protocolFields(std::string_view line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    // Splitting comes before unescaping, so an escaped tab stays inside its field. An empty line
    // gives one empty field.
    fields.push_back(unescapeField(line.substr(start, tab == std::string_view::npos ? line.npos : tab - start)));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  return fields;
}

std::optional<long long> protocolInteger(std::string_view field) {
  long long value = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole field must be a number that fits: "12x", "+5" and an overflowing value all give
  // nothing.
  if (ec != std::errc() || end != field.data() + field.size() || field.empty()) return std::nullopt;
  return value;
}

std::optional<std::string> runtimeFolder(std::string* error) {
  auto fail = [error](std::string reason) -> std::optional<std::string> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  std::string folder;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
    folder = xdg;
  } else {
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
    folder = base + "/norvanta-" + std::to_string(getuid());
    // A folder that already exists is accepted here because the checks below still examine it.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(folder + ": " + std::strerror(errno));
  }
  struct stat info {};
  // lstat reports on a link itself, where stat would report on its target.
  if (lstat(folder.c_str(), &info) != 0) return fail(folder + ": " + std::strerror(errno));
  // Someone else's folder (or a link to one) could let another user answer our clients.
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) return fail(folder + ": not a folder of this user");
  if ((info.st_mode & 0077) != 0) return fail(folder + ": open to other users");
  return folder;
}

std::optional<std::string> socketPath(const std::string& folder, const std::string& connectionName) {
  if (connectionName.empty() || connectionName.front() == '.' ||
      connectionName.find_first_of("/\\\n\t") != std::string::npos)
    return std::nullopt;
  std::string path = folder + "/" + connectionName;
  // A path exactly as long as sun_path is refused, since the terminating zero needs a place.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) return std::nullopt;
  return path;
}

LineSocket::~LineSocket() {
  if (fd_ >= 0) close(fd_);
}

bool LineSocket::writeLine(const std::string& line) {
  if (failed_) return false;
  std::string data = line + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Part of the line may already be out, so a later line would run into it; failed_ stops
      // further writes.
      failed_ = true;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

std::optional<std::string> LineSocket::readLine() {
  while (true) {
    if (const size_t nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      // One recv can bring several lines, and what follows the newline waits here for the next
      // call.
      buffer_.erase(0, nl + 1);
      return line;
    }
    // Reached only without a newline in the buffer, so the limit stops an unfinished line from
    // growing without end.
    if (buffer_.size() > kMaxProtocolLine) return std::nullopt;
    char chunk[4096];
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

bool LineSocket::waitReadable(std::chrono::milliseconds timeout) {
  // poll sees only the socket, so a line already buffered must be found first or the wait could
  // time out.
  if (buffer_.find('\n') != std::string::npos) return true;
  pollfd ready{fd_, POLLIN, 0};
  int n;
  do {
    n = poll(&ready, 1, static_cast<int>(timeout.count()));
  } while (n < 0 && errno == EINTR);
  // Only a timeout gives false. True may mean a hang-up or part of a line, so readLine can still
  // fail or block.
  return n != 0;
}

// Wakes a readLine blocked in recv, while the descriptor stays open until the destructor closes
// it.
void LineSocket::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

}  // namespace platform
