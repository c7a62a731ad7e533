/*
 * Reads the scalar values of a bundle's Info.plist into a map once, at construction, and answers
 * lookups from that map. The typed lookups go through the virtual infoValue, so a test's bundle
 * shares them, and they give nothing when the value has another type. The main bundle is located
 * from the path of the running program unless a substitute is set.
 */
#include "platform/Bundle.h"

#include <plist/plist.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {

std::optional<std::string> Bundle::stringValue(const std::string& key) const {
  auto value = infoValue(key);
  if (!value) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&*value)) return *s;
  return std::nullopt;
}

std::optional<bool> Bundle::boolValue(const std::string& key) const {
  auto value = infoValue(key);
  if (!value) return std::nullopt;
  if (auto* b = std::get_if<bool>(&*value)) return *b;
  return std::nullopt;
}

namespace {

std::optional<InfoValue> ScalarOf(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return InfoValue(b != 0);
    }
    case PLIST_UINT: {
      uint64_t u = 0;
      plist_get_uint_val(node, &u);
      return InfoValue(static_cast<int64_t>(u));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return InfoValue(d);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      if (s == nullptr) return std::nullopt;
      std::string out(s);
      // libplist allocates the string and leaves freeing it to the caller, hence the copy.
      std::free(s);
      return InfoValue(std::move(out));
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

FileBundle::FileBundle(std::string appPath) : appPath_(std::move(appPath)) {
  std::ifstream in(appPath_ + "/Contents/Info.plist", std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // plist_from_memory takes a 32-bit length, so a larger file is refused rather than cut short.
  if (bytes.empty() || bytes.size() > UINT32_MAX) return;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (root == nullptr) return;
  if (plist_get_node_type(root) == PLIST_DICT) {
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(root, it, &key, &value);
      if (key == nullptr) break;
      if (auto scalar = ScalarOf(value)) info_.emplace(key, std::move(*scalar));
      // The key is the caller's to free, while the value still belongs to root and goes with it.
      std::free(key);
    }
    std::free(it);
  }
  plist_free(root);
}

std::optional<InfoValue> FileBundle::infoValue(const std::string& key) const {
  auto it = info_.find(key);
  if (it == info_.end()) return std::nullopt;
  return it->second;
}

std::string runningBundlePath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // Three parents lead from the program to the bundle: /x/A.app/Contents/MacOS/a gives /x/A.app.
  return self.parent_path().parent_path().parent_path().string();
}

namespace {
std::atomic<const Bundle*> testBundle{nullptr};
}

const Bundle& mainBundle() {
  // The substitute is looked up on each call, so setting it back to null returns to the real
  // bundle, which is read only once.
  if (const auto* b = testBundle.load()) return *b;
  static const FileBundle bundle(runningBundlePath());
  return bundle;
}

void setMainBundleForTesting(const Bundle* bundle) { testBundle.store(bundle); }

}  // namespace platform
