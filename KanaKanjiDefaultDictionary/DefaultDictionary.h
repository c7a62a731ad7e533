// The dictionary and emoji files packaged with the engine: where the resource bundle is, and
// converters, stores and emoji replacers over it without the caller naming a file.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

inline constexpr const char* resourceBundleName = "NorvantaEngine_KanaKanjiDefaultDictionary.bundle";

// No resource bundle at either place: the caller reports it (the process goes on).
class ResourceBundleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The bundle's resource folder: first the bundle next to the application's resources, then the
// build tree's bundle. Found once per process; a failed search is repeated on the next call.
std::filesystem::path defaultResourceFolder();  // throws ResourceBundleError

// Looks in the two places given (for tests); the resource folder of the first bundle that opens.
std::optional<std::filesystem::path> findResourceFolder(const std::filesystem::path& applicationResources,
                                                        const std::filesystem::path& buildFallback,
                                                        std::string* errorMessage);

struct DefaultDictionary {
  static std::unique_ptr<KanaKanjiConverter> converter(bool preloadDictionary);
  static std::shared_ptr<DicdataStore> dicdataStore(bool preloadDictionary);
  static TextReplacer emojiTextReplacer();
  // The emoji file for an operating-system version (major, minor).
  static std::string emojiFileName(int major, int minor);
};

}  // namespace kanakanji
