/*
 * Lets the user look through, add and delete dictionary words, switch automatic registration and
 * start an import. Typing and clicks are written to the form, and refresh() copies the state of
 * form and model back into the controls, while refreshTable() refills the rows from the model's
 * words. The constructor builds the page from top to bottom, subscribes to the published values
 * and then runs both once; the destructor ends the subscriptions. Import alerts come from the
 * form, and showAlert returns the index of the chosen button to it.
 */
#include "NorvantaIME/Views/UserDictionaryPage.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta::views {

namespace {

// The "自動" capsule: a caption on a thin rounded outline, with its explanation on hover.
QWidget* autoBadgeWidget() {
  // A cell widget is stretched to fill its cell. The holder takes that stretching, so the badge
  // inside keeps its own size and stays centred.
  auto* holder = new QWidget;
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(2, 0, 2, 0);
  auto* badge = new QLabel(qtText(AutoBadge::kText));
  QFont f = badge->font();
  f.setPointSizeF(f.pointSizeF() * 0.8);
  badge->setFont(f);
  badge->setStyleSheet(
      "color: #6e6e73; border: 0.5px solid rgba(110, 110, 115, 153); border-radius: 7px; padding: 1px 5px;");
  badge->setToolTip(qtText(AutoBadge::kTooltip));
  line->addWidget(badge, 0, Qt::AlignCenter);
  return holder;
}

}  // namespace

