/*
 * Shows the typing statistics as a fixed-size window, with a scrolling report above a bar that
 * stays put. The scroll view holds a callback to buildContent, which makes a new widget tree from
 * the controller's model, so the report is replaced and not updated in place. State that must
 * outlast a rebuild, such as the daily chart's range, is therefore kept in the window. A model
 * change or a new range asks for a rebuild through scheduleRebuild. The constructor attaches the
 * window to the controller as its surface and the destructor undoes that, while show, hide and
 * close events are passed on to the window list.
 */
#include "NorvantaIME/Views/TypingStatsWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include "NorvantaIME/Statistics/TypingStats.h"
#include "NorvantaIME/Statistics/TypingStatsWindowContent.h"
#include "NorvantaIME/Views/StatsWidgets.h"

namespace norvanta::views {

namespace {

using Texts = TypingStatsWindowTexts;
QString windowText(const char* s) { return QString::fromUtf8(s); }
QString windowString(const std::string& s) { return QString::fromStdString(s); }

// The headline's backdrop: the accent colour fading out downwards.
class HeroBackdrop final : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The gradient spans the current height at each paint, so the fade reaches zero at the lower
    // edge however tall the fonts and pills make the box.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, statsColor(StatsTint::accent, 0.16));
    g.setColorAt(1, statsColor(StatsTint::accent, 0));
    p.fillRect(rect(), g);
  }
};

// The application's picture: a rounded square with its first kana.
QLabel* appIconLabel() {
  QPixmap pixmap(60, 60);
  // A new pixmap has undefined pixels; without this fill the corners outside the rounded square
  // could show garbage.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 60);
  g.setColorAt(0, QColor(64, 156, 255));
  g.setColorAt(1, QColor(0, 98, 214));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2, 2, 56, 56), 13, 13);
  p.setFont(statsFigureFont(30));
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 2, 56, 56), Qt::AlignCenter, windowText("あ"));
  // Painting has to end before the label takes the pixmap, which should not be shared while a
  // painter is still open on it.
  p.end();
  auto* label = new QLabel;
  label->setPixmap(pixmap);
  label->setFixedSize(60, 62);  // 2 points of space below
  label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  return label;
}

// The tint is used twice: at full strength for the text, and at alpha 36 of 255, about 14 percent,
// for the capsule behind it.
QLabel* statsPill(const PillModel& model) {
  QString text = windowString(model.text);
  if (model.symbol) text = statsSymbol(*model.symbol) + " " + text;
  auto* label = statsLabel(text, StatsFont::callout, false, true);
  const QColor c = statsColor(model.tint);
  label->setStyleSheet(QString("color: %1; background: rgba(%2, %3, %4, 36); border-radius: 11px; padding: 5px 12px;")
                           .arg(c.name())
                           .arg(c.red())
                           .arg(c.green())
                           .arg(c.blue()));
  label->setObjectName("pill");
  return label;
}

// Comparison, streak and hint are optional in the model. An absent one adds no widget, and the
// stretches at both ends of the row keep the remaining ones centred.
QWidget* statsHero(const TypingStatsSummary& summary, double now) {
  const StatsHeroModel model = StatsHeroModel::make(summary, now);
  auto* box = new HeroBackdrop;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 34, 0, 18);
  column->setSpacing(6);
  column->addWidget(appIconLabel(), 0, Qt::AlignHCenter);
  auto* date = statsLabel(windowString(model.dateLine), StatsFont::callout, true, true);
  column->addWidget(date, 0, Qt::AlignHCenter);
  auto* figure = new QHBoxLayout;
  figure->setSpacing(6);
  auto* count = new QLabel(windowString(model.todayCount));
  count->setFont(statsFigureFont(60));
  count->setObjectName("todayCount");
  figure->addStretch();
  // The figure and its unit differ greatly in size, so both are aligned on the baseline to read as
  // one line of text.
  figure->addWidget(count, 0, Qt::AlignBaseline);
  figure->addWidget(statsLabel(windowText(StatsHeroModel::kUnit), StatsFont::title2, true, true), 0, Qt::AlignBaseline);
  figure->addStretch();
  column->addLayout(figure);
  auto* pills = new QHBoxLayout;
  pills->setSpacing(8);
  pills->addStretch();
  if (model.comparison) pills->addWidget(statsPill(*model.comparison));
  if (model.streak) pills->addWidget(statsPill(*model.streak));
  if (model.hint) pills->addWidget(statsLabel(windowString(*model.hint), StatsFont::callout, true));
  pills->addStretch();
  column->addLayout(pills);
  return box;
}

}  // namespace

