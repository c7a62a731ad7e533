#include "platform/InputMethodSocketServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/InputMethodProtocol.h"
#include "platform/SecureInput.h"
#include "platform/Utf.h"

namespace platform {

namespace {

std::string number(long long value) { return std::to_string(value); }
std::string location(int64_t value) { return value == kNotFound ? std::string("-1") : std::to_string(value); }
int64_t locationFrom(const std::string& field) {
  const auto value = protocolInteger(field);
  return !value || *value < 0 ? kNotFound : *value;
}
std::string decimal(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.2f", value);
  return buffer;
}

}  // namespace

class RemoteCandidatePanel;

// One client process on the other end of a connection. The server's I/O thread reads and
// writes its socket without ever blocking; the main queue handles its messages one at a time.
struct Connection {
  Connection(int fd, uint64_t id) : fd(fd), id(id) {}
  ~Connection() { close(fd); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const int fd;
  const uint64_t id;
  // Guards everything down to "main queue only".
  std::mutex mutex;
  std::condition_variable answered;
  // False once the connection is cut off: nothing more is read from it or written to it.
  bool open = true;
  // The client ended its side; what it sent before is still handled.
  bool ended = false;
  // Bytes read that do not make a whole line yet, or lines not yet parsed while the inbox is full.
  std::string input;
  // `input` holds whole lines left for when the inbox has room.
  bool unparsed = false;
  // How far those lines have been searched for a reply.
  size_t scanned = 0;
  // The I/O thread waits for the socket to be readable.
  bool reading = false;
  // Bytes the socket has not taken yet.
  std::string output;
  std::deque<std::vector<std::string>> replies;
  // Messages waiting for the main queue.
  std::deque<std::vector<std::string>> inbox;
  // A main-queue task will serve the inbox.
  bool scheduled = false;
  // A call waits for its answer: its reply must be read even when the inbox is full.
  bool awaiting = false;
  bool dropPosted = false;
  // Main queue only from here on.
  std::optional<std::string> applicationId;
  // The client's field is a password field: nothing typed there may be looked at.
  bool secure = false;
  std::unique_ptr<TextInputClient> client;
  std::unique_ptr<InputMethodController> controller;
};

namespace {

// Unsent output a client may leave before it counts as not reading and is cut off.
constexpr size_t kMaxOutput = 1 << 20;
// Messages of one client read ahead of the main queue; the socket is not read further until
// some are handled, so one client's flood waits in its own socket.
constexpr size_t kInboxLimit = 64;
// While a call waits, its reply may sit behind more of the client's messages than the inbox
// takes; they are read on and kept, up to this many bytes, after which the client is cut off.
constexpr size_t kMaxUnread = 4 << 20;
// How long accepting waits after the process ran out of file descriptors.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(200);

}  // namespace

struct SocketInputMethodServer::Impl {
  Impl(SocketInputMethodServer& owner, TaskQueue& queue, SystemLog& log) : owner(owner), queue(queue), log(log) {}

  void ioLoop();
  void accept();
  void refuse(int fd, const char* reason);
  // Reads what the socket holds and queues its messages; false when the client has gone.
  void readFrom(Connection& c);
  void parseLocked(Connection& c);
  void flushLocked(Connection& c);
  void cutOffLocked(Connection& c, const std::string& reason);
  void finishLocked(Connection& c);
  void wake();

  // Main queue: one message of a client, then the client goes to the back of the line.
  void serve(uint64_t id);
  // Any thread: the main queue serves the client's next message; nothing once the server is gone.
  void postServe(uint64_t id);
  void dispatch(const std::shared_ptr<Connection>& connection, const std::vector<std::string>& message);
  void drop(uint64_t id);
  // The client's controller lets it go, with the panels drawing for that client.
  void deactivate(const std::shared_ptr<Connection>& connection);
  void deactivateAll();
  void closeAll();

  // Queues a message for the client; never waits for the client to read it.
  void send(Connection& c, const std::vector<std::string>& message);
  // A client call: sends the request and waits for its answer; nothing when the client is gone
  // or does not answer in time (it is then cut off, so it delays no one a second time).
  std::optional<std::vector<std::string>> call(Connection& c, const std::vector<std::string>& request);

