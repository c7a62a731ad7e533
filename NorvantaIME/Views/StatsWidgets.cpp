/*
 * Builds the Qt widgets of the typing statistics (cards, tiles, charts, the application list and
 * notices) from models whose texts and numbers are already worked out. The public builders
 * assemble smaller pieces from the unnamed namespace, and all of them draw on the same colour,
 * font, label and symbol helpers. A chart is put together in a fixed order: series into the chart,
 * axes added, series attached to the axes, then the view around it. Widgets are snapshots of their
 * model and have no way to update, so changed data is shown by having StatsScrollView run its
 * build function again. Builders return widgets without a parent, and whoever places them takes
 * ownership.
 */
#include "NorvantaIME/Views/StatsWidgets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QStyle>
#include <QVBoxLayout>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>

#include <map>
#include <optional>

namespace norvanta::views {

namespace {

QString statsText(const std::string& s) { return QString::fromStdString(s); }

// The chart with what Qt Charts does not draw itself: the empty-state text over the plot and a
// note above the trailing end of a rule.
class StatsChartView final : public QChartView {
 public:
  // The view takes ownership of the chart. Everything behind the plot is made transparent so that
  // the surface the chart is placed on shows through.
  explicit StatsChartView(QChart* chart) : QChartView(chart) {
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(Qt::NoBrush);
    setStyleSheet("background: transparent;");
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  QString emptyText;
  QString note;
  // Given in the series' own values, not in pixels; the conversion happens at paint time.
  QPointF noteAt;
  // Null means no note is drawn. Otherwise the series must already be attached to its axes,
  // because they define how `noteAt` maps to the screen.
  QAbstractSeries* noteSeries = nullptr;

 protected:
  void drawForeground(QPainter* painter, const QRectF& rect) override {
    // The base class paints first, so the texts end up on top of the chart.
    QChartView::drawForeground(painter, rect);
    const QRectF plot = chart()->plotArea();
    painter->setPen(statsColor(StatsTint::secondary));
    if (!emptyText.isEmpty()) {
      painter->setFont(statsFont(StatsFont::callout));
      painter->drawText(plot, Qt::AlignCenter, emptyText);
    }
    if (noteSeries != nullptr) {
      // Mapped anew on every paint, so the note follows the rule when the chart is resized. The
      // text box ends 2 pixels left of the point and 2 above it: a point at (400, 100) gives a box
      // from 320 to 398 across and from 84 to 98 down.
      const QPointF at = chart()->mapToPosition(noteAt, noteSeries);
      painter->setFont(statsFont(StatsFont::caption2));
      painter->drawText(QRectF(at.x() - 80, at.y() - 16, 78, 14), Qt::AlignRight | Qt::AlignBottom, note);
    }
  }
};

// The built-in legend is hidden because the chart headers carry titles and legends themselves. The
// chart has no owner until a StatsChartView takes it.
QChart* bareChart() {
  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setBackgroundVisible(false);
  chart->setBackgroundRoundness(0);
  chart->setMargins(QMargins(0, 6, 4, 0));
  return chart;
}

QFont axisFont() { return statsFont(StatsFont::caption2); }

// Each mark becomes a category whose label sits on its end value. QCategoryAxis ignores a category
// whose end is not above the previous one or whose label is already used, so marks must arrive in
// ascending order with distinct labels.
QCategoryAxis* xAxis(const std::vector<AxisMark>& marks, double from, double to) {
  auto* axis = new QCategoryAxis;
  axis->setStartValue(from);
  axis->setRange(from, to);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  bool grid = false;
  for (const auto& m : marks) {
    axis->append(statsText(m.label), m.position);
    // Grid lines can only be switched for the whole axis, so a single mark that asks for one turns
    // them on for all marks.
    grid = grid || m.gridLine;
  }
  axis->setGridLineVisible(grid);
  axis->setGridLineColor(statsColor(StatsTint::primary, 0.1));
  axis->setLineVisible(false);
  axis->setLabelsFont(axisFont());
  axis->setLabelsColor(statsColor(StatsTint::secondary));
  return axis;
}

// The model's marks and labels as they are: the value axis would write "5000" for "5,000".
QCategoryAxis* yAxis(const ValueAxis& model) {
  auto* axis = new QCategoryAxis;
  // A label sits on its value; the first (0) needs a start below it to be a category of its own.
  axis->setStartValue(-model.top / 1000);
  // The visible range still begins at 0, so the extra room below it never shows. With a top of
  // 5000 the first category runs from -5 to 0 and only its end is on screen.
  axis->setRange(0, model.top);
  axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (const auto& m : model.marks) axis->append(QString::fromStdString(m.label), m.position);
  axis->setLabelsFont(axisFont());
  axis->setLabelsColor(statsColor(StatsTint::secondary));
  axis->setGridLineColor(statsColor(StatsTint::primary, 0.1));
  axis->setLineVisible(false);
  return axis;
}

QPen dashedPen(QColor color, double width) {
  QPen pen(color, width);
  // Qt counts dash lengths in pen widths, so dividing by the width keeps them at 4 pixels drawn
  // and 3 left out. At width 1.5 the pattern is about 2.67 and 2, which multiplies back to 4 and
  // 3.
  pen.setDashPattern({4 / width, 3 / width});
  // QPen's default square cap would lengthen each dash by half the pen width at both ends and eat
  // into the gaps.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QBarSet* barSet(const char* name, QColor color) {
  auto* set = new QBarSet(QString::fromUtf8(name));
  set->setColor(color);
  // Without this, bars would get an outline in the chart theme's colour.
  set->setBorderColor(Qt::transparent);
  return set;
}

// A segmented switch: one checkable button per range.
QWidget* rangePicker(TypingStatsChartRange current, std::function<void(TypingStatsChartRange)> onRange) {
  auto* box = new QWidget;
  box->setAccessibleName(QString::fromUtf8(DailyChartModel::kPickerLabel));
  box->setFixedWidth(140);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // A button group is exclusive by default, so checking one segment unchecks the other without
  // further code.
  auto* group = new QButtonGroup(box);
  const auto& ranges = chartRanges();
  for (size_t i = 0; i < ranges.size(); ++i) {
    // The first segment rounds its left corners. A later one rounds the right corners and drops
    // its left border, so the edge between the two is drawn once.
    auto* b = new QPushButton(QString::fromUtf8(ranges[i].segmentLabel));
    b->setCheckable(true);
    b->setChecked(ranges[i].range == current);
    b->setFont(statsFont(StatsFont::caption));
    const char* side = i == 0 ? "border-top-left-radius: 6px; border-bottom-left-radius: 6px;"
                              : "border-top-right-radius: 6px; border-bottom-right-radius: 6px; border-left: none;";
    b->setStyleSheet(QString("QPushButton { background: #ececef; border: 1px solid #d4d4d8; padding: 3px 0; %1 }"
                             "QPushButton:checked { background: white; font-weight: 600; }")
                         .arg(side));
    // The id is the index into chartRanges(), which the click handler uses to find the range
    // again.
    group->addButton(b, static_cast<int>(i));
    row->addWidget(b);
  }
  // Only user clicks arrive here, not setChecked(). Clicking the segment that is already checked
  // calls `onRange` too, so the receiver must cope with an unchanged range. An empty function is
  // allowed and makes the switch do nothing.
  QObject::connect(group, &QButtonGroup::idClicked, box, [onRange](int id) {
    if (onRange) onRange(chartRanges()[static_cast<size_t>(id)].range);
  });
  return box;
}

QWidget* chartHeader(const QString& title, const QString& subtitle, QWidget* trailing) {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(statsLabel(title, StatsFont::headline, false, true));
  texts->addWidget(statsLabel(subtitle, StatsFont::caption, true));
  row->addLayout(texts);
  row->addStretch();
  // The stretch before it pushes this widget to the right edge; null leaves the header with its
  // texts only.
  if (trailing != nullptr) row->addWidget(trailing);
  return header;
}

// The round backdrop with the symbol in the card's colour.
class SymbolBadge final : public QWidget {
 public:
  // The glyph is looked up once. A symbol name without a glyph gives an empty string, and then
  // only the coloured disc is painted.
  SymbolBadge(const std::string& symbol, StatsTint tint) : glyph_(statsSymbol(symbol)), tint_(statsColor(tint)) {
    setFixedSize(22, 22);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A copy is faded for the disc, so the glyph is still drawn in the untouched tint.
    QColor back = tint_;
    back.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawEllipse(rect());
    QFont f = statsFont(StatsFont::caption, true);
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(tint_);
    p.drawText(rect(), Qt::AlignCenter, glyph_);
  }

