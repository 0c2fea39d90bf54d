// JDisplayFullScreen.cpp - entering and leaving full screen, on a window or on the whole screen.
#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/user/metrics.h"
#include "platform/user/window.h"

namespace {

// Moves the display between windowed, full screen on a window and exclusive full screen,
// rebuilding the DirectDraw objects a change affects. FullScreenOn runs one of two entries, which
// set m_fullScreen themselves and return the flip flag in force; only if a state was reached does
// it take over the new window and its rectangle. Failures fall back to fewer back buffers, then to
// windowed objects or another mode through SetVideoMode. FullScreenOff works on whatever m_window
// holds at that time and does not bring an earlier window back.
bool isOverlayMode(int mode) { return mode == 4 || mode == 5; }

}  // namespace

bool JDisplay::buildFlippingOverlay() {
  // The caller must have deleted the former picture, since buildPicture overwrites the pointer. A
  // build can fail after the surface exists, when its back buffer is fetched, so the remains are
  // deleted before the next try.
  for (DWORD backBuffers = 2; backBuffers > 0; --backBuffers) {
    try {
      buildPicture(m_mode, backBuffers, false);
      return true;
    } catch (const JDDException& error) {
      m_lastDDError = error.code();
      deletePicture();
    }
  }
  return false;
}

bool JDisplay::rebuildWindowed(HWND window) {
  try {
    // The old objects go first because the builders overwrite the pointers. After a failure some
    // new objects may remain; callers answer false with SetVideoMode(1), which releases them.
    deletePicture();
    delete m_clipper;
    m_clipper = nullptr;
    delete m_primary;
    m_primary = nullptr;
    createWindowedObjects(window);
    buildPicture(m_mode, 0, false);
    if (isOverlayMode(m_mode)) applyOverlayKey(m_colorKey);
    return true;
  } catch (const JDDException& error) {
    m_lastDDError = error.code();
    return false;
  }
}

int JDisplay::fullScreenOnWindow(HWND window, int flip) {
  if (m_mode == 1) {
    flip = 0;
  } else {
    if (m_clipper != nullptr) m_clipper->setWindow(window);
    if (flip != 0) {
      if (isOverlayMode(m_mode)) {
        deletePicture();
        if (!buildFlippingOverlay()) {
          flip = 0;
          try {
            buildPicture(m_mode, 0, false);
          } catch (const JDDException& error) {
            m_lastDDError = error.code();
            deletePicture();
            SetVideoMode(0);
          }
        }
      } else if (m_mode == 2 || m_mode == 3) {
        // The primary was created without back buffers for windowed use, so the blit modes have
        // nothing to flip on a window.
        flip = 0;
      } else {
        logf(3, "JDisplay::FullScreenOn - Unknown case.\r\n");
      }
    }
  }
  m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
  m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
  m_fullScreen = 1;
  return flip;
}