  SocketInputMethodServer& owner;
  TaskQueue& queue;
  SystemLog& log;
  ControllerFactory factory;
  std::chrono::milliseconds timeout{250};
  std::string path;
  std::string lockPath;
  int listenFd = -1;
  int lockFd = -1;
  // Held back so that a client can still be told "no" when the process runs out of descriptors.
  int spareFd = -1;
  int wakePipe[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::thread io;
  mutable std::mutex mutex;
  std::map<uint64_t, std::shared_ptr<Connection>> connections;
  uint64_t nextId = 1;
  // I/O thread only: accepting waits until then after running out of descriptors.
  std::optional<std::chrono::steady_clock::time_point> acceptPausedUntil;
  bool limitLogged = false;
  // Main queue only from here on. The connection whose message is being handled now, for the panels.
  std::shared_ptr<Connection> current;
  EventType eventType = EventType::none;
  std::weak_ptr<Impl> self;
  std::unique_ptr<WindowSystem> windows;
  std::vector<RemoteCandidatePanel*> panels;
};

// The client's document, reached over its connection.
class RemoteClient final : public TextInputClient {
 public:
  RemoteClient(SocketInputMethodServer::Impl& server, Connection& connection)
      : server_(server), connection_(connection) {}
  std::optional<std::string> bundleIdentifier() const override { return connection_.applicationId; }
  TextRange selectedRange() const override { return range("?selected"); }
  TextRange markedRange() const override { return range("?marked"); }
  std::optional<std::u16string> substring(TextRange r) const override {
    if (!r.found()) return std::nullopt;
    auto reply = server_.call(connection_, {"?text", number(r.location), number(r.length)});
    if (!reply || reply->empty()) return std::nullopt;
    return utf8ToUtf16((*reply)[0]);
  }
  void insertText(const std::u16string& text, std::optional<TextRange> replacement) override {
    const TextRange r = replacement.value_or(TextRange{});
    server_.send(connection_, {"insert", utf16ToUtf8(text), location(r.location), number(r.length)});
  }
  void setMarkedText(const MarkedText& text, TextRange selection, std::optional<TextRange> replacement) override {
    const TextRange r = replacement.value_or(TextRange{});
    std::string runs;
    for (const auto& run : text.runs) {
      auto style = run.attributes.find(MarkedText::kStyleAttribute);
      if (style == run.attributes.end()) continue;
      if (!runs.empty()) runs += ',';
      runs += number(run.range.location) + ":" + number(run.range.length) + ":" + style->second;
    }
    server_.send(connection_, {"mark", utf16ToUtf8(text.text), location(selection.location), number(selection.length),
                               location(r.location), number(r.length), runs});
  }
  std::optional<Rect> caretRect(int64_t index) const override {
    auto reply = server_.call(connection_, {"?rect", location(index)});
    if (!reply || reply->size() < 4) return std::nullopt;
    Rect rect;
    try {
      rect = {std::stod((*reply)[0]), std::stod((*reply)[1]), std::stod((*reply)[2]), std::stod((*reply)[3])};
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return rect;
  }

 private:
  TextRange range(const char* request) const {
    auto reply = server_.call(connection_, {request});
    if (!reply || reply->size() < 2) return {};
    const auto length = protocolInteger((*reply)[1]);
    return {locationFrom((*reply)[0]), length && *length >= 0 ? *length : 0};
  }
  SocketInputMethodServer::Impl& server_;
  Connection& connection_;
};

// The shared candidate panel: its state goes to the client the controller served last, also
// when a delayed task (the meaning annotation) changes it between that client's messages.
class RemoteCandidatePanel final : public CandidatePanel {
 public:
  explicit RemoteCandidatePanel(std::shared_ptr<SocketInputMethodServer::Impl> server) : server_(std::move(server)) {
    server_->panels.push_back(this);
  }
  ~RemoteCandidatePanel() override { std::erase(server_->panels, this); }
  void update(const std::vector<std::u16string>& candidates) override {
    candidates_ = candidates;
    highlighted_ = 0;
    publish();
  }
  void show(int) override {
    visible_ = true;
    publish();
  }
  void hide() override {
    if (!visible_) return;
    visible_ = false;
    publish();
  }
  bool isVisible() const override { return visible_; }
  void moveDown() override {
    if (highlighted_ + 1 < static_cast<int>(candidates_.size())) ++highlighted_;
    publish();
  }
  void moveUp() override {
    if (highlighted_ > 0) --highlighted_;
    publish();
  }
  void showAnnotation(const std::u16string& text) override {
    if (auto client = target()) server_->send(*client, {"annotation", utf16ToUtf8(text)});
  }
  // The user clicked a row of this panel in `connection`: the highlight moves there, as a
  // panel's does under the pointer, before the controller hears of the choice.
  void clicked(const Connection& connection, const std::u16string& candidate, std::optional<int> row) {
    if (!visible_ || client_.lock().get() != &connection) return;
    int index = -1;
    if (row && *row >= 0 && *row < static_cast<int>(candidates_.size()) && candidates_[*row] == candidate) {
      index = *row;
    } else if (auto it = std::find(candidates_.begin(), candidates_.end(), candidate); it != candidates_.end()) {
      index = static_cast<int>(it - candidates_.begin());
    }
    if (index < 0 || index == highlighted_) return;
    highlighted_ = index;
    publish();
  }

