/*
 * Adapts UserDictionary to the reading and word pairs the learning side takes. One class serves
 * the words of a dictionary held in memory; the other opens a dictionary by path for each call and
 * keeps nothing in between.
 */
#include "core/session/SessionUserDictionary.h"

namespace vastrel {

namespace {

std::vector<UserWordPair> Pairs(const std::vector<UserWord>& words) {
  std::vector<UserWordPair> out;
  out.reserve(words.size());
  for (const auto& w : words) out.push_back({w.Reading, w.Word});
  return out;
}

}  // namespace

std::vector<UserWordPair> UserDictionaryWords::OwnWords() const {
  return dictionary_ ? Pairs(dictionary_->Words()) : std::vector<UserWordPair>{};
}

std::vector<UserWordPair> UserDictionaryFiles::Words(const std::filesystem::path& file) {
  std::error_code ec;
  // The error-code overload does not throw; a file whose state cannot be read counts as missing.
  if (!std::filesystem::exists(file, ec)) return {};
  return Pairs(UserDictionary(file, false, std::nullopt).Words());
}

int UserDictionaryFiles::AddRange(const std::filesystem::path& file, std::span<const UserWordPair> words) {
  std::vector<UserWord> add;
  add.reserve(words.size());
  for (const auto& w : words) add.push_back({w.Reading, w.Word});
  // The dictionary saves itself when anything was added, keeping the file's other lines.
  UserDictionary dictionary(file, false, std::nullopt);
  return dictionary.AddRange(add);
}

}  // namespace vastrel
