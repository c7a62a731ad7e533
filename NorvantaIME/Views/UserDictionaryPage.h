// The user dictionary tab in Qt Widgets, drawn from its view-model and redrawn with the model.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "NorvantaIME/Settings/UserDictionaryForm.h"
#include "NorvantaIME/Views/SettingsPageParts.h"

// Declares a final Qt widget that works on a settings model and a user dictionary form it does not
// own. Its child widgets sit in raw pointers that start as null, and the const accessors pass
// these out unchanged, so a caller gets null for a widget that is not there.
class QGroupBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QTableWidget;
class QToolButton;
class QVBoxLayout;

namespace norvanta::views {

class UserDictionaryPage final : public QWidget {
 public:
  UserDictionaryPage(SettingsModel& model, UserDictionaryForm& form);
  ~UserDictionaryPage() override;

  QTableWidget* table() const { return table_; }
  QLineEdit* readingField() const { return reading_; }
  QLineEdit* wordField() const { return word_; }
  QPushButton* addButton() const { return add_; }
  QPushButton* deleteButton() const { return delete_; }
  QToolButton* importMenu() const { return import_; }
  // The import alert while it shows.
  QMessageBox* importAlert() const { return alert_; }

 private:
  void refresh();
  void refreshTable();
  void showAlert();

  // Both are references, so the model and the form must outlive the page.
  SettingsModel& model_;
  UserDictionaryForm& form_;
  QGroupBox* words_ = nullptr;
  QTableWidget* table_ = nullptr;
  QLineEdit* reading_ = nullptr;
  QLineEdit* word_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* delete_ = nullptr;
  QLabel* autoNote_ = nullptr;
  QLabel* learningNote_ = nullptr;
  QToolButton* import_ = nullptr;
  QMessageBox* alert_ = nullptr;
  QLabel* banner_ = nullptr;
  Refreshers refreshers_;
  // Declared last, so it is destroyed first, while the widget pointers and the refreshers still
  // exist.
  std::vector<std::function<void()>> unobserve_;
};

}  // namespace norvanta::views