 private:
  std::shared_ptr<Connection> target() {
    if (server_->current) client_ = server_->current;
    return client_.lock();
  }
  void publish() {
    auto client = target();
    if (!client) return;
    std::vector<std::string> message = {"panel", visible_ ? "1" : "0", std::to_string(highlighted_)};
    for (const auto& c : candidates_) message.push_back(utf16ToUtf8(c));
    server_->send(*client, message);
  }
  std::shared_ptr<SocketInputMethodServer::Impl> server_;
  std::weak_ptr<Connection> client_;
  std::vector<std::u16string> candidates_;
  bool visible_ = false;
  int highlighted_ = 0;
};

namespace {

class RemoteSuggestionPanel final : public SuggestionPanel {
 public:
  explicit RemoteSuggestionPanel(SocketInputMethodServer::Impl& server) : server_(server) {}
  void setContent(const std::u16string& label, Size) override { label_ = label; }
  void setFrameOrigin(double x, double y) override { x_ = x; y_ = y; }
  void orderFront() override {
    visible_ = true;
    if (server_.current) server_.send(*server_.current, {"suggest", utf16ToUtf8(label_), decimal(x_), decimal(y_)});
  }
  void orderOut() override {
    if (!visible_) return;
    visible_ = false;
    if (server_.current) server_.send(*server_.current, {"suggest"});
  }
  bool isVisible() const override { return visible_; }

