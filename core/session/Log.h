// The core's one process-wide diagnostic log: a ring of the last 1000 entries and,
// when file logging is on, "vastrel.log" appended once a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

enum class LogLevel : int32_t { Info = 0, Decision = 1, Warn = 2, Error = 3 };

struct LogEntry {
  std::chrono::system_clock::time_point Time;
  LogLevel Level = LogLevel::Info;
  std::string Message;  // UTF-8

  bool operator==(const LogEntry&) const = default;
  // "HH:mm:ss.fff [Level] message" in local time.
  std::string ToString() const;
};

class Log final {
 public:
  static constexpr int Capacity = 1000;

  Log() = delete;

  static void Write(LogLevel level, std::string_view message);
  static void Write(LogLevel level, std::u16string_view message);
  static void Info(std::string_view m) { Write(LogLevel::Info, m); }
  static void Decision(std::string_view m) { Write(LogLevel::Decision, m); }
  static void Warn(std::string_view m) { Write(LogLevel::Warn, m); }
  static void Error(std::string_view m) { Write(LogLevel::Error, m); }
  static void Info(std::u16string_view m) { Write(LogLevel::Info, m); }
  static void Decision(std::u16string_view m) { Write(LogLevel::Decision, m); }
  static void Warn(std::u16string_view m) { Write(LogLevel::Warn, m); }
  static void Error(std::u16string_view m) { Write(LogLevel::Error, m); }

  // Typed text inside a message: 「text」 when RecordText is on, else "(N 文字)"
  // with N in UTF-16 units, so typed text reaches the log only when the user allowed it.
  static std::u16string Text(std::u16string_view text);
  static std::string TextUtf8(std::u16string_view text);

  static bool RecordText();
  static void SetRecordText(bool on);

  static std::vector<LogEntry> Snapshot();
  static int64_t Version();

  // A path switches file output on (or moves it); nullopt flushes what is queued and switches it off.
  // While it is on, a worker thread appends the queued entries once a second.
  static void SetFileOutput(std::optional<std::filesystem::path> path);
  // Appends what is queued to the file, rotating it to ".old" first when it exceeds RotateBytes.
  // Failures are swallowed and lose the batch. One flush runs at a time, so lines keep their order.
  static void FlushFile();
  // The periodic flush (on by default); tests switch it off and call FlushFile themselves.
  static void SetPeriodicFlush(bool on);

  static constexpr int64_t RotateBytes = 5'242'880;
};

}  // namespace vastrel
