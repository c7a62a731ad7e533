// PastePolicy: whether text goes to an application by pasting rather than typing,
// from the settings' two application lists and whether the application uses Qt.
#pragma once

#include <optional>
#include <string_view>

#include "core/config/Settings.h"

namespace vastrel {

class PastePolicy final {
 public:
  PastePolicy() = delete;

  // "Qt" followed by a digit: Qt5QWindowIcon, Qt6110QWindow.
  static bool IsQtWindowClass(std::optional<std::u16string_view> className);
  // The exclusion list wins over the paste list; otherwise Qt applications paste.
  static bool ShouldPaste(const Settings& settings, std::u16string_view processName, bool isQtApp);
};

}  // namespace vastrel