 private:
  SocketInputMethodServer::Impl& server_;
  std::u16string label_;
  double x_ = 0, y_ = 0;
  bool visible_ = false;
};

KeyEvent keyFrom(const std::vector<std::string>& m) {
  KeyEvent key;
  key.keyCode = static_cast<uint16_t>(protocolInteger(m.size() > 1 ? m[1] : "").value_or(0));
  key.modifierFlags = static_cast<uint32_t>(protocolInteger(m.size() > 2 ? m[2] : "").value_or(0));
  if (m.size() > 3) key.characters = utf8ToUtf16(m[3]);
  if (m.size() > 4) key.charactersIgnoringModifiers = utf8ToUtf16(m[4]);
  return key;
}

}  // namespace

void SocketInputMethodServer::Impl::wake() {
  const char byte = 1;
  (void)!write(wakePipe[1], &byte, 1);  // a full pipe already holds a wake-up
}

void SocketInputMethodServer::Impl::ioLoop() {
  std::vector<std::shared_ptr<Connection>> polled;
  std::vector<pollfd> fds;
  while (!stopping.load()) {
    polled.clear();
    fds.clear();
    fds.push_back({wakePipe[0], POLLIN, 0});
    const auto now = std::chrono::steady_clock::now();
    if (acceptPausedUntil && now >= *acceptPausedUntil) acceptPausedUntil.reset();
    fds.push_back({acceptPausedUntil ? -1 : listenFd, POLLIN, 0});
    {
      std::lock_guard lock(mutex);
      for (const auto& [id, connection] : connections) {
        std::lock_guard own(connection->mutex);
        if (connection->unparsed) parseLocked(*connection);
        if (!connection->open || (connection->ended && connection->output.empty())) continue;
        short events = connection->output.empty() ? 0 : POLLOUT;
        // A full inbox leaves the rest in the client's socket, unless a reply is awaited.
        connection->reading =
            !connection->ended && (connection->awaiting || connection->inbox.size() < kInboxLimit);
        if (connection->reading) events |= POLLIN;
        polled.push_back(connection);
        fds.push_back({connection->fd, events, 0});
      }
    }
    int wait = -1;
    if (acceptPausedUntil) {
      wait = static_cast<int>(
          std::chrono::ceil<std::chrono::milliseconds>(*acceptPausedUntil - now).count());
    }
    if (poll(fds.data(), fds.size(), wait) < 0) {
      if (errno == EINTR) continue;
      log.write(std::string("入力サーバーが止まりました: ") + std::strerror(errno));
      return;
    }
    if (fds[0].revents != 0) {
      char drain[64];
      while (read(wakePipe[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[1].revents != 0) accept();
    for (size_t i = 0; i < polled.size(); ++i) {
      const short revents = fds[i + 2].revents;
      if (revents == 0) continue;
      Connection& c = *polled[i];
      if ((revents & POLLOUT) != 0) {
        std::lock_guard lock(c.mutex);
        flushLocked(c);
      }
      if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0) readFrom(c);
    }
  }
}

void SocketInputMethodServer::Impl::accept() {
  // A bounded batch, so a storm of connections cannot keep the loop from its clients.
  for (int i = 0; i < 64; ++i) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        if (!limitLogged) {
          log.write(std::string("新しい入力クライアントを受け付けられません (") + std::strerror(errno) +
                    "); 接続中のクライアントは使えます");
          limitLogged = true;
        }
        // The spare descriptor lets the waiting client hear "no" instead of hanging.
        if (spareFd >= 0) {
          close(spareFd);
          spareFd = -1;
          const int waiting = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
          if (waiting >= 0) refuse(waiting, "error\ttoo many open files");
          spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        acceptPausedUntil = std::chrono::steady_clock::now() + kAcceptBackoff;
      }
      return;
    }
    limitLogged = false;
    // Only the user who runs the server may type into it.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
      log.write("入力クライアントを拒否しました (別のユーザー uid " + std::to_string(peer.uid) + ")");
      refuse(fd, "error\tnot your server");
      continue;
    }
    std::lock_guard lock(mutex);
    const uint64_t id = nextId++;
    connections[id] = std::make_shared<Connection>(fd, id);
  }
}

void SocketInputMethodServer::Impl::refuse(int fd, const char* reason) {
  const std::string line = std::string(reason) + "\n";
  (void)!::send(fd, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close(fd);
}

void SocketInputMethodServer::Impl::readFrom(Connection& c) {
  std::lock_guard lock(c.mutex);
  if (!c.open || c.ended) return;
  // Lines read before come first; while they fill the inbox the rest stays in the socket.
  parseLocked(c);
  if (!c.open || (!c.awaiting && c.inbox.size() >= kInboxLimit)) return;
  char chunk[4096];
  // One chunk per turn: every client gets its turn at the socket.
  const ssize_t n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (n <= 0) {
    c.ended = true;
    c.answered.notify_all();
  } else {
    c.input.append(chunk, static_cast<size_t>(n));
  }
  parseLocked(c);
  if (c.open && !c.ended && c.input.size() > kMaxProtocolLine && c.input.find('\n') == std::string::npos) {
    cutOffLocked(c, "行が長すぎます");
  }
  finishLocked(c);
}

namespace {

bool isReply(std::string_view line) {
  const std::string_view verb = line.substr(0, line.find('\t'));
  return verb == "=" || verb == "=!";
}

}  // namespace

void SocketInputMethodServer::Impl::parseLocked(Connection& c) {
  size_t start = 0;
  c.unparsed = false;
  while (c.open) {
    const size_t nl = c.input.find('\n', start);
    if (nl == std::string::npos) break;
    const std::string_view line = std::string_view(c.input).substr(start, nl - start);
    const bool reply = isReply(line);
    if (!reply && c.inbox.size() >= kInboxLimit) {
      c.unparsed = true;
      break;
    }
    auto message = protocolFields(line);
    start = nl + 1;
    if (reply) {
      c.replies.push_back(std::move(message));
      c.answered.notify_all();
      continue;
    }
    c.inbox.push_back(std::move(message));
    if (!c.scheduled) {
      c.scheduled = true;
      postServe(c.id);
    }
  }
  c.input.erase(0, start);
  c.scanned = c.scanned > start ? c.scanned - start : 0;
  if (!c.unparsed || !c.awaiting) return;
  // The awaited reply may come after messages the inbox has no room for: it is taken out from
  // among them, and they keep their place.
  size_t at = std::max(c.scanned, c.input.find('\n') + 1);
  for (size_t nl; (nl = c.input.find('\n', at)) != std::string::npos;) {
    const std::string_view line = std::string_view(c.input).substr(at, nl - at);
    if (isReply(line)) {
      c.replies.push_back(protocolFields(line));
      c.answered.notify_all();
      c.input.erase(at, nl + 1 - at);
    } else {
      at = nl + 1;
    }
  }
  c.scanned = at;
  if (c.input.size() > kMaxUnread) cutOffLocked(c, "送られたメッセージが多すぎます");
}

void SocketInputMethodServer::Impl::flushLocked(Connection& c) {
  size_t sent = 0;
  while (c.open && sent < c.output.size()) {
    const ssize_t n = ::send(c.fd, c.output.data() + sent, c.output.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      c.open = false;  // the client is gone; the I/O thread sees it and drops it
      c.answered.notify_all();
    }
  }
  c.output.erase(0, sent);
}

void SocketInputMethodServer::Impl::cutOffLocked(Connection& c, const std::string& reason) {
  if (!c.open) return;
  log.write("入力クライアントを切断しました (" + reason + ")");
  c.open = false;
  c.output.clear();
  c.input.clear();
  c.unparsed = false;
  c.scanned = 0;
  c.inbox.clear();
  ::shutdown(c.fd, SHUT_RDWR);
  c.answered.notify_all();
  finishLocked(c);
  wake();
}

void SocketInputMethodServer::Impl::finishLocked(Connection& c) {
  // The client goes once what it sent before it left has been handled.
  if ((c.open && !c.ended) || c.scheduled || c.unparsed || c.dropPosted) return;
  c.dropPosted = true;
  queue.post([weak = self, id = c.id] {
    if (auto impl = weak.lock()) impl->drop(id);
  });
}

void SocketInputMethodServer::Impl::send(Connection& c, const std::vector<std::string>& message) {
  std::lock_guard lock(c.mutex);
  if (!c.open) return;
  const bool waiting = !c.output.empty();
  c.output += protocolLine(message);
  c.output += '\n';
  if (!waiting) flushLocked(c);
  if (c.output.size() > kMaxOutput) {
    cutOffLocked(c, "クライアントが読みません");
  } else if (!waiting && !c.output.empty()) {
    wake();  // the I/O thread writes the rest as the client reads
  }
}

std::optional<std::vector<std::string>> SocketInputMethodServer::Impl::call(Connection& c,
                                                                           const std::vector<std::string>& request) {
  send(c, request);
  std::unique_lock lock(c.mutex);
  if (!c.open || c.ended) return std::nullopt;
  c.awaiting = true;
  // The reply may sit behind messages the full inbox left unread; otherwise the I/O thread
  // already waits for it.
  if (!c.reading || c.unparsed) wake();
  const bool answered =
      c.answered.wait_for(lock, timeout, [&c] { return !c.replies.empty() || !c.open || c.ended; });
  c.awaiting = false;
  if (c.replies.empty()) {
    if (!answered) cutOffLocked(c, "問い合わせに答えません");
    return std::nullopt;
  }
  std::vector<std::string> reply = std::move(c.replies.front());
  c.replies.pop_front();
  if (reply.empty() || reply[0] != "=") return std::nullopt;
  reply.erase(reply.begin());
  return reply;
}

void SocketInputMethodServer::Impl::postServe(uint64_t id) {
  queue.post([weak = self, id] {
    if (auto impl = weak.lock()) impl->serve(id);
  });
}

void SocketInputMethodServer::Impl::serve(uint64_t id) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex);
    auto it = connections.find(id);
    if (it == connections.end()) return;
    connection = it->second;
  }
  std::vector<std::string> message;
  bool resumeReading = false;
  {
    std::lock_guard lock(connection->mutex);
    if (connection->inbox.empty()) {
      connection->scheduled = false;
      finishLocked(*connection);
      return;
    }
    message = std::move(connection->inbox.front());
    connection->inbox.pop_front();
    resumeReading = connection->inbox.size() == kInboxLimit / 2;
  }
  if (resumeReading) wake();
  dispatch(connection, message);
  std::lock_guard lock(connection->mutex);
  if (!connection->inbox.empty()) {
    // Behind every other client's waiting message: one flooding client cannot starve the rest.
    postServe(id);
    return;
  }
  connection->scheduled = false;
  finishLocked(*connection);
}

void SocketInputMethodServer::Impl::dispatch(const std::shared_ptr<Connection>& connection,
                                             const std::vector<std::string>& message) {
  const std::string& verb = message[0];
  current = connection;
  struct Reset {
    Impl& impl;
    ~Reset() {
      impl.current.reset();
      impl.eventType = EventType::none;
    }
  } reset{*this};

  if (verb == "hello") {
    if (connection->controller) return;
    if (message.size() > 1 && !message[1].empty()) connection->applicationId = message[1];
    connection->client = std::make_unique<RemoteClient>(*this, *connection);
    send(*connection, {"welcome", owner.connectionName()});
    connection->controller = factory(owner, connection->client.get());
    if (connection->controller) connection->controller->activateServer(connection->client.get());
    send(*connection, {"done", "0"});
    return;
  }
  InputMethodController* controller = connection->controller.get();
  TextInputClient* client = connection->client.get();
  if (!controller) {
    send(*connection, {"error", "hello first"});
    std::lock_guard lock(connection->mutex);
    flushLocked(*connection);
    cutOffLocked(*connection, "hello がありません");
    return;
  }
  // Secure input follows the client being served, as it follows the focused field.
  secureInput().setEnabled(connection->secure);
  bool handled = false;
  if (verb == "purpose" && message.size() > 1) {
    connection->secure = message[1] == "password";
    secureInput().setEnabled(connection->secure);
  } else if (verb == "key") {
    eventType = EventType::keyDown;
    InputEvent event{EventType::keyDown, keyFrom(message)};
    handled = controller->handleEvent(&event, client);
  } else if (verb == "activate") {
    controller->activateServer(client);
  } else if (verb == "deactivate") {
    controller->deactivateServer(client);
  } else if (verb == "commit") {
    controller->commitComposition(client);
  } else if (verb == "pick" && message.size() > 1) {
    eventType = EventType::leftMouseUp;
    const std::u16string candidate = utf8ToUtf16(message[1]);
    const auto row = message.size() > 2 ? protocolInteger(message[2]) : std::nullopt;
    const bool rowFits = row && *row >= 0 && *row <= std::numeric_limits<int>::max();
    for (RemoteCandidatePanel* panel : panels) {
      panel->clicked(*connection, candidate, rowFits ? std::optional<int>(static_cast<int>(*row)) : std::nullopt);
    }
    if (rowFits) {
      controller->candidateSelected(candidate, static_cast<int>(*row));
    } else {
      controller->candidateSelected(candidate);
    }
  } else if (verb == "menu") {
    for (const MenuItem& item : controller->menu().items) {
      send(*connection, item.separator ? std::vector<std::string>{"item", "-", ""}
                                       : std::vector<std::string>{"item", item.title, item.action});
    }
  } else if (verb == "action" && message.size() > 1) {
    controller->performMenuAction(message[1]);
  }
  send(*connection, {"done", handled ? "1" : "0"});
}

void SocketInputMethodServer::Impl::drop(uint64_t id) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex);
    auto it = connections.find(id);
    if (it == connections.end()) return;
    connection = it->second;
    connections.erase(it);
  }
  deactivate(connection);
  connection->controller.reset();
}

