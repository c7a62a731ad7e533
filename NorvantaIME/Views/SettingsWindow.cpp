/*
 * Builds the settings window: a toolbar of checkable actions over a stack of pages, each drawn
 * from a form object over the shared model. Input goes from a widget to a form or setting; the
 * model then publishes the change, and observers run the refreshers that read the values back. The
 * apps page has no refreshers and is rebuilt as a whole from the event loop. A tab change, whoever
 * asks for it, passes through the stack's `currentChanged`, which updates controller, title,
 * toolbar and height. The destructor undoes this in a set order, because pages use forms that are
 * members.
 */
#include "NorvantaIME/Views/SettingsWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QActionGroup>
#include <QStackedWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Views/AboutPage.h"
#include "NorvantaIME/Views/EnglishWordsPage.h"
#include "NorvantaIME/Views/PhrasesPage.h"
#include "NorvantaIME/Views/SettingsPageParts.h"
#include "NorvantaIME/Views/UserDictionaryPage.h"

namespace norvanta::views {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString q(const char* s) { return QString::fromUtf8(s); }

// A freedesktop icon when the theme has it, else one of the style's own.
QIcon themedIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(q(name), QApplication::style()->standardIcon(fallback));
}

// An icon starting with "/" is a file and is loaded as such; anything else is looked up as a theme
// name, and an empty one becomes the generic application icon.
QIcon appIcon(const std::string& icon) {
  if (!icon.empty() && icon.front() == '/') return QIcon(q(icon));
  return themedIcon(icon.empty() ? kGenericApplicationIcon : icon.c_str(), QStyle::SP_DesktopIcon);
}

// Draws the icon at 55 % opacity onto a pixmap of its own. The transparent fill comes first
// because a new `QPixmap` has undefined contents.
QPixmap fadedPixmap(const QIcon& icon, int size, bool faded) {
  QPixmap source = icon.pixmap(size, size);
  if (!faded) return source;
  QPixmap out(source.size());
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setOpacity(0.55);
  painter.drawPixmap(0, 0, source);
  return out;
}

QLabel* note(const QString& text) { return noteLabel(text); }
QLabel* banner() { return bannerLabel(); }
void setBanner(QLabel* label, const std::optional<std::string>& message) { showBanner(label, message); }

// One application as icon, name and identifier. The caller must put the returned widget into a
// layout, which gives it its owner. The identifier can be selected with the mouse, so it can be
// copied.
QWidget* appLabel(const AppLabelModel& model) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(fadedPixmap(appIcon(model.info.icon), 24, model.faded()));
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* name = new QLabel(q(model.info.name));
  if (model.dimmed) name->setStyleSheet("color: #6e6e73;");
  auto* id = new QLabel(q(model.identifier));
  id->setStyleSheet("color: #a0a0a5;");
  QFont small = id->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  id->setFont(small);
  id->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(name);
  texts->addWidget(id);
  row->addLayout(texts);
  box->setToolTip(q(model.tooltip()));
  return box;
}

QIcon kindIcon(AppKind kind) { return themedIcon(kindPresentation(kind).iconName, QStyle::SP_FileDialogDetailedView); }

}  // namespace