UserDictionaryPage::UserDictionaryPage(SettingsModel& model, UserDictionaryForm& form) : model_(model), form_(form) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);

  words_ = new QGroupBox;
  auto* rows = new QVBoxLayout(words_);
  table_ = new QTableWidget(0, 3);
  table_->setHorizontalHeaderLabels({QString::fromUtf8("読み"), QString::fromUtf8("単語"), QString()});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setFixedHeight(200);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  table_->setColumnWidth(2, 44);
  rows->addWidget(table_);
  QObject::connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    const auto selected = table_->selectedItems();
    if (selected.isEmpty()) return;  // a redraw clears it; the form keeps its selection
    // Both text cells of a row carry the word's id under UserRole, so it does not matter which
    // selected item comes first.
    form_.selection = selected.front()->data(Qt::UserRole).toString().toStdString();
    refresh();
  });

  auto* adding = new QHBoxLayout;
  reading_ = new QLineEdit;
  reading_->setPlaceholderText(QString::fromUtf8("読み (ひらがな・ローマ字)"));
  word_ = new QLineEdit;
  word_->setPlaceholderText(QString::fromUtf8("単語"));
  reading_->setMinimumWidth(reading_->fontMetrics().horizontalAdvance(reading_->placeholderText()) + 24);
  add_ = new QPushButton(QString::fromUtf8("追加"));
  delete_ = new QPushButton(QString::fromUtf8("削除"));
  adding->addWidget(reading_);
  adding->addWidget(word_);
  adding->addWidget(add_);
  adding->addWidget(delete_);
  rows->addLayout(adding);
  auto edited = [this] {
    form_.newReading = fromQt(reading_->text());
    form_.newWord = fromQt(word_->text());
    add_->setEnabled(form_.canAdd());
  };
  // textEdited fires for the user's typing but not for setText, so the texts that refresh() writes
  // do not come back through this handler.
  QObject::connect(reading_, &QLineEdit::textEdited, this, edited);
  QObject::connect(word_, &QLineEdit::textEdited, this, edited);
  QObject::connect(add_, &QPushButton::clicked, this, [this] {
    form_.addWord();
    refresh();
  });
  QObject::connect(delete_, &QPushButton::clicked, this, [this] {
    form_.deleteSelectedWord();
    refresh();
  });
  column->addWidget(words_);
  const auto footer = form_.wordsFooter();
  // Only the first footer line is fixed, and the form must supply at least one. refresh() shows
  // autoNote_ whenever the form gives more than one.
  addFooter(column, {footer.front()});
  autoNote_ = noteLabel(qtText("「自動」はよく使う言葉として自動で登録した語です。削除すると、その語はもう自動では登録しません。"));
  autoNote_->setContentsMargins(8, 0, 8, 8);
  column->addWidget(autoNote_);

  const FormSection registration = form_.autoRegistrationSection();
  auto* registering = new QGroupBox(qtText(*registration.header));
  auto* toggles = new QVBoxLayout(registering);
  // Each item must hold a SettingToggle, as std::get throws for any other kind. The rows share
  // refreshers_, which refresh() runs to bring the toggles up to date.
  for (const auto& item : registration.items) addToggleRow(toggles, std::get<SettingToggle>(item), refreshers_);
  column->addWidget(registering);
  learningNote_ = noteLabel(qtText("「変換」の「変換を学習する」が OFF の間は、自動では登録しません。"));
  learningNote_->setContentsMargins(8, 2, 8, 8);
  column->addWidget(learningNote_);

  const FormSection files = form_.fileSection();
  auto* fileBox = new QGroupBox;
  auto* fileRows = new QVBoxLayout(fileBox);
  addButtonRow(fileRows, std::get<ButtonRow>(files.items.front()));
  column->addWidget(fileBox);
  addFooter(column, {*files.footer});

  auto* moving = new QGroupBox(qtText(UserDictionaryForm::kImportHeader));
  auto* movingRows = new QHBoxLayout(moving);
  import_ = new QToolButton;
  import_->setText(qtText(UserDictionaryForm::kImportMenu));
  import_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(import_);
  for (ImportSource source : kAllImportSources) {
    if (source == ImportSource::file) menu->addSeparator();
    // After the menu has closed: the file panel and the alerts are windows of their own.
    menu->addAction(qtText(UserDictionaryForm::importItem(source)), this, [this, source] {
      QTimer::singleShot(0, this, [this, source] { form_.startImport(source); });
    });
  }
  import_->setMenu(menu);
  movingRows->addWidget(import_);
  movingRows->addStretch();
  column->addWidget(moving);
  addFooter(column, UserDictionaryForm::importFooter());

  banner_ = bannerLabel();
  column->addWidget(banner_);
  column->addStretch();

  auto redraw = [this] { refresh(); };
  unobserve_.push_back(watchPublished(model_.userWords, [this] {
    refreshTable();
    refresh();
  }));
  // Badges are set only in refreshTable(), so a change in the automatic words has to redraw the
  // rows as well as the controls.
  unobserve_.push_back(watchPublished(model_.autoWords, [this] {
    refreshTable();
    refresh();
  }));
  for (Setting<bool>* s : {&model_.learningEnabled, &model_.autoUserDictionary, &model_.autoUserDictionaryNotify}) {
    unobserve_.push_back(watchPublished(*s, redraw));
  }
  unobserve_.push_back(watchPublished(model_.errorMessage, redraw));
  unobserve_.push_back(watchPublished(form_.importAlert, [this] { showAlert(); }));
  refreshTable();
  refresh();
}

// The callbacks capture this page, while the model and form are only referenced and can live on
// after it, so each subscription is stopped here.
UserDictionaryPage::~UserDictionaryPage() {
  for (auto& stop : unobserve_) stop();
}

void UserDictionaryPage::refreshTable() {
  // Selecting or clearing rows below would emit itemSelectionChanged, whose handler writes to the
  // form and calls refresh(). With the signals blocked, redrawing leaves the form's selection as
  // it was.
  QSignalBlocker block(table_);
  const auto& entries = model_.userWords.get();
  table_->setRowCount(static_cast<int>(entries.size()));
  for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
    const UserWordEntry& e = entries[static_cast<size_t>(row)];
    auto* reading = new QTableWidgetItem(qtText(e.reading));
    reading->setData(Qt::UserRole, qtText(e.id));
    auto* word = new QTableWidgetItem(qtText(e.word));
    word->setData(Qt::UserRole, qtText(e.id));
    table_->setItem(row, 0, reading);
    table_->setItem(row, 1, word);
    // Rows are reused, so an old badge must go first. If a badged word in row 0 is deleted, the
    // word from row 1 moves up and would otherwise appear with that badge.
    table_->removeCellWidget(row, 2);
    if (form_.isAutoRegistered(e)) table_->setCellWidget(row, 2, autoBadgeWidget());
    // The selection is matched by id and not by row number, so the highlight follows its word when
    // rows shift.
    if (form_.selection && *form_.selection == e.id) table_->selectRow(row);
  }
  // Clears the highlight when nothing is selected or the selected id is no longer among the
  // entries. The first test also guards the dereference in the second.
  if (!form_.selection ||
      std::none_of(entries.begin(), entries.end(), [this](const UserWordEntry& e) { return e.id == *form_.selection; })) {
    table_->clearSelection();
  }
}

