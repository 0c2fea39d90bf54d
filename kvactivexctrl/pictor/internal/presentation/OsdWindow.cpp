// OsdWindow.cpp - a text window over the picture.
#include "kvactivexctrl/pictor/internal/presentation/OsdWindow.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/pixel.h"
#include "platform/gdi/region.h"
#include "platform/kernel/text/widetext.h"
#include "platform/user/messages.h"
#include "platform/user/paint.h"
#include "platform/user/window.h"

namespace {

// Shows one line of text in its own child window, sized to the ink and kept at a relative place in
// the parent. The constructor does the work in a fixed order: window, font, measurement, position,
// show. The font comes before the measurement because the extent depends on it, and place() needs
// the measured size to centre. Later setParent() and place() reuse the stored size and fractions,
// while windowProc finds the object through the window's user data to paint or to forward mouse
// input.
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;

// The rectangle stays all zero if the call fails, so callers then see a parent of size 0.
RECT clientOf(HWND hwnd) {
  RECT client{};
  GetClientRect(hwnd, &client);
  return client;
}

}  // namespace

OsdWindow::OsdWindow(HWND parent, const char16_t* newText, LONG x, LONG y, COLORREF background, COLORREF foreground,
                     const char* fontName, LONG pointSize, bool bold, bool italic, bool underline, bool strikeOut)
    : parentWindow(parent), x(x), y(y), backColour(background), textColour(foreground) {
  if (newText != nullptr) {
    size_t length = 0;
    while (length < kMaxText && newText[length] != 0) ++length;
    text.assign(newText, length);
  }
  brush = CreateSolidBrush(background);

  char className[48];
  // The object's address makes the class name unique among live windows. Classes stay registered,
  // so a later object at the same address finds the name taken and uses the earlier class, which
  // has the same window procedure.
  std::snprintf(className, sizeof className, "%llu_OSD_WINDOW",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = kClassStyle;
  windowClass.lpfnWndProc = windowProc;
  windowClass.lpszClassName = className;
  RegisterClassExA(&windowClass);
  window = CreateWindowExA(0, className, "", WS_CHILD, 0, 0, 0, 0, parent, 0, 0, nullptr);
  // Without a window the sizes stay 0, and place() and setParent() do nothing to the screen.
  if (window == 0) return;
  // Messages sent during creation arrive before this pointer is stored, which is why windowProc
  // tests for null.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

  const bool named = fontName != nullptr && fontName[0] != 0;
  if (named || pointSize > 0 || !bold || italic || underline || strikeOut)
    makeFont(fontName, pointSize, bold, italic, underline, strikeOut);
  measure(italic);

  const RECT client = clientOf(parent);
  const LONG parentWidth = client.right - client.left;
  const LONG parentHeight = client.bottom - client.top;
  MoveWindow(window, 0, 0, width, height, FALSE);
  // The parameters hide the members of the same name, hence this->. With x 300, width 100 and a
  // parent 352 wide, the member becomes 252.
  if (x != -1 && x + width > parentWidth) this->x = parentWidth - width;
  if (y != -1 && y + height > parentHeight) this->y = parentHeight - height;
  // For 252 in 352 the fraction is about 0.716. A parent of zero size leaves it at 0, avoiding the
  // division.
  if (this->x != -1 && parentWidth != 0) relativeX = static_cast<double>(this->x) / parentWidth;
  if (this->y != -1 && parentHeight != 0) relativeY = static_cast<double>(this->y) / parentHeight;
  place();
  ShowWindow(window, SW_SHOW);
}

OsdWindow::~OsdWindow() {
  // The window goes first because its procedure still uses this object while it is being
  // destroyed.
  if (window != 0) DestroyWindow(window);
  if (brush != 0) DeleteObject(brush);
  if (font != 0) DeleteObject(font);
}

void OsdWindow::makeFont(const char* fontName, LONG pointSize, bool bold, bool italic, bool underline, bool strikeOut) {
  const HDC dc = GetDC(window);
  LOGFONTW logfont{};
  // Starting from the context's current font lets an empty name or a zero size keep the existing
  // face or height.
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof logfont, &logfont);
  const std::u16string face = kvkernel::utf16FromUtf8(fontName ? fontName : "");
  // A name of more than 31 UTF-16 units does not fit with its terminator and is ignored.
  if (!face.empty() && face.size() <= LF_FACESIZE - 1) {
    std::copy(face.begin(), face.end(), logfont.lfFaceName);
    logfont.lfFaceName[face.size()] = 0;
  }
  // A negative height asks for character height without internal leading: 12 points at 96 dpi give
  // -16.
  if (pointSize > 0) logfont.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
  logfont.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  logfont.lfItalic = italic;
  logfont.lfUnderline = underline;
  logfont.lfStrikeOut = strikeOut;
  logfont.lfWidth = 0;
  logfont.lfEscapement = 0;
  logfont.lfOrientation = 0;
  logfont.lfCharSet = DEFAULT_CHARSET;
  logfont.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  logfont.lfClipPrecision = 0;
  logfont.lfQuality = 0;
  logfont.lfPitchAndFamily = 0;
  font = CreateFontIndirectW(&logfont);
  ReleaseDC(window, dc);
}