// The steps depend on each other: forms first, since the pages take references to them; then the
// pages; then the observers, whose redraws touch the pages; attaching, the first refresh and the
// fit come last. After the initialiser the argument `parts` has been moved from, so everything
// reads `parts_`.
SettingsWindow::SettingsWindow(Parts parts) : parts_(std::move(parts)) {
  setWindowTitle(q(settingsTabs()[0].label));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  conversion_ = std::make_unique<ConversionSettingsForm>(*parts_.model, parts_.resetLearning);
  apps_ = std::make_unique<AppProfilesForm>(*parts_.model, *parts_.appInfo, parts_.running, parts_.ownIdentifier);
  userDictionary_ = std::make_unique<UserDictionaryForm>(*parts_.model, parts_.userDictionary);
  englishWords_ = std::make_unique<EnglishWordsForm>(*parts_.model);
  phrases_ = std::make_unique<PhrasesForm>(*parts_.model, parts_.builtInPhrases);
  about_ = std::make_unique<AboutForm>(parts_.about);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Preference-window tabs: a toolbar of labelled pictures over the page they show.
  toolbar_ = new QToolBar;
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setIconSize(QSize(24, 24));
  toolbar_->setMovable(false);
  tabActions_ = new QActionGroup(this);
  tabActions_->setExclusive(true);
  tabs_ = new QStackedWidget;
  layout->addWidget(toolbar_, 0, Qt::AlignHCenter);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #d0d0d4;");
  layout->addWidget(line);
  layout->addWidget(tabs_);

  // Indexed by tab position, so a tab added to `settingsTabs()` needs an entry here too; there are
  // eight.
  static const QStyle::StandardPixmap fallbacks[] = {
      QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogListView,
      QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_DesktopIcon, QStyle::SP_FileDialogInfoView,
      QStyle::SP_MessageBoxInformation};
  const auto& table = settingsTabs();
  for (size_t i = 0; i < table.size(); ++i) {
    const SettingsTab& tab = table[i];
    QWidget* page = nullptr;
    // Some pages are chosen by position (0, 1, 5, 6) and the rest by label. Reordering
    // `settingsTabs()` therefore has to be matched here. Position 6 without a `statisticsPage`
    // factory falls on to the label tests and, if none matches, to a placeholder.
    if (i == 0) {
      page = formPage(generalSettingsSections(*parts_.model));
    } else if (i == 1) {
      page = formPage(conversion_->sections());
    } else if (i == 5) {
      // Just an empty holder; `rebuildAppsPage` fills it and later swaps its content, while the
      // stack keeps the same page.
      page = new QWidget;
      appsLayout_ = new QVBoxLayout(page);
      appsLayout_->setContentsMargins(0, 0, 0, 0);
    } else if (i == 6 && parts_.statisticsPage) {
      page = parts_.statisticsPage();
    } else if (std::string_view(tab.label) == "英単語") {
      page = englishWordsPage_ = new EnglishWordsPage(*parts_.model, *englishWords_);
    } else if (std::string_view(tab.label) == "ユーザー辞書") {
      page = userDictionaryPage_ = new UserDictionaryPage(*parts_.model, *userDictionary_);
    } else if (std::string_view(tab.label) == "定型文") {
      page = phrasesPage_ = new PhrasesPage(*parts_.model, *phrases_);
      phrasesPage_->heightChanged = [this] { fitToTab(); };
    } else if (std::string_view(tab.label) == "このアプリについて") {
      page = aboutPage_ = new AboutPage(*about_);
    } else {
      page = placeholderPage(tab);
    }
    // A common width means that changing tabs alters just the window's height.
    page->setFixedWidth(kSettingsContentWidth);
    // Pages and actions are added in table order, so one index serves the stack, the toolbar
    // actions and `settingsTabs()` alike. The `currentChanged` handler relies on that.
    const int index = tabs_->addWidget(page);
    QAction* action = toolbar_->addAction(themedIcon(tab.iconName, fallbacks[i]), q(tab.label));
    action->setCheckable(true);
    action->setChecked(index == 0);
    action->setToolTip(q(tab.label));
    tabActions_->addAction(action);
    // `triggered` comes from the user and not from `setChecked`, so the handler below can check an
    // action without selecting the tab a second time.
    QObject::connect(action, &QAction::triggered, this, [this, index] { selectTab(index); });
  }
  rebuildAppsPage();
  // Connected after the pages are in: adding the first page to an empty stack already changes the
  // current index and would call the controller and `fitToTab` in the middle of the build.
  QObject::connect(tabs_, &QStackedWidget::currentChanged, this, [this](int index) {
    parts_.controller->tabSelected(index);
    setWindowTitle(q(settingsTabs()[static_cast<size_t>(index)].label));
    tabActions_->actions().at(index)->setChecked(true);
    fitToTab();
  });

  // Every change the model publishes redraws what shows it.
  SettingsModel& m = *parts_.model;
  // Registers an observer and keeps the matching removal in `unobserve_`. The setting is held by
  // reference, so the model has to outlive this window.
  auto watch = [this](auto& published, std::function<void()> onChange) {
    const auto token = published.observe([onChange](const auto&) { onChange(); });
    unobserve_.push_back([&published, token] { published.removeObserver(token); });
  };
  auto redraw = [this] { refresh(); };
  // Any one of these reruns the whole refresher list, since a control's enabled state may hang on
  // a setting other than its own.
  for (Setting<bool>* s : {&m.enabled, &m.liveConversion, &m.spaceAroundEnglish, &m.sigilWordsDirect, &m.flipLanguage,
                           &m.fileLog, &m.logTypedText, &m.correctTypos, &m.autoCorrectAfterCommit,
                           &m.translationCandidates, &m.showCandidateMeanings, &m.learningEnabled}) {
    watch(*s, redraw);
  }
  watch(m.flipKey, redraw);
  watch(m.detectionLevel, redraw);
  // The apps page is rebuilt after the event that changed it: the control that asked may be
  // one of those it replaces.
  auto later = [this] { QTimer::singleShot(0, this, [this] { rebuildAppsPage(); }); };
  watch(m.appProfiles, later);
  // Shown in two ways: the form pages' banners follow through the refreshers, while the apps page
  // gets a new banner when it is rebuilt.
  watch(m.errorMessage, [redraw, later] {
    redraw();
    later();
  });

  if (parts_.windows != nullptr) windowId_ = parts_.windows->add(true, false);
  // Attached once pages and observers stand, so the controller never holds a half-built surface.
  parts_.controller->attach(this);
  // Observers report changes, not the present state. This first run gives the switches and pickers
  // their values, and the fit after it measures banners that are already shown or hidden.
  refresh();
  fitToTab();
}

