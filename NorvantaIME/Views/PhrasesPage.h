// The phrases tab in Qt Widgets: the Tab switches, the phrase table and editor, the built-ins.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "NorvantaIME/Settings/PhrasesForm.h"
#include "NorvantaIME/Views/SettingsPageParts.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace norvanta::views {

class PhrasesPage final : public QWidget {
 public:
  PhrasesPage(SettingsModel& model, PhrasesForm& form);
  ~PhrasesPage() override;

  QTableWidget* table() const { return table_; }
  QLineEdit* nameField() const { return name_; }
  QPlainTextEdit* textField() const { return text_; }
  QPushButton* addOrUpdateButton() const { return addOrUpdate_; }
  QToolButton* builtInsToggle() const { return builtInsToggle_; }
  // The built-in list opened or closed: the window takes the page's new height.
  std::function<void()> heightChanged;

 private:
  void refresh();
  void refreshTable();

  SettingsModel& model_;
  PhrasesForm& form_;
  QGroupBox* phrases_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLineEdit* name_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* addOrUpdate_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* invalidNote_ = nullptr;
  QToolButton* builtInsToggle_ = nullptr;
  QWidget* builtIns_ = nullptr;
  QLabel* banner_ = nullptr;
  Refreshers refreshers_;
  std::vector<std::function<void()>> unobserve_;
};

}  // namespace norvanta::views
