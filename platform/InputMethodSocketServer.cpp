#include "platform/InputMethodSocketServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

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

// One client process on the other end of a connection.
struct Connection {
  explicit Connection(int fd) : socket(fd) {}

  // A client call: writes the request and waits for its answer; nothing when the client
  // is gone or does not answer in time (it is then cut off).
  std::optional<std::vector<std::string>> call(const std::vector<std::string>& request,
                                                std::chrono::milliseconds timeout) {
    if (!alive.load() || !socket.writeLine(protocolLine(request))) return std::nullopt;
    std::unique_lock lock(mutex);
    if (!answered.wait_for(lock, timeout, [this] { return !replies.empty() || !alive.load(); })) {
      alive = false;
      socket.shutdown();
      return std::nullopt;
    }
    if (replies.empty()) return std::nullopt;
    std::vector<std::string> reply = std::move(replies.front());
    replies.pop_front();
    if (reply.empty() || reply[0] != "=") return std::nullopt;
    reply.erase(reply.begin());
    return reply;
  }
  void send(const std::vector<std::string>& message) {
    if (alive.load()) socket.writeLine(protocolLine(message));
  }

  LineSocket socket;
  std::atomic<bool> alive{true};
  std::mutex mutex;
  std::condition_variable answered;
  std::deque<std::vector<std::string>> replies;
  std::thread reader;
  // Main queue only from here on.
  std::optional<std::string> applicationId;
  // The client's field is a password field: nothing typed there may be looked at.
  bool secure = false;
  std::unique_ptr<TextInputClient> client;
  std::unique_ptr<InputMethodController> controller;
};

// The client's document, reached over its connection.
class RemoteClient final : public TextInputClient {
 public:
  RemoteClient(Connection& connection, std::chrono::milliseconds timeout)
      : connection_(connection), timeout_(timeout) {}
  std::optional<std::string> bundleIdentifier() const override { return connection_.applicationId; }
  TextRange selectedRange() const override { return range("?selected"); }
  TextRange markedRange() const override { return range("?marked"); }
  std::optional<std::u16string> substring(TextRange r) const override {
    if (!r.found()) return std::nullopt;
    auto reply = connection_.call({"?text", number(r.location), number(r.length)}, timeout_);
    if (!reply || reply->empty()) return std::nullopt;
    return utf8ToUtf16((*reply)[0]);
  }
  void insertText(const std::u16string& text, std::optional<TextRange> replacement) override {
    const TextRange r = replacement.value_or(TextRange{});
    connection_.send({"insert", utf16ToUtf8(text), location(r.location), number(r.length)});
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
    connection_.send({"mark", utf16ToUtf8(text.text), location(selection.location), number(selection.length),
                      location(r.location), number(r.length), runs});
  }
  std::optional<Rect> caretRect(int64_t index) const override {
    auto reply = connection_.call({"?rect", location(index)}, timeout_);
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
    auto reply = connection_.call({request}, timeout_);
    if (!reply || reply->size() < 2) return {};
    const auto length = protocolInteger((*reply)[1]);
    return {locationFrom((*reply)[0]), length && *length >= 0 ? *length : 0};
  }
  Connection& connection_;
  std::chrono::milliseconds timeout_;
};

struct SocketInputMethodServer::Impl {
  Impl(SocketInputMethodServer& owner, TaskQueue& queue, SystemLog& log) : owner(owner), queue(queue), log(log) {}

  void acceptLoop();
  void readLoop(uint64_t id, std::shared_ptr<Connection> connection);
  void dispatch(uint64_t id, const std::vector<std::string>& message);
  void drop(uint64_t id);
  void closeAll();

  SocketInputMethodServer& owner;
  TaskQueue& queue;
  SystemLog& log;
  ControllerFactory factory;
  std::chrono::milliseconds timeout{2000};
  std::string path;
  std::string lockPath;
  int listenFd = -1;
  int lockFd = -1;
  int wakePipe[2] = {-1, -1};
  std::thread acceptor;
  std::mutex mutex;
  std::map<uint64_t, std::shared_ptr<Connection>> connections;
  uint64_t nextId = 1;
  // The connection whose message the main queue is handling now, for the panels.
  Connection* current = nullptr;
  EventType eventType = EventType::none;
  std::weak_ptr<Impl> self;
  std::unique_ptr<WindowSystem> windows;
};

