// What every guidance window does when it opens and closes: tell the input-source keeper that an
// own window takes the focus, leave the prohibited activation policy while it shows, and return
// to it when no other titled window of ours remains.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/WindowList.h"

namespace norvanta {

// A guidance window as its controller drives it; the Qt rendering implements it.
class GuideSurface {
 public:
  virtual ~GuideSurface() = default;
  virtual bool isVisible() const = 0;
  virtual void center() = 0;
  // Makes the window key and orders it in front of every other.
  virtual void bringToFront() = 0;
  // Hides the window; the rendering then reports its closing to the controller.
  virtual void closeWindow() = 0;
  virtual uint64_t windowId() const = 0;
};

struct OwnWindowServices {
  platform::WindowList* windows = nullptr;
  std::function<void()> noteOwnWindowShown;
  // The process's window list and input-source keeper.
  static OwnWindowServices forProcess();
};

// A hidden window is centred; a visible one keeps its place.
void bringGuideToFront(const OwnWindowServices& services, GuideSurface& surface);
void returnToBackgroundUnlessOtherWindows(const OwnWindowServices& services, uint64_t ownWindowId);

}  // namespace norvanta