 private:
  QString glyph_;
  QColor tint_;
};

QWidget* cardHeader(const std::string& symbol, StatsTint tint, const std::string& title, bool medium) {
  auto* header = new QWidget;
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(new SymbolBadge(symbol, tint));
  auto* label = statsLabel(statsText(title), StatsFont::caption, true, medium);
  row->addWidget(label, 1);
  return header;
}

// The figure and its smaller unit share a baseline, so they read as one line despite their
// different sizes. Without a unit the figure stands alone.
QWidget* valueRow(const std::string& value, const std::optional<std::string>& unit, int size) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  auto* v = new QLabel(statsText(value));
  QFont f = statsFont(StatsFont::headline, true);
  f.setPixelSize(size);
  v->setFont(f);
  v->setObjectName("value");
  row->addWidget(v, 0, Qt::AlignBaseline);
  if (unit) row->addWidget(statsLabel(statsText(*unit), StatsFont::caption, true), 0, Qt::AlignBaseline);
  row->addStretch();
  return box;
}

QLabel* footnote(const std::string& text, StatsFont style) {
  auto* label = statsLabel(statsText(text), style, true);
  label->setWordWrap(true);
  label->setObjectName("footnote");
  return label;
}

QWidget* factRows(const std::array<FactRowModel, 2>& facts) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  for (const auto& fact : facts) {
    auto* row = new QHBoxLayout;
    row->addWidget(statsLabel(statsText(fact.label), StatsFont::caption, true));
    row->addStretch();
    row->addWidget(statsLabel(statsText(fact.value), StatsFont::caption));
    column->addLayout(row);
  }
  return box;
}

// The picture of an application the desktop does not know: a dashed rounded square.
QPixmap missingAppPixmap(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(statsColor(StatsTint::secondary), 1.2, Qt::DashLine);
  p.setPen(pen);
  // The inset keeps the 1.2 pixel stroke inside the pixmap. At size 20 the square runs from 1.5 to
  // 18.5, and its outer edge stays 0.9 pixels from the border.
  p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 4, 4);
  return pixmap;
}

