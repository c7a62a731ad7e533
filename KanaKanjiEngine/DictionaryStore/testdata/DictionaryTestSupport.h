// Helpers for the dictionary tests: a fresh temporary folder, file bytes, captured warnings.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"

namespace kanakanji::testing {

// Owns a folder that exists from construction to destruction, so files written below path() must
// not be needed after the object is gone.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    // The process id separates test processes running at once, and the counter separates objects
    // within one process.
    path_ = std::filesystem::temp_directory_path() /
            ("kanakanji-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process id can be reused, so leftovers of an earlier run are cleared first.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Through unsigned char, bytes from 0x80 up index digits correctly; a signed char could give a
  // negative index. The bytes 10 and 255 become "0A FF".
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Collects the warnings emitted while it lives.
class CapturedWarnings {
 public:
  CapturedWarnings() {
    // The sink captures this, so the object must stay at its address until the destructor puts the
    // previous sink back.
    previous_ = setDictionaryWarningSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~CapturedWarnings() { setDictionaryWarningSink(std::move(previous_)); }
  std::vector<std::string> lines;

 private:
  DictionaryWarningSink previous_;
};

}  // namespace kanakanji::testing
