// XScreen_posix.cpp - Xlib queries behind XScreen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/XScreen.h"

namespace kvtest {

namespace {

// Finds X windows by title, reads back their place and pixels, and asks them to close, over an X
// connection of its own. The constructor opens the connection and the destructor closes it; when
// opening failed, the queries return empty results. find gives the window id that the other
// methods take, and image goes through place to learn the size to read.
Display* xdisplay(void* handle) { return static_cast<Display*>(handle); }

// A window that went away between two requests fails the later one instead of ending the process.
int ignoreError(Display*, XErrorEvent*) { return 0; }

// The mapped window named `title` at or below `window`, 0 when none.
Window findBelow(Display* display, Window window, const std::string& title) {
  char* name = nullptr;
  XWindowAttributes attributes{};
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    const bool same = title == name;
    XFree(name);
    // IsViewable also requires every ancestor to be mapped. A hidden window with the right title
    // is passed over and the search goes on below it.
    if (same && XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
      return window;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  // Depth first, ending at the first match.
  for (unsigned int i = 0; i < count && found == 0; ++i) found = findBelow(display, children[i], title);
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

// The handler applies to the whole process, not just this connection, and stays after the object
// is gone.
XScreen::XScreen() : connection(XOpenDisplay(nullptr)) { XSetErrorHandler(ignoreError); }

XScreen::~XScreen() {
  if (connection != nullptr) XCloseDisplay(xdisplay(connection));
}

unsigned long XScreen::find(const std::string& title) const {
  if (connection == nullptr) return 0;
  Display* const display = xdisplay(connection);
  // Waits until the server has handled what this connection sent before.
  XSync(display, False);
  return findBelow(display, DefaultRootWindow(display), title);
}

std::vector<uint32_t> XScreen::image(unsigned long window, int* width, int* height) const {
  // Both sizes are written before any early return, so neither pointer may be null.
  const XPlace at = place(window);
  *width = at.width;
  *height = at.height;
  if (connection == nullptr || at.width < 1 || at.height < 1) return {};
  XImage* const picture = XGetImage(xdisplay(connection), window, 0, 0, static_cast<unsigned>(at.width),
                                    static_cast<unsigned>(at.height), AllPlanes, ZPixmap);
  // Null when, for example, the window shrank or was unmapped after place measured it.
  if (picture == nullptr) return {};
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(at.width) * static_cast<size_t>(at.height));
  // Top row first. The mask drops the byte above the colour, so 0xFF102030 and 0x00102030 compare
  // equal.
  for (int y = 0; y < at.height; ++y)
    for (int x = 0; x < at.width; ++x) pixels.push_back(static_cast<uint32_t>(XGetPixel(picture, x, y)) & 0xFFFFFFu);
  XDestroyImage(picture);
  return pixels;
}

XPlace XScreen::place(unsigned long window) const {
  if (connection == nullptr || window == 0) return {};
  Display* const display = xdisplay(connection);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) return {};
  int x = 0, y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a window manager's frame,
  // so the origin is translated to the root.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return XPlace{x, y, attributes.width, attributes.height};
}

XPlace XScreen::rootPlace() const {
  if (connection == nullptr) return {};
  Display* const display = xdisplay(connection);
  return XPlace{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
}

void XScreen::requestClose(unsigned long window) const {
  if (connection == nullptr) return;
  Display* const display = xdisplay(connection);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  // The close convention of window managers: a WM_PROTOCOLS message whose first item is the
  // WM_DELETE_WINDOW atom. The client decides what to do.
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace kvtest
