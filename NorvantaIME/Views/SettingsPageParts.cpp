/*
 * Builds the small widgets the settings pages share and ties them to the model both ways. A switch
 * writes through its setter when toggled, and a closure pushed onto the caller's refresher list
 * reads the value back. Those closures keep raw widget pointers, so the list must not run once its
 * page is gone.
 */
#include "NorvantaIME/Views/SettingsPageParts.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

namespace norvanta::views {

QLabel* noteLabel(const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet("color: #6e6e73;");
  QFont f = label->font();
  f.setPointSizeF(f.pointSizeF() * 0.92);
  label->setFont(f);
  return label;
}

QLabel* bannerLabel() {
  auto* label = new QLabel;
  label->setWordWrap(true);
  label->setStyleSheet("color: #e07000; padding: 0 20px 12px 20px;");
  return label;
}

void showBanner(QLabel* label, const std::optional<std::string>& message) {
  label->setVisible(message.has_value());
  if (message) label->setText(QString::fromUtf8("⚠ ") + qtText(*message));
}

void addFooter(QBoxLayout* column, const std::vector<std::string>& notes) {
  for (const auto& text : notes) {
    auto* footer = noteLabel(qtText(text));
    footer->setContentsMargins(8, 2, 8, 4);
    column->addWidget(footer);
  }
}

void addToggleRow(QVBoxLayout* rows, const SettingToggle& toggle, Refreshers& refreshers) {
  auto* box = new QCheckBox(qtText(toggle.title));
  rows->addWidget(box);
  QLabel* detail = nullptr;
  if (toggle.detail) {
    detail = noteLabel(qtText(*toggle.detail));
    detail->setContentsMargins(24, 0, 0, 4);
    rows->addWidget(detail);
  }
  // Copied because the closures outlive the caller's `toggle`.
  const SettingToggle t = toggle;
  QObject::connect(box, &QCheckBox::toggled, box, [t](bool on) { t.setOn(on); });
  refreshers.push_back([box, detail, t] {
    // `setChecked` emits `toggled` on a change; without the blocker a redraw would call the setter
    // again.
    QSignalBlocker block(box);
    box->setChecked(t.isOn());
    box->setEnabled(t.isEnabled());
    if (detail != nullptr) detail->setEnabled(t.isEnabled());
  });
}

void addButtonRow(QVBoxLayout* rows, const ButtonRow& row) {
  auto* line = new QHBoxLayout;
  bool stretched = false;
  for (const auto& b : row.buttons) {
    // Buttons plain, trailing, trailing come out as plain, space, trailing, trailing: `stretched`
    // lets the space in once.
    if (b.trailing && !stretched) {
      line->addStretch();
      stretched = true;
    }
    auto* button = new QPushButton(qtText(b.title));
    if (b.role == FormButton::Role::destructive) button->setStyleSheet("color: #d70015;");
    QObject::connect(button, &QPushButton::clicked, button, b.action);
    line->addWidget(button);
  }
  // With no trailing button the space goes last and keeps the row to the left.
  if (!stretched) line->addStretch();
  rows->addLayout(line);
}

}  // namespace norvanta::views
