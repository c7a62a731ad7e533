#include "NorvantaIME/Runtime/SelfCheck.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "NorvantaIME/Runtime/InputChecks.h"
#include "NorvantaIME/Runtime/SelfTestMode.h"
#include "platform/SystemLog.h"

namespace norvanta {

bool wantsSelfCheck(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::string& a) { return a == "--self-test" || a == "--check-inputs"; });
}

int runSelfCheck(const std::vector<std::string>& arguments, const NativeCore& core, std::FILE* out) {
  const auto it = std::find(arguments.begin(), arguments.end(), "--check-inputs");
  if (it != arguments.end() && it + 1 != arguments.end()) return runInputChecks(*(it + 1), core, out);
  return runSelfTest(core, out);
}

TemporaryDataDirectory::TemporaryDataDirectory(std::string_view name) {
  std::error_code ec;
  const std::string leaf = std::string(name) + "-XXXXXX";
  std::string pattern = (std::filesystem::temp_directory_path(ec) / leaf).string();
  if (ec) pattern = "/tmp/" + leaf;
  if (mkdtemp(pattern.data()) == nullptr) {
    platform::systemLog().write("no temporary data folder: " + pattern);
    return;
  }
  path_ = pattern;
  setenv("VASTREL_DATA_DIR", path_.c_str(), 1);
}

TemporaryDataDirectory::~TemporaryDataDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace norvanta
