#include "NorvantaIME/Runtime/SettingsNotice.h"

#include <filesystem>

namespace norvanta {

namespace {

std::optional<std::filesystem::file_time_type> modified(const std::filesystem::path& path) {
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return time;
}

}  // namespace

std::optional<std::string> loadSettingsNoticingSetAside(const NativeCore& core) {
  const auto data = core.dataDirectory();
  if (!data) return std::nullopt;
  const std::filesystem::path settings = std::filesystem::path(*data) / "config.json";
  const std::filesystem::path aside = settings.string() + ".broken";
  // A copy made aside now is new or newer than the one an earlier start left.
  const auto before = modified(aside);
  core.destroySession(core.createSession());
  const auto after = modified(aside);
  if (!after || after == before) return std::nullopt;
  return settings.string() + " を読み込めなかったため既定の設定で動いています (元のファイルは " + aside.string() +
         " に残しました)";
}

}  // namespace norvanta
