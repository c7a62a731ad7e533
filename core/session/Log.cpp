#include "core/session/Log.h"

#include <fmt/format.h>
#include <time.h>

#include <array>
#include <atomic>
#include <mutex>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

struct State {
  std::mutex gate;
  std::array<LogEntry, Log::Capacity> ring;
  int next = 0;
  int count = 0;
  std::atomic<int64_t> version{0};
  std::atomic<bool> recordText{false};
};

State& Global() {
  static State state;
  return state;
}

}  // namespace

std::string LogEntry::ToString() const {
  using namespace std::chrono;
  const auto t = system_clock::to_time_t(Time);
  const auto ms = duration_cast<milliseconds>(Time.time_since_epoch()).count() % 1000;
  struct tm local {};
  localtime_r(&t, &local);
  static constexpr const char* kNames[] = {"Info", "Decision", "Warn", "Error"};
  const auto level = static_cast<int>(Level);
  return fmt::format("{:02}:{:02}:{:02}.{:03} [{}] {}", local.tm_hour, local.tm_min, local.tm_sec,
                     static_cast<int>(ms < 0 ? ms + 1000 : ms), level >= 0 && level < 4 ? kNames[level] : "Info",
                     Message);
}

void Log::Write(LogLevel level, std::string_view message) {
  LogEntry entry{std::chrono::system_clock::now(), level, std::string(message)};
  auto& s = Global();
  {
    std::lock_guard lock(s.gate);
    s.ring[static_cast<size_t>(s.next)] = std::move(entry);
    s.next = (s.next + 1) % Capacity;
    if (s.count < Capacity) ++s.count;
  }
  s.version.fetch_add(1);
}

void Log::Write(LogLevel level, std::u16string_view message) { Write(level, std::string_view(ToUtf8(message))); }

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

// File output arrives with the log's file queue; until then entries stay in memory only.
void Log::SetFileOutput(std::optional<std::filesystem::path>) {}
void Log::FlushFile() {}

}  // namespace vastrel
