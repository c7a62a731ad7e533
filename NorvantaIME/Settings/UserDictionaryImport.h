// What the user dictionary tab asks of the import of other input methods' words: a dry run of
// one source, then the import of what the dry run found. The import coordinator implements it;
// a build without the coordinator says plainly that importing is not available.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "NorvantaIME/Settings/ReadingNormalization.h"

namespace norvanta {

// The sources, in the order the menu lists them.
enum class ImportSource { vastrel, macOS, google, file };
inline constexpr std::array<ImportSource, 4> kAllImportSources = {ImportSource::vastrel, ImportSource::macOS,
                                                                  ImportSource::google, ImportSource::file};
const char* rawValue(ImportSource source);
const char* displayName(ImportSource source);

// A dry run that found something: what an import of it would add.
struct ImportPreview {
  ImportSource source = ImportSource::file;
  std::string message;
  int newCount = 0;
  int duplicates = 0;
  std::vector<ImportedWord> words;  // empty for the predecessor's data
};

// A dry run that failed; `offerFile` when the message suggests importing an exported file.
struct ImportFailure {
  std::string message;
  bool offerFile = false;
};

using ImportPreviewResult = std::variant<ImportPreview, ImportFailure>;

class UserDictionaryImport {
 public:
  virtual ~UserDictionaryImport() = default;
  // Reads and compares without writing the user's dictionaries; `file` only for the file source.
  virtual ImportPreviewResult preview(ImportSource source, const std::optional<std::filesystem::path>& file) = 0;
  // Adds the preview's words (or takes over the predecessor's data); the message for the user.
  virtual std::string performImport(const ImportPreview& preview) = 0;
};

// This build has no import: every dry run fails with a message saying so, and nothing is written.
class UnavailableUserDictionaryImport final : public UserDictionaryImport {
 public:
  static constexpr const char* kMessage =
      "この版の Norvanta には、ほかの IME やファイルから読み込む機能が入っていません。userdict.txt をエディターで開いて、1 行に「読み<Tab>単語」の形で貼り付けてください。";
  ImportPreviewResult preview(ImportSource, const std::optional<std::filesystem::path>&) override {
    return ImportFailure{kMessage, false};
  }
  std::string performImport(const ImportPreview&) override { return kMessage; }
};

}  // namespace norvanta
