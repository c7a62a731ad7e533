/*
 * Draws the first-run guide, the what's-new prompt and the what's-new tutorial as Qt windows over
 * guide objects that hold the state. A click or shortcut changes the guide or its navigator, and
 * render() then redraws from that state, so the windows keep only widget pointers of their own.
 * The shared base reports each window's visibility to the process's window list and renders before
 * showing. installGuidanceWindows() must run first: it gives the shared guides the functions that
 * create these windows on demand.
 */
#include "NorvantaIME/Views/GuidanceWindows.h"

#include <QApplication>
#include <QStringList>

#include <cstdlib>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Views/QtWindowSystem.h"
#include "platform/Bundle.h"
#include "platform/TextInputSources.h"
#include "platform/UserDefaults.h"

namespace norvanta::views {

namespace {

QString guideText(const std::string& text) { return QString::fromStdString(text); }
QString guideText(const char* text) { return QString::fromUtf8(text); }

// The design's symbol names, drawn with the desktop's icon theme.
QIcon guideIcon(const std::string& symbol) {
  // The initialiser of a static runs once per process, so the search paths and theme are adjusted
  // at the first icon only and later calls go straight to the lookup.
  static const bool themed = [] {
    // Desktops without a theme of their own (and the offscreen platform) still find the pictures.
    QStringList paths = QIcon::themeSearchPaths();
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An unset and an empty XDG_DATA_DIRS both mean the standard's default folders. Each entry
    // gets "/icons" added, so "/usr/share" is searched as "/usr/share/icons", and a path already
    // listed is not added twice.
    const QString dirs = dataDirs != nullptr && *dataDirs != '\0' ? QString::fromLocal8Bit(dataDirs)
                                                                  : QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
      if (!paths.contains(dir + QStringLiteral("/icons"))) paths << dir + QStringLiteral("/icons");
    }
    QIcon::setThemeSearchPaths(paths);
    const QString theme = QIcon::themeName();
    // hicolor is the fallback theme that other themes build on and has few general pictures
    // itself, so it counts as having no theme. A real theme chosen by the desktop is left alone.
    if (theme.isEmpty() || theme == QStringLiteral("hicolor")) QIcon::setThemeName(QStringLiteral("Adwaita"));
    return true;
  }();
  (void)themed;
  static const std::vector<std::pair<std::string, const char*>> names = {
      {"keyboard", "input-keyboard"},
      {"keyboard.badge.ellipsis", "preferences-desktop-keyboard"},
      {"tray.and.arrow.down", "document-save"},
      {"chevron.left.forwardslash.chevron.right", "utilities-terminal"},
      {"text.cursor", "accessories-text-editor"},
      {"character.textbox", "format-text-bold"},
      {"wand.and.stars", "tools-check-spelling"},
      {"book", "x-office-address-book"},
      {"info.circle", "dialog-information"},
      {"curlybraces", "text-x-script"},
      {"text.bubble", "insert-text"},
      {"globe", "applications-internet"},
      {"sparkles", "starred"},
      {"checkmark.circle", "emblem-default"},
      {"arrow.up.forward.app", "go-jump"},
  };
  for (const auto& [name, theme] : names) {
    // Two fallbacks are at work: a known symbol whose picture the theme lacks gets the style's
    // standard icon, and a symbol missing from the table ends at the star below the loop. A new
    // symbol therefore needs a row here to get its own picture.
    if (name == symbol) return QIcon::fromTheme(QString::fromUtf8(theme), QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
  }
  return QIcon::fromTheme(QStringLiteral("starred"), QApplication::style()->standardIcon(QStyle::SP_FileDialogInfoView));
}

// Plain text is forced because a QLabel otherwise guesses, and a text that looks like markup would
// be rendered instead of shown as written. Callers turn wrapping off for short texts that sit
// beside other widgets in a row.
QLabel* textLabel(const QString& text, const char* style, bool wrap = true) {
  auto* label = new QLabel(text);
  label->setWordWrap(wrap);
  label->setStyleSheet(QString::fromUtf8(style));
  label->setTextFormat(Qt::PlainText);
  return label;
}

constexpr const char* kTitleStyle = "font-size: 20px; font-weight: bold;";
constexpr const char* kCalloutSecondary = "font-size: 13px; color: #666666;";
constexpr const char* kCaptionTertiary = "font-size: 11px; color: #8a8a8a;";
constexpr const char* kAccentTint = "rgba(48, 120, 220, %1)";

// Fills the opacity into the colour pattern: accent(0.12) gives "rgba(48, 120, 220, 0.12)".
QString accent(double opacity) { return QString::fromUtf8(kAccentTint).arg(opacity); }

// The symbol on a 60 x 60 tile tinted with the accent colour.
QLabel* symbolTile(const std::string& symbol, int size = 60) {
  auto* tile = new QLabel;
  tile->setFixedSize(size, size);
  tile->setAlignment(Qt::AlignCenter);
  // Picture and corners scale with the tile: the default 60 gives a 30 x 30 picture and a corner
  // radius of 15.
  tile->setPixmap(guideIcon(symbol).pixmap(size / 2, size / 2));
  tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(accent(0.12)).arg(size / 4));
  return tile;
}

// The stretches on both sides take the spare width, so the widget keeps its preferred size and is
// not pulled across the page.
QWidget* centred(QWidget* widget) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  layout->addWidget(widget);
  layout->addStretch();
  return row;
}

