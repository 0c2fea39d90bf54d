// screen_internal.h - between the display's bookkeeping (screen.cpp) and the thread that drives
// the real display (screen_sdl.cpp).
//
// Thread safety: the display thread calls the bookkeeping functions; they lock what they touch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/user/PictureSlot.h"
#include "platform/user/usertypes.h"

namespace kvuser {

// The thread that shows windows on the real display.
class Display {
 public:
  virtual ~Display() = default;
  // There is work: changed windows, a new picture or the cursor.
  virtual void wake() = 0;
  // The display's size in pixels.
  virtual SIZE size() const = 0;
};

// Opens the display and starts its thread; null when it cannot be opened.
std::unique_ptr<Display> openDisplay();

// What the display shows of a top-level window.
struct TopLevel {
  bool shown = false;       // a visible top-level window
  std::string title;        // UTF-8
  RECT rect{};              // screen coordinates
  bool popup = false;       // no frame
  bool fullScreen = false;  // a frameless window covering the screen
};
TopLevel describeTopLevel(HWND hwnd, SIZE screen);

// The windows changed since the last call.
std::vector<HWND> takeChangedWindows();
// The hand-off slot of a shown window: made by the display thread when it shows the window,
// dropped when it stops.
std::shared_ptr<PictureSlot> openSlot(HWND top);
void dropSlot(HWND top);
// Composes the window's picture into its slot; true when the display thread must be woken.
bool publishPicture(HWND top, PictureSlot& slot, Compose when = Compose::now);
// The real window was resized to width x height: the window takes that size and gets WM_SIZE
// (posted: the display thread never waits for a window's thread).
void resizeFromScreen(HWND top, int width, int height);
// The screen size GetSystemMetrics reports from now on.
void useScreenSize(int width, int height);
// A picture reached the display.
void countPresent();

}  // namespace kvuser
