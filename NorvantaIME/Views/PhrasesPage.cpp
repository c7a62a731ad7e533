/*
 * Lays out the settings tab for phrases: the switches, a table with an editor below it, and the
 * built-in list that folds open. Input goes from a widget into the form, and refresh() then copies
 * the state of form and model back into the widgets. refreshTable() rebuilds the rows from the
 * model's phrases and restores the form's selection. Changes made elsewhere arrive through
 * watchers, which are set up at the end of the constructor and stopped in the destructor. Model
 * and form are held by reference and must outlive the page.
 */
#include "NorvantaIME/Views/PhrasesPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta::views {

PhrasesPage::PhrasesPage(SettingsModel& model, PhrasesForm& form) : model_(model), form_(form) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);

  const FormSection tab = form_.tabSection();
  auto* tabBox = new QGroupBox(qtText(*tab.header));
  auto* tabRows = new QVBoxLayout(tabBox);
  // std::get throws if an item is not a SettingToggle, so this section may hold nothing but
  // toggles. The header and footer are dereferenced without a test and must be set.
  for (const auto& item : tab.items) addToggleRow(tabRows, std::get<SettingToggle>(item), refreshers_);
  column->addWidget(tabBox);
  addFooter(column, {*tab.footer});

  phrases_ = new QGroupBox;
  auto* rows = new QVBoxLayout(phrases_);
  table_ = new QTableWidget(0, 2);
  table_->setHorizontalHeaderLabels({QString::fromUtf8("読み"), QString::fromUtf8("文")});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Rows are not edited in place. The two fields below the table do that through the form.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->verticalHeader()->hide();
  table_->setFixedHeight(160);
  table_->setColumnWidth(0, 110);
  table_->horizontalHeader()->setMinimumSectionSize(80);
  table_->horizontalHeader()->setStretchLastSection(true);
  rows->addWidget(table_);
  QObject::connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
    // A selected row yields both its cells, and both carry the entry's id, so the first is enough.
    // An empty selection returns early and leaves the form's draft as it is.
    const auto selected = table_->selectedItems();
    if (selected.isEmpty()) return;
    form_.select(selected.front()->data(Qt::UserRole).toString().toStdString());
    refresh();
  });

  name_ = new QLineEdit;
  name_->setPlaceholderText(qtText(PhrasesForm::kNameLabel));
  rows->addWidget(name_);
  text_ = new QPlainTextEdit;
  text_->setPlaceholderText(qtText(PhrasesForm::kTextLabel));
  // Three lines of text and 12 pixels for the frame: a line spacing of 15 gives a height of 57.
  text_->setFixedHeight(text_->fontMetrics().lineSpacing() * 3 + 12);
  rows->addWidget(text_);
  // textEdited reports typing but not setText(), so the setText() in refresh() does not come back
  // here.
  QObject::connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) {
    form_.name = fromQt(t);
    refresh();
  });
  // QPlainTextEdit has no signal for typing alone. textChanged also fires on setPlainText(), which
  // is why refresh() blocks signals around that call.
  QObject::connect(text_, &QPlainTextEdit::textChanged, this, [this] {
    form_.text = fromQt(text_->toPlainText());
    refresh();
  });

  auto* buttons = new QHBoxLayout;
  addOrUpdate_ = new QPushButton;
  delete_ = new QPushButton(QString::fromUtf8("削除"));
  auto* clear = new QPushButton(QString::fromUtf8("クリア"));
  auto* open = new QPushButton(QString::fromUtf8("snippets.json をエディターで開く…"));
  buttons->addWidget(addOrUpdate_);
  buttons->addWidget(delete_);
  buttons->addWidget(clear);
  buttons->addStretch();
  buttons->addWidget(open);
  rows->addLayout(buttons);
  // No refreshTable() here: a change to the model's phrases rebuilds the rows through the watcher
  // below.
  QObject::connect(addOrUpdate_, &QPushButton::clicked, this, [this] {
    form_.addOrUpdate();
    refresh();
  });
  QObject::connect(delete_, &QPushButton::clicked, this, [this] {
    form_.deleteSelected();
    refresh();
  });
  // Clearing the form changes no phrase, so that watcher stays quiet and the table is rebuilt by
  // hand to drop its highlighted row.
  QObject::connect(clear, &QPushButton::clicked, this, [this] {
    form_.clear();
    refreshTable();
    refresh();
  });
  QObject::connect(open, &QPushButton::clicked, this, [this] { form_.openInEditor(); });
  invalidNote_ = noteLabel(qtText(PhrasesForm::kInvalidNameNote));
  invalidNote_->setStyleSheet("color: #d70015;");
  rows->addWidget(invalidNote_);
  column->addWidget(phrases_);
  addFooter(column, {PhrasesForm::phrasesFooter()});

  auto* builtInBox = new QGroupBox;
  auto* builtInRows = new QVBoxLayout(builtInBox);
  builtInsToggle_ = new QToolButton;
  builtInsToggle_->setText(qtText(form_.builtInsTitle()));
  builtInsToggle_->setCheckable(true);
  builtInsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  builtInsToggle_->setArrowType(Qt::RightArrow);
  builtInsToggle_->setAutoRaise(true);
  builtInRows->addWidget(builtInsToggle_);
  builtIns_ = new QWidget;
  auto* grid = new QGridLayout(builtIns_);
  grid->setContentsMargins(18, 0, 0, 0);
  grid->setColumnMinimumWidth(0, 100);
  grid->setColumnStretch(1, 1);
  int line = 0;
  // Read once while the page is built. Later refreshes show or hide the list but do not fill it
  // again.
  for (const auto& [reading, phrase] : form_.builtIns()) {
    auto* r = new QLabel(qtText(reading));
    r->setStyleSheet("color: #6e6e73;");
    grid->addWidget(r, line, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* p = new QLabel(qtText(phrase));
    grid->addWidget(p, line, 1, Qt::AlignLeft | Qt::AlignTop);
    ++line;
  }
  builtInRows->addWidget(builtIns_);
  // refresh() comes first, so the list is already shown or hidden when the window measures the
  // page. The callback may be unset.
  QObject::connect(builtInsToggle_, &QToolButton::toggled, this, [this](bool open) {
    form_.showBuiltIns = open;
    refresh();
    if (heightChanged) heightChanged();
  });
  column->addWidget(builtInBox);
  addFooter(column, {"読みはかなで比べるので、どの綴りのローマ字で打っても合います (おつ: otu・otsu)。"});

  banner_ = bannerLabel();
  column->addWidget(banner_);
  column->addStretch();

  auto redraw = [this] { refresh(); };
  unobserve_.push_back(watchPublished(model_.phrases, [this] {
    refreshTable();
    refresh();
  }));
  for (Setting<bool>* s : {&model_.tabPhrases, &model_.tabBuiltInPhrases, &model_.tabDateTimeAndCalculation}) {
    unobserve_.push_back(watchPublished(*s, redraw));
  }
  unobserve_.push_back(watchPublished(model_.errorMessage, redraw));
  // The first fill comes last because the two functions touch nearly all the widgets made above.
  refreshTable();
  refresh();
}