void UserDictionaryPage::refresh() {
  words_->setTitle(qtText(form_.wordsHeader()));
  // Writes only on a difference, because setText moves the cursor to the end. While the user
  // types, form and field agree and the field is left alone; when the form changes its text, the
  // field follows.
  if (reading_->text() != qtText(form_.newReading)) reading_->setText(qtText(form_.newReading));
  if (word_->text() != qtText(form_.newWord)) word_->setText(qtText(form_.newWord));
  add_->setEnabled(form_.canAdd());
  delete_->setEnabled(form_.canDelete());
  autoNote_->setVisible(form_.wordsFooter().size() > 1);
  learningNote_->setVisible(form_.autoRegistrationSection().footer.has_value());
  for (auto& r : refreshers_) r();
  showBanner(banner_, model_.errorMessage.get());
}

void UserDictionaryPage::showAlert() {
  const auto& alert = form_.importAlert.get();
  if (!alert) {
    // QDialog does not emit finished when it is merely hidden, so taking the alert back this way
    // sends no answer to the form.
    if (alert_ != nullptr && alert_->isVisible()) alert_->hide();
    return;
  }
  if (alert_ != nullptr) {
    // The old box must not answer for the new alert, so its connection goes first. It is deleted
    // later and not at once, since this can run from inside its own finished signal.
    alert_->disconnect(this);
    alert_->deleteLater();
  }
  alert_ = new QMessageBox(alert->kind == ImportAlert::Kind::failed ? QMessageBox::Warning : QMessageBox::Information,
                           qtText(alert->title()), qtText(alert->title()), QMessageBox::NoButton, this);
  // As a desktop alert reads: the title in bold, the message under it.
  alert_->setInformativeText(qtText(alert->message()));
  const auto titles = alert->buttons();
  std::vector<QAbstractButton*> buttons;
  for (size_t i = 0; i < titles.size(); ++i) {
    const bool last = i + 1 == titles.size();
    // A confirmation accepts on its first button and rejects on the others. A failure rejects on
    // its last and treats the others as actions, so three buttons become action, action, reject.
    // For other kinds each button accepts.
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    if (alert->kind == ImportAlert::Kind::confirm) role = i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole;
    if (alert->kind == ImportAlert::Kind::failed) role = last ? QMessageBox::RejectRole : QMessageBox::ActionRole;
    buttons.push_back(alert_->addButton(qtText(titles[i]), role));
  }
  // front() and back() need at least one button title. The cast holds because addButton with a
  // text and a role creates a QPushButton.
  alert_->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
  alert_->setEscapeButton(buttons.back());
  QMessageBox* box = alert_;
  QObject::connect(box, &QMessageBox::finished, this, [this, box, buttons] {
    const auto clicked = std::find(buttons.begin(), buttons.end(), box->clickedButton());
    // The answer is an index into the titles, independent of how the platform orders the buttons
    // on screen. If no known button was clicked it falls back to the last, the escape button:
    // index 2 of three.
    form_.answerAlert(clicked == buttons.end() ? buttons.size() - 1 : static_cast<size_t>(clicked - buttons.begin()));
    refresh();
  });
  // Window-modal and not blocking: the queue keeps running while it shows.
  alert_->open();
}

}  // namespace norvanta::views
