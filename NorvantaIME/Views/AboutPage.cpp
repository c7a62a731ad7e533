/*
 * Lays out the about tab once, in the constructor, from texts the form supplies. From the top come
 * the icon, name and version, then the what's-new row and switch, the credits and a closing
 * notice. Nothing is redrawn later: the version line, switch state and notices are read from the
 * form at construction. After that, control runs only from the page to the form, through the
 * button and the switch.
 */
#include "NorvantaIME/Views/AboutPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "NorvantaIME/Views/SettingsPageParts.h"

namespace norvanta::views {

namespace {

// The name column has a fixed width of 230 pixels, so the detail texts of separate rows start at
// the same place although the rows share no grid.
QWidget* creditRow(const AboutForm::Credit& credit) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 3, 0, 3);
  auto* names = new QWidget;
  names->setFixedWidth(230);
  auto* left = new QVBoxLayout(names);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(2);
  left->addWidget(new QLabel(qtText(credit.name)));
  left->addWidget(noteLabel(qtText(credit.note)));
  line->addWidget(names, 0, Qt::AlignTop);
  // The holders and licence take the room the name and its use leave.
  auto* detail = new QLabel(qtText(credit.detail));
  detail->setStyleSheet("color: #6e6e73;");
  detail->setWordWrap(true);
  detail->setAlignment(Qt::AlignRight | Qt::AlignTop);
  line->addWidget(detail, 1, Qt::AlignTop);
  return row;
}

}  // namespace

// The form is kept by reference and used by the click handlers, so it must outlive the page.
AboutPage::AboutPage(AboutForm& form) : form_(form) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);

  auto* header = new QVBoxLayout;
  header->setSpacing(6);
  header->setContentsMargins(0, 20, 0, 10);
  auto* icon = new QLabel;
  QIcon appIcon = QApplication::windowIcon();
  if (appIcon.isNull()) {
    appIcon = QIcon::fromTheme("input-keyboard", QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
  }
  // QIcon may hand back a picture smaller than asked for, so the result is scaled up to fit 72 x
  // 72 with its proportions kept.
  icon->setPixmap(appIcon.pixmap(72, 72).scaled(72, 72, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  header->addWidget(icon, 0, Qt::AlignHCenter);
  auto* name = new QLabel(qtText(AboutForm::kName));
  QFont big = name->font();
  // Relative to the label's own font, so the name follows the desktop's text size: 10 points
  // become 16.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setWeight(QFont::DemiBold);
  name->setFont(big);
  header->addWidget(name, 0, Qt::AlignHCenter);
  version_ = new QLabel(qtText(form_.versionLine()));
  version_->setStyleSheet("color: #6e6e73;");
  version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  header->addWidget(version_, 0, Qt::AlignHCenter);
  auto* tagline = new QLabel(qtText(AboutForm::kTagline));
  tagline->setStyleSheet("color: #6e6e73;");
  header->addWidget(tagline, 0, Qt::AlignHCenter);
  column->addLayout(header);

  auto* whatsNew = new QGroupBox;
  auto* rows = new QVBoxLayout(whatsNew);
  auto* line = new QHBoxLayout;
  line->addWidget(new QLabel(qtText(AboutForm::kWhatsNewRow)));
  line->addStretch();
  button_ = new QPushButton(qtText(AboutForm::kWhatsNewButton));
  line->addWidget(button_);
  rows->addLayout(line);
  toggle_ = new QCheckBox(qtText(AboutForm::kWhatsNewToggle));
  // Set before the toggled signal is connected, so showing the stored choice does not write it
  // back to the form.
  toggle_->setChecked(form_.whatsNewPrompt());
  rows->addWidget(toggle_);
  QObject::connect(button_, &QPushButton::clicked, this, [this] { form_.showWhatsNew(); });
  QObject::connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { form_.setWhatsNewPrompt(on); });
  column->addWidget(whatsNew);
  addFooter(column, {AboutForm::kWhatsNewFooter});

  auto* credits = new QGroupBox(qtText(AboutForm::kCreditsHeader));
  auto* creditRows = new QVBoxLayout(credits);
  creditRows->setSpacing(0);
  for (const auto& credit : AboutForm::credits()) creditRows->addWidget(creditRow(credit));
  column->addWidget(credits);
  addFooter(column, {form_.distributionNotice()});

  auto* maker = new QLabel(qtText(AboutForm::kMakerNotice));
  maker->setStyleSheet("color: #a0a0a5;");
  maker->setWordWrap(true);
  maker->setAlignment(Qt::AlignHCenter);
  maker->setContentsMargins(8, 6, 8, 14);
  column->addWidget(maker);
  column->addStretch();
}

}  // namespace norvanta::views