// The window list may be null; windowId_ then stays 0 and each use of the list is skipped. The
// controller, its model and the app lookup are held by reference and must outlive the window,
// whose destructor still calls the controller.
TypingStatsWindow::TypingStatsWindow(TypingStatsWindowController& controller, StatsAppInfoLookup& apps,
                                     platform::ProcessWindowList* windows)
    : controller_(controller), apps_(apps), windows_(windows) {
  setWindowTitle(windowText(Texts::kTitle));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
  setFixedSize(Texts::kWidth, Texts::kHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(246, 246, 248));
  setPalette(palette);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll_ = new StatsScrollView([this] { return buildContent(); });
  // A bar that is always there keeps the viewport equally wide for short and long reports, so a
  // rebuild does not shift the layout sideways.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  column->addWidget(scroll_, 1);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #d8d8dc;");
  column->addWidget(line);
  column->addWidget(buildBar());
  // Done before attach, so windowId() already gives the registered id once the controller holds
  // this surface.
  if (windows_ != nullptr) windowId_ = windows_->add(true, false);
  controller_.model().onChange([this] { scroll_->scheduleRebuild(); });
  controller_.attach(this);
  scroll_->rebuild();
}

// Gives the widget the scroll view holds now. Since each buildContent call makes a new one, ask
// again after a rebuild and do not keep the pointer.
QWidget* TypingStatsWindow::content() const { return scroll_->widget(); }

// The model's callback captures this window, so it is replaced by an empty one first. The surface
// is cleared only if it is still this window, which leaves another surface attached in the
// meantime untouched.
TypingStatsWindow::~TypingStatsWindow() {
  controller_.model().onChange({});
  if (controller_.surface() == this) controller_.attach(nullptr);
  if (windows_ != nullptr) windows_->remove(windowId_);
}

// Made once and placed outside the scroll view, so rebuilding the report leaves the bar and its
// connections alone.
QWidget* TypingStatsWindow::buildBar() {
  auto* bar = new QWidget;
  bar->setObjectName("bar");
  // The #bar selector limits the background to the bar itself; a bare rule would also be inherited
  // by the buttons and labels in it.
  bar->setStyleSheet("#bar { background: #ececee; }");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 14, 24, 14);
  row->setSpacing(12);
  auto* settings = new QPushButton(statsSymbol("gearshape") + " " + windowText(Texts::kSettingsButton));
  QObject::connect(settings, &QPushButton::clicked, this, [this] { controller_.showSettingsStatistics(); });
  row->addWidget(settings);
  row->addStretch();
  auto* privacy = statsLabel(statsSymbol("lock.fill") + " " + windowText(Texts::kPrivacyLabel), StatsFont::caption, true);
  privacy->setObjectName("privacy");
  row->addWidget(privacy);
  row->addStretch();
  auto* close = new QPushButton(windowText(Texts::kCloseButton));
  close->setObjectName("closeButton");
  // Qt acts on the default flag only inside a QDialog. This window is a plain QWidget, so the
  // shortcuts below are what make the key work.
  close->setDefault(true);
  close->setStyleSheet("QPushButton { background: #007aff; color: white; border-radius: 6px; padding: 5px 16px; }");
  QObject::connect(close, &QPushButton::clicked, this, [this] { controller_.close(); });
  // Return closes the window, as the default button of a window does.
  for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    // Qt tells the main Return key from the keypad's Enter, so each gets a shortcut of its own.
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    QObject::connect(shortcut, &QShortcut::activated, this, [this] { controller_.close(); });
  }
  row->addWidget(close);
  return bar;
}

