// The phrases tab without its toolkit: the three Tab switches, the editor of one phrase over the
// model's list, and the core's built-in phrases, read once when the window is built.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NorvantaIME/Settings/SettingsForms.h"
#include "NorvantaIME/Settings/SettingsRecords.h"

namespace norvanta {

class SettingsModel;

class PhrasesForm final {
 public:
  using BuiltIn = std::pair<std::u16string, std::u16string>;  // reading, phrase

  PhrasesForm(SettingsModel& model, std::vector<BuiltIn> builtIns);
  PhrasesForm(const PhrasesForm&) = delete;
  PhrasesForm& operator=(const PhrasesForm&) = delete;

  static constexpr const char* kNameLabel = "読み (ローマ字: yoro、syomei)";
  static constexpr const char* kTextLabel = "文 (複数行も可)";
  static constexpr const char* kInvalidNameNote = "読みには半角の英数字・記号だけが使えます (空白・; は使えません)。";
  static constexpr const char* kLineBreakInName = "定型文の読みに改行やタブは使えません。";

  std::optional<std::string> selection;
  std::u16string name;
  std::u16string text;
  bool showBuiltIns = false;
  const std::vector<BuiltIn>& builtIns() const { return builtIns_; }

  FormSection tabSection();
  std::string phrasesHeader() const;
  static const char* phrasesFooter();
  std::string builtInsTitle() const;
  // What the table's second column shows: every line feed as " ⏎ ".
  static std::u16string oneLine(std::u16string_view text);

  std::u16string trimmedName() const;
  bool nameIsInvalid() const;  // the note shows
  bool canAddOrUpdate() const;
  bool addOrUpdateIsUpdate() const;
  const char* addOrUpdateTitle() const { return addOrUpdateIsUpdate() ? "更新" : "追加"; }
  bool canDelete() const { return selection.has_value(); }

  // Adds or replaces the phrase and saves; false when nothing changed.
  bool addOrUpdate();
  void deleteSelected();
  void clear();
  void openInEditor();
  // The table's selection moved: a row found fills the fields, none keeps them.
  void select(std::optional<std::string> id);

 private:
  SettingsModel& model_;
  std::vector<BuiltIn> builtIns_;
};

}  // namespace norvanta