// Observers stop first, so no change in the model can reach widgets that are being deleted. The
// stack's signals are cut next, because removing pages moves the current index and would run the
// tab handler during teardown.
SettingsWindow::~SettingsWindow() {
  for (auto& stop : unobserve_) stop();
  // The pages go before the forms they draw, which are members.
  QObject::disconnect(tabs_, nullptr, this, nullptr);
  // Deleted by hand because `QWidget` deletes its children in its own destructor, which runs after
  // this class's members, the forms among them, are gone.
  delete tabs_;
  // Detaches just itself: if another surface has been attached meanwhile, that one stays.
  if (parts_.controller->surface() == this) parts_.controller->attach(nullptr);
  if (parts_.windows != nullptr) parts_.windows->remove(windowId_);
}

// Turns a form's sections into group boxes, choosing the widgets by the type each item holds. The
// section list may be a temporary, so closures take copies of what they need from it. Controls
// start without values; the refreshers pushed here set them on the next `refresh`.
QWidget* SettingsWindow::formPage(const std::vector<FormSection>& sections) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setSpacing(0);
  for (const auto& section : sections) {
    auto* group = new QGroupBox(section.header ? q(*section.header) : QString());
    auto* rows = new QVBoxLayout(group);
    for (const auto& item : section.items) {
      if (const auto* toggle = std::get_if<SettingToggle>(&item)) {
        addToggleRow(rows, *toggle, refreshers_);
      } else if (const auto* picker = std::get_if<FlipKeyPicker>(&item)) {
        auto* line = new QHBoxLayout;
        auto* combo = new QComboBox;
        for (FlipKey key : kAllFlipKeys) combo->addItem(q(FlipKeyPicker::title(key)));
        line->addWidget(new QLabel(q(picker->label)));
        line->addWidget(combo);
        line->addStretch();
        rows->addLayout(line);
        const FlipKeyPicker p = *picker;
        // `activated` is emitted for a choice by the user, not for `setCurrentIndex`, so the
        // refresher below does not write its value back to the model.
        QObject::connect(combo, &QComboBox::activated, combo, [p](int index) { p.select(index); });
        refreshers_.push_back([combo, p] {
          QSignalBlocker block(combo);
          combo->setCurrentIndex(p.selectedIndex());
          combo->setEnabled(p.isEnabled());
        });
      } else if (const auto* buttons = std::get_if<ButtonRow>(&item)) {
        auto* line = new QHBoxLayout;
        bool stretched = false;
        // Laid out as in `addButtonRow`, but built here because a destructive button has a second
        // step that needs the window.
        for (const auto& b : buttons->buttons) {
          if (b.trailing && !stretched) {
            line->addStretch();
            stretched = true;
          }
          auto* button = new QPushButton(q(b.title));
          if (b.role == FormButton::Role::destructive) button->setStyleSheet("color: #d70015;");
          const auto action = b.action;
          const bool asks = b.role == FormButton::Role::destructive;
          // The action runs first and may leave a question pending in the conversion form;
          // `askReset` then opens the box if there is one.
          QObject::connect(button, &QPushButton::clicked, button, [this, action, asks] {
            action();
            if (asks) askReset();
          });
          line->addWidget(button);
        }
        rows->addLayout(line);
      }
    }
    column->addWidget(group);
    if (section.footer) {
      auto* footer = note(q(*section.footer));
      footer->setContentsMargins(8, 2, 8, 8);
      column->addWidget(footer);
    }
  }
  auto* error = banner();
  column->addWidget(error);
  SettingsModel* model = parts_.model;
  // The banner takes part in the refreshers, so an error appears and disappears on these pages
  // without a rebuild.
  refreshers_.push_back([error, model] { setBanner(error, errorBannerText(*model)); });
  column->addStretch();
  return page;
}

