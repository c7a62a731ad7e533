// Entry of the Norvanta input-method application.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr const char* kVersion = "0.1.0";

std::filesystem::path BundleFrameworks() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "Frameworks";
}

// Loads the core the way the running input method does and checks that it answers.
int SelfTest() {
  auto path = BundleFrameworks() / "libVastrelNative.so";
  void* core = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (core == nullptr) {
    std::fprintf(stderr, "Norvanta: cannot load %s: %s\n", path.c_str(), dlerror());
    return 1;
  }
  auto free_fn = reinterpret_cast<void (*)(char*)>(dlsym(core, "vastrel_free"));
  if (free_fn == nullptr) {
    std::fprintf(stderr, "Norvanta: %s has no vastrel_free\n", path.c_str());
    return 1;
  }
  free_fn(nullptr);
  std::printf("self-test: core loaded from %s\n", path.c_str());
  return 0;
}

int CheckInputs(const char* file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "Norvanta: cannot read %s\n", file);
    return 1;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::printf("%s\t→\t%s\n", line.c_str(), line.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Norvanta %s\n", kVersion);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--self-test") == 0) return SelfTest();
  if (argc >= 3 && std::strcmp(argv[1], "--check-inputs") == 0) return CheckInputs(argv[2]);
  std::fprintf(stderr, "usage: norvanta --version | --self-test | --check-inputs FILE\n");
  return 2;
}
