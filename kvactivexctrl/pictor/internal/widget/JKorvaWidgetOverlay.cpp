// JKorvaWidgetOverlay.cpp - the OSD part's drawing lists: the rendering thread's reader, its
// drawing in each presentation, and the widget's overlay-source operations.
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidgetThreads.h"

#include "kvapi/kvstream/base/FrameHeader.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/dc.h"

namespace {

constexpr const char* kSourceFile = "kvactivexctrl/pictor/JKorvaWidget";

}  // namespace

// Handles are zeroed after deletion, so repeated calls do no harm. The bitmap must not be selected
// into the DC at this point, as GDI cannot delete a selected bitmap; paintGdiWithOverlay therefore
// puts the previous one back.
void JKorvaWidget::JRenderingThread::releaseOverlayObjects() {
  if (m_bitmap != 0) DeleteObject(m_bitmap);
  m_bitmap = 0;
  if (m_memoryDc != 0) DeleteDC(m_memoryDc);
  m_memoryDc = 0;
  m_osdSurface.reset();
}

namespace {

// The 32-bit RGB surface of the drawing lists in modes 3 and 4: the picture surface's size.
std::unique_ptr<JOffScreenSurface2> makeOsdSurface(JDraw2& draw, int pictureWidth, int pictureHeight) {
  JSurfaceDesc desc;
  desc.setCaps(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  // Rounds the width up to a multiple of 64: 720 gives 783 / 64 * 64 = 768, and 704 stays 704. The
  // height is taken as it is.
  desc.setSize(static_cast<DWORD>((pictureWidth + 63) / 64 * 64), static_cast<DWORD>(pictureHeight));
  JPixelFormat format;
  format.addFlags(DDPF_RGB);
  format.setRGB(32, 0xFF0000, 0xFF00, 0xFF, 0);
  desc.setPixelFormat(format);
  return std::make_unique<JOffScreenSurface2>(draw, &desc);
}

}  // namespace

// Drops the previous stream and its drawing objects, then makes what the current mode needs: a
// memory DC and bitmap for mode 1, an RGB surface for modes 3 and 4. Mode 2 needs neither, as its
// lists are drawn straight onto the picture surface. The objects depend on mode and picture size,
// so a change of either calls for a new attach.
void JKorvaWidget::JRenderingThread::attachOverlayStream(JStream* stream) {
  JKorvaWidget& w = *m_widget;
  JAutoLock hold(w.m_lock);
  detachOverlayStream();
  if (w.m_mode == 1 && w.m_videoPart != nullptr) {
    const HDC windowDc = GetDC(w.m_window);
    m_memoryDc = CreateCompatibleDC(windowDc);
    const int width = w.m_videoPart->pictureWidth(), height = w.m_videoPart->pictureHeight();
    if (m_memoryDc != 0 && width > 0 && height > 0) m_bitmap = CreateCompatibleBitmap(m_memoryDc, width, height);
    if (windowDc != 0) ReleaseDC(w.m_window, windowDc);
    if (m_bitmap == 0) releaseOverlayObjects();
  } else if ((w.m_mode == 3 || w.m_mode == 4) && w.m_draw != nullptr && w.m_pictureWidth > 0 && w.m_pictureHeight > 0) {
    try {
      m_osdSurface = makeOsdSurface(*w.m_draw, w.m_pictureWidth, w.m_pictureHeight);
    } catch (const JDDException&) {
      // Not fatal: the stream is still attached, and withOverlayDrawn returns the plain picture
      // while there is no surface.
      m_osdSurface.reset();
    }
  }
  m_osdStream = stream;
  try {
    m_osdReader.watchOne(stream);
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
    // With the stream null again, takeOverlay and withOverlayDrawn behave as if no OSD part were
    // attached.
    m_osdStream = nullptr;
    releaseOverlayObjects();
  }
}

void JKorvaWidget::JRenderingThread::detachOverlayStream() {
  // attachOverlayStream and removeOverlaySource call this with the lock already held, so it relies
  // on the lock being recursive.
  JAutoLock hold(m_widget->m_lock);
  try {
    // The reader lets go of the stream before the pointer and the drawing objects are dropped. A
    // failure is logged and the cleanup still goes on.
    m_osdReader.watchOne(nullptr);
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
  }
  releaseOverlayObjects();
  m_osdStream = nullptr;
  m_drawList.clear();
}

void JKorvaWidget::JRenderingThread::reattachOverlayStream() {
  JAutoLock hold(m_widget->m_lock);
  // The stream is passed by value, so it survives the detach inside the call, which sets
  // m_osdStream to null.
  attachOverlayStream(m_osdStream);
}

void JKorvaWidget::JRenderingThread::takeOverlay() {
  if (m_osdStream == nullptr) return;
  int32_t sequence = 0;
  // When no new frame is there, m_drawList stays as it is and the last list is drawn again on the
  // next picture; otherwise the overlay would flicker. The payload is read before releaseFrame
  // because the frame belongs to the reader.
  if (const uint8_t* frame = m_osdReader.getFrame(nullptr, &sequence, 0)) {
    const auto* header = reinterpret_cast<const FrameHeader*>(frame);
    m_drawList.read(header->payload(), header->getLength());
    m_osdReader.releaseFrame();
  }
}

void JKorvaWidget::JRenderingThread::drawOverlay(HDC dc, int width, int height, int xOffset, int yOffset) {
  takeOverlay();
  m_drawList.draw(dc, width, height, xOffset, yOffset);
}

void JKorvaWidget::JRenderingThread::drawOverlayOn(JSurface2& surface, int width, int height, int xOffset,
                                                   int yOffset) {
  HDC dc = 0;
  // If the surface gives no DC, the picture goes out without an overlay and the stream is not read
  // in this pass. A DC obtained here must be released before the surface can be blitted.
  if (surface.object() == nullptr || surface.object()->GetDC(&dc) != DD_OK) return;
  drawOverlay(dc, width, height, xOffset, yOffset);
  surface.object()->ReleaseDC(dc);
}

// Returns the surface to present, which need not be the picture itself. Mode 2 draws into the
// picture; otherwise the picture is copied to the RGB surface and the list drawn on the copy,
// leaving the decoded picture unmarked. The reference is valid until the overlay objects are
// released.
JSurface2& JKorvaWidget::JRenderingThread::withOverlayDrawn() {
  JKorvaWidget& w = *m_widget;
  if (m_osdStream == nullptr) return *w.m_picture;
  if (w.m_mode == 2) {
    drawOverlayOn(*w.m_picture, w.m_pictureWidth, w.m_pictureHeight, 0, 0);
    return *w.m_picture;
  }
  if (m_osdSurface == nullptr) return *w.m_picture;
  m_osdSurface->blt(*w.m_picture, nullptr, nullptr, DDBLT_WAIT);
  drawOverlayOn(*m_osdSurface, w.m_pictureWidth, w.m_pictureHeight, 0, 0);
  return *m_osdSurface;
}

// Composes picture and overlay off screen at picture size, then brings both to the window in one
// stretch, so the overlay scales with the picture and no half-drawn state is visible. The memory
// DC, the bitmap and the video part are used unchecked, so the caller must make sure that they
// exist.
void JKorvaWidget::JRenderingThread::paintGdiWithOverlay(const void* pixels) {
  JKorvaWidget& w = *m_widget;
  const HDC windowDc = GetDC(w.m_window);
  if (windowDc == 0) return;
  const int width = w.m_videoPart->pictureWidth(), height = w.m_videoPart->pictureHeight();
  const HGDIOBJ previous = SelectObject(m_memoryDc, m_bitmap);
  StretchDIBits(m_memoryDc, 0, 0, width, height, 0, 0, width, height, pixels, w.m_gdiPicture.header(), DIB_RGB_COLORS,
                SRCCOPY);
  drawOverlay(m_memoryDc, width, height, 0, 0);
  const RECT& source = w.m_sourceRect;
  const RECT& dest = w.m_destRect;
  // Cropping to the source rectangle happens here, after the overlay is drawn, so list coordinates
  // refer to the whole picture and cropped parts of the overlay disappear with it.
  StretchBlt(windowDc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, m_memoryDc, source.left,
             source.top, source.right - source.left, source.bottom - source.top, SRCCOPY);
  SelectObject(m_memoryDc, previous);
  ReleaseDC(w.m_window, windowDc);
}

void JKorvaWidget::setOverlaySource(CVSource* part) {
  if (part == nullptr) return;
  // Detaches the earlier part first; with none set, the call returns at once. The new part is
  // remembered even when it is not connected yet, so that refreshOverlaySource or a later play can
  // find it.
  removeOverlaySource(m_overlaySource);
  m_overlaySource = part;
  if (!sourceConnected(part)) return;
  if (isRunning() && m_renderer != nullptr)
    m_renderer->attachOverlayStream(videoStreamOf(part));
  else
    relayout();
}

void JKorvaWidget::removeOverlaySource(CVSource* part) {
  if (part == nullptr || part != m_overlaySource) return;
  // Held over the detach and the clearing of the pointer, so the rendering thread cannot draw a
  // frame between the two.
  JAutoLock hold(m_lock);
  if (isRunning() && m_renderer != nullptr) {
    m_renderer->detachOverlayStream();
    m_retainedOverlay.clear();
  }
  m_overlaySource = nullptr;
}

void JKorvaWidget::refreshOverlaySource() {
  if (sourceConnected(m_overlaySource) && isRunning() && m_renderer != nullptr) m_renderer->reattachOverlayStream();
}

void JKorvaWidget::drawRetainedOverlay() {
  if (m_overlaySource == nullptr || m_retainedOverlay.empty()) return;
  const HDC dc = GetDC(m_window);
  if (dc == 0) return;
  // The size is that of the destination rectangle and the offset its top left corner, so the list
  // is scaled to the shown picture and not to the whole window.
  m_retainedOverlay.draw(dc, m_destRect.right - m_destRect.left, m_destRect.bottom - m_destRect.top, m_destRect.left,
                         m_destRect.top);
  ReleaseDC(m_window, dc);
}
