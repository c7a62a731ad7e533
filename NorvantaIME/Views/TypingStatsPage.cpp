/*
 * Draws the statistics tab as a throwaway widget tree: the constructor hands buildContent() to the
 * scroll view, which calls it for the first build and again after model changes. The controls
 * write nothing themselves; their signals call the model, whose change callback schedules the next
 * rebuild, and that one reads the model anew. The timer and the show and hide events reach the
 * model too, so it knows whether a refresh is worth making. The clearing's message box belongs to
 * the page instead of the rebuilt content, so a rebuild leaves an open question standing.
 */
#include "NorvantaIME/Views/TypingStatsPage.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "NorvantaIME/Settings/SettingsWindowController.h"
#include "NorvantaIME/Views/StatsWidgets.h"

namespace norvanta::views {

namespace {

QString pageText(const char* s) { return QString::fromUtf8(s); }

QFrame* pageDivider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #e2e2e6;");
  return line;
}

// A switch row: the title over its explanation, the switch at the trailing edge.
QCheckBox* switchRow(QVBoxLayout* column, const char* title, const char* detail, bool on, bool enabled) {
  auto* row = new QHBoxLayout;
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(new QLabel(pageText(title)));
  auto* explanation = statsLabel(pageText(detail), StatsFont::callout, true);
  explanation->setWordWrap(true);
  texts->addWidget(explanation);
  // The texts take all the spare width, which pushes the switch to the trailing edge.
  row->addLayout(texts, 1);
  auto* box = new QCheckBox;
  // The box has no text of its own, so the title is its name for screen readers; the tests find it
  // by that name too.
  box->setAccessibleName(pageText(title));
  // The state is set before the caller connects `toggled`; the other way round, building a row
  // would reach the model as a change by the user.
  box->setChecked(on);
  box->setEnabled(enabled);
  row->addWidget(box, 0, Qt::AlignTop);
  column->addLayout(row);
  return box;
}

}  // namespace

// `apps` is kept by reference and read on later rebuilds, so the lookup must outlive the page.
TypingStatsPage::TypingStatsPage(TypingStatsTabModel::Services services, StatsAppInfoLookup& apps, QWidget* parent)
    : QWidget(parent), model_(std::make_unique<TypingStatsTabModel>(std::move(services))), apps_(apps) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  scroll_ = new StatsScrollView([this] {
    // The question is posted with a zero timer, so the box opens once this build has returned to
    // the event loop. With the page as context, the call is dropped if the page goes first.
    QWidget* content = buildContent();
    // The clearing's question shows while the model waits for its answer.
    if (model_->confirmClear()) QTimer::singleShot(0, this, [this] { askClear(); });
    return content;
  });
  scroll_->setFixedHeight(TypingStatsTabModel::kPageHeight);
  layout->addWidget(scroll_);
  // The timer lives with the page; its ticks only refresh while the page shows.
  timer_ = new QTimer(this);
  timer_->setInterval(TypingStatsTabModel::kRefreshMilliseconds);
  QObject::connect(timer_, &QTimer::timeout, this, [this] { model_->timerTick(); });
  timer_->start();
  model_->onChange([this] { scroll_->scheduleRebuild(); });
  scroll_->rebuild();
}

// A rebuild replaces this widget, so callers must fetch it again after a model change.
QWidget* TypingStatsPage::content() const { return scroll_->widget(); }

// The callback uses scroll_. model_ is destroyed after this body and the child widgets later
// still, with the QWidget base, so the callback is taken away first.
TypingStatsPage::~TypingStatsPage() { model_->onChange({}); }

void TypingStatsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  model_->appeared();
}

void TypingStatsPage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  model_->disappeared();
}