QWidget* pageHeader(const GuidePageHeader& header) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(48, 22, 48, 0);
  layout->setSpacing(8);
  layout->addWidget(centred(symbolTile(header.symbol)));
  auto* title = textLabel(guideText(header.title), kTitleStyle);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* subtitle = textLabel(guideText(header.subtitle), kCalloutSecondary);
  subtitle->setAlignment(Qt::AlignCenter);
  layout->addWidget(subtitle);
  return box;
}

QWidget* featureRow(const GuideFeatureRow& row) {
  auto* box = new QWidget;
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  auto* icon = new QLabel;
  icon->setPixmap(guideIcon(row.symbol).pixmap(20, 20));
  icon->setFixedWidth(24);
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  layout->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(textLabel(guideText(row.title), "font-size: 13px; font-weight: 600;"));
  texts->addWidget(textLabel(guideText(row.detail), kCalloutSecondary));
  layout->addLayout(texts, 1);
  return box;
}

QFrame* card(const char* background = "palette(base)") {
  auto* frame = new QFrame;
  // The style below selects by this name. QLabel derives from QFrame, so a rule for plain QFrame
  // would put the background and border on every label inside the card too.
  frame->setObjectName(QStringLiteral("guideCard"));
  frame->setStyleSheet(QStringLiteral("QFrame#guideCard { background: %1; border: 1px solid rgba(0,0,0,0.08);"
                                      " border-radius: 10px; }")
                           .arg(QString::fromUtf8(background)));
  return frame;
}

QLabel* guideCapsule(const QString& text, bool monospace) {
  auto* label = new QLabel(text);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px; padding: 2px 8px; font-size: 12px; %2")
                           .arg(accent(0.10), monospace ? QStringLiteral("font-family: monospace;") : QString()));
  return label;
}

// A page: its parts stacked from the top, inset from the sides.
QWidget* pageColumn(QVBoxLayout*& layout) {
  auto* page = new QWidget;
  // The layout goes back through the reference so that the caller can fill it. The page owns it,
  // and the page itself has no parent until the caller puts it into a window.
  layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(14);
  return page;
}

QWidget* inset(QWidget* widget, int sides) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(sides, 0, sides, 0);
  layout->addWidget(widget);
  return box;
}

QPushButton* linkButton(const char* title, std::function<void()> action) {
  auto* button = new QPushButton(guideText(title));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 13px; }")
                            .arg(QStringLiteral("rgb(48, 120, 220)")));
  // The action may be empty, in which case a click does nothing. The button is also the
  // connection's context, so the stored action goes away with it.
  QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

QPushButton* prominentButton(const QString& title) {
  auto* button = new QPushButton(title);
  button->setMinimumWidth(96);
  button->setStyleSheet(QStringLiteral("QPushButton { background: rgb(48, 120, 220); color: white; border-radius: 6px;"
                                       " padding: 6px 16px; font-weight: 600; }"));
  return button;
}

// Kept apart from dotButton() because the first-run guide keeps its dots and restyles them at each
// render, while the tutorial makes new ones.
QString dotStyle(bool current) {
  return current ? QStringLiteral("QPushButton { background: rgb(48, 120, 220); border-radius: 3px; border: none; }")
                 : QStringLiteral("QPushButton { background: rgba(128,128,128,0.3); border-radius: 3px; border: none; }");
}

// A capsule per page, the current one long and in the accent colour.
QPushButton* dotButton(bool current, const QString& tooltip) {
  auto* dot = new QPushButton;
  dot->setFlat(true);
  dot->setFixedSize(current ? 18 : 7, 7);
  dot->setToolTip(tooltip);
  dot->setCursor(Qt::PointingHandCursor);
  // Clicking a dot leaves the keyboard focus where it was.
  dot->setFocusPolicy(Qt::NoFocus);
  dot->setStyleSheet(dotStyle(current));
  return dot;
}

QFrame* guideDivider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.12);"));
  return line;
}

// The primary colour leaves the switch and takes the palette's text colour, so ordinary code
// follows the desktop's palette while the other runs have fixed colours.
QString codeColour(CodeColour colour) {
  switch (colour) {
    case CodeColour::pink:
      return QStringLiteral("#c2185b");
    case CodeColour::orange:
      return QStringLiteral("#e65100");
    case CodeColour::green:
      return QStringLiteral("#2e7d32");
    case CodeColour::cyan:
      return QStringLiteral("#00838f");
    case CodeColour::red:
      return QStringLiteral("#c62828");
    case CodeColour::primary:
      break;
  }
  return QStringLiteral("palette(text)");
}

// The runs of one code line, each in its colour.
QLabel* codeLineLabel(const CodeLine& line) {
  QString html;
  for (const auto& run : line) {
    // Escaping has to come before the spaces are replaced, or the ampersand of each "&nbsp;" would
    // itself be escaped and show as text. The replacement is needed because rich text folds runs
    // of spaces, which would lose the code's indentation.
    html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                .arg(codeColour(run.colour), QString::fromUtf8(run.text).toHtmlEscaped().replace(' ', "&nbsp;"));
  }
  auto* label = new QLabel(html);
  label->setTextFormat(Qt::RichText);
  // The label's text is markup, so assistive tools get the plain line instead.
  label->setAccessibleName(QString::fromStdString(codeLineText(line)));
  label->setStyleSheet(QStringLiteral("font-family: monospace; font-size: 12px;"));
  return label;
}

