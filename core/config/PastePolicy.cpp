/*
 * Decides between pasting and typing from the settings' lists and a window class test.
 */
#include "core/config/PastePolicy.h"

#include "core/support/Utf.h"

namespace vastrel {

bool PastePolicy::IsQtWindowClass(std::optional<std::u16string_view> className) {
  // Keeps the three index reads below inside the text.
  if (!className || className->size() < 3) return false;
  return (*className)[0] == u'Q' && (*className)[1] == u't' && IsAsciiDigit((*className)[2]);
}

bool PastePolicy::ShouldPaste(const Settings& settings, std::u16string_view processName, bool isQtApp) {
  if (settings.UsesNoPaste(processName)) return false;
  if (settings.UsesPaste(processName)) return true;
  return isQtApp;
}

}  // namespace vastrel
