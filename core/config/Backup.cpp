/*
 * Packs files of a data folder into one JSON document, with their contents in Base64, and reads
 * such a document back. Create collects names from TargetFiles and encodes each file. Inspect and
 * Restore share ParseDocument and Files, which turn a wrong shape into BackupError, but Inspect
 * leaves the contents undecoded. Restore filters names through IsRestorableName before it touches
 * the disk, and copies an existing file aside before replacing it.
 */
#include "core/config/Backup.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <time.h>

#include <algorithm>

#include "core/config/ConfigText.h"
#include "core/support/FileIo.h"
#include "core/support/JsonWriter.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // char may be signed; without the casts a byte above 0x7F would spill its sign into the other
    // two.
    const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits and = marks them: the single byte 0x4D gives the values
    // 19 and 16, so TQ==.
    uint32_t n = uint8_t(bytes[i]) << 16;
    if (rest == 2) n |= uint8_t(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// Standard alphabet with padding; white space between groups is tolerated.
std::optional<std::string> Base64Decode(std::string_view text) {
  std::string clean;
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
  }
  // Empty text passes as well and decodes to no bytes, which is how an empty file comes back.
  if (clean.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(clean.size() / 4 * 3);
  for (size_t i = 0; i < clean.size(); i += 4) {
    uint32_t n = 0;
    int pad = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = clean[i + j];
      uint32_t v = 0;
      if (c == '=') {
        // Padding may fill just the last two places of the final group; the check on pad below
        // refuses a letter after it.
        if (i + 4 != clean.size() || j < 2) return std::nullopt;
        ++pad;
      } else {
        if (pad > 0) return std::nullopt;
        const size_t pos = kAlphabet.find(c);
        if (pos == std::string_view::npos) return std::nullopt;
        v = static_cast<uint32_t>(pos);
      }
      // Padding adds six zero bits, so the real bytes keep their places: TQ== gives 0x4D0000, and
      // with two pads just the top byte is written.
      n = (n << 6) | v;
    }
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

// The message that this is no backup covers a non-object and a missing or foreign format; broken
// JSON and a format of another type get their own text.
Json ParseDocument(std::string_view content) {
  Json doc;
  try {
    doc = Json::parse(content);
  } catch (const nlohmann::json::exception& e) {
    throw BackupError(e.what());
  }
  auto format = doc.is_object() ? doc.find("format") : doc.end();
  if (!doc.is_object() || format == doc.end()) throw BackupError(std::string(Backup::NotABackupMessage));
  if (!format->is_string()) throw BackupError("\"format\" is not a string");
  if (format->get_ref<const std::string&>() != Backup::Format) throw BackupError(std::string(Backup::NotABackupMessage));
  return doc;
}

// The result points into doc, so doc has to outlive it.
const Json& Files(const Json& doc) {
  auto files = doc.find("files");
  if (files == doc.end() || !files->is_object()) throw BackupError("\"files\" is missing or not an object");
  return *files;
}

std::string TextMember(const Json& doc, const char* key) {
  auto it = doc.find(key);
  if (it == doc.end()) throw BackupError(fmt::format("\"{}\" is missing", key));
  // Create writes null for app when no version is given; it reads back as empty text.
  if (it->is_null()) return {};
  if (!it->is_string()) throw BackupError(fmt::format("\"{}\" is not a string", key));
  return it->get<std::string>();
}

bool IsReservedDeviceName(std::u16string_view stem) {
  // Windows reserves these names whatever the extension, so the part before the first dot counts:
  // con.old is refused, and so is com1, but com10 has five characters and passes.
  const std::u16string_view head = stem.substr(0, stem.find(u'.'));
  for (std::u16string_view name : {u"con", u"prn", u"aux", u"nul"}) {
    if (EqualsIgnoreCase(head, name)) return true;
  }
  if (head.size() == 4 && IsAsciiDigit(head[3])) {
    for (std::u16string_view name : {u"com", u"lpt"}) {
      if (EqualsIgnoreCase(head.substr(0, 3), name)) return true;
    }
  }
  return false;
}

bool IsPermitted(char16_t c) {
  if (c < 0x20) return false;
  // Both slashes are refused, which keeps a dictionary name from adding a folder level.
  return std::u16string_view(u"\\/:*?\"<>|").find(c) == std::u16string_view::npos;
}

fs::path WithoutTrailingSeparators(fs::path p) {
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return fs::path(s);
}

}  // namespace

std::vector<std::string> Backup::TargetFiles(const fs::path& dataDirectory) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto name : RootFiles) {
    if (fs::is_regular_file(dataDirectory / name, ec)) names.emplace_back(name);
  }
  const fs::path dictionaries = dataDirectory / "dictionaries";
  if (fs::is_directory(dictionaries, ec)) {
    std::vector<std::string> lists;
    for (const auto& entry : fs::directory_iterator(dictionaries, ec)) {
      const std::string file = entry.path().filename().string();
      if (entry.is_regular_file(ec) && file.size() > 4 && file.ends_with(".txt")) lists.push_back(file);
    }
    // Directory order is unspecified; sorting gives the same order for the same files.
    std::sort(lists.begin(), lists.end());
    for (const auto& file : lists) names.push_back("dictionaries/" + file);
  }
  return names;
}

