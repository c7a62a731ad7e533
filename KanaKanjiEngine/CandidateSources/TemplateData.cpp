/*
 * Builds templates from their text tags and keeps the user's list in a JSON file of tag and name
 * pairs. Loading passes every stored tag through the constructor, and saving writes the tag
 * exported by each literal. When the file cannot be read or decoded, the built-in templates take
 * its place.
 */
#include "KanaKanjiEngine/CandidateSources/TemplateData.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "platform/AtomicFile.h"

namespace kanakanji {

// Every path sets both literal_ and type_: a tag of neither kind, or one its importer refuses,
// ends up as the example date.
TemplateData::TemplateData(std::u16string_view templateTag, std::u16string name) : name_(std::move(name)) {
  // Drops the opening "<" so that the kind comes first. An empty tag is left alone, since
  // substr(1) would throw on it.
  const std::u16string_view kind = templateTag.empty() ? templateTag : templateTag.substr(1);
  if (kind.starts_with(u"random")) {
    if (auto literal = RandomTemplateLiteral::importTag(templateTag)) {
      literal_ = std::make_shared<RandomTemplateLiteral>(std::move(*literal));
      type_ = TemplateLiteralType::random;
      return;
    }
  } else if (kind.starts_with(u"date")) {
    if (auto literal = DateTemplateLiteral::importTag(templateTag)) {
      literal_ = std::make_shared<DateTemplateLiteral>(std::move(*literal));
      type_ = TemplateLiteralType::date;
      return;
    }
  }
  literal_ = std::make_shared<DateTemplateLiteral>(DateTemplateLiteral::example());
  type_ = TemplateLiteralType::date;
}

// These go through the same tag parsing as stored templates, so a mistyped tag here would show up
// as the example date and not as an error.
std::vector<TemplateData> TemplateData::builtIns() {
  return {
      TemplateData(u"<random type=\"int\" value=\"1,6\">", u"サイコロ"),
      TemplateData(u"<random type=\"double\" value=\"0,1\">", u"乱数"),
      TemplateData(u"<random type=\"string\" value=\"大吉,吉,凶\">", u"おみくじ"),
      TemplateData(u"<date format=\"yyyy年MM月dd日\" type=\"western\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">",
                   u"今日"),
      TemplateData(
          u"<date format=\"yyyy年MM月dd日\" type=\"western\" language=\"ja_JP\" delta=\"1\" deltaunit=\"86400\">",
          u"明日"),
      TemplateData(u"<date format=\"Gy年MM月dd日\" type=\"japanese\" language=\"ja_JP\" delta=\"0\" deltaunit=\"1\">",
                   u"和暦"),
  };
}

std::filesystem::path TemplateData::documentsFolder() {
  // Only an absolute path counts; an unset, empty or relative value falls through to Documents
  // under HOME.
  if (const char* chosen = std::getenv("XDG_DOCUMENTS_DIR"); chosen != nullptr && *chosen == '/') return chosen;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home != nullptr ? home : "") / "Documents";
}

namespace {

// The built-ins stand in for a file that does not decode, and the next save would replace it; a
// copy beside it keeps what the user wrote.
void keepUndecodableTemplates(const std::filesystem::path& path) {
  std::error_code ec;
  const std::string aside = path.string() + ".broken";
  // With an error code this overload reports failure instead of throwing. An earlier copy is
  // overwritten, so just the latest broken file is kept.
  std::filesystem::copy_file(path, aside, std::filesystem::copy_options::overwrite_existing, ec);
  dictionaryWarning("Warning: the templates in " + path.string() + " could not be read; " +
                    (ec ? "no copy could be kept: " + ec.message() : "a copy is kept as " + aside));
}

}  // namespace

std::vector<TemplateData> TemplateData::load(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / dataFileName;
  const auto bytes = platform::readFile(path.string());
  // No warning and no copy in this case, as there are no bytes to preserve.
  if (!bytes) return builtIns();
  try {
    const auto json = nlohmann::json::parse(*bytes);
    if (json.is_array()) {
      std::vector<TemplateData> out;
      for (const auto& entry : json) {
        // A missing key or a value that is not a string throws, and one such entry rejects the
        // whole list. An empty array is valid and loads as an empty list, not as the built-ins.
        out.emplace_back(toUtf16(entry.at("template").get<std::string>()),
                         toUtf16(entry.at("name").get<std::string>()));
      }
      return out;
    }
  } catch (const nlohmann::json::exception&) {
  }
  // Reached after a decoding error and also for valid JSON that is not an array.
  keepUndecodableTemplates(path);
  return builtIns();
}

bool TemplateData::save(const std::vector<TemplateData>& list, const std::filesystem::path& folder) {
  // Starting from an array makes an empty list save as [], which load accepts, where a default
  // value would be written as null.
  nlohmann::json json = nlohmann::json::array();
  for (const auto& t : list) {
    json.push_back({{"template", toUtf8(t.literal().exportTag())}, {"name", toUtf8(t.name())}});
  }
  std::string error;
  const std::string path = (folder / dataFileName).string();
  // Losing the user's templates silently is worse than a line in the log.
  if (!platform::writeFileAtomically(path, json.dump(), &error)) {
    dictionaryWarning("Warning: the templates could not be saved to " + path + ": " + error);
    return false;
  }
  return true;
}

}  // namespace kanakanji