// Picks the best picture available. An unknown application gets the dashed square, an icon
// starting with a slash is loaded as a file, and other names are looked up in the icon theme. A
// known application with no icon, or one the theme lacks, gets the generic executable icon and,
// failing that, the style's desktop icon.
QPixmap appPixmap(const StatsAppInfo& info, int size) {
  if (!info.found) return missingAppPixmap(size);
  QIcon icon;
  if (!info.icon.empty() && info.icon.front() == '/') icon = QIcon(statsText(info.icon));
  else if (!info.icon.empty()) icon = QIcon::fromTheme(statsText(info.icon));
  if (icon.isNull()) icon = QIcon::fromTheme("application-x-executable", QApplication::style()->standardIcon(QStyle::SP_DesktopIcon));
  return icon.pixmap(size, size);
}

class AppBar final : public QWidget {
 public:
  explicit AppBar(TopAppRow row) : row_(std::move(row)) { setFixedHeight(20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(statsColor(StatsTint::accent, 0.6));
    // The width is asked for at paint time, so the bar rescales with the widget. It is 8 pixels
    // high with 6 free above and below in the fixed height of 20.
    p.drawRoundedRect(QRectF(0, 6, row_.barWidth(width()), 8), 4, 4);
  }

 private:
  TopAppRow row_;
};

}  // namespace

