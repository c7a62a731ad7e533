// What the user dictionary tab asks of the import of other input methods' words: a dry run of
// one source, then the import of what the dry run found. The import coordinator implements it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "NorvantaIME/Settings/ReadingNormalization.h"

namespace norvanta {

// The sources, in the order the menu lists them.
enum class ImportSource { vastrel, macOS, google, file };
inline constexpr ImportSource kAllImportSources[] = {ImportSource::vastrel, ImportSource::macOS,
                                                     ImportSource::google, ImportSource::file};
std::string_view rawValue(ImportSource source);
std::optional<ImportSource> importSourceFromRawValue(std::string_view raw);
std::u16string_view displayName(ImportSource source);

// A dry run that found something: what an import of it would add.
struct ImportPreview {
  ImportSource source = ImportSource::file;
  std::u16string message;
  int newCount = 0;
  int duplicates = 0;
  std::vector<ImportedWord> words;  // what an import adds; empty for the predecessor
};

// A dry run that failed.
struct ImportFailure {
  std::u16string message;
  bool offerFile = false;  // the message tells the user to import an exported file instead
  bool operator==(const ImportFailure&) const = default;
};

using ImportPreviewResult = std::variant<ImportPreview, ImportFailure>;

class UserDictionaryImport {
 public:
  virtual ~UserDictionaryImport() = default;
  // Reads and compares without writing the user's dictionaries; `file` only for the file source.
  virtual ImportPreviewResult preview(ImportSource source, const std::optional<std::filesystem::path>& file) = 0;
  // Adds the preview's words (or takes over the predecessor's data); the message for the user.
  virtual std::u16string performImport(const ImportPreview& preview) = 0;
};

}  // namespace norvanta