// Reads the model's present state and keeps no widget in a member, so nothing dangles when the
// tree is replaced. The tree is returned without a parent, for the caller to take.
QWidget* TypingStatsPage::buildContent() {
  TypingStatsTabModel& m = *model_;
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(statsLabel(pageText(TypingStatsTabModel::kTitle), StatsFont::title2, false, true));
  titles->addWidget(statsLabel(QString::fromStdString(m.dateLine()), StatsFont::callout, true));
  header->addLayout(titles);
  header->addStretch();
  auto* details = new QPushButton(pageText(TypingStatsTabModel::kDetailsButton));
  details->setFlat(true);
  details->setCursor(Qt::PointingHandCursor);
  details->setStyleSheet("QPushButton { color: #007aff; border: none; padding: 0; }");
  QObject::connect(details, &QPushButton::clicked, this, [this] { model_->openStatisticsWindow(); });
  header->addWidget(details);
  if (auto badge = m.streakBadge()) {
    auto* label = statsLabel(QString::fromStdString(*badge), StatsFont::callout, false, true);
    label->setObjectName("streakBadge");
    label->setStyleSheet("color: #ff9500; background: rgba(255, 149, 0, 38); border-radius: 12px; padding: 6px 12px;");
    header->addWidget(label);
  }
  column->addLayout(header);

  if (m.showsPausedNotice()) column->addWidget(pausedNotice(TypingStatsTabModel::kPausedNotice, true, 10, 10));

  auto* grid = new QGridLayout;
  grid->setSpacing(10);
  const auto cards = m.cards();
  for (size_t i = 0; i < cards.size(); ++i) {
    // Three cards to a row: card 4 lands in row 1, column 1.
    grid->addWidget(statCardWidget(cards[i]), static_cast<int>(i / 3), static_cast<int>(i % 3));
  }
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
  column->addLayout(grid);

  auto* chartCard = new StatsCardFrame(14, 10);
  // The picked range is stored in the model, so it outlives this chart, which the following
  // rebuild replaces.
  chartCard->column()->addWidget(new DailyChartWidget(m.chart(), TypingStatsTabModel::kChartHeight,
                                                      [this](TypingStatsChartRange r) { model_->setRange(r); }));
  column->addWidget(chartCard);

  if (m.showsTopApps()) {
    auto* appsCard = new StatsCardFrame(14, 10);
    appsCard->setObjectName("topApps");
    appsCard->column()->addWidget(statsLabel(pageText(TypingStatsTabModel::kTopAppsHeading), StatsFont::headline));
    appsCard->column()->addWidget(topAppsList(topAppRows(m.summary().topApps, apps_), TypingStatsTabModel::kTopAppsNameWidth));
    column->addWidget(appsCard);
  }

  auto* switches = new StatsCardFrame(14, 10);
  QCheckBox* record = switchRow(switches->column(), TypingStatsTabModel::kRecordToggle,
                                TypingStatsTabModel::kRecordDetail, m.enabled(), true);
  QObject::connect(record, &QCheckBox::toggled, this, [this](bool on) { model_->setEnabled(on); });
  switches->column()->addWidget(pageDivider());
  QCheckBox* perApp = switchRow(switches->column(), TypingStatsTabModel::kPerAppToggle,
                                TypingStatsTabModel::kPerAppDetail, m.perApp(), m.perAppToggleEnabled());
  QObject::connect(perApp, &QCheckBox::toggled, this, [this](bool on) { model_->setPerApp(on); });
  switches->column()->addWidget(pageDivider());
  auto* clearRow = new QHBoxLayout;
  auto* retention = statsLabel(pageText(TypingStatsTabModel::kRetention), StatsFont::callout, true);
  retention->setWordWrap(true);
  clearRow->addWidget(retention, 1);
  auto* clear = new QPushButton(pageText(TypingStatsTabModel::kClearButton));
  clear->setStyleSheet("color: #d70015;");
  // Nothing is erased here: the model raises confirmClear(), and the rebuild that follows opens
  // the question.
  QObject::connect(clear, &QPushButton::clicked, this, [this] { model_->askClear(); });
  clearRow->addWidget(clear);
  switches->column()->addLayout(clearRow);
  column->addWidget(switches);
  column->addStretch();
  return content;
}

// May be called again on any rebuild while the model still waits, so the box is made once and left
// alone while visible. open() does not block, so timer and rebuilds go on behind it.
void TypingStatsPage::askClear() {
  if (confirmation_ == nullptr) {
    confirmation_ = new QMessageBox(QMessageBox::Warning, pageText(TypingStatsTabModel::kClearTitle),
                                    pageText(TypingStatsTabModel::kClearMessage), QMessageBox::NoButton, this);
    auto* erase = confirmation_->addButton(pageText(TypingStatsTabModel::kClearConfirm), QMessageBox::DestructiveRole);
    auto* cancel = confirmation_->addButton(pageText(TypingStatsTabModel::kClearCancel), QMessageBox::RejectRole);
    // Return and Escape both land on cancel, so erasing takes a deliberate press.
    confirmation_->setDefaultButton(cancel);
    confirmation_->setEscapeButton(cancel);
    // Connected once, with the box, so reopening it doesn't answer twice. Any ending other than
    // the erase button counts as no.
    QObject::connect(confirmation_, &QMessageBox::finished, this, [this, erase] {
      model_->answerClear(confirmation_->clickedButton() == erase);
    });
  }
  if (!confirmation_->isVisible()) confirmation_->open();
}

}  // namespace norvanta::views
