// JDisplayModes.cpp - choosing the presentation mode with its fallbacks, and rebuilding the
// picture surface for a new picture size.
#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"
#include "platform/user/metrics.h"
#include "platform/user/window.h"

namespace {

// Picks a presentation mode, builds the surfaces it needs and steps to simpler modes when
// DirectDraw refuses. In SetVideoMode, createDirectDraw makes the draw object and primary when
// there are none, buildModePicture makes the picture for each mode tried, and mode 1 ends the
// chain with everything released. SetPictureSize replaces just the picture and turns to
// SetVideoMode(0) when the former size fails too. buildPicture overwrites m_picture and can throw
// half-way, so deletePicture belongs before a rebuild and after a failure.
constexpr DWORD kYuy2 = kvMakeFourCC('Y', 'U', 'Y', '2');
constexpr DWORD kOffScreenCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
constexpr DWORD kOverlayCaps = DDSCAPS_OVERLAY | DDSCAPS_VIDEOMEMORY;
constexpr DWORD kFlippingOverlayCaps = DDSCAPS_OVERLAY | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY;

bool isOverlayMode(int mode) { return mode == 4 || mode == 5; }
bool isYuy2Mode(int mode) { return mode == 3 || mode == 5; }

// The mode tried after `mode` failed to build.
int nextMode(int mode) { return mode > 2 ? mode - 1 : 1; }

}  // namespace

JSurfaceDesc JDisplay::pictureDesc(int mode, DWORD backBuffers, bool explicitRgb) const {
  JSurfaceDesc desc;
  desc.setSize(static_cast<DWORD>((m_pictureWidth + 63) / 64 * 64), static_cast<DWORD>(m_pictureHeight));
  if (isOverlayMode(mode) && backBuffers > 0) {
    desc.setCaps(kFlippingOverlayCaps);
    desc.setBackBufferCount(backBuffers);
  } else {
    desc.setCaps(isOverlayMode(mode) ? kOverlayCaps : kOffScreenCaps);
  }
  JPixelFormat format;
  if (isYuy2Mode(mode)) {
    format.addFlags(DDPF_FOURCC);
    format.setFourCC(kYuy2);
    desc.setPixelFormat(format);
  } else if (explicitRgb) {
    format.addFlags(DDPF_RGB);
    // The masks put red in bits 16 to 23, the layout FillPicture writes.
    format.setRGB(32, 0xFF0000, 0xFF00, 0xFF, 0);
    desc.setPixelFormat(format);
  }
  return desc;
}

void JDisplay::buildPicture(int mode, DWORD backBuffers, bool explicitRgb) {
  JSurfaceDesc desc = pictureDesc(mode, backBuffers, explicitRgb);
  m_picture = new JOffScreenSurface2(*m_draw, &desc);
  if (backBuffers > 0) {
    delete m_backBuffer;
    m_backBuffer = new JSurface2;
    // Set before the call that may throw, so that deletePicture also frees the holder after a
    // failure.
    m_pictureOwnsBackBuffer = true;
    m_picture->getAttachedBackBuffer(*m_backBuffer);
  }
}

void JDisplay::deletePicture() {
  // A back buffer of the primary must outlive a change of picture, so it is left alone here.
  if (m_pictureOwnsBackBuffer) {
    delete m_backBuffer;
    m_backBuffer = nullptr;
    m_pictureOwnsBackBuffer = false;
  }
  delete m_picture;
  m_picture = nullptr;
}

void JDisplay::coverScreen() {
  if (m_window != 0) MoveWindow(m_window, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), FALSE);
}

void JDisplay::createDirectDraw(int target) {
  m_draw = new JDraw2;
  if (m_fullScreen == 2) {
    m_draw->setCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
    // The refresh rate given to FullScreenOn is not stored, so 0 leaves the choice to the driver.
    m_draw->setDisplayMode(static_cast<DWORD>(m_screenWidth), static_cast<DWORD>(m_screenHeight), 0, 32, 0);
    const bool backBuffers = m_flip != 0 && (target == 2 || target == 3);
    m_primary = new JPrimarySurface2(*m_draw, backBuffers ? 2 : 0);
    if (backBuffers) {
      m_backBuffer = new JSurface2;
      m_primary->getAttachedBackBuffer(*m_backBuffer);
    }
    coverScreen();
  } else {
    createWindowedObjects(m_window);
  }
}

void JDisplay::createWindowedObjects(HWND window) {
  // DirectDraw wants the cooperative level set before surfaces are created. The pointers are
  // overwritten, so former objects must already be gone.
  m_draw->setCooperativeLevel(window, DDSCL_NORMAL);
  m_primary = new JPrimarySurface2(*m_draw, 0);
  m_clipper = new JClipper(*m_draw);
  m_clipper->setWindow(window);
  m_primary->setClipper(*m_clipper);
}