QWidget* keyCapsRow(const std::string& keys, bool small) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  const auto caps = keyCaps(keys);
  for (size_t i = 0; i < caps.size(); ++i) {
    // The plus sign goes in front of each cap but the first, so three caps get two signs and a
    // single cap none.
    if (i > 0) layout->addWidget(textLabel(QStringLiteral("+"), "color: #666666;", false));
    auto* cap = textLabel(guideText(caps[i]), "", false);
    cap->setStyleSheet(QStringLiteral("background: palette(base); border: 1px solid rgba(0,0,0,0.18); border-radius: 6px;"
                                      " border-bottom-width: 2px; font-weight: 600; font-size: %1px; padding: %2;")
                           .arg(small ? 12 : 13)
                           .arg(small ? QStringLiteral("2px 7px") : QStringLiteral("4px 9px")));
    layout->addWidget(cap);
  }
  return row;
}

// The fixed-size frame of the guide and the tutorial: the page area, a divider and the navigation
// bar with "戻る" at its leading edge.
struct PagedFrame {
  // Pointers into widgets the window already owns; the struct is only a way to return them
  // together and frees nothing.
  QVBoxLayout* pageArea;
  QHBoxLayout* bar;
  QPushButton* back;
};

PagedFrame pagedFrame(QWidget* window) {
  window->setFixedSize(kGuideWidth, kGuideHeight);
  auto* root = new QVBoxLayout(window);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* area = new QWidget;
  auto* pageArea = new QVBoxLayout(area);
  pageArea->setContentsMargins(0, 0, 0, 0);
  // The page area takes all height left over by the divider and bar, so the navigation stays in
  // place from page to page whatever their content.
  root->addWidget(area, 1);
  root->addWidget(guideDivider());
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("guideBar"));
  bar->setStyleSheet(QStringLiteral("QWidget#guideBar { background: rgba(0,0,0,0.04); }"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(16, 10, 16, 10);
  barLayout->setSpacing(12);
  auto* back = new QPushButton(QString::fromUtf8("戻る"));
  back->setMinimumWidth(80);
  barLayout->addWidget(back);
  // The callers append their page indicator, another stretch and the main button after this one.
  // The two stretches share the free width, which puts the indicator midway between the buttons.
  barLayout->addStretch();
  root->addWidget(bar);
  return {pageArea, barLayout, back};
}

// A numbered step: the number on an accent circle, then the text.
QWidget* numberedStep(int number, const QString& text) {
  auto* row = new QWidget;
  auto* rowLayout = new QHBoxLayout(row);
  rowLayout->setContentsMargins(0, 0, 0, 0);
  auto* circle = textLabel(QString::number(number), "", false);
  // Half of the 20 pixel side is the radius of 10 in the style, which makes the square a circle;
  // changing one means changing the other.
  circle->setFixedSize(20, 20);
  circle->setAlignment(Qt::AlignCenter);
  circle->setStyleSheet(QStringLiteral("background: rgb(48, 120, 220); color: white; border-radius: 10px;"
                                       " font-size: 11px; font-weight: bold;"));
  rowLayout->addWidget(circle, 0, Qt::AlignTop);
  rowLayout->addWidget(textLabel(text, "font-size: 13px;"), 1);
  return row;
}

}  // namespace

// The application object is the timer's context, so a task still waiting when it is destroyed is
// dropped. Tasks run from the event loop and not inside this call, and the delay in milliseconds
// must fit an int.
void QtTimerQueue::postAfter(std::chrono::milliseconds delay, Task task) {
  QTimer::singleShot(static_cast<int>(delay.count()), qApp, std::move(task));
}

// Adds the window to the window list at construction, before it is ever shown, and keeps the id
// for the later visibility reports and the removal. The list is optional, and every use of it is
// guarded. The flags ask for a title and a close button only, so there is no button to minimise or
// maximise.
GuideWindowBase::GuideWindowBase(const GuideWindowParts& parts, const char* title) : parts_(parts) {
  setWindowTitle(QString::fromUtf8(title));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setAutoFillBackground(true);
  if (parts_.windows != nullptr) windowId_ = parts_.windows->add(true, false);
}

GuideWindowBase::~GuideWindowBase() {
  if (parts_.windows != nullptr) parts_.windows->remove(windowId_);
}

void GuideWindowBase::center() {
  // Without any screen the window stays where it is. The frame geometry counts the title bar and
  // the available geometry leaves out the desktop's panels, so the whole window is centred in the
  // usable area.
  QScreen* screen = this->screen() != nullptr ? this->screen() : QApplication::primaryScreen();
  if (screen == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void GuideWindowBase::bringToFront() {
  // Rendering comes before showing, so the window opens with the guide's present state and not
  // with what it last displayed.
  render();
  show();
  raise();
  activateWindow();
}

void GuideWindowBase::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (parts_.windows != nullptr) parts_.windows->setVisible(windowId_, true);
}

void GuideWindowBase::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (parts_.windows != nullptr) parts_.windows->setVisible(windowId_, false);
}

void GuideWindowBase::closeEvent(QCloseEvent* event) {
  // Only hidden: the window lives as long as the process.
  if (parts_.windows != nullptr) parts_.windows->setVisible(windowId_, false);
  // Comes after the window list was told, since Qt hides the window only once this handler has
  // returned. Whatever reportClosing() sets off thus already finds the window listed as not
  // visible.
  reportClosing();
  event->accept();
}

// ---- First-run guide ----