namespace {

// The shared candidate panel: its state goes to whichever client the controller is serving.
class RemoteCandidatePanel final : public CandidatePanel {
 public:
  explicit RemoteCandidatePanel(SocketInputMethodServer::Impl& server) : server_(server) {}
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
    if (server_.current) server_.current->send({"annotation", utf16ToUtf8(text)});
  }

 private:
  void publish() {
    if (!server_.current) return;
    std::vector<std::string> message = {"panel", visible_ ? "1" : "0", std::to_string(highlighted_)};
    for (const auto& c : candidates_) message.push_back(utf16ToUtf8(c));
    server_.current->send(message);
  }
  SocketInputMethodServer::Impl& server_;
  std::vector<std::u16string> candidates_;
  bool visible_ = false;
  int highlighted_ = 0;
};

class RemoteSuggestionPanel final : public SuggestionPanel {
 public:
  explicit RemoteSuggestionPanel(SocketInputMethodServer::Impl& server) : server_(server) {}
  void setContent(const std::u16string& label, Size) override { label_ = label; }
  void setFrameOrigin(double x, double y) override { x_ = x; y_ = y; }
  void orderFront() override {
    visible_ = true;
    if (server_.current) server_.current->send({"suggest", utf16ToUtf8(label_), decimal(x_), decimal(y_)});
  }
  void orderOut() override {
    if (!visible_) return;
    visible_ = false;
    if (server_.current) server_.current->send({"suggest"});
  }
  bool isVisible() const override { return visible_; }

 private:
  SocketInputMethodServer::Impl& server_;
  std::u16string label_;
  double x_ = 0, y_ = 0;
  bool visible_ = false;
};

// Clients draw in a terminal; they report caret rectangles on one nominal screen.
class RemoteWindowSystem final : public WindowSystem {
 public:
  explicit RemoteWindowSystem(SocketInputMethodServer::Impl& server) : server_(server) {}
  Size labelSize(const std::u16string& text, double points) const override {
    return {7.0 * static_cast<double>(text.size()) * points / 13.0, 16.0 * points / 13.0};
  }
  std::vector<Screen> screens() const override { return {screen()}; }
  std::optional<Screen> mainScreen() const override { return screen(); }
  std::unique_ptr<SuggestionPanel> makeSuggestionPanel(Size) override {
    return std::make_unique<RemoteSuggestionPanel>(server_);
  }

 private:
  static Screen screen() { return {{0, 0, 1440, 900}, {0, 0, 1440, 900}}; }
  SocketInputMethodServer::Impl& server_;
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

void SocketInputMethodServer::Impl::acceptLoop() {
  while (true) {
    pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Only the user who runs the server may type into it.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
      log.write("入力クライアントを拒否しました (別のユーザー uid " + std::to_string(peer.uid) + ")");
      LineSocket refused(fd);
      refused.writeLine("error\tnot your server");
      continue;
    }
    auto connection = std::make_shared<Connection>(fd);
    std::lock_guard lock(mutex);
    const uint64_t id = nextId++;
    connections[id] = connection;
    connection->reader = std::thread([this, id, connection] { readLoop(id, connection); });
  }
}

void SocketInputMethodServer::Impl::readLoop(uint64_t id, std::shared_ptr<Connection> connection) {
  while (auto line = connection->socket.readLine()) {
    auto message = protocolFields(*line);
    if (message[0] == "=" || message[0] == "=!") {
      std::lock_guard lock(connection->mutex);
      connection->replies.push_back(std::move(message));
      connection->answered.notify_all();
      continue;
    }
    queue.post([weak = self, id, message = std::move(message)] {
      if (auto impl = weak.lock()) impl->dispatch(id, message);
    });
  }
  {
    std::lock_guard lock(connection->mutex);
    connection->alive = false;
    connection->answered.notify_all();
  }
  queue.post([weak = self, id] {
    if (auto impl = weak.lock()) impl->drop(id);
  });
}

