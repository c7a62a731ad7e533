// The named-template store: what is saved reads back, files that do not decode give the
// built-ins and are kept aside, and a failed save is reported without touching the old file.
#include "KanaKanjiEngine/CandidateSources/TemplateData.h"

#include <gtest/gtest.h>


#include "KanaKanjiEngine/DictionaryStore/DictionaryWarning.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;

std::vector<std::u16string> exported(const std::vector<TemplateData>& list) {
  std::vector<std::u16string> out;
  for (const auto& t : list) out.push_back(t.name() + u"=" + t.literal().exportTag());
  return out;
}

void write(const fs::path& path, std::string_view bytes) { testing::writeBytes(path, std::string(bytes)); }

TEST(TemplateDataTest, SavedTemplatesReadBack) {
  testing::TempDir dir;
  const fs::path folder = dir.path() / "Documents";
  const std::vector<TemplateData> list{
      TemplateData(u"<random type=\"string\" value=\"a\\bcb,c\">", u"list"),
      TemplateData(u"<date format=\"y\\sM\" type=\"japanese\" language=\"en_US\" delta=\"-1\" deltaunit=\"60\">", u"年月"),
      TemplateData(u"<nothing>", u"example"),
  };
  EXPECT_EQ(list[2].type(), TemplateData::TemplateLiteralType::date);
  EXPECT_EQ(list[2].literal().exportTag(), DateTemplateLiteral::example().exportTag());
  ASSERT_TRUE(TemplateData::save(list, folder));  // the folder is made
  EXPECT_EQ(exported(TemplateData::load(folder)), exported(list));
  // Written through a temporary that is gone afterwards.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(TemplateDataTest, FilesThatDoNotDecodeGiveTheBuiltIns) {
  testing::TempDir dir;
  const auto builtIns = exported(TemplateData::builtIns());
  std::vector<std::string> warnings;
  const auto previous = setDictionaryWarningSink([&](std::string_view l) { warnings.emplace_back(l); });
  // A missing file is no damage: no copy and no warning.
  EXPECT_EQ(exported(TemplateData::load(dir.path() / "missing")), builtIns);
  const std::string_view files[] = {
      "not json",
      "{\"template\": \"<random type=\\\"int\\\" value=\\\"1,2\\\">\", \"name\": \"x\"}",  // not an array
      "[{\"template\": \"<random type=\\\"int\\\" value=\\\"1,2\\\">\"}]",                // no name
      "[{\"template\": 3, \"name\": \"x\"}]",
  };
  for (const auto file : files) {
    write(dir.path() / "user_templates.json", file);
    EXPECT_EQ(exported(TemplateData::load(dir.path())), builtIns) << file;
    // A copy survives the save that would replace the file with the built-ins.
    ASSERT_TRUE(TemplateData::save(TemplateData::builtIns(), dir.path()));
    EXPECT_EQ(testing::readBytes(dir.path() / "user_templates.json.broken"), std::string(file));
  }
  setDictionaryWarningSink(previous);
  // One line for the file however often it is found damaged.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("a copy is kept as"), std::string::npos) << warnings[0];
}

TEST(TemplateDataTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
  testing::TempDir dir;
  std::vector<std::string> warnings;
  const auto previous = setDictionaryWarningSink([&](std::string_view l) { warnings.emplace_back(l); });
  // A file where the folder should be.
  write(dir.path() / "blocked", "x");
  EXPECT_FALSE(TemplateData::save(TemplateData::builtIns(), dir.path() / "blocked"));
  // A folder where the file should be.
  fs::create_directories(dir.path() / "docs" / "user_templates.json");
  EXPECT_FALSE(TemplateData::save(TemplateData::builtIns(), dir.path() / "docs"));
  setDictionaryWarningSink(previous);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("templates could not be saved"), std::string::npos) << warnings[0];
  EXPECT_EQ(testing::readBytes(dir.path() / "blocked"), "x");
  EXPECT_TRUE(fs::is_directory(dir.path() / "docs" / "user_templates.json"));
}

}  // namespace
}  // namespace kanakanji