QWidget* SettingsWindow::placeholderPage(const SettingsTab& tab) {
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(24, 32, 24, 32);
  auto* title = new QLabel(q(tab.label));
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  big.setBold(true);
  title->setFont(big);
  column->addWidget(title);
  column->addWidget(note(q(tab.placeholder)));
  column->addWidget(note(QString::fromUtf8("このページは準備中です。")));
  column->addStretch();
  return page;
}

// Asks the pending question, or returns when the conversion form has none. The box is made on
// first use and kept, so `finished` is connected once and each later question reuses it.
void SettingsWindow::askReset() {
  if (!conversion_->confirmReset()) return;
  if (confirmation_ == nullptr) {
    confirmation_ = new QMessageBox(QMessageBox::Warning, q(ResetConfirmation::title), q(ResetConfirmation::message),
                                    QMessageBox::NoButton, this);
    auto* reset = confirmation_->addButton(q(ResetConfirmation::resetButton), QMessageBox::DestructiveRole);
    auto* cancel = confirmation_->addButton(q(ResetConfirmation::cancelButton), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so Return or Escape pressed without
    // thought leaves the learned data alone.
    confirmation_->setDefaultButton(cancel);
    confirmation_->setEscapeButton(cancel);
    // `finished` comes however the box is closed, so the form gets an answer each time: true for
    // the reset button, false for the rest. Escape, for example, counts as cancel and answers
    // false.
    QObject::connect(confirmation_, &QMessageBox::finished, this, [this, reset] {
      conversion_->answerReset(confirmation_->clickedButton() == reset);
    });
  }
  // Window-modal and not blocking: the queue keeps running while it asks.
  confirmation_->open();
}

// Replaces the apps page's content with widgets built from the form's present rows. No widget here
// is updated in place: each control passes the change to `apps_`, and a published change brings
// the next rebuild.
void SettingsWindow::rebuildAppsPage() {
  if (appsLayout_ == nullptr) return;
  if (appsContent_ != nullptr) {
    // Taken out of the layout and hidden at once, because the old content remains a child of the
    // page until the event loop deletes it and would otherwise still show beside the new.
    appsLayout_->removeWidget(appsContent_);
    appsContent_->hide();
    appsContent_->deleteLater();
  }
  appsContent_ = new QWidget;
  auto* column = new QVBoxLayout(appsContent_);
  column->setSpacing(0);

  auto* overrides = new QGroupBox(q(AppProfilesForm::kOverridesHeader));
  auto* rows = new QVBoxLayout(overrides);
  const auto overrideRows = apps_->overrideRows();
  // With no overrides a centred hint stands in the box; the row loop below then has nothing to
  // add, and the add buttons follow either way.
  if (overrideRows.empty()) {
    auto* empty = new QVBoxLayout;
    empty->setSpacing(6);
    empty->setContentsMargins(0, 14, 0, 14);
    auto* symbol = new QLabel;
    symbol->setPixmap(themedIcon("applications-other", QStyle::SP_DesktopIcon).pixmap(26, 26));
    symbol->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(q(AppProfilesForm::kEmptyTitle));
    title->setStyleSheet("color: #6e6e73;");
    title->setAlignment(Qt::AlignCenter);
    auto* detail = note(q(AppProfilesForm::kEmptyDetail));
    detail->setAlignment(Qt::AlignCenter);
    detail->setStyleSheet("color: #a0a0a5;");
    empty->addWidget(symbol);
    empty->addWidget(title);
    empty->addWidget(detail);
    rows->addLayout(empty);
  }
  for (const auto& row : overrideRows) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(appLabel(row.label));
    line->addStretch();
    auto* picker = new QComboBox;
    for (AppKind k : kKindChoiceOrder) picker->addItem(kindIcon(k), q(kindPresentation(k).label));
    // Item positions in the picker are positions in `kKindChoiceOrder`: the third kind there gets
    // index 2, and choosing index 2 maps back to it in the handler. The items must be added in
    // that same order.
    picker->setCurrentIndex(static_cast<int>(std::find(kKindChoiceOrder.begin(), kKindChoiceOrder.end(), row.kind) -
                                             kKindChoiceOrder.begin()));
    picker->setToolTip(q(kindPresentation(row.kind).description));
    picker->setAccessibleName(q(AppProfilesForm::kPickerLabel));
    // The closures keep a copy of the identifier, since `row` ends with this loop while the
    // buttons live on.
    const std::string id = row.label.identifier;
    QObject::connect(picker, &QComboBox::activated, picker, [this, id](int index) {
      apps_->setKind(id, kKindChoiceOrder[static_cast<size_t>(index)]);
    });
    auto* remove = new QToolButton;
    remove->setIcon(themedIcon("list-remove", QStyle::SP_DialogCancelButton));
    remove->setAutoRaise(true);
    remove->setToolTip(q(row.removeTooltip()));
    QObject::connect(remove, &QToolButton::clicked, remove, [this, id] { apps_->remove(id); });
    line->addWidget(picker);
    line->addWidget(remove);
    rows->addLayout(line);
  }
  auto* adding = new QHBoxLayout;
  auto* add = new QPushButton(themedIcon("list-add", QStyle::SP_FileDialogNewFolder), q(AppProfilesForm::kAddButton));
  QObject::connect(add, &QPushButton::clicked, add, [this] {
    QFileDialog dialog(this, q(AppProfilesForm::kPanelTitle));
    // The sidebar places set below belong to Qt's own dialog; a native one need not honour them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QString::fromUtf8("アプリ (*.desktop)"));
    dialog.setLabelText(QFileDialog::Accept, q(AppProfilesForm::kPanelPrompt));
    dialog.setToolTip(q(AppProfilesForm::kPanelMessage));
    QList<QUrl> places;
    for (const auto& folder : AppProfilesForm::applicationFolders()) {
      // With the error code overload a folder that cannot be examined is skipped instead of
      // throwing inside a Qt slot.
      std::error_code ec;
      if (std::filesystem::is_directory(folder, ec)) places.push_back(QUrl::fromLocalFile(q(folder)));
    }
    // The first existing folder becomes the starting directory. If none exists, the dialog keeps
    // its usual sidebar and directory.
    if (!places.isEmpty()) {
      dialog.setSidebarUrls(places);
      dialog.setDirectoryUrl(places.front());
    }
    // Cancelling changes nothing. On acceptance all chosen files are handed over in a single call.
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::string> paths;
    for (const auto& f : dialog.selectedFiles()) paths.push_back(f.toStdString());
    apps_->addApplications(paths);
  });
  auto* running = new QToolButton;
  running->setText(q(AppProfilesForm::kRunningMenu));
  running->setIcon(themedIcon("application-x-executable", QStyle::SP_ComputerIcon));
  running->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  running->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(running);
  running->setMenu(menu);
  // Made afresh each time it opens: the running applications change.
  QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
    menu->clear();
    const auto choices = apps_->runningAppChoices();
    // An empty list still gets one line, disabled so that it cannot be chosen; otherwise the menu
    // would open with nothing in it.
    if (choices.empty()) menu->addAction(q(AppProfilesForm::kNoRunningApps))->setEnabled(false);
    for (const auto& choice : choices) {
      const std::string id = choice.id;
      menu->addAction(appIcon(choice.icon), q(choice.name), [this, id] { apps_->addRunningApp(id); });
    }
  });
  adding->addWidget(add);
  adding->addWidget(running);
  adding->addStretch();
  rows->addLayout(adding);
  column->addWidget(overrides);
  auto* overridesFooter = note(q(AppProfilesForm::kOverridesFooter));
  overridesFooter->setContentsMargins(8, 2, 8, 8);
  column->addWidget(overridesFooter);

  auto* defaults = new QGroupBox(q(AppProfilesForm::kDefaultsHeader));
  auto* defaultsColumn = new QVBoxLayout(defaults);
  auto* scroll = new QScrollArea;
  // The fixed height keeps the list of defaults from driving the window's height: `fitToTab` sees
  // the same 210 pixels however many rows there are, and the rest scrolls.
  scroll->setFixedHeight(210);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* list = new QWidget;
  auto* listColumn = new QVBoxLayout(list);
  listColumn->setSpacing(0);
  // Dividers go between rows and not before the first: three rows get two lines.
  bool first = true;
  for (const auto& row : apps_->defaultRows()) {
    if (!first) {
      auto* divider = new QFrame;
      divider->setFrameShape(QFrame::HLine);
      divider->setStyleSheet("color: #dcdce0; margin-left: 34px;");
      listColumn->addWidget(divider);
    }
    first = false;
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 5, 4, 5);
    line->setSpacing(10);
    line->addWidget(appLabel(row.label));
    line->addStretch();
    // A row with a capsule shows just that mark. The others show their kind and a menu to change
    // it, which goes through the same `setKind` as the pickers above.
    if (auto capsule = row.capsule()) {
      auto* mark = new QLabel(q(*capsule));
      mark->setStyleSheet("color: #0a64d6; background: rgba(10, 100, 214, 38); border-radius: 8px; padding: 2px 7px;");
      line->addWidget(mark);
    } else {
      auto* kind = new QLabel(q(kindPresentation(row.kind).label));
      kind->setStyleSheet("color: #6e6e73;");
      auto* kindSymbol = new QLabel;
      kindSymbol->setPixmap(kindIcon(row.kind).pixmap(14, 14));
      auto* change = new QToolButton;
      change->setText(q(AppProfilesForm::kChangeMenu));
      change->setPopupMode(QToolButton::InstantPopup);
      change->setAutoRaise(true);
      auto* changeMenu = new QMenu(change);
      const std::string id = row.label.identifier;
      for (AppKind k : row.changeChoices()) {
        changeMenu->addAction(kindIcon(k), q(AppProfilesForm::changeTitle(k)), [this, id, k] { apps_->setKind(id, k); });
      }
      change->setMenu(changeMenu);
      line->addWidget(kindSymbol);
      line->addWidget(kind);
      line->addWidget(change);
    }
    auto* holder = new QWidget;
    holder->setLayout(line);
    listColumn->addWidget(holder);
  }
  scroll->setWidget(list);
  defaultsColumn->addWidget(scroll);
  column->addWidget(defaults);
  auto* defaultsFooter = note(q(AppProfilesForm::kDefaultsFooter));
  defaultsFooter->setContentsMargins(8, 2, 8, 8);
  column->addWidget(defaultsFooter);
  auto* error = banner();
  // Set once and not added to `refreshers_`: this label dies with the next rebuild and a stored
  // pointer to it would dangle. The observer on `errorMessage` rebuilds the page instead.
  setBanner(error, parts_.model->errorMessage.get());
  column->addWidget(error);
  column->addStretch();
  appsLayout_->addWidget(appsContent_);
  // Added to a page that may be showing already.
  appsContent_->show();
  // Refits just when this page is on show; otherwise the window would be measured for nothing, as
  // selecting the tab fits it anyway.
  if (tabs_->currentWidget() == appsLayout_->parentWidget()) fitToTab();
}