// Builds the report from the model's current summary and hands the new, parentless widget to the
// caller. windowSections decides which sections appear and in what order; the switch only draws
// them, so a new section needs a case here as well.
QWidget* TypingStatsWindow::buildContent() {
  const TypingStatsWindowModel& model = controller_.model();
  const TypingStatsSummary& s = model.summary();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 24);
  column->setSpacing(16);
  // The headline goes straight into the outer column, so its backdrop runs the full width, while
  // the sections below are inset by 28 on both sides.
  column->addWidget(statsHero(s, controller_.now()));
  auto* sections = new QVBoxLayout;
  sections->setContentsMargins(28, 0, 28, 0);
  sections->setSpacing(14);
  for (WindowSection section : windowSections(s, model.enabled(), model.perApp())) {
    switch (section) {
      case WindowSection::pausedNotice:
        sections->addWidget(pausedNotice(Texts::kPausedNotice, false, 12, 12));
        break;
      case WindowSection::tiles: {
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(12);
        // The equal stretch of 1 shares the row's width evenly among the three tiles, as far as
        // their minimum widths allow.
        for (const TileModel& tile : {speedTile(s), switchTile(s), mixTile(s)}) tiles->addWidget(tileWidget(tile), 1);
        sections->addLayout(tiles);
        break;
      }
      case WindowSection::dailyChart: {
        auto* card = new StatsCardFrame(14, 10);
        card->column()->addWidget(new DailyChartWidget(DailyChartModel::make(s, range_, true), Texts::kChartHeight,
                                                       [this](TypingStatsChartRange r) {
                                                         // The choice is stored in the window because the
                                                         // chart reporting it belongs to the content being
                                                         // replaced; the next chart is made with range_. The
                                                         // rebuild is scheduled, not run here, as this call
                                                         // comes from that same chart.
                                                         range_ = r;
                                                         scroll_->scheduleRebuild();
                                                       }));
        if (auto week = weekComparisonLine(s)) {
          card->column()->addWidget(statsLabel(statsSymbol("calendar") + " " + windowString(*week), StatsFont::caption, true));
        }
        sections->addWidget(card);
        break;
      }
      case WindowSection::hourlyChart: {
        auto* card = new StatsCardFrame(14, 10);
        card->column()->addWidget(hourlyChartWidget(HourlyChartModel::make(s), Texts::kHourChartHeight));
        sections->addWidget(card);
        break;
      }
      case WindowSection::topApps: {
        auto* card = new StatsCardFrame(14, 10);
        card->setObjectName("topApps");
        card->column()->addWidget(statsLabel(windowText(Texts::kTopAppsHeading), StatsFont::headline));
        card->column()->addWidget(topAppsList(topAppRows(s.topApps, apps_), Texts::kTopAppsNameWidth));
        sections->addWidget(card);
        break;
      }
      case WindowSection::milestone: {
        const MilestoneCardModel m = MilestoneCardModel::make(s);
        auto* card = new StatsCardFrame(14, 10);
        card->setObjectName("milestone");
        auto* header = new QHBoxLayout;
        header->addWidget(statsLabel(statsSymbol(MilestoneCardModel::kSymbol) + " " + windowText(MilestoneCardModel::kTitle),
                                     StatsFont::headline));
        header->addStretch();
        header->addWidget(statsLabel(windowString(m.recordedDays), StatsFont::caption, true));
        card->column()->addLayout(header);
        auto* progress = new QHBoxLayout;
        progress->setSpacing(4);
        auto* total = new QLabel(windowString(m.total));
        total->setFont(statsFigureFont(30));
        progress->addWidget(total, 0, Qt::AlignBaseline);
        progress->addWidget(statsLabel(windowText(MilestoneCardModel::kUnit), StatsFont::callout, true), 0, Qt::AlignBaseline);
        progress->addStretch();
        auto* remaining = statsLabel(windowString(m.remaining), StatsFont::callout, false, true);
        remaining->setStyleSheet("color: #007aff;");
        progress->addWidget(remaining, 0, Qt::AlignBaseline);
        card->column()->addLayout(progress);
        card->column()->addWidget(
            new StatsMeter(m.progress, statsColor(StatsTint::accent), statsColor(StatsTint::primary, 0.08), 6));
        auto* line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet("color: #e2e2e6; margin: 2px 0;");
        card->column()->addWidget(line);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(24);
        grid->setVerticalSpacing(6);
        for (size_t i = 0; i < m.records.size(); ++i) {
          auto* cell = new QVBoxLayout;
          cell->setSpacing(1);
          cell->addWidget(statsLabel(windowString(m.records[i].label), StatsFont::caption, true));
          cell->addWidget(statsLabel(windowString(m.records[i].value), StatsFont::callout, false, true));
          // Records fill two columns row by row: index 3 goes to row 1, column 1, and with five
          // records the last stands alone in row 2, column 0.
          grid->addLayout(cell, static_cast<int>(i / 2), static_cast<int>(i % 2), Qt::AlignLeft);
        }
        // Column 2 holds nothing. Giving it the stretch makes it take the spare width, so the two
        // real columns stay together on the left.
        grid->setColumnStretch(2, 1);
        card->column()->addLayout(grid);
        sections->addWidget(card);
        break;
      }
    }
  }
  column->addLayout(sections);
  column->addStretch();
  return content;
}

// Uses the frame, title bar included, and the screen area left free by panels. On an area spanning
// x from 0 to 1919, a frame 680 wide gets its left edge at 620. With no screen at all the window
// stays where it is.
void TypingStatsWindow::center() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

// For a window already visible show() changes nothing, so raise() is needed to bring it above
// others and activateWindow() to ask for the keyboard focus.
void TypingStatsWindow::makeKeyAndOrderFront() {
  show();
  raise();
  activateWindow();
}

void TypingStatsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (windows_ != nullptr) windows_->setVisible(windowId_, true);
}

void TypingStatsWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (windows_ != nullptr) windows_->setVisible(windowId_, false);
}

// The title bar's close button arrives here without going through controller_.close(), so this
// event is where the controller learns of every kind of close. The list is updated first and
// already has the window as hidden when windowWillClose runs; the hide event that follows reports
// the same state again.
void TypingStatsWindow::closeEvent(QCloseEvent* event) {
  // Only hidden: the window lives as long as the process.
  if (windows_ != nullptr) windows_->setVisible(windowId_, false);
  controller_.windowWillClose();
  event->accept();
}

}  // namespace norvanta::views
