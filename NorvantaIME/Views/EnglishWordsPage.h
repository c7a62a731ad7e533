// The English words tab in Qt Widgets: the level picker and the editor of the two word lists.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "NorvantaIME/Settings/EnglishWordsForm.h"
#include "NorvantaIME/Views/SettingsPageParts.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace norvanta::views {

class EnglishWordsPage final : public QWidget {
 public:
  EnglishWordsPage(SettingsModel& model, EnglishWordsForm& form);
  ~EnglishWordsPage() override;

  QButtonGroup* levels() const { return levels_; }
  QButtonGroup* lists() const { return lists_; }
  QPlainTextEdit* editor() const { return editor_; }
  QPushButton* saveButton() const { return save_; }

 private:
  void refresh();

  SettingsModel& model_;
  EnglishWordsForm& form_;
  QButtonGroup* levels_ = nullptr;
  QButtonGroup* lists_ = nullptr;
  QLabel* levelNote_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* listNote_ = nullptr;
  QLabel* banner_ = nullptr;
  std::vector<std::function<void()>> unobserve_;
};

// A row of checkable buttons that reads as one segmented control.
QButtonGroup* segmentedControl(const std::vector<QString>& titles, QWidget* parent, QLayout* into);

}  // namespace norvanta::views
