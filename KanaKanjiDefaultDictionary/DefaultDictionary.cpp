/*
 * Finds the folder of packaged resources and builds dictionary stores, converters and emoji
 * replacers on top of it. The search tries the application's own resources first and a fallback
 * fixed at compile time second. The first success is kept for the life of the process behind a
 * mutex. The factories reach their files through that one lookup, and the engine classes'
 * withDefault functions at the end merely forward to them.
 */
#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"

#include <mutex>
#include <system_error>
#include <unistd.h>

namespace kanakanji {

namespace {

namespace fs = std::filesystem;

// A bundle opens when it has its resource folder.
std::optional<fs::path> openBundle(const fs::path& bundle) {
  // With an error code, a missing or unreadable path counts as no bundle instead of throwing, so
  // the search can move on to the next place.
  std::error_code ec;
  const fs::path resources = bundle / "Resources";
  if (fs::is_directory(resources, ec)) return resources;
  return std::nullopt;
}

fs::path applicationResources() {
  std::error_code ec;
  // This link names the running program whatever the working directory or the command line was.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // <bundle>/Contents/MacOS/<program> -> <bundle>/Contents/Resources
  return exe.parent_path().parent_path() / "Resources";
}

}  // namespace

// The order matters: a packaged bundle wins over the build tree's when both exist. errorMessage
// may be null and is written only when both places fail.
std::optional<fs::path> findResourceFolder(const fs::path& applicationResourcesFolder, const fs::path& buildFallback,
                                           std::string* errorMessage) {
  const fs::path first = applicationResourcesFolder / resourceBundleName;
  if (auto r = openBundle(first)) return r;
  const fs::path second = buildFallback / resourceBundleName;
  if (auto r = openBundle(second)) return r;
  if (errorMessage) {
    *errorMessage = "could not load resource bundle: from " + first.string() + " or " + second.string();
  }
  return std::nullopt;
}

fs::path defaultResourceFolder() {
  static std::mutex mutex;
  static std::optional<fs::path> found;
  // Held during the search as well, so threads making the first call together wait for one result.
  // Callers get a copy of the path, which they can use after the lock is released.
  std::lock_guard lock(mutex);
  if (found) return *found;
  std::string message;
#ifdef NORVANTA_DEFAULT_BUNDLE_FALLBACK
  const fs::path fallback = NORVANTA_DEFAULT_BUNDLE_FALLBACK;
#else
  const fs::path fallback;
#endif
  found = findResourceFolder(applicationResources(), fallback, &message);
  if (!found) throw ResourceBundleError(message);
  return *found;
}

// Each call makes a new store; only the folder's location is shared between calls. A missing
// bundle reaches the caller as ResourceBundleError.
std::shared_ptr<DicdataStore> DefaultDictionary::dicdataStore(bool preloadDictionary) {
  return std::make_shared<DicdataStore>(defaultResourceFolder() / "Dictionary", preloadDictionary);
}

std::unique_ptr<KanaKanjiConverter> DefaultDictionary::converter(bool preloadDictionary) {
  return std::make_unique<KanaKanjiConverter>(dicdataStore(preloadDictionary));
}

// Tests run from newest to oldest, and the first match wins: 15.3 gives E16.0, 15.2 and 14.4 give
// E15.1, and 14.3 gives E15.0.
std::string DefaultDictionary::emojiFileName(int major, int minor) {
  if (major > 15 || (major == 15 && minor >= 3)) return "emoji_all_E16.0.txt";
  if (major > 14 || (major == 14 && minor >= 4)) return "emoji_all_E15.1.txt";
  return "emoji_all_E15.0.txt";
}

TextReplacer DefaultDictionary::emojiTextReplacer() {
  // No platform version to follow here: the newest emoji set, the one file the build makes.
  return TextReplacer([] {
    try {
      // Major version 99 passes the first test in emojiFileName, which gives the E16.0 file.
      return defaultResourceFolder() / "EmojiDictionary" / emojiFileName(99, 0);
    } catch (const ResourceBundleError&) {
      return fs::path();  // no bundle: the replacer reports the missing file and stays empty
    }
  });
}

// The engine's own names for the same factories.
std::shared_ptr<DicdataStore> DicdataStore::withDefaultDictionary(bool preloadDictionary) {
  return DefaultDictionary::dicdataStore(preloadDictionary);
}

std::unique_ptr<KanaKanjiConverter> KanaKanjiConverter::withDefaultDictionary(bool preloadDictionary) {
  return DefaultDictionary::converter(preloadDictionary);
}

TextReplacer TextReplacer::withDefaultEmojiDictionary() { return DefaultDictionary::emojiTextReplacer(); }

}  // namespace kanakanji
