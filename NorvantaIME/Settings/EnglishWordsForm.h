// The English words tab without its toolkit: the detection-level picker and the editor of the two
// word lists, which only an explicit save writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "NorvantaIME/Settings/Published.h"
#include "NorvantaIME/Settings/SettingsRecords.h"

namespace norvanta {

class SettingsModel;

class EnglishWordsForm final {
 public:
  enum class Kind { english, japanese };

  explicit EnglishWordsForm(SettingsModel& model) : model_(model) {}

  static constexpr const char* kDetectionHeader = "英語と日本語の自動判定";
  static constexpr const char* kDetectionLabel = "判定の強さ";
  static constexpr const char* kListsHeader = "単語の一覧";
  static const char* segmentTitle(DetectionLevelSetting level);
  static const char* levelNote(DetectionLevelSetting level);
  static const char* listTitle(Kind kind);

  int selectedLevel() const;
  void selectLevel(int index);
  // The note under the picker, for the level stored now.
  const char* detectionNote() const;

  Kind editing = Kind::english;
  // The text of the list being edited, and the model's text replaced while typing.
  const std::u16string& text() const;
  void setText(std::u16string text);
  // The footer notes: the list's own, then the common one.
  std::vector<std::string> listFooter() const;

  // Writes only the list being shown (Command-S too); false on failure (the banner says why).
  bool saveList();
  void openListInEditor();
  std::filesystem::path listPath() const;

 private:
  SettingsModel& model_;
};

}  // namespace norvanta