OnboardingWindow::OnboardingWindow(OnboardingGuide& guide, const GuideWindowParts& parts, Actions actions)
    : GuideWindowBase(parts, kOnboardingWindowTitle), guide_(guide), actions_(std::move(actions)) {
  const PagedFrame frame = pagedFrame(this);
  pageArea_ = frame.pageArea;
  back_ = frame.back;
  QHBoxLayout* barLayout = frame.bar;
  connect(back_, &QPushButton::clicked, this, [this] {
    // The handlers only move the navigator and then render; they never touch the page themselves,
    // so buttons, dots and keys all end up in the same drawing code.
    guide_.navigator().move(-1);
    render();
  });
  auto* dots = new QHBoxLayout;
  dots->setSpacing(7);
  // The dots are stored in the order of the visible steps, and render() compares their position
  // with the navigator's index. Both must count the same steps.
  for (OnboardingStep step : visibleOnboardingSteps()) {
    auto* dot = dotButton(false, QString::fromUtf8(onboardingDotTooltip(step)));
    connect(dot, &QPushButton::clicked, this, [this, step] {
      guide_.navigator().go(step);
      render();
    });
    dots->addWidget(dot);
    dots_.push_back(dot);
  }
  barLayout->addLayout(dots);
  barLayout->addStretch();
  primary_ = prominentButton(QString());
  connect(primary_, &QPushButton::clicked, this, [this] {
    // On the last step the same button ends the guide, and the early return keeps it from moving
    // on or drawing another page.
    if (guide_.navigator().onLastStep()) {
      guide_.finish();
      return;
    }
    guide_.navigator().move(1);
    render();
  });
  barLayout->addWidget(primary_);
  // Control here stands where the design has Command.
  auto* backKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
  connect(backKey, &QShortcut::activated, this, [this] {
    // key() tells whether the press had an effect, so a press that does nothing causes no redraw.
    if (guide_.navigator().key(GuideKey::back)) render();
  });
  // The main Return key and the keypad's Enter are different keys to Qt, so each needs its own
  // shortcut.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* next = new QShortcut(QKeySequence(key), this);
    connect(next, &QShortcut::activated, this, [this] {
      if (guide_.navigator().key(GuideKey::defaultAction)) render();
    });
  }
  render();
}

OnboardingWindow::~OnboardingWindow() = default;

// The page is rebuilt only when the navigator's change count differs from the one last drawn.
// Bringing the window forward again on the same step therefore keeps the page, along with any text
// typed in the practice field, and only the bar is refreshed.
void OnboardingWindow::render() {
  const OnboardingNavigator& nav = guide_.navigator();
  if (nav.changes() != renderedChanges_ || page_ == nullptr) {
    renderedChanges_ = nav.changes();
    // The page of the step before goes with its animation and poll.
    demo_.reset();
    inputSource_.reset();
    // These labels and the field belong to the page about to be deleted. Clearing the pointers
    // lets refreshDemo() and refreshStatus() see that their page is gone, and buildPage() sets
    // again only what the new step uses.
    demoTyped_ = demoConverted_ = status_ = nullptr;
    practice_ = nullptr;
    if (page_ != nullptr) {
      page_->hide();
      // Hiding takes the old page off at once, while its deletion waits for the event loop, so a
      // handler still running in one of its widgets does not lose it midway.
      page_->deleteLater();
    }
    page_ = buildPage(nav.step());
    pageArea_->addWidget(page_);
  }
  back_->setVisible(nav.showsBack());
  primary_->setText(QString::fromUtf8(nav.primaryTitle()));
  for (size_t i = 0; i < dots_.size(); ++i) {
    const bool current = static_cast<int>(i) == nav.index();
    // The dots are reused between steps, so both size and style are set for each one: 18 pixels
    // wide for the current step, 7 for the others.
    dots_[i]->setFixedSize(current ? 18 : 7, 7);
    dots_[i]->setStyleSheet(dotStyle(current));
  }
  // Only the practice step sets this field. Giving it the focus lets the user type without
  // clicking into it first.
  if (practice_ != nullptr) practice_->setFocus();
}