Backup::Created Backup::Create(const fs::path& dataDirectory, std::optional<std::string_view> appVersion,
                               std::chrono::system_clock::time_point now) {
  Json doc = Json::object();
  doc["format"] = std::string(Format);
  doc["version"] = FormatVersion;
  doc["app"] = appVersion ? Json(std::string(*appVersion)) : Json(nullptr);
  const time_t t = std::chrono::system_clock::to_time_t(now);
  struct tm local {};
  // Local time, with no offset in the text. tm counts years from 1900 and months from 0, hence the
  // additions.
  localtime_r(&t, &local);
  doc["created"] = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                               local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  Json files = Json::object();
  int count = 0;
  for (const auto& name : TargetFiles(dataDirectory)) {
    std::string error;
    auto bytes = ReadFileBytes(dataDirectory / name, &error);
    // One unreadable file stops the whole backup, so no document is returned with a gap.
    if (!bytes) throw BackupError(error);
    files[name] = Base64Encode(*bytes);
    ++count;
  }
  doc["files"] = std::move(files);
  return {WriteJson(doc), count};
}

BackupContents Backup::Inspect(std::string_view content) {
  const Json doc = ParseDocument(content);
  BackupContents contents;
  contents.Created = TextMember(doc, "created");
  contents.App = TextMember(doc, "app");
  const Json& files = Files(doc);
  for (auto it = files.begin(); it != files.end(); ++it) contents.Names.push_back(it.key());
  return contents;
}

bool Backup::IsRestorableName(std::string_view name) {
  if (std::find(RootFiles.begin(), RootFiles.end(), name) != RootFiles.end()) return true;
  constexpr std::string_view kPrefix = "dictionaries/";
  if (!name.starts_with(kPrefix)) return false;
  const std::u16string rest = ToUtf16(name.substr(kPrefix.size()));
  // Five units is one character plus .txt, so the stem is not empty when front is called below.
  // Lengths here are in UTF-16 units.
  if (rest.size() < 5 || !std::u16string_view(rest).ends_with(u".txt")) return false;
  const std::u16string_view stem = std::u16string_view(rest).substr(0, rest.size() - 4);
  if (stem.size() > 100 || !std::all_of(stem.begin(), stem.end(), IsPermitted)) return false;
  if (stem.front() == u'.') return false;
  return !IsReservedDeviceName(stem);
}

int Backup::Restore(std::string_view content, const fs::path& dataDirectory) {
  const Json doc = ParseDocument(content);
  const Json& files = Files(doc);
  const fs::path base = WithoutTrailingSeparators(fs::absolute(dataDirectory).lexically_normal());
  // The closing slash keeps a neighbour apart: /data2/x does not begin with /data/.
  const std::u16string root = ToUtf16(base.string() == "/" ? "/" : base.string() + "/");
  int count = 0;
  for (auto it = files.begin(); it != files.end(); ++it) {
    if (!IsRestorableName(it.key())) continue;
    const fs::path target = (base / it.key()).lexically_normal();
    const std::u16string targetText = ToUtf16(target.string());
    if (targetText.size() < root.size() || !EqualsIgnoreCase(std::u16string_view(targetText).substr(0, root.size()), root))
      continue;
    std::string bytes;
    // A null entry becomes an empty file. Decoding is finished before this file's target is
    // touched.
    if (!it->is_null()) {
      if (!it->is_string()) throw BackupError(fmt::format("{}: the content is not a string", it.key()));
      auto decoded = Base64Decode(it->get_ref<const std::string&>());
      if (!decoded) throw BackupError(fmt::format("{}: the content is not valid Base64", it.key()));
      bytes = std::move(*decoded);
    }
    fs::create_directories(target.parent_path());
    std::error_code ec;
    if (fs::exists(target, ec)) {
      // The copy of an earlier restore is overwritten, so it holds the file as it was just before
      // this one.
      fs::copy_file(target, WithSuffix(target, ".before-restore"), fs::copy_options::overwrite_existing);
    }
    std::string error;
    if (!WriteFileAtomic(target, bytes, &error)) throw BackupError(error);
    ++count;
  }
  return count;
}

}  // namespace vastrel
