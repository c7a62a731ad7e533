/*
 * Checks how custom table text is validated, parsed, exported and loaded from disk. The in-memory
 * tests compare error lists and rules directly, or send typed characters through a parsed table
 * with convert. The disk tests write raw bytes to a temporary directory, load them and, in one
 * case, register the table and type through a ComposingText.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Composition/InputStyleManager.h"

namespace kanakanji {
namespace {

using M = InputStyleManager;
using FE = M::FormatError;
using FC = M::FormatErrorCase;

TEST(CustomInputTableFileTest, CheckFormat) {
  struct Case {
    std::u16string_view content;
    std::vector<FE> errors;
  } cases[] = {
      {u"", {}},
      {u"\n  \t\n", {}},
      {u"ka\tか", {}},
      {u"ka", {{0, FC::invalidTabCount(0)}}},
      {u"a\tb\tc", {{0, FC::invalidTabCount(2)}}},
      {u"a\tb\t{x", {{0, FC::invalidTabCount(2)}, {0, FC::unclosedBrace()}}},  // the value b TAB {x is scanned
      {u"{foo}\tx", {{0, FC::unknownBraceToken(u"foo", M::Side::key)}}},
      {u"a\t{shift 0}", {{0, FC::unknownBraceToken(u"shift 0", M::Side::value)}}},
      {u"{shift 0}a\tx", {{0, FC::shiftTokenNotAtTail(u"shift 0")}}},
      {u"{shift _}{shift 0}\tx", {{0, FC::shiftTokenNotAtTail(u"shift 0")}}},
      {u"a{shift 0}\tx", {}},
      {u"{abc\tx", {{0, FC::unclosedBrace()}}},
      {u"{a{b}\tx", {{0, FC::unclosedBrace()}}},
      {u"a\t{x", {{0, FC::unclosedBrace()}}},
      {u"ka\tか\nka\tカ", {{1, FC::duplicateRule(0)}}},
      // Keys compare as parsed elements: a lone { and {lbracket} are the same key.
      {u"{\tx\n{lbracket}\ty", {{0, FC::unclosedBrace()}, {1, FC::duplicateRule(0)}}},
      {u"\nka", {{1, FC::invalidTabCount(0)}}},
      {u"a\tx\r\nb", {{2, FC::invalidTabCount(0)}}},  // CR LF leaves an empty line between
      {u"\tb", {}},
      {u"{composition-separator}{any character}{rbracket}\t{any character}{lbracket}{rbracket}", {}},
  };
  // The whole error list is compared, so the order of errors within a line matters as well as
  // their number. The report counts as fully valid exactly when the list is empty.
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&t - cases));
    const M::FormatReport report = M::checkFormat(t.content);
    EXPECT_EQ(report.invalidLines, t.errors);
    EXPECT_EQ(report.fullyValid(), t.errors.empty());
  }
}

// The characters go one by one into a single buffer, so a rule can replace what earlier ones left:
// with ka to カ, the k waits in the buffer until the a arrives.
std::u16string convert(const InputTable& table, std::u16string_view typed) {
  std::vector<Character> buffer;
  for (const Character& c : characters(typed)) table.apply(buffer, InputPiece::character(c));
  return joined(buffer);
}

TEST(CustomInputTableFileTest, ParsingLikeTheLoader) {
  // Four keys remain: a, ka, {foo} and q. The second ka only replaces the value, and the lines
  // with one column are dropped. The unknown token {foo} stays as five plain characters, so typing
  // them gives x.
  const InputTable t =
      M::parseTable(u"a\t\tb\nka\tか\n\n{foo}\tx\nka\tカ\n\tskipped\nnotab\nq\t{any character}{any character}");
  // Rules in first-seen order, a repeated key with the last value.
  ASSERT_EQ(t.baseMapping().size(), 4u);
  EXPECT_EQ(t.baseMapping().at(0).first, InputTable::ruleElements(u"a", u"").first);
  EXPECT_EQ(t.baseMapping().at(1).first, InputTable::ruleElements(u"ka", u"").first);
  EXPECT_EQ(t.baseMapping().at(2).first, InputTable::ruleElements(u"{foo}", u"").first);
  EXPECT_EQ(convert(t, u"ka"), u"カ");
  EXPECT_EQ(convert(t, u"a"), u"b");
  EXPECT_EQ(convert(t, u"{foo}"), u"x");
  // Both lines have the key {, written once as a token and once as itself, so the later output
  // wins.
  EXPECT_EQ(convert(M::parseTable(u"{lbracket}\t[\n{\t<"), u"{"), u"<");
}

TEST(CustomInputTableFileTest, ExportRoundTrip) {
  const std::u16string line = u"{lbracket}x\t{any character}";
  EXPECT_EQ(M::exportTable(M::parseTable(line)), line);
  EXPECT_EQ(M::exportTable(InputTable::empty()), u"");

  const std::u16string text =
      u"ka\tか\n{composition-separator}\t\u3093\nn{any character}\tん{any character}\n0{shift "
      u"0}\tを\n{rbracket}\t{rbracket}";
  const InputTable t = M::parseTable(text);
  EXPECT_EQ(M::exportTable(t), text);
  // A rule with an empty output is written but cannot be read back (the loader skips it).
  const InputTable reloaded = M::parseTable(M::exportTable(InputTable::defaultKanaJIS()));
  // The rule with the empty output is exported as a key and a tab. Reading it back finds one
  // column and skips it, hence one rule fewer.
  EXPECT_EQ(reloaded.baseMapping().size(), InputTable::defaultKanaJIS().baseMapping().size() - 1);
  EXPECT_EQ(convert(reloaded, u"t＠"), u"が");

  InputTable::Mapping m;
  // This piece differs from the one shift 0 stands for only in lacking an intention, which is
  // enough to leave it without a text form.
  const InputTable::KeyElement noIntention = InputTable::KeyElement::of(
      InputPiece::key(std::nullopt, Character(u"0"), InputPiece::Modifiers::of({InputPiece::Modifier::shift})));
  m.set({noIntention}, {InputTable::ValueElement::of(Character(u"x"))});
  // A plain try block is used because the element inside the exception is checked too.
  try {
    M::exportTable(InputTable(m));
    FAIL() << "export should fail";
  } catch (const M::ExportError& e) {
    EXPECT_EQ(e.unsupportedKeyElement(), noIntention);
  }
}

class CustomInputTableFileDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    // The name combines the run's random seed with the fixture's address, which helps to keep the
    // directories of parallel runs apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("norvanta-input-table-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a caller opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(CustomInputTableFileDiskTest, LoadRegisterAndConvert) {
  // The bytes begin with a byte order mark and use CR LF. If the mark stayed in the key, ka would
  // not convert; the empty lines between CR and LF are skipped.
  const auto path = write("table.txt", "\xEF\xBB\xBFka\t\xE3\x81\x8B\r\nki\t\xE3\x81\x8D\r\n");
  const InputTable t = M::loadTable(path);
  M::registerInputStyle(t, u"custom-disk");
  ComposingText c;
  // The style refers to the table by name, so registration comes first. The x has no rule and
  // stays as typed.
  c.insertAtCursorPosition(u"kakix", InputStyle::mapped(InputTableID::tableName(u"custom-disk")));
  EXPECT_EQ(c.convertTarget(), u"かきx");
}

TEST_F(CustomInputTableFileDiskTest, UnreadableFilesFail) {
  EXPECT_THROW(M::loadTable(dir_ / "missing.txt"), M::LoadError);
  // The three-byte sequence breaks off after two bytes, which must raise an error and not yield a
  // replacement character. An empty file, by contrast, is a valid table without rules.
  EXPECT_THROW(M::loadTable(write("bad.txt", "ka\t\xE3\x81\n")), M::LoadError);
  EXPECT_EQ(M::loadTable(write("empty.txt", "")).baseMapping().size(), 0u);
}

}  // namespace
}  // namespace kanakanji