// Builds a new page for the step and returns it without a parent for render() to place. As a side
// effect it sets the members the step needs later: the demo and its labels, the input source poll
// and its label, or the practice field.
QWidget* OnboardingWindow::buildPage(OnboardingStep step) {
  namespace page = guide_page;
  QVBoxLayout* column = nullptr;
  QWidget* widget = pageColumn(column);
  switch (step) {
    case OnboardingStep::welcome: {
      auto* head = new QWidget;
      auto* headLayout = new QVBoxLayout(head);
      headLayout->setContentsMargins(48, 22, 48, 0);
      auto* icon = new QLabel;
      icon->setPixmap(QApplication::windowIcon().isNull() ? guideIcon("keyboard").pixmap(64, 64)
                                                          : QApplication::windowIcon().pixmap(76, 76));
      icon->setAlignment(Qt::AlignCenter);
      headLayout->addWidget(icon);
      auto* title = textLabel(guideText(page::kWelcomeTitle), "font-size: 24px; font-weight: bold;");
      title->setAlignment(Qt::AlignCenter);
      headLayout->addWidget(title);
      auto* subtitle = textLabel(guideText(page::kWelcomeSubtitle), kCalloutSecondary);
      subtitle->setAlignment(Qt::AlignCenter);
      headLayout->addWidget(subtitle);
      column->addWidget(head);
      auto* demoCard = card();
      auto* demoLayout = new QVBoxLayout(demoCard);
      demoLayout->setContentsMargins(16, 12, 16, 12);
      demoTyped_ = textLabel({}, "font-family: monospace; font-size: 17px; color: #666666;", false);
      demoConverted_ = textLabel(guideText(page::kDemoConverted), "font-size: 20px; font-weight: 600;", false);
      // The converted line has a fixed height and is there from the start, so the features below
      // do not jump when it appears.
      demoConverted_->setFixedHeight(30);
      demoLayout->addWidget(demoTyped_);
      demoLayout->addWidget(demoConverted_);
      column->addWidget(inset(demoCard, 64));
      auto* features = new QWidget;
      auto* featureLayout = new QVBoxLayout(features);
      featureLayout->setContentsMargins(72, 0, 72, 0);
      for (const auto& row : page::welcomeFeatures()) featureLayout->addWidget(featureRow(row));
      column->addWidget(features);
      if (actions_.timers != nullptr) {
        // The demo is stored before it is started, so a refresh that start() might call already
        // finds it in demo_ and does not draw the finished state by mistake.
        demo_ = std::make_unique<WelcomeDemo>(*actions_.timers, [this] { refreshDemo(); });
        demo_->start();
      }
      // Draws the first state in either case: the demo's opening when there are timers, the
      // finished conversion when there are none.
      refreshDemo();
      break;
    }
    case OnboardingStep::imported: {
      // Without a source of import lines the list is empty, which also selects the other header
      // text and leaves out the card. The lines are read anew each time this page is built.
      const auto lines = actions_.importLines ? actions_.importLines() : std::vector<std::u16string>{};
      column->addWidget(pageHeader(page::importedHeader(!lines.empty())));
      if (!lines.empty()) {
        auto* list = card();
        auto* listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(16, 12, 16, 12);
        for (const auto& line : lines) {
          auto* row = new QWidget;
          auto* rowLayout = new QHBoxLayout(row);
          rowLayout->setContentsMargins(0, 0, 0, 0);
          auto* check = new QLabel;
          check->setPixmap(guideIcon("checkmark.circle").pixmap(16, 16));
          rowLayout->addWidget(check, 0, Qt::AlignTop);
          rowLayout->addWidget(textLabel(QString::fromStdU16String(line), "font-size: 13px;"), 1);
          listLayout->addWidget(row);
        }
        column->addWidget(inset(list, 64));
      }
      auto* features = new QWidget;
      auto* featureLayout = new QVBoxLayout(features);
      featureLayout->setContentsMargins(72, 0, 72, 0);
      featureLayout->setSpacing(12);
      for (const auto& row : page::importedFeatures()) featureLayout->addWidget(featureRow(row));
      column->addWidget(features);
      column->addWidget(centred(linkButton(page::kImportedSettingsLink, actions_.openUserDictionary)));
      // Called whenever the page is built, so going back to this step calls it again, and skipped
      // when no defaults were given.
      if (actions_.defaults != nullptr) importPageAppeared(*actions_.defaults);
      break;
    }
    case OnboardingStep::inputSource: {
      column->addWidget(pageHeader(page::kInputSourceHeader));
      auto* stepsCard = card();
      auto* stepsLayout = new QVBoxLayout(stepsCard);
      stepsLayout->setContentsMargins(16, 12, 16, 12);
      int number = 0;
      for (const char* text : page::inputSourceSteps()) stepsLayout->addWidget(numberedStep(++number, guideText(text)));
      column->addWidget(inset(stepsCard, 64));
      auto* action = new QWidget;
      auto* actionLayout = new QHBoxLayout(action);
      actionLayout->setContentsMargins(64, 0, 64, 0);
      auto* open = new QPushButton(guideIcon("arrow.up.forward.app"), guideText(page::kOpenKeyboardSettings));
      connect(open, &QPushButton::clicked, this, [this] {
        // The action is optional and is tested at the click, so the button is shown even when
        // nothing is wired to it.
        if (actions_.openKeyboardSettings) actions_.openKeyboardSettings();
      });
      actionLayout->addWidget(open);
      actionLayout->addSpacing(12);
      status_ = textLabel({}, "font-size: 13px;", false);
      actionLayout->addWidget(status_);
      actionLayout->addStretch();
      column->addWidget(action);
      auto* note = textLabel(guideText(page::kInputSourceNote), kCaptionTertiary);
      note->setAlignment(Qt::AlignCenter);
      column->addWidget(inset(note, 72));
      // Polling needs both the timers and a way to ask. If either is missing, no status object
      // exists and the label stays at the "not added" text set by refreshStatus() below.
      if (actions_.timers != nullptr && actions_.inputSourceEnabled) {
        inputSource_ = std::make_unique<InputSourceStatus>(*actions_.timers, actions_.inputSourceEnabled,
                                                           [this] { refreshStatus(); });
      }
      refreshStatus();
      break;
    }
    case OnboardingStep::codeApps: {
      column->addWidget(pageHeader(page::kCodeAppsHeader));
      auto* code = card("palette(base)");
      auto* codeLayout = new QVBoxLayout(code);
      codeLayout->setContentsMargins(14, 10, 14, 10);
      codeLayout->setSpacing(2);
      for (const auto& line : page::codeSample()) codeLayout->addWidget(codeLineLabel(line));
      column->addWidget(inset(code, 64));
      auto* features = new QWidget;
      auto* featureLayout = new QVBoxLayout(features);
      featureLayout->setContentsMargins(72, 0, 72, 0);
      featureLayout->setSpacing(10);
      for (const auto& row : page::codeAppsFeatures()) featureLayout->addWidget(featureRow(row));
      column->addWidget(features);
      column->addWidget(centred(linkButton(page::kCodeAppsSettingsLink, actions_.openAppSettings)));
      break;
    }
    case OnboardingStep::tryIt: {
      column->addWidget(pageHeader(page::kTryItHeader));
      practice_ = new QPlainTextEdit;
      practice_->setFixedHeight(120);
      practice_->setStyleSheet(QStringLiteral(
          "QPlainTextEdit { font-size: 17px; background: palette(base); border: 1px solid rgba(0,0,0,0.12);"
          " border-radius: 10px; padding: 6px; }"
          " QPlainTextEdit:focus { border: 2px solid rgba(48,120,220,0.7); }"));
      column->addWidget(inset(practice_, 64));
      auto* lead = textLabel(guideText(page::kTryItExamplesLead), kCalloutSecondary);
      lead->setAlignment(Qt::AlignCenter);
      column->addWidget(lead);
      auto* examples = new QWidget;
      auto* exampleLayout = new QHBoxLayout(examples);
      exampleLayout->setContentsMargins(0, 0, 0, 0);
      exampleLayout->addStretch();
      for (const char* example : page::tryItExamples()) exampleLayout->addWidget(guideCapsule(guideText(example), true));
      exampleLayout->addStretch();
      column->addWidget(examples);
      auto* hint = textLabel(guideText(page::kTryItHint), kCaptionTertiary);
      hint->setAlignment(Qt::AlignCenter);
      column->addWidget(inset(hint, 72));
      break;
    }
  }
  // Takes the spare height below the content, so short pages stay at the top instead of spreading
  // their parts over the window.
  column->addStretch(1);
  return widget;
}

