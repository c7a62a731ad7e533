// The about tab in Qt Widgets: the header with the version, the what's-new rows, the credits.
#pragma once

#include <QWidget>

#include "NorvantaIME/Settings/AboutForm.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace norvanta::views {

class AboutPage final : public QWidget {
 public:
  explicit AboutPage(AboutForm& form);

  QLabel* versionLabel() const { return version_; }
  QCheckBox* whatsNewToggle() const { return toggle_; }
  QPushButton* whatsNewButton() const { return button_; }

 private:
  AboutForm& form_;
  QLabel* version_ = nullptr;
  QCheckBox* toggle_ = nullptr;
  QPushButton* button_ = nullptr;
};

}  // namespace norvanta::views
