// JDisplay.cpp - construction, access, rectangles, screen clipping and the overlay's placement.
#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"

#include "kvactivexctrl/pictor/internal/presentation/StretchToWindow.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/user/metrics.h"
#include "platform/user/window.h"

namespace {

// Keeps the geometry that ties picture, window and screen together, and shows, hides and tears
// down the DirectDraw side of it. SetSourceRect and SetDestRect store unclipped rectangles and
// derive the scale; UpdatePlacement compares the destination's screen position with the last
// clipped result, and ApplyPlacement cuts both rectangles to the screen. ShowOverlay hands those
// visible rectangles to the overlay. SetSourceRect does no clipping itself, so a placement has to
// follow it before the visible source is right for a window that hangs over a screen edge.
bool isOverlayMode(int mode) { return mode == 4 || mode == 5; }

// The client rectangle `rect` of `window` in screen coordinates.
RECT toScreen(HWND window, const RECT& rect) {
  POINT origin{0, 0};
  if (window != 0) ClientToScreen(window, &origin);
  return RECT{rect.left + origin.x, rect.top + origin.y, rect.right + origin.x, rect.bottom + origin.y};
}

}  // namespace

JDisplay::JDisplay(HWND window)
    : m_gdiPicture(BitmapInfo32::makeBitmapInfo32()),
      m_window(window),
      m_screenWidth(GetSystemMetrics(SM_CXSCREEN)),
      m_screenHeight(GetSystemMetrics(SM_CYSCREEN)) {
  probeCapabilities();
}

JDisplay::~JDisplay() {
  // SetVideoMode releases the DirectDraw objects before it stores mode 1, so only the other modes
  // have something left to free.
  if (m_mode != 1) ReleaseDirectDraw();
}

void JDisplay::ReleaseDirectDraw() {
  // The back buffer belongs to a chain of the primary or the picture and goes before them; the
  // draw object goes last because the others were created from it. Each pointer is cleared, so a
  // second call does nothing and SetVideoMode sees that it must create the objects again.
  delete m_backBuffer;
  m_backBuffer = nullptr;
  m_pictureOwnsBackBuffer = false;
  delete m_picture;
  m_picture = nullptr;
  delete m_clipper;
  m_clipper = nullptr;
  delete m_primary;
  m_primary = nullptr;
  delete m_draw;
  m_draw = nullptr;
}

// Exclusive full screen in GDI mode stores the requested size without changing the display mode,
// so there the stored size may not be the real one.
int JDisplay::GetScreenWidth() const { return m_mode == 1 ? GetSystemMetrics(SM_CXSCREEN) : m_screenWidth; }
int JDisplay::GetScreenHeight() const { return m_mode == 1 ? GetSystemMetrics(SM_CYSCREEN) : m_screenHeight; }

void JDisplay::GetOverlayStretch(DWORD* minimum, DWORD* maximum) const {
  *minimum = m_minOverlayStretch;
  *maximum = m_maxOverlayStretch;
  logf(3, "%d %d\n", static_cast<int>(m_minOverlayStretch), static_cast<int>(m_maxOverlayStretch));
}

bool JDisplay::IsModeSupported(int mode) const {
  switch (mode) {
    case 0:
    case 1: return true;
    case 2: return m_hasDirectDraw && m_hasBlit;
    case 3: return m_hasDirectDraw && m_hasBlit && m_hasYuy2;
    case 4: return m_hasDirectDraw && m_hasOverlay && m_hasColorKey && m_hasOverlayStretch;
    case 5: return m_hasDirectDraw && m_hasOverlay && m_hasColorKey && m_hasOverlayStretch && m_hasYuy2;
    default: return false;
  }
}

bool JDisplay::IsModeReady(int mode) const {
  if (mode == 0) return true;
  if (mode == 1) return m_gdiPicture.header() != nullptr;
  // State 2 runs without a clipper, so a missing one counts only in states 0 and 1. The test does
  // not tell modes 2 to 5 apart; SetVideoMode therefore also compares the mode number.
  return m_draw != nullptr && m_primary != nullptr && m_picture != nullptr &&
         (m_fullScreen == 2 || m_clipper != nullptr);
}

int JDisplay::GetPicturePitch() {
  // Rounds up to the surface width: 720 gives 783 / 64 = 12, times 64 = 768, while 768 stays 768.
  const int rounded = (m_pictureWidth + 63) / 64 * 64;
  if (m_mode == 1 || m_picture == nullptr) return rounded;
  JSurfaceDesc desc;
  try {
    m_picture->getDesc(&desc);
  } catch (const JDDException&) {
    return rounded;
  }
  // The surface pitch is in bytes and may include padding, so it can exceed the rounded width; a
  // pitch of 3072 in mode 2 gives 768 pixels.
  return (m_mode == 2 || m_mode == 4) ? desc.pitch() / 4 : desc.pitch() / 2;
}