void OnboardingWindow::refreshDemo() {
  // The label exists only on the welcome page; on other steps there is nothing to draw.
  if (demoTyped_ == nullptr) return;
  const bool running = demo_ != nullptr;
  // Without a demo the whole reading is shown, with no caret and with the conversion visible, so
  // the page still makes sense as a still picture.
  const std::string typed = running ? demo_->typedText() : guide_page::kDemoReading;
  const bool caret = running && demo_->caretVisible();
  demoTyped_->setText(QStringLiteral("⌨  ") + guideText(typed) + (caret ? guideText(guide_page::kDemoCaret) : QString()));
  // Hidden until converted; without the animation's timers the finished state shows.
  const bool converted = !running || demo_->converted();
  demoConverted_->setText(QStringLiteral("↳  ") + guideText(guide_page::kDemoConverted));
  // The line is made transparent and not hidden, since a hidden widget would give up its place in
  // the layout.
  demoConverted_->setStyleSheet(converted ? QStringLiteral("font-size: 20px; font-weight: 600;")
                                          : QStringLiteral("font-size: 20px; font-weight: 600; color: transparent;"));
}

void OnboardingWindow::refreshStatus() {
  if (status_ == nullptr) return;
  // No status object reads as not added. This covers both a missing poll and a call made while the
  // object is still being constructed.
  const bool added = inputSource_ != nullptr && inputSource_->added();
  status_->setText(QString::fromUtf8(added ? "✔ " : "◌ ") +
                   guideText(added ? guide_page::kInputSourceAdded : guide_page::kInputSourceNotAdded));
  status_->setStyleSheet(added ? QStringLiteral("font-size: 13px; color: #2e7d32;")
                               : QStringLiteral("font-size: 13px; color: #666666;"));
}

// ---- What's-new prompt ----

WhatsNewPromptWindow::WhatsNewPromptWindow(WhatsNewGuide& guide, const GuideWindowParts& parts)
    : GuideWindowBase(parts, kWhatsNewWindowTitle), guide_(guide) {
  setFixedWidth(kPromptWidth);
  // Only the empty outer layout and the shortcuts are made here. The content follows in render(),
  // which finds this layout again through layout() and relies on it being a QVBoxLayout.
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The keys go to the guide, which decides what they mean for the prompt. Being children of the
  // window and not of its content, the shortcuts survive each render.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { guide_.promptKey(GuideKey::back); });
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* show = new QShortcut(QKeySequence(key), this);
    connect(show, &QShortcut::activated, this, [this] { guide_.promptKey(GuideKey::defaultAction); });
  }
}

// Matches the exact visible text, so a changed button title must be changed for the callers too;
// null when no button carries it.
QPushButton* WhatsNewPromptWindow::button(const char* title) const {
  for (auto* b : findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8(title)) return b;
  }
  return nullptr;
}

// Replaces the whole content each time, unlike the first-run guide, because the heading, the
// entries and the number of rows all come from the prompt's model.
void WhatsNewPromptWindow::render() {
  if (content_ != nullptr) {
    content_->hide();
    content_->deleteLater();
  }
  const WhatsNewPromptModel& model = guide_.prompt();
  content_ = new QWidget;
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget;
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(20, 20, 20, 16);
  topLayout->setSpacing(14);
  auto* icon = new QLabel;
  icon->setPixmap(QApplication::windowIcon().isNull() ? guideIcon("sparkles").pixmap(48, 48)
                                                      : QApplication::windowIcon().pixmap(56, 56));
  icon->setFixedSize(56, 56);
  icon->setAlignment(Qt::AlignCenter);
  topLayout->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(6);
  texts->addWidget(textLabel(guideText(model.heading()), "font-size: 17px; font-weight: bold;"));
  texts->addWidget(textLabel(guideText(model.line()), kCalloutSecondary));
  for (const auto& entry : model.listed()) {
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel;
    symbol->setPixmap(guideIcon(whatsNewSymbol(entry)).pixmap(16, 16));
    symbol->setFixedWidth(18);
    rowLayout->addWidget(symbol);
    rowLayout->addWidget(textLabel(guideText(entry.title), "font-size: 13px;"), 1);
    texts->addWidget(row);
  }
  // Present only when the model has a further line to show below the listed entries. The left
  // margin of 24 sets it in past the 18 pixel symbol column, towards the titles.
  if (const auto more = model.more()) {
    auto* line = textLabel(guideText(*more), "font-size: 11px; color: #666666;");
    line->setContentsMargins(24, 0, 0, 0);
    texts->addWidget(line);
  }
  topLayout->addLayout(texts, 1);
  layout->addWidget(top);
  layout->addWidget(guideDivider());
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("promptBar"));
  bar->setStyleSheet(QStringLiteral("QWidget#promptBar { background: rgba(0,0,0,0.04); }"));
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(16, 10, 16, 10);
  // The three answers only inform the guide. The window neither closes itself nor stores the
  // choice here.
  barLayout->addWidget(linkButton("今後は聞かない", [this] { guide_.answerNever(); }));
  barLayout->addStretch();
  auto* later = new QPushButton(QString::fromUtf8("あとで"));
  connect(later, &QPushButton::clicked, this, [this] { guide_.answerLater(); });
  barLayout->addWidget(later);
  auto* show = prominentButton(QString::fromUtf8("見る"));
  connect(show, &QPushButton::clicked, this, [this] { guide_.answerShow(); });
  barLayout->addWidget(show);
  layout->addWidget(bar);
  static_cast<QVBoxLayout*>(this->layout())->addWidget(content_);
  // The height follows the content.
  setFixedHeight(content_->sizeHint().height());
}