// Runs the refreshers of the form pages in the order they were added. They block their control's
// signals while setting it, so a redraw does not turn into a new write to the model.
void SettingsWindow::refresh() {
  for (auto& r : refreshers_) r();
}

void SettingsWindow::fitToTab() {
  // The window takes the height of the tab it shows, not of the largest one.
  QWidget* page = tabs_->currentWidget();
  // Sizes are settled from the inside out: the page, then the stack's fixed height, then the
  // window. The larger hint wins, so a page with hint 420 and minimum 450 gets 450.
  page->adjustSize();
  tabs_->setFixedHeight(std::max(page->sizeHint().height(), page->minimumSizeHint().height()));
  // The layout caches its size hint; without dropping and recomputing it here the window would be
  // fixed to the previous tab's height.
  layout()->invalidate();
  layout()->activate();
  setFixedSize(layout()->sizeHint());
}

// Centres the window with its frame inside the area that panels leave free. The window's own
// screen is preferred, then the primary one; with neither it stays where it is.
void SettingsWindow::center() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

// `show` alone may leave a window that is already open behind others; `raise` brings it to the
// front and `activateWindow` asks for the keyboard.
void SettingsWindow::makeKeyAndOrderFront() {
  show();
  raise();
  activateWindow();
}

// An index outside the stack is ignored. Selecting the tab already shown emits no
// `currentChanged`, so nothing is refitted or reported.
void SettingsWindow::selectTab(int index) {
  if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
}

// Together with `hideEvent` this keeps the process's window list in step with what is on screen,
// whichever call showed or hid the window.
void SettingsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (parts_.windows != nullptr) parts_.windows->setVisible(windowId_, true);
}

void SettingsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (parts_.windows != nullptr) parts_.windows->setVisible(windowId_, false);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  // Only hidden: the window and its tabs' state live as long as the process.
  if (parts_.windows != nullptr) parts_.windows->setVisible(windowId_, false);
  // The list already says hidden when the controller hears of the closing. `hideEvent` repeats
  // that report once the accepted event has hidden the window.
  parts_.controller->windowWillClose();
  event->accept();
}

}  // namespace norvanta::views
