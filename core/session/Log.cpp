#include "core/session/Log.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <stop_token>
#include <mutex>
#include <thread>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Many writers push, a flush takes everything at once: a lock-free stack whose batches are
// reversed back into the order they were written.
class EntryQueue {
 public:
  void Push(LogEntry entry) {
    auto* node = new Node{std::move(entry), head_.load(std::memory_order_relaxed)};
    while (!head_.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
    }
  }

  std::vector<LogEntry> TakeAll() {
    Node* node = head_.exchange(nullptr, std::memory_order_acquire);
    std::vector<LogEntry> out;
    while (node != nullptr) {
      out.push_back(std::move(node->entry));
      Node* next = node->next;
      delete node;
      node = next;
    }
    return {std::make_move_iterator(out.rbegin()), std::make_move_iterator(out.rend())};
  }

  bool Empty() const { return head_.load(std::memory_order_acquire) == nullptr; }

 private:
  struct Node {
    LogEntry entry;
    Node* next;
  };
  std::atomic<Node*> head_{nullptr};
};

struct State {
  std::mutex gate;  // the ring and its counters
  std::array<LogEntry, Log::Capacity> ring;
  int next = 0;
  int count = 0;
  std::atomic<int64_t> version{0};
  std::atomic<bool> recordText{false};

  EntryQueue queue;
  std::atomic<bool> fileOn{false};
  std::mutex pathGate;  // the path is read by the flusher while the settings thread may switch it
  std::optional<std::filesystem::path> path;
  std::mutex flushGate;  // one flush at a time

  std::mutex timerGate;  // starting and stopping the flusher thread
  std::jthread timer;    // each flusher has its own stop token, so a restart never revives an old one
  bool periodic = true;
  std::mutex waitGate;
  std::condition_variable_any wake;
};

State& Global() {
  // Never destroyed: threads and late static destructors may still log during exit.
  static auto* state = new State;
  return *state;
}

void TimerLoop(std::stop_token stop, State* s) {
  std::unique_lock lock(s->waitGate);
  while (true) {
    s->wake.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
    if (stop.stop_requested()) return;
    lock.unlock();
    Log::FlushFile();
    lock.lock();
  }
}

// Under timerGate.
void StartTimer(State& s) {
  if (s.timer.joinable() || !s.periodic) return;
  s.timer = std::jthread(TimerLoop, &s);
}

// The thread is stopped and joined outside timerGate.
void StopTimer(State& s) {
  std::jthread thread;
  {
    std::lock_guard lock(s.timerGate);
    thread = std::move(s.timer);
  }
  if (thread.joinable() && thread.get_id() == std::this_thread::get_id()) thread.detach();
}

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

void AppendToFile(const std::filesystem::path& path, const std::string& text) {
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && st.st_size > Log::RotateBytes) {
    const std::string old = path.string() + ".old";
    ::rename(path.c_str(), old.c_str());
  }
  // Owner-only: with typed-text logging on, the file holds what the user typed.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // A log left readable by others (by an older version, say) is narrowed to its owner too.
  struct stat opened {};
  if (::fstat(fd, &opened) == 0 && (opened.st_mode & 077) != 0 && opened.st_uid == ::geteuid()) {
    ::fchmod(fd, opened.st_mode & 0700);
  }
  WriteAll(fd, text);
  ::close(fd);
}

}  // namespace

std::string LogEntry::ToString() const {
  using namespace std::chrono;
  const auto t = system_clock::to_time_t(Time);
  auto ms = duration_cast<milliseconds>(Time.time_since_epoch()).count() % 1000;
  if (ms < 0) ms += 1000;
  struct tm local {};
  localtime_r(&t, &local);
  static constexpr const char* kNames[] = {"Info", "Decision", "Warn", "Error"};
  const auto level = static_cast<int>(Level);
  return fmt::format("{:02}:{:02}:{:02}.{:03} [{}] {}", local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(ms), level >= 0 && level < 4 ? kNames[level] : "Info", Message);
}

void Log::Write(LogLevel level, std::string_view message) {
  try {
    LogEntry entry{std::chrono::system_clock::now(), level, std::string(message)};
    auto& s = Global();
    const bool toFile = s.fileOn.load();
    std::optional<LogEntry> copy;
    if (toFile) copy = entry;
    {
      std::lock_guard lock(s.gate);
      s.ring[static_cast<size_t>(s.next)] = std::move(entry);
      s.next = (s.next + 1) % Capacity;
      if (s.count < Capacity) ++s.count;
    }
    s.version.fetch_add(1);
    if (copy) s.queue.Push(std::move(*copy));
  } catch (...) {
    // Logging never fails for its caller.
  }
}

void Log::Write(LogLevel level, std::u16string_view message) {
  try {
    Write(level, std::string_view(ToUtf8(message)));
  } catch (...) {
  }
}

std::u16string Log::Text(std::u16string_view text) {
  if (RecordText()) return u"「" + std::u16string(text) + u"」";
  return u"(" + ToUtf16(std::to_string(text.size())) + u" 文字)";
}

std::string Log::TextUtf8(std::u16string_view text) { return ToUtf8(Text(text)); }

bool Log::RecordText() { return Global().recordText.load(); }
void Log::SetRecordText(bool on) { Global().recordText.store(on); }

std::vector<LogEntry> Log::Snapshot() {
  auto& s = Global();
  std::lock_guard lock(s.gate);
  std::vector<LogEntry> out;
  out.reserve(static_cast<size_t>(s.count));
  const int oldest = (s.next - s.count + Capacity) % Capacity;
  for (int i = 0; i < s.count; ++i) out.push_back(s.ring[static_cast<size_t>((oldest + i) % Capacity)]);
  return out;
}

int64_t Log::Version() { return Global().version.load(); }

void Log::SetFileOutput(std::optional<std::filesystem::path> path) {
  auto& s = Global();
  if (path) {
    {
      std::lock_guard lock(s.pathGate);
      s.path = std::move(path);
    }
    s.fileOn.store(true);
    std::lock_guard lock(s.timerGate);
    StartTimer(s);
    return;
  }
  // What is queued still goes to the old file.
  FlushFile();
  s.fileOn.store(false);
  {
    std::lock_guard lock(s.pathGate);
    s.path.reset();
  }
  StopTimer(s);
}

void Log::FlushFile() {
  try {
    auto& s = Global();
    std::lock_guard flush(s.flushGate);
    std::optional<std::filesystem::path> path;
    {
      std::lock_guard lock(s.pathGate);
      path = s.path;
    }
    if (s.queue.Empty()) return;
    std::string text;
    for (const auto& entry : s.queue.TakeAll()) {
      text += entry.ToString();
      text += '\n';
    }
    if (!path) return;
    AppendToFile(*path, text);
  } catch (...) {
    // A failed flush loses its batch; the next one starts afresh.
  }
}

void Log::SetPeriodicFlush(bool on) {
  auto& s = Global();
  {
    std::lock_guard lock(s.timerGate);
    s.periodic = on;
    if (on && s.fileOn.load()) StartTimer(s);
  }
  if (!on) StopTimer(s);
}

}  // namespace vastrel