// ---- What's-new tutorial ----

WhatsNewTutorialWindow::WhatsNewTutorialWindow(WhatsNewGuide& guide, const GuideWindowParts& parts)
    : GuideWindowBase(parts, kWhatsNewWindowTitle), guide_(guide) {
  // No page is built in the constructor. bringToFront() renders before it shows the window, so the
  // first page appears with the entries the tutorial holds at that time.
  const PagedFrame frame = pagedFrame(this);
  pageArea_ = frame.pageArea;
  back_ = frame.back;
  QHBoxLayout* barLayout = frame.bar;
  connect(back_, &QPushButton::clicked, this, [this] {
    // Pages count from 0, so from page 2 this goes to page 1. render() hides the button whenever
    // the navigator says there is no way back.
    guide_.tutorial().go(guide_.tutorial().page() - 1);
    render();
  });
  auto* indicator = new QWidget;
  // Kept as a member because render() empties and refills this small layout, while the bar around
  // it stays as it is.
  indicator_ = new QHBoxLayout(indicator);
  indicator_->setContentsMargins(0, 0, 0, 0);
  indicator_->setSpacing(7);
  barLayout->addWidget(indicator);
  barLayout->addStretch();
  primary_ = prominentButton(QString());
  connect(primary_, &QPushButton::clicked, this, [this] {
    WhatsNewTutorialNavigator& nav = guide_.tutorial();
    // The last page's click finishes the tutorial and returns, so no page beyond the last is asked
    // for or drawn.
    if (nav.onLastPage()) {
      guide_.finishTutorial();
      return;
    }
    nav.go(nav.page() + 1);
    render();
  });
  barLayout->addWidget(primary_);
  auto* backKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Left), this);
  connect(backKey, &QShortcut::activated, this, [this] {
    guide_.tutorialKey(GuideKey::back);
    render();
  });
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* next = new QShortcut(QKeySequence(key), this);
    connect(next, &QShortcut::activated, this, [this] {
      guide_.tutorialKey(GuideKey::defaultAction);
      // The key may have ended the tutorial and closed the window, and then there is no page left
      // to redraw.
      if (isVisible()) render();
    });
  }
}

