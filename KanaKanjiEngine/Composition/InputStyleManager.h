// The registry of input tables: the built-in tables by id and custom tables by name,
// plus reading, writing and checking of custom table text.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "KanaKanjiEngine/Composition/InputTable.h"
#include "KanaKanjiEngine/Composition/InputTableID.h"

namespace kanakanji {

class InputStyleManager final {
 public:
  InputStyleManager(const InputStyleManager&) = delete;
  InputStyleManager& operator=(const InputStyleManager&) = delete;

  // Created on first use, with the five built-in tables.
  static InputStyleManager& shared();

  // The registered table; an unregistered name prints a warning and gives the empty table.
  InputTable table(const InputTableID& id) const;
  // Maps tableName(name) to the table, replacing an earlier one of that name.
  static void registerInputStyle(const InputTable& table, const std::u16string& name);

  // Custom table files.
  class ExportError : public std::runtime_error {
   public:
    explicit ExportError(InputTable::KeyElement element)
        : std::runtime_error("input table key element has no text form"), element_(std::move(element)) {}
    // The case `unsupportedKeyElement` and the element it carries.
    const InputTable::KeyElement& unsupportedKeyElement() const { return element_; }

   private:
    InputTable::KeyElement element_;
  };
  class LoadError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  enum class Side { key, value };
  struct FormatErrorCase {
    enum class Kind { invalidTabCount, unknownBraceToken, shiftTokenNotAtTail, duplicateRule, unclosedBrace };
    Kind kind;
    int found = 0;           // invalidTabCount
    std::u16string token;    // unknownBraceToken, shiftTokenNotAtTail
    Side side = Side::key;   // unknownBraceToken
    int firstDefinedAt = 0;  // duplicateRule

    static FormatErrorCase invalidTabCount(int found) { return {Kind::invalidTabCount, found, {}, Side::key, 0}; }
    static FormatErrorCase unknownBraceToken(std::u16string token, Side side) {
      return {Kind::unknownBraceToken, 0, std::move(token), side, 0};
    }
    static FormatErrorCase shiftTokenNotAtTail(std::u16string token) {
      return {Kind::shiftTokenNotAtTail, 0, std::move(token), Side::key, 0};
    }
    static FormatErrorCase duplicateRule(int firstDefinedAt) {
      return {Kind::duplicateRule, 0, {}, Side::key, firstDefinedAt};
    }
    static FormatErrorCase unclosedBrace() { return {Kind::unclosedBrace, 0, {}, Side::key, 0}; }
    friend bool operator==(const FormatErrorCase&, const FormatErrorCase&) = default;
  };
  struct FormatError {
    int line;  // counting from 0, blank lines included
    FormatErrorCase error;
    friend bool operator==(const FormatError&, const FormatError&) = default;
  };
  // fullyValid when `invalidLines` is empty.
  struct FormatReport {
    std::vector<FormatError> invalidLines;
    bool fullyValid() const { return invalidLines.empty(); }
    friend bool operator==(const FormatReport&, const FormatReport&) = default;
  };

  // Throws LoadError when the file cannot be read as UTF-8 text.
  static InputTable loadTable(const std::filesystem::path& path);
  // The table parsed from table text (what loadTable does after reading).
  static InputTable parseTable(std::u16string_view content);
  // Throws ExportError for a key element without a text form.
  static std::u16string exportTable(const InputTable& table);
  static FormatReport checkFormat(std::u16string_view content);

 private:
  InputStyleManager();
  std::unordered_map<InputTableID, InputTable> tables_;
};

}  // namespace kanakanji
