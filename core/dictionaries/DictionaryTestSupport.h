// Test helpers of the dictionaries: fixture packaged lists, fresh folders, log capture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/dictionaries/DictionaryText.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/Utf.h"

namespace vastrel::testing {

inline std::filesystem::path TestData() {
  return std::filesystem::path(NORVANTA_SOURCE_DIR) / "core/dictionaries/testdata";
}

// The fixture lists stand in for the packaged ones, missing names fail as a missing resource does.
inline PackagedReader FixturePackaged(std::filesystem::path dir = TestData() / "packaged") {
  return [dir](std::string_view name) -> std::u16string {
    auto bytes = ReadFileBytes(dir / std::string(name));
    if (!bytes) throw std::logic_error("組み込み辞書 " + std::string(name) + " が見つかりません。");
    return DecodeText(*bytes);
  };
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("vastrel-dict-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void Write(const std::string& name, std::string_view bytes) const {
    auto p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Read(const std::string& name) const { return ReadFileBytes(path_ / name).value_or("<missing>"); }

 private:
  std::filesystem::path path_;
};

// The log entries written since construction.
class LogCapture {
 public:
  LogCapture() : version_(Log::Version()) {}
  std::vector<LogEntry> Entries() const {
    auto all = Log::Snapshot();
    // The ring keeps the last entries; take those added since construction.
    size_t added = static_cast<size_t>(Log::Version() - version_);
    if (added > all.size()) added = all.size();
    return {all.end() - static_cast<std::ptrdiff_t>(added), all.end()};
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const auto& e : Entries())
      if (e.Level == LogLevel::Warn) out.push_back(e.Message);
    return out;
  }

 private:
  int64_t version_;
};

}  // namespace vastrel::testing