void OsdWindow::measure(bool italic) {
  const HDC dc = GetDC(window);
  if (font != 0) SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  ReleaseDC(window, dc);
  width = extent.cx;
  height = extent.cy;
  // Slanted glyphs can reach past the measured advance width, so italic text is measured again by
  // its pixels.
  if (italic && width > 0 && height > 0) width = italicWidth();
}

LONG OsdWindow::italicWidth() const {
  LONG result = width;
  const HDC screen = GetDC(window);
  const HDC memory = CreateCompatibleDC(screen);
  // Made from the window's context, since a new memory context holds a monochrome bitmap.
  const HBITMAP bitmap = CreateCompatibleBitmap(screen, 2 * width, height);
  ReleaseDC(window, screen);
  if (memory == 0 || bitmap == 0) {
    if (bitmap != 0) DeleteObject(bitmap);
    if (memory != 0) DeleteDC(memory);
    return result;
  }
  const HGDIOBJ previous = SelectObject(memory, bitmap);
  const HRGN all = CreateRectRgn(0, 0, 2 * width, height);
  FillRgn(memory, all, brush);
  DeleteObject(all);
  if (font != 0) SelectObject(memory, font);
  SetBkColor(memory, backColour);
  SetTextColor(memory, textColour);
  TextOutW(memory, 0, 0, text.c_str(), static_cast<int>(text.size()));
  bool found = false;
  // Scans from the right for the last column with ink. With width 50 and ink up to column 53 the
  // result is 54; stopping at width - 1 means it never falls below the measured width.
  for (LONG column = 2 * width - 1; column >= width - 1 && !found; --column)
    for (LONG row = 0; row < height && !found; ++row)
      if (GetPixel(memory, column, row) != backColour) {
        result = column + 1;
        found = true;
      }
  // A bitmap cannot be deleted while it is selected into a context.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return result;
}

void OsdWindow::place() {
  if (window == 0) return;
  const RECT client = clientOf(parentWindow);
  const LONG parentWidth = client.right - client.left;
  const LONG parentHeight = client.bottom - client.top;
  // The fraction follows the parent's size: 252 in 352 becomes about 504 in 704. A centred text
  // 100 wide in 352 starts at 126.
  const LONG left = x == -1 ? (parentWidth - width) / 2 : static_cast<LONG>(relativeX * parentWidth);
  const LONG top = y == -1 ? (parentHeight - height) / 2 : static_cast<LONG>(relativeY * parentHeight);
  SetWindowPos(window, 0, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void OsdWindow::setParent(HWND parent) {
  parentWindow = parent;
  if (window == 0) return;
  // Reparenting precedes place(), because a child's position is relative to its current parent.
  SetParent(window, parent);
  place();
}

void OsdWindow::paint() {
  const HDC dc = GetDC(window);
  if (font != 0) SelectObject(dc, font);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, backColour);
  SetTextColor(dc, textColour);
  TextOutW(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
  ReleaseDC(window, dc);
  // Drawing through GetDC does not clear the update region; without this WM_PAINT would keep
  // coming.
  ValidateRect(window, nullptr);
}

LRESULT OsdWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<OsdWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self != nullptr && message == WM_PAINT) {
    self->paint();
    return 0;
  }
  // The range includes double clicks, which the window receives only because its class has
  // CS_DBLCLKS.
  if (self != nullptr && message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL) {
    PostMessageA(self->parentWindow, message, wParam, lParam);
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