// The table holds opaque base colours and the opacity replaces their alpha. A tint missing from it
// makes at() throw, so a new StatsTint value needs an entry here.
QColor statsColor(StatsTint tint, double opacity) {
  static const std::map<StatsTint, QColor> colors = {
      {StatsTint::blue, QColor(0, 122, 255)},      {StatsTint::green, QColor(52, 199, 89)},
      {StatsTint::purple, QColor(175, 82, 222)},   {StatsTint::pink, QColor(255, 45, 85)},
      {StatsTint::teal, QColor(48, 176, 199)},     {StatsTint::orange, QColor(255, 149, 0)},
      {StatsTint::yellow, QColor(230, 175, 0)},    {StatsTint::red, QColor(255, 59, 48)},
      {StatsTint::indigo, QColor(88, 86, 214)},    {StatsTint::accent, QColor(0, 122, 255)},
      {StatsTint::secondary, QColor(128, 128, 133)}, {StatsTint::primary, QColor(0, 0, 0)},
  };
  QColor c = colors.at(tint);
  c.setAlphaF(static_cast<float>(opacity));
  return c;
}

QString statsSymbol(const std::string& name) {
  static const std::map<std::string, const char*> glyphs = {
      {"character.cursor.ibeam", "✎"}, {"speedometer", "⏱"},  {"clock", "◷"},      {"globe", "⊕"},
      {"arrow.left.arrow.right", "⇄"}, {"flame", "♨"},        {"trophy", "★"},     {"delete.left", "⌫"},
      {"return", "↵"},                 {"flag.checkered", "⚑"}, {"gearshape", "⚙"},  {"lock.fill", "🔒"},
      {"pause.circle.fill", "⏸"},      {"calendar", "▦"},     {"arrow.up.right", "↗"}, {"arrow.down.right", "↘"},
  };
  // Unlike the colour and font tables, an unknown name is tolerated and yields an empty string.
  auto it = glyphs.find(name);
  return it != glyphs.end() ? QString::fromUtf8(it->second) : QString();
}

QFont statsFont(StatsFont style, bool bold) {
  static const std::map<StatsFont, int> pixels = {{StatsFont::caption2, 10}, {StatsFont::caption, 11},
                                                   {StatsFont::callout, 12}, {StatsFont::headline, 13},
                                                   {StatsFont::title2, 17}};
  // Starts from the application's font, so the family follows the desktop while the size is fixed
  // in pixels. As with the colours, a style without an entry throws.
  QFont f = QApplication::font();
  f.setPixelSize(pixels.at(style));
  // A headline is semi-bold even when `bold` is false.
  if (bold || style == StatsFont::headline) f.setWeight(QFont::DemiBold);
  return f;
}

QLabel* statsLabel(const QString& text, StatsFont style, bool secondary, bool bold) {
  auto* label = new QLabel(text);
  label->setFont(statsFont(style, bold));
  // The same grey as StatsTint::secondary (128, 128, 133 is 80, 80, 85 in hexadecimal), so the two
  // have to change together.
  if (secondary) label->setStyleSheet("color: #808085;");
  return label;
}

QFont statsFigureFont(int pixels) {
  QFont f = QApplication::font();
  f.setPixelSize(pixels);
  f.setWeight(QFont::Bold);
  return f;
}

// Only stores the build function; the area stays empty until the first rebuild.
StatsScrollView::StatsScrollView(std::function<QWidget*()> build, QWidget* parent)
    : QScrollArea(parent), build_(std::move(build)) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Merges requests: however many changes arrive before the event loop runs again, the content is
// built once. The delay also lets a click handler inside the old content finish before that
// content is replaced. The timer is tied to this view, so it does not fire once the view is gone.
void StatsScrollView::scheduleRebuild() {
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] { rebuild(); });
}

