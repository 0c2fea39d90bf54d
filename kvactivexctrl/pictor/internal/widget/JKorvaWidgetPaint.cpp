// JKorvaWidgetPaint.cpp - painting outside the rendering thread: re-layout, refresh, one-frame
// decode, and the snapshot.
#include <memory>

#include "common/KVErrorCodes.h"
#include "common/KVErrorFromSystemCode.h"
#include "kvactivexctrl/pictor/internal/presentation/SnapshotWriter.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvcodec/SingleFrameDecoder.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "platform/user/window.h"

namespace {

// Repaints the widget's picture outside the rendering thread, by mode: 1 paints the decoder's
// output buffer through GDI, 2 and 3 blit a surface to the primary, 4 and 5 show the picture
// surface as an overlay. relayout presents what is already decoded, refresh decodes the retained
// frame again, and showOnce asks the decoder for a frame through callFrame. Surface failures
// arrive as JDDException and end in restoring lost surfaces or showing the overlay again. Of these
// methods only snapshot takes the widget lock itself.
bool isOverlayMode(int mode) { return mode == 4 || mode == 5; }
bool isSurfaceMode(int mode) { return mode == 2 || mode == 3; }

// Hands `picture` to the snapshot writer: 0 once the file is written, else the error number of
// the file's failure (out of memory when the file did not fail).
int writeSnapshot(const char* path, DibDescriptor& picture) {
  uint32_t systemCode = 0;
  if (convertSnapshot(path, &picture, &systemCode) == 1) return KVERR_NOERROR;
  return systemCode != 0 ? KVErrorFromSystemCode(systemCode) : KVERR_OUTOFMEMORY;
}

}  // namespace

void JKorvaWidget::relayout() {
  if (m_mode == 1)
    repaintGdi();
  else if (isSurfaceMode(m_mode))
    repaintSurface();
  else if (isOverlayMode(m_mode))
    reshowOverlay();
  // Comes after the repaint, which would cover anything drawn before it.
  drawRetainedOverlay();
}

void JKorvaWidget::reshowOverlay() {
  ShowOverlay();
  // Cleared only once ShowOverlay has returned; if it throws, the relayout stays pending.
  m_relayoutPending = false;
}

void JKorvaWidget::repaintGdi() {
  if (m_decoder != nullptr) PaintPicture(m_decoder->getOutputBuffer());
}

void JKorvaWidget::repaintSurface() {
  if (m_picture == nullptr) return;
  // Restore gives a lost surface its memory back but not its pixels, so the old picture returns
  // only with the next decode.
  if (m_picture->object()->IsLost() != DD_OK) m_picture->object()->Restore();
  try {
    presentPicture();
  } catch (const JDDException& error) {
    restoreAfter(error);
  }
}

void JKorvaWidget::presentPicture() {
  if (m_primary == nullptr || m_picture == nullptr) return;
  // Taken anew for each blit, because the primary is addressed in screen coordinates and the
  // window may have moved.
  m_visibleScreen = screenDestRect();
  RECT source = m_sourceRect;
  m_primary->blt(*m_picture, &m_visibleScreen, &source, DDBLT_WAIT);
}

void JKorvaWidget::restoreAfter(const JDDException& error) {
  // Restoring helps only when surface memory was lost; other codes are ignored and the failed blit
  // is not repeated here.
  if (error.code() != DDERR_SURFACELOST) return;
  if (m_picture != nullptr) m_picture->object()->Restore();
  if (m_primary != nullptr) m_primary->object()->Restore();
}

int32_t JKorvaWidget::decodeInto(JSurface2& surface) {
  // The decoder writes straight into surface memory, whose address holds only while locked. The
  // lock ends on return, so callers can blit the surface afterwards.
  SurfaceLock lock(surface);
  if (m_decoder != nullptr) m_decoder->setOutputBuffer(lock.base());
  return callFrame();
}

namespace {

// Decodes the decoder's retained frame again; nothing without one.
void decodeRetained(Decoder* decoder) {
  // The cast gives null both for a null decoder and for one of another type, so either case
  // decodes nothing.
  auto* single = dynamic_cast<SingleFrameDecoder*>(decoder);
  if (single != nullptr && single->currentFrame != nullptr) single->decodeFrame(0);
}

}  // namespace

void JKorvaWidget::moveOverlayIfPlaced() {
  // The tests run left to right, so UpdatePlacement is called only for a live window outside full
  // screen. m_picture is not tested here; callers must have done so.
  if (IsWindow(m_window) && m_fullScreen == 0 && UpdatePlacement() != 0 && m_primary != nullptr)
    m_picture->object()->UpdateOverlay(&m_visibleSource, m_primary->object(), &m_visibleScreen,
                                       DDOVER_SHOW | DDOVER_KEYDEST, nullptr);
}

