// The process-wide copy of one learning store: loaded on first use and, whenever the
// file's last-write time changed since it was last read, merged with a fresh copy.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace vastrel {

template <typename Store>
class SharedStore final {
 public:
  using Loader = std::function<std::unique_ptr<Store>(const std::filesystem::path&)>;

  explicit SharedStore(Loader load) : load_(std::move(load)) {}
  SharedStore(const SharedStore&) = delete;
  SharedStore& operator=(const SharedStore&) = delete;

  // The store for `path`, refreshed from the file when another writer changed it.
  Store& Get(const std::filesystem::path& path) {
    if (!store_) {
      store_ = load_(path);
    } else if (WriteTime(path) != written_) {
      auto fresh = load_(path);
      store_->MergeFrom(*fresh, true);
    }
    // Taken after the merge, so the store's own save is not seen as an outside change.
    written_ = WriteTime(path);
    return *store_;
  }

  Store* Current() { return store_.get(); }

  static std::optional<std::filesystem::file_time_type> WriteTime(const std::filesystem::path& path) {
    std::error_code ec;
    auto t = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
  }

 private:
  Loader load_;
  std::unique_ptr<Store> store_;
  std::optional<std::filesystem::file_time_type> written_;
};

}  // namespace vastrel