PhrasesPage::~PhrasesPage() {
  // The watchers capture this page. Left running, the next change in the model would call into a
  // destroyed object.
  for (auto& stop : unobserve_) stop();
}

void PhrasesPage::refreshTable() {
  // Without the blocker, clearSelection() and selectRow() would fire itemSelectionChanged, and its
  // handler would call form_.select() in the middle of the rebuild.
  QSignalBlocker block(table_);
  const auto& entries = model_.phrases.get();
  table_->setRowCount(static_cast<int>(entries.size()));
  table_->clearSelection();
  for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
    const PhraseEntry& e = entries[static_cast<size_t>(row)];
    auto* name = new QTableWidgetItem(qtText(e.name));
    name->setData(Qt::UserRole, qtText(e.id));
    auto* text = new QTableWidgetItem(qtText(PhrasesForm::oneLine(e.text)));
    text->setData(Qt::UserRole, qtText(e.id));
    table_->setItem(row, 0, name);
    table_->setItem(row, 1, text);
    // The row is found by id and not by number, so the selection survives a new order. If the
    // entry is gone, no row is selected.
    if (form_.selection && *form_.selection == e.id) table_->selectRow(row);
  }
}

void PhrasesPage::refresh() {
  phrases_->setTitle(qtText(form_.phrasesHeader()));
  // Set only when different: setText() would move the cursor to the end while the user types in
  // the middle.
  if (name_->text() != qtText(form_.name)) name_->setText(qtText(form_.name));
  if (text_->toPlainText() != qtText(form_.text)) {
    QSignalBlocker block(text_);
    text_->setPlainText(qtText(form_.text));
  }
  addOrUpdate_->setText(qtText(form_.addOrUpdateTitle()));
  addOrUpdate_->setEnabled(form_.canAddOrUpdate());
  delete_->setEnabled(form_.canDelete());
  invalidNote_->setVisible(form_.nameIsInvalid());
  builtInsToggle_->setArrowType(form_.showBuiltIns ? Qt::DownArrow : Qt::RightArrow);
  builtIns_->setVisible(form_.showBuiltIns);
  for (auto& r : refreshers_) r();
  showBanner(banner_, model_.errorMessage.get());
}

}  // namespace norvanta::views
