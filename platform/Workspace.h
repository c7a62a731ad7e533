// Opening files and folders with the desktop's applications: the system workspace's stand-in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The application the desktop names for opening this file, or nothing when it names none.
  virtual std::optional<std::string> applicationForOpening(const std::string& fileURL) = 0;
  // A plain-text editor to fall back on, or nothing.
  virtual std::optional<std::string> plainTextEditor() = 0;
  // Opens a "file:" URL, with the given application or the desktop's choice. Anything that is
  // not a "file:" URL is refused (false), as is a program that cannot be started.
  virtual bool open(const std::string& fileURL, const std::optional<std::string>& application) = 0;
};

// "file://" and the absolute path, percent-encoded so that no blank or control character stays.
std::string fileURL(std::string_view absolutePath);
// Whether a text is a "file:" URL of an absolute path without blanks or control characters.
bool isFileURL(std::string_view url);

// Starts `opener` (xdg-open by default) or the named application with an argument vector,
// never through a shell. The desktop chooses the application itself, so none is named.
class DesktopWorkspace final : public Workspace {
 public:
  explicit DesktopWorkspace(std::string opener = "xdg-open", bool waitForExit = false)
      : opener_(std::move(opener)), waitForExit_(waitForExit) {}
  std::optional<std::string> applicationForOpening(const std::string&) override { return std::nullopt; }
  std::optional<std::string> plainTextEditor() override { return std::nullopt; }
  bool open(const std::string& fileURL, const std::optional<std::string>& application) override;

 private:
  std::string opener_;
  bool waitForExit_;
};

// The workspace of the process.
Workspace& sharedWorkspace();

// Records what would have been opened.
class FakeWorkspace final : public Workspace {
 public:
  struct Opened {
    std::string url;
    std::optional<std::string> application;
    bool operator==(const Opened&) const = default;
  };
  std::optional<std::string> applicationForOpening(const std::string&) override { return defaultApplication; }
  std::optional<std::string> plainTextEditor() override { return editor; }
  bool open(const std::string& url, const std::optional<std::string>& application) override {
    if (!isFileURL(url)) return false;
    opened.push_back({url, application});
    return true;
  }

  std::optional<std::string> defaultApplication;
  std::optional<std::string> editor;
  std::vector<Opened> opened;
};

}  // namespace platform