void StatsScrollView::rebuild() {
  // Cleared before building, so a request made while `build_` runs schedules another pass instead
  // of being lost.
  pending_ = false;
  // Read before the content is taken out, then restored so that a refresh does not jump to the
  // top. The scroll bar clamps the value when the new content is shorter.
  const int position = verticalScrollBar()->value();
  // Takes the old content back from the scroll area, because setWidget() would delete it at once.
  // It is released through deleteLater() instead, when control is back in the event loop.
  QWidget* old = takeWidget();
  setWidget(build_());
  verticalScrollBar()->setValue(position);
  if (old != nullptr) old->deleteLater();
}

StatsCardFrame::StatsCardFrame(int padding, int spacing, QWidget* parent) : QFrame(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(padding, padding, padding, padding);
  column_->setSpacing(spacing);
}

void StatsCardFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(statsColor(StatsTint::primary, 0.08), 1));
  p.setBrush(Qt::white);
  // A 1 pixel line is centred on its path, so moving the path in by half a pixel keeps the border
  // sharp and inside the frame. For a width of 100 it runs from 0.5 to 99.5.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

StatsMeter::StatsMeter(double fraction, QColor tint, QColor rest, int height, QWidget* parent)
    : QWidget(parent), fraction_(MeterModel::clamped(fraction)), tint_(tint), rest_(rest) {
  setFixedHeight(height);
}

void StatsMeter::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double r = height() / 2.0;
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(rect()), r, r);
  // Clipping to the capsule rounds the outer ends of both fills while the boundary between them
  // stays straight. At width 200 and fraction 0.25 the tint covers the first 50 pixels over the
  // full-width rest colour.
  p.setClipPath(capsule);
  p.fillRect(rect(), rest_);
  p.fillRect(QRectF(0, 0, width() * fraction_, height()), tint_);
}

QWidget* pausedNotice(const char* text, bool secondaryText, int padding, int radius) {
  // A frame around the label, not padding on it: a wrapped label then gets the height it needs.
  auto* frame = new QFrame;
  frame->setObjectName("pausedNotice");
  // The selector limits the style to this frame; a bare rule would pass the background and rounded
  // corners on to the labels inside. Alpha 31 of 255 is about 12 percent.
  frame->setStyleSheet(QString("#pausedNotice { background: rgba(255, 149, 0, 31); border-radius: %1px; }").arg(radius));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(padding, padding, padding, padding);
  row->setSpacing(10);
  auto* symbol = statsLabel(statsSymbol("pause.circle.fill"), StatsFont::callout);
  // Aligned to the top, so the symbol stays beside the first line when the text wraps.
  row->addWidget(symbol, 0, Qt::AlignTop);
  auto* label = statsLabel(QString::fromUtf8(text), StatsFont::callout, secondaryText);
  label->setWordWrap(true);
  row->addWidget(label, 1);
  return frame;
}

QWidget* statCardWidget(const StatCardModel& card) {
  auto* frame = new StatsCardFrame(12, 6);
  frame->setMinimumHeight(112);
  frame->setAccessibleName(statsText(card.title));
  frame->column()->addWidget(cardHeader(card.symbol, card.tint, card.title, false));
  frame->column()->addWidget(valueRow(card.value, card.unit, 24));
  // The meter appears only when the model carries a share; a card without one moves its footnote
  // up.
  if (card.share) {
    frame->column()->addWidget(new StatsMeter(*card.share, statsColor(card.tint), statsColor(StatsTint::blue, 0.5), 5));
  }
  // The height limit that follows is taken from this label's own font, so the font must be set
  // first. A line spacing of 13 gives a maximum of 27.
  QLabel* note = footnote(card.footnote, StatsFont::caption2);
  // At most two lines, always whole.
  note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 1);
  frame->column()->addWidget(note);
  // When the layout makes the card taller than its content, the stretch takes up the spare room
  // and keeps the rows together at the top.
  frame->column()->addStretch();
  return frame;
}

