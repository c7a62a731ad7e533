#include "core/learning/StoreFile.h"

#include <stdexcept>

#include "core/learning/Timestamp.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view expected) {
  throw std::runtime_error(std::string(what) + " は " + std::string(expected) + " ではありません");
}

}  // namespace

bool StoreFile::Load(const std::filesystem::path& path, std::string_view warning,
                     const std::function<void(const nlohmann::ordered_json&)>& take, LoadMode mode) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  std::string message;
  try {
    std::string error;
    auto bytes = ReadFileBytes(path, &error);
    if (!bytes) throw std::runtime_error(error);
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    take(nlohmann::ordered_json::parse(text));
    return true;
  } catch (const std::exception& e) {
    message = e.what();
  }
  Log::Warn(std::string(warning) + message);
  if (mode == LoadMode::ReadOnly) return false;
  std::string asideError;
  if (!SetAside(path, &asideError)) Log::Warn(std::string(warning) + asideError);
  return false;
}

bool StoreFile::Save(const std::filesystem::path& path, std::string_view bytes, std::string_view warning) {
  std::string error;
  if (WriteFileAtomic(path, bytes, &error)) return true;
  Log::Warn(std::string(warning) + error);
  return false;
}

std::u16string StoreFile::String(const nlohmann::ordered_json& value, std::string_view what) {
  if (!value.is_string()) Fail(what, "文字列");
  return ToUtf16(value.get_ref<const std::string&>());
}

std::optional<std::u16string> StoreFile::NullableString(const nlohmann::ordered_json& value, std::string_view what) {
  if (value.is_null()) return std::nullopt;
  return String(value, what);
}

int32_t StoreFile::Int32(const nlohmann::ordered_json& value, std::string_view what) {
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > INT32_MAX) Fail(what, "32 ビットの整数");
    return static_cast<int32_t>(v);
  }
  if (!value.is_number_integer()) Fail(what, "整数");
  const auto v = value.get<int64_t>();
  if (v < INT32_MIN || v > INT32_MAX) Fail(what, "32 ビットの整数");
  return static_cast<int32_t>(v);
}

bool StoreFile::Bool(const nlohmann::ordered_json& value, std::string_view what) {
  if (!value.is_boolean()) Fail(what, "真偽値");
  return value.get<bool>();
}

int64_t StoreFile::Time(const nlohmann::ordered_json& value, std::string_view what) {
  if (!value.is_string()) Fail(what, "日時の文字列");
  auto t = Timestamp::ParseIso(value.get_ref<const std::string&>());
  if (!t) Fail(what, "日時");
  return t->Ticks;
}

const nlohmann::ordered_json& StoreFile::Object(const nlohmann::ordered_json& value, std::string_view what) {
  if (!value.is_object()) Fail(what, "オブジェクト");
  return value;
}

}  // namespace vastrel
