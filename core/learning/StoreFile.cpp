#include "core/learning/StoreFile.h"

#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "core/learning/Timestamp.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Json = nlohmann::ordered_json;

// Builds an ordered tree in linear time: the ordered object type finds keys by a linear
// scan, so a parse that inserts through it is quadratic in the number of members. Members
// are appended directly; a repeated key (rare) keeps its first place and its last value.
class OrderedTreeBuilder {
 public:
  Json Root;

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool v) { return Add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Add(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Add(Json(v)); }
  bool string(std::string& v) { return Add(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return Add(Json(v)); }
  bool start_object(std::size_t) {
    Json* added = Insert(Json::object());
    stack_.push_back({added, {}});
    return true;
  }
  bool key(std::string& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    Json* added = Insert(Json::array());
    stack_.push_back({added, {}});
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
    // The library's message quotes the text around the error: the user's own words.
    if (Log::RecordText()) throw std::runtime_error(e.what());
    throw std::runtime_error("JSON の書式が正しくありません (" + std::to_string(position) + " バイト目)");
  }

 private:
  struct Level {
    Json* Value;
    std::unordered_map<std::string, size_t> Keys;
  };
  bool Add(Json&& v) {
    Insert(std::move(v));
    return true;
  }
  Json* Insert(Json&& v) {
    if (stack_.empty()) {
      Root = std::move(v);
      return &Root;
    }
    Level& top = stack_.back();
    if (top.Value->is_array()) {
      top.Value->push_back(std::move(v));
      return &top.Value->back();
    }
    auto& members = top.Value->get_ref<Json::object_t&>();
    if (auto it = top.Keys.find(key_); it != top.Keys.end()) {
      auto slot = members.begin() + static_cast<std::ptrdiff_t>(it->second);
      slot->second = std::move(v);
      return &slot->second;
    }
    top.Keys.emplace(key_, members.size());
    members.emplace_back(key_, std::move(v));
    return &members.back().second;
  }
  std::vector<Level> stack_;
  std::string key_;
};

// `what` may be a member name of the file, that is a reading or a word the user typed.
[[noreturn]] void Fail(std::string_view what, std::string_view expected) {
  throw std::runtime_error(Log::TextUtf8(ToUtf16(what)) + " は " + std::string(expected) + " ではありません");
}

}  // namespace

bool FileHold::MaySave(const std::filesystem::path& path, std::string_view warning) const {
  if (!keptOff_) return true;
  if (!told_.exchange(true))
    Log::Warn(std::string(warning) + path.string() + " は読み込めなかったため上書きしません。変更はメモリーにだけ残ります");
  return false;
}

bool StoreFile::Load(const std::filesystem::path& path, std::string_view warning,
                     const std::function<void(const nlohmann::ordered_json&)>& take, LoadMode mode, FileHold* hold) {
  FileHold unused;
  auto bytes = Read(path, warning, hold ? *hold : unused);
  if (!bytes) return false;
  std::string message;
  try {
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    take(StoreFile::Parse(text));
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

std::optional<std::string> StoreFile::Read(const std::filesystem::path& path, std::string_view warning,
                                           FileHold& hold) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::string error;
  auto bytes = ReadFileBytes(path, &error);
  if (!bytes) {
    // Nothing could be copied aside either: the store keeps off the file instead.
    Log::Warn(std::string(warning) + error);
    hold.KeepOff();
  }
  return bytes;
}

void StoreFile::NoteOverLimit(const std::filesystem::path& path, size_t count, size_t limit, LoadMode mode) {
  if (count <= limit || mode == LoadMode::ReadOnly) return;
  std::string error;
  const bool kept = KeepCopyOnce(path, ".trimmed", &error);
  Log::Warn(path.filename().string() + " は " + std::to_string(count) + " 件あり、上限の " + std::to_string(limit) +
            " 件を超えています。次に記録するときに古いものから削ります" +
            (kept ? "。元のファイルは " + WithSuffix(path, ".trimmed").filename().string() + " に残してあります"
                  : "。元のファイルを残せませんでした: " + error));
}

nlohmann::ordered_json StoreFile::Parse(std::string_view text) {
  OrderedTreeBuilder builder;
  if (!Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true, false))
    throw std::runtime_error("JSON ではありません");
  return std::move(builder.Root);
}

bool StoreFile::Save(const std::filesystem::path& path, std::string_view bytes, std::string_view warning,
                     const FileHold* hold) {
  if (hold && !hold->MaySave(path, warning)) return false;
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
