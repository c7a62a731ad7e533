/*
 * Builds and checks file URLs and hands them to a desktop program in a child process. Opening
 * checks the URL first, then spawns the program, and either waits for its exit status or leaves
 * the wait to a detached thread.
 */
#include "platform/Workspace.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace platform {

std::string fileURL(std::string_view absolutePath) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (const char ch : absolutePath) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(ch);
    } else {
      // Each byte is encoded by itself: a blank (0x20) becomes %20, and é in UTF-8 (C3 A9) becomes
      // %C3%A9.
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

bool isFileURL(std::string_view url) {
  // The third slash means an empty host followed by an absolute path.
  if (!url.starts_with("file:///")) return false;
  for (const char ch : url) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool DesktopWorkspace::open(const std::string& url, const std::optional<std::string>& application) {
  if (!isFileURL(url)) return false;
  // The URL begins with "file:", so no program can read it as an option.
  std::vector<std::string> arguments = {application.value_or(opener_), url};
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must stay alive and unchanged until
  // the spawn call returns.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, arguments[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  if (waitForExit_) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal counts as failed, like one with a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // Reaped in the background so no zombie stays; the opener's result is not ours to judge.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

Workspace& sharedWorkspace() {
  static DesktopWorkspace workspace;
  return workspace;
}

}  // namespace platform