int JDisplay::fullScreenOnScreen(HWND window, int flip, int width, int height, int refreshRate) {
  if (m_mode == 1) {
    m_screenWidth = width;
    m_screenHeight = height;
    m_fullScreen = 2;
    return flip;
  }
  // Read before the clipper is deleted, because the fallbacks below rebuild the windowed objects
  // on this window.
  const HWND remembered = m_clipper != nullptr ? m_clipper->getWindow() : m_window.load();
  deletePicture();
  delete m_clipper;
  m_clipper = nullptr;
  delete m_primary;
  m_primary = nullptr;
  try {
    m_draw->setCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    m_draw->setDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height), static_cast<DWORD>(refreshRate), 32,
                           0);
    m_screenWidth = width;
    m_screenHeight = height;
    m_fullScreen = 2;
    // In overlay modes the flipping chain belongs to the overlay built further down, so the
    // primary gets back buffers only in modes 2 and 3.
    const bool backBuffers = flip != 0 && (m_mode == 2 || m_mode == 3);
    try {
      m_primary = new JPrimarySurface2(*m_draw, backBuffers ? 2 : 0);
      if (backBuffers) {
        m_backBuffer = new JSurface2;
        m_primary->getAttachedBackBuffer(*m_backBuffer);
      }
    } catch (const JDDException&) {
      // Without back buffers there is nothing simpler to try and the outer handler takes over;
      // with them, a plain primary is tried and flipping is given up.
      if (!backBuffers) throw;
      delete m_backBuffer;
      m_backBuffer = nullptr;
      delete m_primary;
      m_primary = nullptr;
      flip = 0;
      m_primary = new JPrimarySurface2(*m_draw, 0);
    }
  } catch (const JDDException& error) {
    m_lastDDError = error.code();
    // The state is cleared first, so that SetVideoMode does not treat the display as full screen
    // and stretch the window over the screen.
    m_fullScreen = 0;
    if (!rebuildWindowed(remembered)) SetVideoMode(1);
    return 0;
  }
  bool built = true;
  if (isOverlayMode(m_mode) && flip != 0) {
    built = buildFlippingOverlay();
    if (!built) flip = 0;
  }
  if (!built || !isOverlayMode(m_mode) || flip == 0) {
    // Reached by the blit modes, whose flipping lies in the primary, and by overlays without
    // flipping. Mode 3 with flip 1 keeps its flag and gets a plain picture; mode 5 whose flipping
    // overlay failed gets a single overlay.
    if (m_picture == nullptr) {
      try {
        buildPicture(m_mode, 0, false);
        built = true;
      } catch (const JDDException& error) {
        m_lastDDError = error.code();
        deletePicture();
        built = false;
      }
    }
  }
  if (!built) {
    m_fullScreen = 0;
    if (!rebuildWindowed(remembered)) {
      SetVideoMode(1);
      return 0;
    }
    SetVideoMode(m_mode);
    return 0;
  }
  if (isOverlayMode(m_mode)) applyOverlayKey(m_colorKey);
  return flip;
}

int JDisplay::FullScreenOn(HWND window, int state, int flip, int width, int height, int refreshRate) {
  if (m_fullScreen != 0) return m_fullScreen;
  if (state == 1)
    flip = fullScreenOnWindow(window, flip);
  else if (state == 2)
    flip = fullScreenOnScreen(window, flip, width, height, refreshRate);
  // Covers a failed entry as well as a state other than 1 or 2, which runs neither entry.
  if (m_fullScreen == 0) {
    m_flip = 0;
  } else {
    m_flip = flip;
    m_window = window;
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    m_visibleScreen = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  return m_fullScreen;
}

void JDisplay::FullScreenOff() {
  if (m_fullScreen == 0) return;
  if (m_mode == 1) {
    m_fullScreen = 0;
    m_flip = 0;
    return;
  }
  try {
    if (m_fullScreen == 1) {
      // On a window only a flipping overlay was built differently; everything else just needs its
      // clipper moved back below.
      if (isOverlayMode(m_mode) && m_flip != 0) {
        deletePicture();
        buildPicture(m_mode, 0, false);
      }
    } else {
      // The exclusive surfaces go before the cooperative level returns to normal; the primary's
      // back buffer goes before the primary.
      deletePicture();
      delete m_backBuffer;
      m_backBuffer = nullptr;
      delete m_primary;
      m_primary = nullptr;
      m_draw->setCooperativeLevel(m_window, DDSCL_NORMAL);
      m_primary = new JPrimarySurface2(*m_draw, 0);
      delete m_clipper;
      m_clipper = new JClipper(*m_draw);
      m_primary->setClipper(*m_clipper);
      buildPicture(m_mode, 0, false);
    }
  } catch (const JDDException& error) {
    m_lastDDError = error.code();
    // State, flip and mode are reset before the automatic choice, so it starts as from GDI and
    // builds windowed objects without back buffers.
    m_fullScreen = 0;
    m_flip = 0;
    ReleaseDirectDraw();
    m_mode = 1;
    SetVideoMode(0);
  }
  if (isOverlayMode(m_mode)) applyOverlayKey(m_colorKey);
  // Serves both ways out: after state 1 the clipper may still follow another window, and after
  // state 2 it is new and has none.
  if (m_clipper != nullptr) m_clipper->setWindow(m_window);
  m_fullScreen = 0;
  m_flip = 0;
}