void SocketInputMethodServer::Impl::deactivate(const std::shared_ptr<Connection>& connection) {
  if (!connection->controller) return;
  current = connection;
  connection->controller->deactivateServer(connection->client.get());
  current.reset();
}

void SocketInputMethodServer::Impl::deactivateAll() {
  std::map<uint64_t, std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex);
    all = connections;
  }
  // Each client's composition is committed and the learning it caused saved, as when the
  // client leaves; the I/O thread still runs, so the clients' answers arrive.
  for (auto& [id, connection] : all) deactivate(connection);
}

void SocketInputMethodServer::Impl::closeAll() {
  if (io.joinable()) {
    deactivateAll();
    stopping = true;
    wake();
    io.join();
  }
  std::map<uint64_t, std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex);
    all.swap(connections);
  }
  for (auto& [id, connection] : all) {
    {
      std::lock_guard lock(connection->mutex);
      flushLocked(*connection);
      connection->open = false;
      ::shutdown(connection->fd, SHUT_RDWR);
    }
    connection->controller.reset();
  }
  if (listenFd >= 0) {
    close(listenFd);
    unlink(path.c_str());
  }
  for (int fd : {wakePipe[0], wakePipe[1], spareFd, lockFd}) {
    if (fd >= 0) close(fd);
  }
}