QWidget* tileWidget(const TileModel& tile) {
  auto* frame = new StatsCardFrame(14, 8);
  frame->setAccessibleName(statsText(tile.title));
  frame->column()->addWidget(cardHeader(tile.symbol, tile.tint, tile.title, true));
  frame->column()->addWidget(valueRow(tile.value, tile.unit, 28));
  if (tile.meter) {
    frame->column()->addWidget(new StatsMeter(tile.meter->value, statsColor(tile.meter->tint),
                                              statsColor(tile.meter->rest, tile.meter->restOpacity), 6));
  }
  // The footnote is added exactly once, either above the two facts or below them, as the model
  // chooses.
  if (tile.footnoteFirst) frame->column()->addWidget(footnote(tile.footnote, StatsFont::caption2));
  frame->column()->addWidget(factRows(tile.facts));
  if (!tile.footnoteFirst) frame->column()->addWidget(footnote(tile.footnote, StatsFont::caption2));
  frame->column()->addStretch();
  return frame;
}

DailyChartWidget::DailyChartWidget(const DailyChartModel& model, int plotHeight,
                                   std::function<void(TypingStatsChartRange)> onRange, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  column->addWidget(chartHeader(QString::fromUtf8(DailyChartModel::kTitle), statsText(model.subtitle),
                                rangePicker(model.range, std::move(onRange))));

  QChart* chart = bareChart();
  // A bar set has one colour, so highlighting the latest day takes two stacked sets of equal
  // length. Each day puts its number in one and 0 in the other: 120, 80 and a latest 50 become
  // {120, 80, 0} and {0, 0, 50}.
  auto* others = barSet("others", statsColor(StatsTint::accent, DailyChartModel::kOtherDayOpacity));
  auto* latest = barSet("latest", statsColor(StatsTint::accent));
  for (const auto& bar : model.bars) {
    others->append(bar.latest ? 0 : static_cast<double>(bar.characters));
    latest->append(bar.latest ? static_cast<double>(bar.characters) : 0);
  }
  auto* bars = new QStackedBarSeries;
  bars->append(others);
  bars->append(latest);
  bars->setBarWidth(model.range == TypingStatsChartRange::week ? 0.6 : 0.7);
  chart->addSeries(bars);
  // Bars are centred on whole numbers, so the axis reaches half a step past both ends: seven days
  // span -0.5 to 6.5. The minimum of 1 keeps the range from collapsing when there are no bars.
  const double count = std::max<double>(static_cast<double>(model.bars.size()), 1);
  QCategoryAxis* x = xAxis(model.xMarks, -0.5, count - 0.5);
  QCategoryAxis* y = yAxis(model.yAxis);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // An axis can be attached only after both it and the series belong to the same chart, so these
  // calls follow addSeries() and addAxis().
  bars->attachAxis(x);
  bars->attachAxis(y);
  view_ = new StatsChartView(chart);
  // StatsChartView is local to the unnamed namespace, so the member's type cannot name it and the
  // cast is needed to reach the note fields.
  auto* view = static_cast<StatsChartView*>(view_);
  if (model.averageRule) {
    // The average is a two-point line from one edge of the plot to the other, passing beyond the
    // centres of the first and last bars. The note is anchored at its right end and uses the line
    // itself for the mapping.
    auto* rule = new QLineSeries;
    rule->append(-0.5, model.averageRule->value);
    rule->append(count - 0.5, model.averageRule->value);
    rule->setPen(dashedPen(statsColor(StatsTint::secondary, 0.7), 1));
    rule->setName(QString::fromUtf8(model.averageRule->label));
    chart->addSeries(rule);
    rule->attachAxis(x);
    rule->attachAxis(y);
    view->note = QString::fromUtf8(model.averageRule->annotation);
    view->noteAt = QPointF(count - 0.5, model.averageRule->value);
    view->noteSeries = rule;
  }
  if (model.showsEmptyText) view->emptyText = QString::fromUtf8(kStatsEmptyChartText);
  // The plot gets `plotHeight`; the axis labels sit below it.
  view_->setFixedHeight(plotHeight + 26);
  column->addWidget(view_);
}

