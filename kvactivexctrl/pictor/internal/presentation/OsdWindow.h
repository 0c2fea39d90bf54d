// OsdWindow.h - one text shown over the display control's picture, in a small child window of
// the control window (or of the full-screen window).
//
// The window is sized to the text and placed in its parent at the requested position, kept as a
// fraction of the parent's client size, or centred (-1); a text that would pass the parent's
// right or bottom edge is moved in. Mouse messages on the text go unchanged to the parent, so the
// control reports them with coordinates inside the text window. A font is made only when the
// caller asks for something other than the context's default font in bold.
//
// Thread safety: the thread that made it (its window procedure runs there).
#pragma once

#include <string>

#include "platform/gdi/text.h"
#include "platform/user/usertypes.h"

class OsdWindow {
 public:
  static constexpr int kMaxText = 511;

  // Colours are COLORREF values; `fontName` is UTF-8 (empty: the default face), `pointSize` 0
  // keeps the default height. When the window cannot be made the text is simply not shown.
  OsdWindow(HWND parent, const char16_t* text, LONG x, LONG y, COLORREF background, COLORREF foreground,
            const char* fontName, LONG pointSize, bool bold, bool italic, bool underline, bool strikeOut);
  // Destroys the window, the brush and the font; the window class stays registered.
  ~OsdWindow();
  OsdWindow(const OsdWindow&) = delete;
  OsdWindow& operator=(const OsdWindow&) = delete;

  // The window handle, also the text's id.
  HWND id() const { return window; }
  // Moves the window into `parent` and places it there.
  void setParent(HWND parent);
  // Positions the window in its parent (centred for -1, else at the kept fraction).
  void place();

  LONG textWidth() const { return width; }
  LONG textHeight() const { return height; }

 private:
  static LRESULT windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void makeFont(const char* fontName, LONG pointSize, bool bold, bool italic, bool underline, bool strikeOut);
  void measure(bool italic);
  // The width of the ink of the text drawn into a bitmap twice as wide as measured.
  LONG italicWidth() const;
  void paint();

  HWND window = 0;
  HWND parentWindow;
  HBRUSH brush = 0;
  LONG width = 0;
  LONG height = 0;
  std::u16string text;
  LONG x;
  LONG y;
  double relativeX = 0;
  double relativeY = 0;
  COLORREF backColour;
  COLORREF textColour;
  HFONT font = 0;
};