namespace {

HRESULT fillWithKey(JSurface2* surface, DDSURFACEDESC*, void* context) {
  try {
    surface->fill(*static_cast<DWORD*>(context), nullptr);
  } catch (const JDDException&) {
  }
  // 1 is DDENUMRET_OK: the enumeration goes on to the next surface even when this fill failed.
  return 1;
}

}  // namespace

void JDisplay::clearBackBuffers() {
  if (m_primary == nullptr) return;
  try {
    m_primary->enumAttached(fillWithKey, &m_colorKey);
  } catch (const JDDException&) {
  }
}

void JDisplay::SetWindow(HWND window) {
  m_window = window;
  RECT client{};
  GetClientRect(window, &client);
  m_visibleScreen = toScreen(window, client);
  if (m_mode != 1 && m_fullScreen == 0 && m_clipper != nullptr) m_clipper->setWindow(window);
}

void JDisplay::recomputeScales() {
  const LONG sw = m_sourceRect.right - m_sourceRect.left, sh = m_sourceRect.bottom - m_sourceRect.top;
  // A source one pixel wide or high is stored with extent 0; the former scales then stay, which
  // avoids a division by zero. Otherwise a source of 0 to 640 is stored as 0 to 639, and a
  // destination 1278 wide gives a scale of 2.0.
  if (sw == 0 || sh == 0) return;
  m_scaleX = static_cast<double>(m_destRect.right - m_destRect.left) / sw;
  m_scaleY = static_cast<double>(m_destRect.bottom - m_destRect.top) / sh;
}

void JDisplay::SetSourceRect(LONG left, LONG top, LONG right, LONG bottom) {
  m_sourceRect = RECT{left, top, right - 1, bottom - 1};
  m_visibleSource = m_sourceRect;
  recomputeScales();
}

int JDisplay::SetDestRect(LONG left, LONG top, LONG right, LONG bottom) {
  // With the clips at zero, a new destination that crosses a screen edge counts as changed even if
  // it is cut by as much as the former one.
  m_clipX = 0;
  m_clipY = 0;
  m_destRect = RECT{left, top, right, bottom};
  m_visibleDest = m_destRect;
  recomputeScales();
  return UpdatePlacement();
}

RECT JDisplay::screenDestRect() const { return toScreen(m_window, m_destRect); }

void JDisplay::recomputeVisibleScreen() { m_visibleScreen = toScreen(m_window, m_visibleDest); }

namespace {

// One axis of the placement check: whether a change is seen, and whether the clipping must run
// (a change, or the rectangle wholly off the screen).
struct AxisCheck {
  bool changed = false;
  bool apply = false;
};

// Inside the screen the edges themselves are compared; across an edge only the amount cut off is.
// With size 1920, an axis from 1800 to 2000 is cut by 80 and is unchanged while the clip is 80;
// moved to 1810 to 2010 the cut is 90 and it counts as changed. Wholly off the screen only `apply`
// is set, so the overlay gets hidden without a re-layout being reported.
AxisCheck checkAxis(LONG low, LONG high, LONG size, LONG visibleLow, LONG visibleHigh, LONG clip) {
  AxisCheck check;
  if (low >= 0 && high <= size) {
    check.changed = low != visibleLow || high != visibleHigh;
  } else if (low >= 0) {
    if (low > size)
      check.apply = true;
    else
      check.changed = high - size != clip;
  } else if (high < 0) {
    check.apply = true;
  } else {
    check.changed = -low != clip;
  }
  check.apply = check.apply || check.changed;
  return check;
}

}  // namespace

int JDisplay::UpdatePlacement() {
  const RECT screen = screenDestRect();
  const LONG sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const AxisCheck x = checkAxis(screen.left, screen.right, sw, m_visibleScreen.left, m_visibleScreen.right, m_clipX);
  const AxisCheck y = checkAxis(screen.top, screen.bottom, sh, m_visibleScreen.top, m_visibleScreen.bottom, m_clipY);
  if (x.apply || y.apply) ApplyPlacement(screen.left, screen.top, screen.right, screen.bottom);
  return (x.changed || y.changed) ? 1 : 0;
}

namespace {

// Clips one axis: `srcLow/High` and `dstLow/High` are the unclipped source and destination
// edges; the visible edges and the clip are written. Returns false when the axis lies wholly off
// the screen (nothing is written then).
bool clipAxis(LONG low, LONG high, LONG size, double scale, LONG srcLow, LONG srcHigh, LONG dstLow, LONG dstHigh,
              LONG* visSrcLow, LONG* visSrcHigh, LONG* visDstLow, LONG* visDstHigh, LONG* clip) {
  // An axis that only touches the edge passes this test and comes out empty: 1920 to 2000 on size
  // 1920 loses all of its 80 pixels. ApplyPlacement catches that case afterwards.
  if ((low < 0 && high < 0) || low > size) return false;
  *visSrcLow = srcLow;
  *visSrcHigh = srcHigh;
  *visDstLow = dstLow;
  *visDstHigh = dstHigh;
  *clip = 0;
  if (low < 0) {
    // The cut is converted to source pixels through the scale and truncated towards zero. With low
    // = -100 and scale 2.0 it is -50, so the source starts 50 further in, the destination 100
    // further in, and the clip is 100.
    const LONG cut = static_cast<LONG>(low / scale);
    *visSrcLow = srcLow - cut;
    *visDstLow = dstLow - low;
    *clip = -low;
  } else if (high > size) {
    const LONG over = high - size;
    *visSrcHigh = srcHigh - static_cast<LONG>(over / scale);
    *visDstHigh = dstHigh - over;
    *clip = over;
  }
  return true;
}

}  // namespace

