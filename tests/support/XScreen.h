// XScreen.h - what the X server shows, read back for the display tests: top-level windows by
// title, their pixels and places, and a window manager's close request. A request about a window
// that is gone reads as nothing (X errors are ignored).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

struct XPlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XScreen {
 public:
  XScreen();  // opens $DISPLAY
  ~XScreen();
  XScreen(const XScreen&) = delete;
  XScreen& operator=(const XScreen&) = delete;

  bool isOpen() const { return connection != nullptr; }
  // The mapped top-level window named `title`, 0 when there is none.
  unsigned long find(const std::string& title) const;
  // The window's pixels as 0x00RRGGBB, top row first; empty when it cannot be read.
  std::vector<uint32_t> image(unsigned long window, int* width, int* height) const;
  // The window's place on the root window.
  XPlace place(unsigned long window) const;
  XPlace rootPlace() const;
  // Asks the window to close, as a window manager's close button does.
  void requestClose(unsigned long window) const;

 private:
  void* connection;
};

}  // namespace kvtest
