/*
 * Shows the detection level and the two editable word lists, with the form as the go-between for
 * the settings model. Clicks and typing go to the form; published changes of the model come back
 * through refresh(), which redraws the whole page from the form's state. Because both directions
 * touch the same widgets, refresh() must not set off the handlers that write to the form. The
 * observers registered in the constructor are taken off in the destructor.
 */
#include "NorvantaIME/Views/EnglishWordsPage.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta::views {

// Each button's id is its position in titles, so with two titles idClicked reports 0 or 1. The
// group belongs to parent, while the row of buttons goes into the given box layout.
QButtonGroup* segmentedControl(const std::vector<QString>& titles, QWidget* parent, QLayout* into) {
  auto* group = new QButtonGroup(parent);
  group->setExclusive(true);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  for (size_t i = 0; i < titles.size(); ++i) {
    auto* segment = new QPushButton(titles[i]);
    segment->setCheckable(true);
    segment->setStyleSheet(
        "QPushButton { border: 1px solid #c8c8cc; padding: 3px 10px; background: #ffffff; }"
        "QPushButton:checked { background: #0a64d6; color: white; border-color: #0a64d6; }");
    group->addButton(segment, static_cast<int>(i));
    row->addWidget(segment);
  }
  row->addStretch();
  if (auto* box = qobject_cast<QBoxLayout*>(into)) box->addLayout(row);
  return group;
}

EnglishWordsPage::EnglishWordsPage(SettingsModel& model, EnglishWordsForm& form) : model_(model), form_(form) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);

  auto* detection = new QGroupBox(qtText(EnglishWordsForm::kDetectionHeader));
  auto* detectionRows = new QVBoxLayout(detection);
  auto* labelRow = new QHBoxLayout;
  labelRow->addWidget(new QLabel(qtText(EnglishWordsForm::kDetectionLabel)));
  std::vector<QString> levelTitles;
  for (DetectionLevelSetting level : kAllDetectionLevels) levelTitles.push_back(qtText(EnglishWordsForm::segmentTitle(level)));
  levels_ = segmentedControl(levelTitles, this, labelRow);
  detectionRows->addLayout(labelRow);
  levelNote_ = noteLabel(QString());
  detectionRows->addWidget(levelNote_);
  // idClicked comes from a user's click and not from setChecked(), so refresh() can mark the
  // current level without selecting it again.
  QObject::connect(levels_, &QButtonGroup::idClicked, this, [this](int id) { form_.selectLevel(id); });
  column->addWidget(detection);

  auto* listsBox = new QGroupBox(qtText(EnglishWordsForm::kListsHeader));
  auto* listRows = new QVBoxLayout(listsBox);
  lists_ = segmentedControl({qtText(EnglishWordsForm::listTitle(EnglishWordsForm::Kind::english)),
                             qtText(EnglishWordsForm::listTitle(EnglishWordsForm::Kind::japanese))},
                            this, listRows);
  QObject::connect(lists_, &QButtonGroup::idClicked, this, [this](int id) {
    // A plain assignment that no observer sees, hence the refresh() by hand to load the other list
    // into the editor.
    form_.editing = id == 0 ? EnglishWordsForm::Kind::english : EnglishWordsForm::Kind::japanese;
    refresh();
  });
  editor_ = new QPlainTextEdit;
  editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  editor_->setFixedHeight(160);
  listRows->addWidget(editor_);
  QObject::connect(editor_, &QPlainTextEdit::textChanged, this, [this] { form_.setText(fromQt(editor_->toPlainText())); });
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(QString::fromUtf8("保存"));
  save_->setToolTip(QString::fromUtf8("保存 (Ctrl+S)"));
  auto* open = new QPushButton(QString::fromUtf8("エディターで開く…"));
  buttons->addWidget(save_);
  buttons->addWidget(open);
  buttons->addStretch();
  listRows->addLayout(buttons);
  QObject::connect(save_, &QPushButton::clicked, this, [this] { form_.saveList(); });
  QObject::connect(open, &QPushButton::clicked, this, [this] { form_.openListInEditor(); });
  auto* shortcut = new QShortcut(QKeySequence::Save, this);
  // Keeps the save key to times when the focus is inside this page, so it does not fire from
  // elsewhere in the same window.
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(shortcut, &QShortcut::activated, this, [this] { form_.saveList(); });
  column->addWidget(listsBox);
  listNote_ = noteLabel(QString());
  listNote_->setContentsMargins(8, 2, 8, 4);
  column->addWidget(listNote_);
  // The last footer line is fixed here, while refresh() keeps rewriting the first one in
  // listNote_. The footer must therefore never be empty.
  addFooter(column, {form_.listFooter().back()});

  banner_ = bannerLabel();
  column->addWidget(banner_);
  column->addStretch();

  auto redraw = [this] { refresh(); };
  unobserve_.push_back(watchPublished(model_.detectionLevel, redraw));
  unobserve_.push_back(watchPublished(model_.englishWords, redraw));
  unobserve_.push_back(watchPublished(model_.japaneseWords, redraw));
  unobserve_.push_back(watchPublished(model_.errorMessage, redraw));
  refresh();
}

// The observers call refresh() on this page, so they have to stop before its widgets go.
EnglishWordsPage::~EnglishWordsPage() {
  for (auto& stop : unobserve_) stop();
}

void EnglishWordsPage::refresh() {
  // The form's level must be one of the ids given out by segmentedControl(), since button()
  // returns null for an unknown id.
  levels_->button(form_.selectedLevel())->setChecked(true);
  levelNote_->setText(qtText(form_.detectionNote()));
  lists_->button(form_.editing == EnglishWordsForm::Kind::english ? 0 : 1)->setChecked(true);
  // Only a text the model changed elsewhere replaces the editor's, so typing keeps the caret.
  const QString text = qtText(form_.text());
  if (editor_->toPlainText() != text) {
    // Without the block, textChanged would send the text just loaded straight back to the form as
    // if the user had typed it.
    QSignalBlocker block(editor_);
    editor_->setPlainText(text);
  }
  listNote_->setText(qtText(form_.listFooter().front()));
  showBanner(banner_, model_.errorMessage.get());
}

}  // namespace norvanta::views
