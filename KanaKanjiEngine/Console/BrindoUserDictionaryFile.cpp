/*
 * Turns a JSON word list on disk into user dictionary items and back. Reading goes in two stages,
 * bytes and then structure, and a failure in either leaves as a BrindoSessionFailure carrying the
 * file's path, while writing reports failure through its return value. encode() makes the text
 * that write() passes to the atomic writer, with the same keys that read() looks up, so a key name
 * has to change on both sides together.
 */
#include "KanaKanjiEngine/Console/BrindoUserDictionaryFile.h"

#include <nlohmann/json.hpp>

#include "platform/AtomicFile.h"

namespace kanakanji {
namespace {

using UserWordsJson = nlohmann::json;
using UserWordsKind = BrindoSessionError::Kind;

[[noreturn]] void failUserWords(UserWordsKind kind, const std::filesystem::path& file, std::string reason) {
  throw BrindoSessionFailure(BrindoSessionError::fileFailure(kind, file, std::move(reason)));
}

// Throws a plain invalid_argument because it does not know the file; read() catches that and adds
// the path. The index counts from zero, so a second element without a reading gives: element 1 has
// no "reading". An empty string is accepted.
std::string requiredText(const UserWordsJson& object, const char* key, size_t index) {
  const auto it = object.find(key);
  if (it == object.end()) {
    throw std::invalid_argument("element " + std::to_string(index) + " has no \"" + key + "\"");
  }
  if (!it->is_string()) {
    throw std::invalid_argument("\"" + std::string(key) + "\" of element " + std::to_string(index) +
                                " is not a string");
  }
  return it->get<std::string>();
}

}  // namespace

std::vector<BrindoUserDictionaryItem> BrindoUserDictionaryFile::read(const std::optional<std::filesystem::path>& file) {
  if (!file) return {};
  std::string error;
  const auto bytes = platform::readFile(file->string(), &error);
  if (!bytes) {
    // The reader's own reason, taken when the read failed; its "<path>: " lead is said by the
    // message already.
    const std::string lead = file->string() + ": ";
    // failUserWords never returns, so the code below may dereference bytes without a further
    // check.
    failUserWords(UserWordsKind::userDictionaryFileReadFailed, *file,
                  error.starts_with(lead) ? error.substr(lead.size()) : error);
  }

  UserWordsJson root;
  try {
    // The parser refuses ill-formed UTF-8 and names the line and column of the first bad byte.
    root = UserWordsJson::parse(*bytes);
  } catch (const UserWordsJson::parse_error& e) {
    failUserWords(UserWordsKind::userDictionaryDecodeFailed, *file, e.what());
  }
  std::vector<BrindoUserDictionaryItem> items;
  try {
    // This has to come before the loop: indexing a non-array throws the JSON library's own
    // type_error, which the invalid_argument handler below does not catch.
    if (!root.is_array()) throw std::invalid_argument("the top level is not an array");
    items.reserve(root.size());
    for (size_t i = 0; i < root.size(); ++i) {
      const UserWordsJson& element = root[i];
      if (!element.is_object()) throw std::invalid_argument("element " + std::to_string(i) + " is not an object");
      BrindoUserDictionaryItem item;
      item.word = requiredText(element, "word", i);
      item.reading = requiredText(element, "reading", i);
      // A missing hint and a null one both leave item.hint empty, while "" is kept as a hint that
      // is present.
      if (const auto hint = element.find("hint"); hint != element.end() && !hint->is_null()) {
        if (!hint->is_string()) {
          throw std::invalid_argument("\"hint\" of element " + std::to_string(i) + " is neither a string nor null");
        }
        item.hint = hint->get<std::string>();
      }
      items.push_back(std::move(item));
    }
  } catch (const std::invalid_argument& e) {
    failUserWords(UserWordsKind::userDictionaryDecodeFailed, *file, e.what());
  }
  return items;
}

std::string BrindoUserDictionaryFile::encode(const std::vector<BrindoUserDictionaryItem>& items) {
  UserWordsJson root = UserWordsJson::array();
  for (const auto& item : items) {
    // The library makes an object, not a nested array, from a list whose elements are all pairs
    // starting with a string.
    UserWordsJson element = {{"word", item.word}, {"reading", item.reading}};
    if (item.hint) element["hint"] = *item.hint;
    root.push_back(std::move(element));
  }
  // Replacement characters rather than an exception for text that is not UTF-8.
  return root.dump(2, ' ', false, UserWordsJson::error_handler_t::replace) + "\n";
}

std::optional<std::string> BrindoUserDictionaryFile::write(const std::filesystem::path& file,
                                                           const std::vector<BrindoUserDictionaryItem>& items) {
  std::string error;
  // An empty optional means success here, so a caller tests has_value() to find the failure.
  if (platform::writeFileAtomically(file.string(), encode(items), &error)) return std::nullopt;
  return "Failed to write user dictionary file at " + file.string() + ": " + error;
}

}  // namespace kanakanji