void JDisplay::buildModePicture(int target) {
  const bool flipping = m_flip != 0 && isOverlayMode(target);
  buildPicture(target, flipping ? 2 : 0, true);
  if (isOverlayMode(target)) applyOverlayKey(m_fullScreen == 0 ? m_colorKey : 0);
}

int JDisplay::SetVideoMode(int wanted) {
  // An automatic choice may fail several times on its way; its caller gets the earlier error code
  // back at the end.
  const HRESULT entryError = m_lastDDError;
  int target = wanted;
  if (wanted == 0) {
    if (!m_hasDirectDraw)
      target = 1;
    else if (m_hasOverlay && m_hasColorKey && m_hasOverlayStretch)
      target = m_hasYuy2 ? 5 : 4;
    else
      target = m_hasYuy2 ? 3 : 2;
  }
  // An unsupported mode, whether asked for or chosen automatically, leaves the current one
  // untouched.
  if (!IsModeSupported(target)) return m_mode;
  // The current mode is built again when one of its objects is missing, as after a failed picture
  // rebuild.
  if (target == m_mode && IsModeReady(target)) return m_mode;

  const int former = m_mode;
  bool wentBack = false;
  while (target != 1) {
    if (m_draw == nullptr) {
      try {
        createDirectDraw(target);
      } catch (const JDDException& error) {
        m_lastDDError = error.code();
        m_flip = 0;
        ReleaseDirectDraw();
        if (m_fullScreen == 2) coverScreen();
        // Without a draw object and primary none of the DirectDraw modes can work, so the steps
        // between are skipped.
        target = 1;
        break;
      }
    } else {
      deletePicture();
    }
    try {
      buildModePicture(target);
      m_mode = target;
      break;
    } catch (const JDDException& error) {
      m_lastDDError = error.code();
      deletePicture();
      // Later attempts do without back buffers.
      m_flip = 0;
      // Automatic choice walks down: 5, 4, 3, 2, 1. An explicit mode asked for from GDI returns
      // straight to GDI. From another mode the former one is tried once: 5 asked for in mode 3
      // tries 5, 3, 2, then 1. `wentBack` keeps the loop from swinging between two failing modes.
      if (wanted == 0) {
        target = target == 2 ? 1 : nextMode(target);
      } else if (former == 1) {
        target = 1;
      } else if (!wentBack && former != target) {
        wentBack = true;
        target = former;
      } else {
        target = nextMode(target);
      }
    }
  }
  if (target == 1) {
    // Coming from GDI, m_mode is still 1 after a failed build although the draw object exists, so
    // both are tested.
    if (m_draw != nullptr || m_mode != 1) {
      m_flip = 0;
      ReleaseDirectDraw();
      if (m_fullScreen == 2) coverScreen();
    }
    m_mode = 1;
  }
  if (wanted == 0) m_lastDDError = entryError;
  return m_mode;
}

int JDisplay::SetPictureSize(int width, int height) {
  const int formerWidth = m_pictureWidth, formerHeight = m_pictureHeight;
  m_pictureWidth = width;
  m_pictureHeight = height;
  bool fellBack = false;
  if (m_mode != 1 && m_draw != nullptr) {
    deletePicture();
    // With a flipping overlay the new size is tried with 2 and then 1 back buffers; after that
    // flipping is off and the former size is tried with none. If that fails too, SetVideoMode(0)
    // finds the picture missing and builds anew.
    DWORD backBuffers = 2;
    for (;;) {
      try {
        buildPicture(m_mode, isOverlayMode(m_mode) && m_flip != 0 ? backBuffers : 0, false);
        break;
      } catch (const JDDException& error) {
        deletePicture();
        if (isOverlayMode(m_mode) && m_flip != 0) {
          if (--backBuffers > 0) continue;
          m_flip = 0;
        }
        m_lastDDError = error.code();
        if (!fellBack) {
          fellBack = true;
          m_pictureWidth = formerWidth;
          m_pictureHeight = formerHeight;
          continue;
        }
        SetVideoMode(0);
        break;
      }
    }
  }
  // A negative height marks a top-down bitmap: 720 x 576 is stored as 768 and -576.
  if (m_gdiPicture.header() != nullptr) {
    *m_gdiPicture.width() = (m_pictureWidth + 63) / 64 * 64;
    *m_gdiPicture.height() = -m_pictureHeight;
  }
  return fellBack ? 0 : 1;
}