SocketInputMethodServer::SocketInputMethodServer(std::string connectionName, std::string bundleIdentifier)
    : InputMethodServer(std::move(connectionName), std::move(bundleIdentifier)) {}

std::unique_ptr<SocketInputMethodServer> SocketInputMethodServer::start(const std::string& connectionName,
                                                                        const std::string& bundleIdentifier,
                                                                        ControllerFactory factory,
                                                                        TaskQueue& mainQueue, SystemLog& log,
                                                                        Options options) {
  std::string reason;
  std::string folder = options.folder;
  if (folder.empty()) {
    auto found = runtimeFolder(&reason);
    if (!found) {
      log.write("入力サーバーのフォルダを使えません: " + reason);
      return nullptr;
    }
    folder = *found;
  }
  auto path = platform::socketPath(folder, connectionName);
  if (!path) {
    log.write("接続名をソケット名にできません: " + connectionName);
    return nullptr;
  }
  std::unique_ptr<SocketInputMethodServer> server(new SocketInputMethodServer(connectionName, bundleIdentifier));
  auto impl = std::make_shared<Impl>(*server, mainQueue, log);
  impl->self = impl;
  impl->factory = std::move(factory);
  impl->timeout = options.replyTimeout;
  impl->path = *path;
  impl->lockPath = *path + ".lock";
  // Clients draw in a terminal; they report caret rectangles on one nominal screen.
  impl->windows = std::make_unique<NominalWindowSystem>(
      Size{1440, 900}, [raw = impl.get()] { return std::make_unique<RemoteSuggestionPanel>(*raw); });
  server->impl_ = impl;

  // The lock says who serves the name: a second server finds it held and stops here, while
  // a socket left behind by a crashed server is simply replaced.
  impl->lockFd = open(impl->lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (impl->lockFd < 0) {
    // A missing or read-only folder is not another server.
    log.write("入力サーバーのフォルダを使えません: " + impl->lockPath + ": " + std::strerror(errno));
    return nullptr;
  }
  if (flock(impl->lockFd, LOCK_EX | LOCK_NB) != 0) {
    log.write("接続名 " + connectionName + " はすでに別の入力サーバーが使っています");
    return nullptr;
  }
  // The socket gets its name only once it listens: a client that finds the name is never
  // refused. It is bound under a name no connection name can have (a leading dot), then renamed
  // over the name, which also replaces a socket a crashed server left. Only when that name
  // would not fit is the socket bound under its own name.
  std::string bindPath = folder + "/." + connectionName;
  if (bindPath.size() >= sizeof(sockaddr_un::sun_path)) {
    bindPath = impl->path;
    unlink(impl->path.c_str());
  }
  unlink(bindPath.c_str());  // left by a server that crashed while starting
  impl->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, bindPath.c_str(), sizeof address.sun_path - 1);
  const mode_t mask = umask(0177);  // the socket is born owner-only
  const bool bound =
      impl->listenFd >= 0 && bind(impl->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  if (pipe2(impl->wakePipe, O_CLOEXEC | O_NONBLOCK) != 0 || !bound || chmod(bindPath.c_str(), 0600) != 0 ||
      listen(impl->listenFd, 16) != 0 ||
      (bindPath != impl->path && rename(bindPath.c_str(), impl->path.c_str()) != 0)) {
    log.write("入力サーバーのソケットを作れません: " + impl->path + ": " + std::strerror(errno));
    // Nothing is left under either name: the name may still be another server's to take.
    if (bound) unlink(bindPath.c_str());
    if (impl->listenFd >= 0) {
      close(impl->listenFd);
      impl->listenFd = -1;
    }
    return nullptr;
  }
  impl->spareFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  impl->io = std::thread([raw = impl.get()] { raw->ioLoop(); });
  return server;
}

SocketInputMethodServer::~SocketInputMethodServer() {
  if (impl_) impl_->closeAll();
}

std::unique_ptr<CandidatePanel> SocketInputMethodServer::makeCandidatePanel(int) {
  return std::make_unique<RemoteCandidatePanel>(impl_);
}

WindowSystem& SocketInputMethodServer::windowSystem() { return *impl_->windows; }
EventType SocketInputMethodServer::currentEventType() const { return impl_->eventType; }
const std::string& SocketInputMethodServer::socketPath() const { return impl_->path; }

size_t SocketInputMethodServer::clientCount() const {
  std::lock_guard lock(impl_->mutex);
  size_t count = 0;
  for (const auto& [id, connection] : impl_->connections) count += connection->controller ? 1 : 0;
  return count;
}

}  // namespace platform