void JDisplay::ApplyPlacement(LONG left, LONG top, LONG right, LONG bottom) {
  // Kept for the case where the clipped rectangle turns out empty.
  const RECT savedSource = m_visibleSource, savedDest = m_visibleDest;
  m_overlayHidden = false;
  const LONG sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The cuts start from the unclipped rectangles each time, so repeated calls do not add up.
  const bool onX =
      clipAxis(left, right, sw, m_scaleX, m_sourceRect.left, m_sourceRect.right, m_destRect.left, m_destRect.right,
               &m_visibleSource.left, &m_visibleSource.right, &m_visibleDest.left, &m_visibleDest.right, &m_clipX);
  if (onX) recomputeVisibleScreen();
  const bool onY =
      clipAxis(top, bottom, sh, m_scaleY, m_sourceRect.top, m_sourceRect.bottom, m_destRect.top, m_destRect.bottom,
               &m_visibleSource.top, &m_visibleSource.bottom, &m_visibleDest.top, &m_visibleDest.bottom, &m_clipY);
  if (onY) recomputeVisibleScreen();
  // HideOverlay sets the flag only when DirectDraw accepts the call; here it is set in either
  // case, since nothing can be visible.
  if ((!onX || !onY) && isOverlayMode(m_mode)) {
    HideOverlay();
    m_overlayHidden = true;
  }
  // An empty result is not kept: the former visible rectangles come back and the overlay merely
  // counts as hidden.
  if (m_visibleScreen.right <= m_visibleScreen.left || m_visibleScreen.bottom <= m_visibleScreen.top) {
    m_visibleSource = savedSource;
    m_visibleDest = savedDest;
    recomputeVisibleScreen();
    m_overlayHidden = true;
  }
}

void JDisplay::SetColorKey(DWORD colour) {
  m_colorKey = colour;
  // In full screen the key is only stored; FullScreenOff applies it on the way back.
  if (isOverlayMode(m_mode) && m_fullScreen == 0) applyOverlayKey(colour);
}

void JDisplay::applyOverlayKey(DWORD key) {
  if (m_primary == nullptr) return;
  // A lost surface refuses calls until it is restored. The key's low and high value are equal, so
  // exactly one colour matches.
  m_primary->object()->Restore();
  JColorKey colourKey(key, key);
  m_primary->object()->SetColorKey(DDCKEY_DESTOVERLAY, &colourKey);
}

void JDisplay::ShowOverlay() {
  // Clip values that no real cut reaches and an empty visible rectangle make UpdatePlacement clip
  // again even when the window has not moved.
  m_clipX = 0x7FFFFFFF;
  m_clipY = 0x7FFFFFFF;
  m_visibleScreen = RECT{};
  UpdatePlacement();
  if (!isOverlayMode(m_mode) || m_primary == nullptr || m_picture == nullptr) return;
  m_primary->object()->Restore();
  try {
    // The key colour must be on the primary first, because DDOVER_KEYDEST shows the overlay only
    // where the primary holds it. If the fill fails, the overlay is still tried.
    m_primary->fill(m_colorKey, &m_visibleScreen);
  } catch (const JDDException&) {
  }
  m_picture->object()->Restore();
  if (m_picture->object()->UpdateOverlay(&m_visibleSource, m_primary->object(), &m_visibleScreen,
                                         DDOVER_SHOW | DDOVER_KEYDEST, nullptr) == DD_OK)
    m_overlayHidden = false;
}

void JDisplay::HideOverlay() {
  if (m_primary == nullptr || m_picture == nullptr) return;
  if (m_primary->object()->IsLost() != DD_OK) m_primary->object()->Restore();
  if (m_picture->object()->IsLost() != DD_OK) m_picture->object()->Restore();
  if (m_picture->object()->UpdateOverlay(nullptr, m_primary->object(), nullptr, DDOVER_HIDE, nullptr) == DD_OK)
    m_overlayHidden = true;
}

void JDisplay::PaintPicture(const void* pixels) {
  // The header filled by SetPictureSize describes rows of the rounded width with the top row
  // first, so `pixels` must be laid out that way. The unclipped rectangles are enough here because
  // GDI clips to the window.
  m_gdiPicture.stretchDibToWindow(m_window, pixels, m_sourceRect, m_destRect, DIB_RGB_COLORS, SRCCOPY);
}

void JDisplay::PaintBitmap(HBITMAP bitmap, int width, int height) { stretchToWindow(m_window, bitmap, width, height); }
