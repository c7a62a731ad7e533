/*
 * Reads word lists from the resources embedded in the program and, when a directory is given, from
 * a file of the same name there. Each ForEach reads and parses anew, handing over the packaged
 * words before the user's. A missing packaged list throws, a missing user file is passed over, and
 * an unreadable one is only logged.
 */
#include "core/composition/DictionarySource.h"

#include <stdexcept>

#include "core/composition/WordList.h"
#include "core/session/Log.h"
#include "core/support/FileIo.h"
#include "core/support/PackagedResources.h"
#include "core/support/Utf.h"

namespace vastrel {

std::optional<std::string_view> DictionarySource::EmbeddedBytes(std::string_view name) {
  std::string full = "Vastrel.dictionaries.";
  full.append(name);
  return platform::FindEmbeddedResource(PackagedResources(), full);
}

std::u16string DictionarySource::ReadEmbedded(std::string_view name) {
  auto bytes = EmbeddedBytes(name);
  if (!bytes) throw std::logic_error("組み込み辞書 " + std::string(name) + " が見つかりません。");
  return DecodeText(*bytes);
}

std::optional<std::u16string> DictionarySource::ReadUserFile(const std::filesystem::path& path) {
  std::error_code ec;
  // With an error code the check does not throw: a path whose status cannot be read counts as
  // absent.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  std::string error;
  auto bytes = ReadFileBytes(path, &error);
  if (!bytes) throw std::runtime_error(error);
  return DecodeText(*bytes);
}

// Nothing is read yet, so a missing packaged list throws only once ForEach or ToVector runs.
WordSource DictionarySource::Load(std::string name, std::optional<std::filesystem::path> userDirectory) {
  return WordSource(std::move(name), std::move(userDirectory));
}

void WordSource::ForEach(const std::function<void(std::u16string&&)>& sink) const {
  WordList::ParseWords(DictionarySource::ReadEmbedded(name_), sink);
  if (!userDirectory_) return;
  // One unreadable user list must not stop every session from starting: the packaged
  // words stand alone and the user hears of it in the log.
  try {
    if (auto text = DictionarySource::ReadUserFile(*userDirectory_ / name_)) WordList::ParseWords(*text, sink);
  } catch (const std::exception& e) {
    Log::Warn("ユーザー単語リスト " + name_ + " を読めません: " + e.what());
  }
}

// A word in both the packaged and the user's list comes out twice; nothing here removes
// duplicates.
std::vector<std::u16string> WordSource::ToVector() const {
  std::vector<std::u16string> out;
  ForEach([&](std::u16string&& w) { out.push_back(std::move(w)); });
  return out;
}

}  // namespace vastrel
