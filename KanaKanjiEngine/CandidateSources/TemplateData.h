// Named templates a host can keep in "user_templates.json", with six built-in ones offered when
// no such file can be read.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/CandidateSources/TemplateLiteral.h"

namespace kanakanji {

class TemplateData {
 public:
  enum class TemplateLiteralType { date, random };
  static constexpr const char* dataFileName = "user_templates.json";

  // A tag of neither kind, or one that does not import, stands for the example date.
  TemplateData(std::u16string_view templateTag, std::u16string name);

  const std::u16string& name() const { return name_; }
  const TemplateLiteralProtocol& literal() const { return *literal_; }
  TemplateLiteralType type() const { return type_; }
  std::u16string previewString() const { return literal_->previewString(); }

  static std::vector<TemplateData> builtIns();
  // The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
  static std::filesystem::path documentsFolder();

  // The list in `folder`'s "user_templates.json"; the built-ins when it cannot be read or decoded.
  static std::vector<TemplateData> load(const std::filesystem::path& folder = documentsFolder());
  // Writes the list as a compact JSON array, atomically, creating the folder. A failure is logged
  // to the engine's warning sink and returned as false; the old file stays as it was.
  static bool save(const std::vector<TemplateData>& list, const std::filesystem::path& folder = documentsFolder());

 private:
  std::u16string name_;
  std::shared_ptr<const TemplateLiteralProtocol> literal_;
  TemplateLiteralType type_;
};

}  // namespace kanakanji
