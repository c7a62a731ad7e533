// The windows' tests: one offscreen QApplication with the product's Japanese font, and a way to
// let queued redraws and replaced widgets finish.
#pragma once

#include <QApplication>
#include <QFont>

#include <cstdlib>

namespace norvanta::testing {

inline void startOffscreenQt() {
  if (QApplication::instance() != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "NorvantaViewsTests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  QApplication::setFont(QFont("IPAGothic", 10));
}

// Queued redraws done and replaced widgets gone.
inline void settleQt() {
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

}  // namespace norvanta::testing