void JKorvaWidget::refresh() {
  m_frameResult = 0;
  if (m_mode == 1) {
    decodeRetained(m_decoder);
    if (IsWindow(m_window) && m_decoder != nullptr) PaintPicture(m_decoder->getOutputBuffer());
    return;
  }
  if (m_picture == nullptr) return;
  try {
    if (isSurfaceMode(m_mode)) {
      {
        // The inner block releases the lock before presentPicture, since a locked surface cannot
        // be blitted.
        SurfaceLock lock(*m_picture);
        if (m_decoder != nullptr) m_decoder->setOutputBuffer(lock.base());
        decodeRetained(m_decoder);
      }
      if (IsWindow(m_window)) {
        if (m_fullScreen == 0) fillBackground();
        presentPicture();
      }
    } else {
      // The overlay shows the picture surface itself, so after moving it, decoding into that
      // surface is enough and no blit follows.
      moveOverlayIfPlaced();
      SurfaceLock lock(*m_picture);
      if (m_decoder != nullptr) m_decoder->setOutputBuffer(lock.base());
      decodeRetained(m_decoder);
    }
  } catch (const JDDException& error) {
    if (isSurfaceMode(m_mode))
      restoreAfter(error);
    else
      ShowOverlay();
  }
}

void JKorvaWidget::showOnce() {
  if (m_mode == 1) {
    // On -1 nothing is painted and the window keeps its last picture.
    if (callFrame() != -1 && m_decoder != nullptr) PaintPicture(m_decoder->getOutputBuffer());
    return;
  }
  if (m_picture == nullptr) {
    // Reported as no frame, so decodeOneFrameAt may wait one period and try again.
    m_frameResult = -1;
    return;
  }
  try {
    if (isSurfaceMode(m_mode)) {
      if (decodeInto(*m_picture) != -1 && IsWindow(m_window)) {
        if (m_fullScreen == 0) fillBackground();
        presentPicture();
      }
    } else {
      moveOverlayIfPlaced();
      decodeInto(*m_picture);
    }
  } catch (const JDDException& error) {
    if (isSurfaceMode(m_mode))
      restoreAfter(error);
    else
      ShowOverlay();
  }
}

int JKorvaWidget::decodeOneFrame(CVSource* part) {
  // Rate 0 gives period 0, which means a single attempt without a retry.
  if (part == nullptr) return decodeOneFrameAt(0);
  VideoPartView view(part);
  return decodeOneFrameAt(view.effectiveRate());
}

int JKorvaWidget::decodeOneFrameAt(int32_t effectiveRate) {
  // The rate counts hundredths of a frame per second and the period is in milliseconds: 2500 gives
  // 100000 / 2500 = 40 ms.
  const int32_t period = effectiveRate > 0 ? 100000 / effectiveRate : 0;
  std::unique_ptr<JWaitableTimer> timer;
  for (bool waited = false;; waited = true) {
    m_frameResult = 0;
    showOnce();
    // At most two attempts: the second follows one frame period after a first that gave -1, and
    // its result stands whatever it is.
    if (m_frameResult != -1 || waited || period <= 0) break;
    if (!timer) timer = std::make_unique<JWaitableTimer>(false);
    timer->setPeriod(0);
    timer->set(JTime::fromMilliseconds(static_cast<uint64_t>(period)));
    timer->wait();
  }
  return m_frameResult;
}

int JKorvaWidget::snapshot(const char* path, int bitsPerPixel) {
  JAutoLock hold(m_lock);
  if (m_mode < 1 || m_mode > 5) return 2;
  int bits = bitsPerPixel;
  // Any other depth falls back to 24, so 15 is written as 24 bits.
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) bits = 24;
  DibDescriptor picture{};
  picture.bits = static_cast<uint32_t>(bits);
  picture.flags = kDibPitch | ((bits <= 8) ? kDibGreyPalette : 0);
  picture.info.biSize = 40;
  picture.info.biWidth = m_pictureWidth;
  picture.info.biHeight = m_pictureHeight;
  picture.info.biPlanes = 1;
  // With scale 0 and a nonzero parity the buffer holds half the lines: a height of 576 is
  // described as 288 and flagged as doubled.
  if (m_decoder != nullptr && m_decoder->getScale() == 0 && m_decoder->getParity() != 0) {
    picture.info.biHeight = m_pictureHeight / 2;
    picture.flags |= kDibFieldDoubled;
  }
  const bool yuy2 = m_mode == 3 || m_mode == 5;
  picture.info.biBitCount = yuy2 ? 16 : 32;
  picture.info.biCompression = yuy2 ? kDibPackedYCbCr : 0;
  if (m_mode == 1) {
    if (m_decoder == nullptr || m_decoder->getOutputBuffer() == nullptr) return KVERR_NOTPLAYING;
    picture.pixels = m_decoder->getOutputBuffer();
    // Rows are padded to a multiple of 64 pixels of 4 bytes: width 720 becomes 768 pixels, a pitch
    // of 3072 bytes.
    picture.pitch = (m_pictureWidth + 63) / 64 * 64 * 4;
    return writeSnapshot(path, picture);
  }
  if (m_picture == nullptr) return KVERR_NOTPLAYING;
  try {
    // Held until writeSnapshot has returned, because picture.pixels points into the locked
    // surface.
    SurfaceLock lock(*m_picture);
    picture.pixels = lock.base();
    picture.pitch = lock.pitch();
    return writeSnapshot(path, picture);
  } catch (const JDDException& error) {
    m_lastDDError = error.code();
    return lastErrorNumber();
  }
}