void SocketInputMethodServer::Impl::dispatch(uint64_t id, const std::vector<std::string>& message) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex);
    auto it = connections.find(id);
    if (it == connections.end()) return;
    connection = it->second;
  }
  const std::string& verb = message[0];
  current = connection.get();
  struct Reset {
    Impl& impl;
    ~Reset() {
      impl.current = nullptr;
      impl.eventType = EventType::none;
    }
  } reset{*this};

  if (verb == "hello") {
    if (connection->controller) return;
    if (message.size() > 1 && !message[1].empty()) connection->applicationId = message[1];
    connection->client = std::make_unique<RemoteClient>(*connection, timeout);
    connection->send({"welcome", owner.connectionName()});
    connection->controller = factory(owner, connection->client.get());
    if (connection->controller) connection->controller->activateServer(connection->client.get());
    connection->send({"done", "0"});
    return;
  }
  InputMethodController* controller = connection->controller.get();
  TextInputClient* client = connection->client.get();
  if (!controller) {
    connection->send({"error", "hello first"});
    connection->socket.shutdown();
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
    const auto row = message.size() > 2 ? protocolInteger(message[2]) : std::nullopt;
    if (row && *row >= 0 && *row <= std::numeric_limits<int>::max()) {
      controller->candidateSelected(utf8ToUtf16(message[1]), static_cast<int>(*row));
    } else {
      controller->candidateSelected(utf8ToUtf16(message[1]));
    }
  } else if (verb == "menu") {
    for (const MenuItem& item : controller->menu().items) {
      connection->send(item.separator ? std::vector<std::string>{"item", "-", ""}
                                      : std::vector<std::string>{"item", item.title, item.action});
    }
  } else if (verb == "action" && message.size() > 1) {
    controller->performMenuAction(message[1]);
  }
  connection->send({"done", handled ? "1" : "0"});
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
  if (connection->controller) {
    current = connection.get();
    connection->controller->deactivateServer(connection->client.get());
    current = nullptr;
  }
  connection->controller.reset();
  if (connection->reader.joinable()) connection->reader.join();
}

void SocketInputMethodServer::Impl::closeAll() {
  if (wakePipe[1] >= 0) {
    const char byte = 1;
    (void)!write(wakePipe[1], &byte, 1);
  }
  if (acceptor.joinable()) acceptor.join();
  std::map<uint64_t, std::shared_ptr<Connection>> all;
  {
    std::lock_guard lock(mutex);
    all.swap(connections);
  }
  for (auto& [id, connection] : all) {
    connection->alive = false;
    connection->socket.shutdown();
    if (connection->reader.joinable()) connection->reader.join();
    connection->controller.reset();
  }
  if (listenFd >= 0) {
    close(listenFd);
    unlink(path.c_str());
  }
  for (int fd : wakePipe) {
    if (fd >= 0) close(fd);
  }
  if (lockFd >= 0) close(lockFd);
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
  impl->windows = std::make_unique<RemoteWindowSystem>(*impl);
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
  unlink(impl->path.c_str());
  impl->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, impl->path.c_str(), sizeof address.sun_path - 1);
  const mode_t mask = umask(0177);  // the socket is born owner-only
  const bool bound =
      impl->listenFd >= 0 && bind(impl->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  if (!bound || chmod(impl->path.c_str(), 0600) != 0 || listen(impl->listenFd, 16) != 0 ||
      pipe2(impl->wakePipe, O_CLOEXEC) != 0) {
    log.write("入力サーバーのソケットを作れません: " + impl->path + ": " + std::strerror(errno));
    if (!bound && impl->listenFd >= 0) {
      close(impl->listenFd);
      impl->listenFd = -1;
    }
    return nullptr;
  }
  impl->acceptor = std::thread([raw = impl.get()] { raw->acceptLoop(); });
  return server;
}

SocketInputMethodServer::~SocketInputMethodServer() {
  if (impl_) impl_->closeAll();
}

std::unique_ptr<CandidatePanel> SocketInputMethodServer::makeCandidatePanel(int) {
  return std::make_unique<RemoteCandidatePanel>(*impl_);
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