// Rebuilds the page and the indicator at every call, with no check for a change as in the
// first-run guide. The page holds no input of the user's, so nothing is lost.
void WhatsNewTutorialWindow::render() {
  const WhatsNewTutorialNavigator& nav = guide_.tutorial();
  if (page_ != nullptr) {
    page_->hide();
    page_->deleteLater();
  }
  QVBoxLayout* column = nullptr;
  page_ = pageColumn(column);
  // No current entry leads to the empty text, which sits between the stretch before it and the
  // common one after the branches and is thus centred vertically.
  if (const WhatsNewEntry* entry = nav.current()) {
    auto* header = new QWidget;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(48, 26, 48, 0);
    headerLayout->setSpacing(10);
    auto* badge = textLabel(guideText(whatsnew_page::badge(*entry)), "", false);
    badge->setStyleSheet(QStringLiteral("background: %1; color: rgb(48,120,220); border-radius: 9px; padding: 2px 10px;"
                                        " font-size: 11px; font-weight: 600;")
                             .arg(accent(0.10)));
    headerLayout->addWidget(centred(badge));
    headerLayout->addWidget(centred(symbolTile(whatsNewSymbol(*entry))));
    auto* title = textLabel(guideText(entry->title), "font-size: 22px; font-weight: bold;");
    title->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(title);
    auto* summary = textLabel(guideText(entry->summary), kCalloutSecondary);
    summary->setAlignment(Qt::AlignCenter);
    headerLayout->addWidget(summary);
    // Keys are optional. They appear large here and, when there is also an example, once more in
    // small caps in the line to try.
    if (entry->keys) headerLayout->addWidget(centred(keyCapsRow(*entry->keys, false)));
    column->addWidget(header);
    auto* steps = card();
    auto* stepsLayout = new QVBoxLayout(steps);
    stepsLayout->setContentsMargins(16, 16, 16, 16);
    stepsLayout->setSpacing(9);
    int number = 0;
    for (const auto& step : entry->steps) stepsLayout->addWidget(numberedStep(++number, guideText(step)));
    column->addWidget(inset(steps, 64));
    if (entry->example) {
      auto* tryLine = new QWidget;
      auto* tryLayout = new QHBoxLayout(tryLine);
      tryLayout->setContentsMargins(0, 0, 0, 0);
      tryLayout->setSpacing(6);
      tryLayout->addStretch();
      tryLayout->addWidget(textLabel(guideText(whatsnew_page::kTryLead), "font-size: 13px;", false));
      tryLayout->addWidget(guideCapsule(guideText(*entry->example), true));
      // With keys the line reads lead, example, linking text, key caps; without them it ends in a
      // closing text after the example. The steps above are shown either way.
      if (entry->keys) {
        tryLayout->addWidget(textLabel(guideText(whatsnew_page::kTryThenKeys), "font-size: 13px;", false));
        tryLayout->addWidget(keyCapsRow(*entry->keys, true));
      } else {
        tryLayout->addWidget(textLabel(guideText(whatsnew_page::kTryAlone), "font-size: 13px;", false));
      }
      tryLayout->addStretch();
      column->addWidget(tryLine);
    }
  } else {
    column->addStretch(1);
    auto* empty = textLabel(guideText(whatsnew_page::kEmpty), kCalloutSecondary);
    empty->setAlignment(Qt::AlignCenter);
    column->addWidget(empty);
  }
  column->addStretch(1);
  pageArea_->addWidget(page_);

  back_->setVisible(nav.showsBack());
  primary_->setText(QString::fromUtf8(nav.primaryTitle()));
  while (QLayoutItem* item = indicator_->takeAt(0)) {
    // takeAt() hands over the layout item but not its widget, so both need freeing. The widget has
    // to wait for the event loop: this render may have been started by a click on one of these
    // very dots, and deleting it now would destroy the sender inside its own signal.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // The old dots and counter are on their way out, so the members are cleared before the switch
  // fills in whichever indicator now applies.
  dots_.clear();
  counter_ = nullptr;
  switch (nav.indicator()) {
    case WhatsNewTutorialNavigator::Indicator::none:
      break;
    case WhatsNewTutorialNavigator::Indicator::dots:
      for (size_t i = 0; i < nav.entries().size(); ++i) {
        auto* dot = dotButton(static_cast<int>(i) == nav.page(), guideText(nav.entries()[i].title));
        // The index is captured by value, so each dot keeps its own page: with three entries the
        // dots lead to pages 0, 1 and 2.
        connect(dot, &QPushButton::clicked, this, [this, i] {
          guide_.tutorial().go(static_cast<int>(i));
          render();
        });
        indicator_->addWidget(dot);
        dots_.push_back(dot);
      }
      break;
    case WhatsNewTutorialNavigator::Indicator::counter:
      counter_ = textLabel(guideText(nav.counterText()), "font-size: 13px; color: #666666;", false);
      indicator_->addWidget(counter_);
      break;
  }
}

// Registers makers and creates no window yet; each window is built when its guide first asks for
// it. Calling this again replaces the wiring, and windows already made use the new one, because
// their callbacks read wired when they run and hold no copy of it.
void installGuidanceWindows(GuidanceWiring wiring) {
  static GuidanceWiring* wired = nullptr;
  delete wired;
  wired = new GuidanceWiring(std::move(wiring));
  // The windows keep a pointer to this queue for their animation and polling, so it is static and
  // not a local that would end with this call.
  static QtTimerQueue timers;
  const GuideWindowParts parts{&platform::processWindowList()};
  OnboardingGuide::shared().setSurfaceMaker([parts](OnboardingGuide& guide) -> GuideSurface* {
    // Without a Qt application no widget may be created, so the guide gets null instead of a
    // surface.
    if (!ensureApplication()) return nullptr;
    OnboardingWindow::Actions actions;
    actions.importLines = [] { return automaticImportSummary(ImportCoordinator::shared()); };
    actions.inputSourceEnabled = [] {
      // A bundle without an identifier is looked up as an empty string, so the check always has a
      // value to work with.
      return isInputSourceEnabled(platform::textInputSources(), platform::mainBundle().identifier().value_or(""));
    };
    actions.openUserDictionary = [] { wired->openUserDictionary(); };
    actions.openAppSettings = [] { wired->openAppSettings(); };
    actions.openKeyboardSettings = [] {
      // An unset desktop name is passed on as an empty string, since a std::string must not be
      // made from a null pointer. The app's own settings go along as the last argument.
      const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
      openKeyboardSettings(desktop != nullptr ? desktop : "", launchDesktopProgram, [] { wired->openSettings(); });
    };
    actions.defaults = guide.services().defaults;
    actions.timers = &timers;
    // Created on the first request and reused afterwards, which fits closeEvent() only hiding it.
    // Actions assembled on later requests are not used, as the window keeps the first set, while
    // windowOpened() below is called on every request.
    static auto* window = new OnboardingWindow(guide, parts, std::move(actions));
    wired->windowOpened();
    return window;
  });
  WhatsNewGuide::shared().setPromptSurfaceMaker([parts](WhatsNewGuide& guide) -> GuideSurface* {
    if (!ensureApplication()) return nullptr;
    // One prompt window serves every later request; its content stays current because render()
    // runs each time it is brought to the front.
    static auto* window = new WhatsNewPromptWindow(guide, parts);
    wired->windowOpened();
    return window;
  });
  WhatsNewGuide::shared().setTutorialSurfaceMaker([parts](WhatsNewGuide& guide) -> GuideSurface* {
    if (!ensureApplication()) return nullptr;
    // Also kept for the process, with its own static, so prompt and tutorial exist side by side
    // and share only the guide.
    static auto* window = new WhatsNewTutorialWindow(guide, parts);
    wired->windowOpened();
    return window;
  });
}

}  // namespace norvanta::views
