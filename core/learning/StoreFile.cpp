/*
 * Loads and saves JSON stores so that a bad file ends in a logged warning and a false result. Load
 * runs Read, drops a byte-order mark, parses, and hands the tree to the caller's `take`; that
 * callback can use the typed accessors, since whatever they throw lands in Load's catch. A failed
 * read marks the FileHold, and the same hold has to be passed to Save for later writes to be
 * skipped.
 */
#include "core/learning/StoreFile.h"

#include <stdexcept>

#include "core/learning/Timestamp.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/LenientJson.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// `what` may be a member name of the file, that is a reading or a word the user typed.
[[noreturn]] void Fail(std::string_view what, std::string_view expected) {
  throw std::runtime_error(Log::TextUtf8(ToUtf16(what)) + " は " + std::string(expected) + " ではありません");
}

}  // namespace

// The flag is swapped atomically, so when several saves arrive together one logs and the others
// just return false.
bool FileHold::MaySave(const std::filesystem::path& path, std::string_view warning) const {
  if (!keptOff_) return true;
  if (!told_.exchange(true))
    Log::Warn(std::string(warning) + path.string() + " は読み込めなかったため上書きしません。変更はメモリーにだけ残ります");
  return false;
}

bool StoreFile::Load(const std::filesystem::path& path, std::string_view warning,
                     const std::function<void(const nlohmann::ordered_json&)>& take, LoadMode mode, FileHold* hold) {
  // Read needs a hold to mark. When the caller passes none, the mark goes into this local and ends
  // with the call.
  FileHold unused;
  auto bytes = Read(path, warning, hold ? *hold : unused);
  if (!bytes) return false;
  std::string message;
  try {
    std::string_view text = *bytes;
    // Parse passes its text on unchanged, so the mark is dropped here; error positions then count
    // from the byte after it.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Nothing is rolled back when `take` throws halfway, so a callback that must not leave half a
    // store should fill a local and commit it last.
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
  // Exactly at the limit is still fine: with a limit of 100, 100 entries stay silent and 101 warn.
  if (count <= limit || mode == LoadMode::ReadOnly) return;
  std::string error;
  const bool kept = KeepCopyOnce(path, ".trimmed", &error);
  Log::Warn(path.filename().string() + " は " + std::to_string(count) + " 件あり、上限の " + std::to_string(limit) +
            " 件を超えています。次に記録するときに古いものから削ります" +
            (kept ? "。元のファイルは " + WithSuffix(path, ".trimmed").filename().string() + " に残してあります"
                  : "。元のファイルを残せませんでした: " + error));
}

nlohmann::ordered_json StoreFile::Parse(std::string_view text) {
  std::string error;
  size_t position = 0;
  if (auto tree = ParseOrderedJsonStrict(text, &error, &position)) return std::move(*tree);
  // The library's message quotes the text around the error: the user's own words.
  if (Log::RecordText()) throw std::runtime_error(error);
  throw std::runtime_error("JSON の書式が正しくありません (" + std::to_string(position) + " バイト目)");
}

bool StoreFile::Save(const std::filesystem::path& path, std::string_view bytes, std::string_view warning,
                     const FileHold* hold) {
  // A null hold means no check at all. False covers both a skipped and a failed write, so callers
  // cannot tell them apart from the result.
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
  // Only a JSON null becomes nullopt; an empty string is returned as a present, empty value.
  if (value.is_null()) return std::nullopt;
  return String(value, what);
}

int32_t StoreFile::Int32(const nlohmann::ordered_json& value, std::string_view what) {
  // The unsigned case must come first, because is_number_integer() is true for unsigned values
  // too. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range check below.
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    if (v > INT32_MAX) Fail(what, "32 ビットの整数");
    return static_cast<int32_t>(v);
  }
  // A number with a fraction part is stored as floating point, so 5.0 is refused here although its
  // value is whole.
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

// Hands back the same reference, so the result lives only as long as the value passed in.
const nlohmann::ordered_json& StoreFile::Object(const nlohmann::ordered_json& value, std::string_view what) {
  if (!value.is_object()) Fail(what, "オブジェクト");
  return value;
}

}  // namespace vastrel