QWidget* hourlyChartWidget(const HourlyChartModel& model, int plotHeight) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* legend = new QWidget;
  auto* legendRow = new QHBoxLayout(legend);
  legendRow->setContentsMargins(0, 0, 0, 0);
  legendRow->setSpacing(12);
  for (auto [text, color] : {std::pair{HourlyChartModel::kTodayLegend, statsColor(StatsTint::accent)},
                             std::pair{HourlyChartModel::kUsualLegend, statsColor(StatsTint::secondary)}}) {
    auto* swatch = new QLabel;
    swatch->setFixedSize(10, 10);
    // name() writes the colour as #rrggbb and leaves out any alpha, so a translucent tint would
    // appear solid in the swatch.
    swatch->setStyleSheet(QString("background: %1; border-radius: 2px;").arg(color.name()));
    auto* entry = new QHBoxLayout;
    entry->setSpacing(4);
    entry->addWidget(swatch);
    entry->addWidget(statsLabel(QString::fromUtf8(text), StatsFont::caption, true));
    legendRow->addLayout(entry);
  }
  column->addWidget(chartHeader(QString::fromUtf8(HourlyChartModel::kTitle), statsText(model.subtitle), legend));

  QChart* chart = bareChart();
  auto* today = barSet(HourlyChartModel::kTodayLegend, statsColor(StatsTint::accent, HourlyChartModel::kBarOpacity));
  // A bar's place comes from its position in the list, while the line below uses each point's
  // hour. The two agree only if `points` holds one entry per hour, in order from hour 0.
  for (const auto& p : model.points) today->append(static_cast<double>(p.today));
  auto* bars = new QStackedBarSeries;
  bars->append(today);
  bars->setBarWidth(0.56);  // about 14 of the 25 points each hour has
  chart->addSeries(bars);
  QCategoryAxis* x = xAxis(model.xMarks, HourlyChartModel::kXMin, HourlyChartModel::kXMax);
  QCategoryAxis* y = yAxis(model.yAxis);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  bars->attachAxis(x);
  bars->attachAxis(y);
  // Without data for the usual day no series is added, so the chart shows today's bars alone.
  if (!model.line.empty()) {
    // Straight segments between the hours: the average of a clock hour is no curve.
    auto* usual = new QLineSeries;
    for (const auto& p : model.line) usual->append(p.hour, p.usual);
    usual->setPen(dashedPen(statsColor(StatsTint::secondary), 1.5));
    usual->setName(QString::fromUtf8(HourlyChartModel::kUsualLegend));
    chart->addSeries(usual);
    usual->attachAxis(x);
    usual->attachAxis(y);
  }
  auto* view = new StatsChartView(chart);
  if (model.showsEmptyText) view->emptyText = QString::fromUtf8(kStatsEmptyChartText);
  view->setFixedHeight(plotHeight + 26);
  column->addWidget(view);
  return box;
}

// Icon, name and count have fixed widths and only the bar stretches, so bars start and end at the
// same place in each row and can be compared. In a row of 500 with names of 120, the bar gets 500
// - 20 - 120 - 90 - 30 for the gaps, which is 240.
QWidget* topAppsList(const std::vector<TopAppRow>& rows, int nameWidth) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  for (const auto& row : rows) {
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(appPixmap(row.info, 20));
    icon->setFixedSize(20, 20);
    line->addWidget(icon);
    auto* name = new QLabel;
    name->setFixedWidth(nameWidth);
    // Cut with the label's own metrics to the width fixed above, so a long name ends in an
    // ellipsis. The tooltip gives the identifier, which helps tell apart names that look alike
    // once cut.
    name->setText(name->fontMetrics().elidedText(statsText(row.info.name), Qt::ElideRight, nameWidth));
    name->setToolTip(statsText(row.id));
    line->addWidget(name);
    line->addWidget(new AppBar(row), 1);
    auto* count = statsLabel(statsText(row.countText), StatsFont::callout, true);
    count->setFixedWidth(90);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(count);
    column->addLayout(line);
  }
  return box;
}

}  // namespace norvanta::views
