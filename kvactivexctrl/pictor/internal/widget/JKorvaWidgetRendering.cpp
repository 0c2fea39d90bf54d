// JKorvaWidgetRendering.cpp - the rendering thread: pacing, one frame per mode, and the wait.
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidgetThreads.h"

#include <thread>

#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/systime.h"
#include "platform/kernel/thread.h"
#include "platform/user/window.h"

namespace {

// Runs the loop that shows the widget's frames: take the widget lock, decode and present one frame
// in the way the mode needs, then let step release the lock and wait. m_frameResult links the
// halves: -1 means no new frame, which leaves the screen alone in most paths and shortens the
// wait. The wait follows m_period, which step works out again when the source's parity or skip
// changes. The loop lasts while the widget's m_playing is set.
constexpr const char* kSourceFile = "kvactivexctrl/pictor/JKorvaWidget";
// 25 readings enclose 24 intervals, so the reported rate is an average over the last 24 shown
// frames.
constexpr int32_t kRateStamps = 25;
// Blt without waiting for the blitter.
constexpr DWORD kBltAsync = 0x00000200;

bool isOverlayMode(int mode) { return mode == KV_VM_OVERLAY_RGB || mode == KV_VM_OVERLAY_YUY2; }

void setOwnPriority(int priority) { SetThreadPriority(GetCurrentThread(), priority); }

}  // namespace

JKorvaWidget::JRenderingThread::JRenderingThread(JKorvaWidget* widget)
    : JThread(""), m_widget(widget), m_meter(kRateStamps) {
  // Set before start, because run leaves its loop as soon as it finds m_playing false; the catch
  // block takes both flags back when no thread could be started.
  m_widget->m_playing = true;
  m_widget->m_ended = false;
  if (sourceConnected(m_widget->m_overlaySource)) attachOverlayStream(videoStreamOf(m_widget->m_overlaySource));
  try {
    start(0);
  } catch (...) {
    m_widget->m_playing = false;
    m_widget->m_ended = true;
    throw;
  }
}

JKorvaWidget::JRenderingThread::~JRenderingThread() {
  // Joining comes first because run uses the overlay objects until it ends. It does not clear
  // m_playing, so that must have happened before, or the join keeps waiting.
  join();
  detachOverlayStream();
}

void JKorvaWidget::JRenderingThread::armTimer() {
  JWaitableTimer& timer = m_widget->m_frameTimer;
  timer.setPeriod(m_period.timerPeriod);
  timer.set(JTime::fromMilliseconds(static_cast<uint64_t>(m_period.timerPeriod)));
  timer.wait();
}

void JKorvaWidget::JRenderingThread::run() {
  JKorvaWidget& w = *m_widget;
  w.m_frameResult = 0;
  w.m_realFrameRate = 0.0;
  // Signalled before the wait for a window, so whoever waits for the start is not held up by a
  // window that does not exist yet.
  if (w.m_startFlag != nullptr) w.m_startFlag->set();
  while (w.m_playing && !IsWindow(w.m_window)) Sleep(10);
  try {
    WidgetVideoSource* part = w.m_videoPart;
    const int32_t category = part != nullptr ? part->category() : 0;
    m_parity = w.m_decoder != nullptr ? w.m_decoder->getParity() : 0;
    // Without a video part the initial period of 10 ms stays in force.
    if (part != nullptr) {
      m_skip = category == KV_SC_NETWORK ? part->skip() : 0;
      m_period =
          startFramePeriod(category, part->nominalRate(), part->effectiveRate(), part->playRate(), m_parity, m_skip);
    }
    if (m_period.lowPriority && (category == KV_SC_FILE || category == KV_SC_NETWORK))
      setOwnPriority(THREAD_PRIORITY_LOWEST);
    if (w.m_playing) armTimer();
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
  }
  const int mode = w.m_mode;
  const bool surfaceMode = mode == KV_VM_DDRAW_RGB || mode == KV_VM_DDRAW_YUY2;
  // Done once before the first flip, so that no stale buffer contents come into view.
  if (surfaceMode && w.m_flip != 0 && w.m_backBuffer != nullptr) w.clearBackBuffers();
  while (w.m_playing) {
    // A failed try leads back to the test of m_playing, so the thread can still end while another
    // thread holds the lock.
    if (!w.tryLock()) {
      std::this_thread::yield();  // busy host: try again at once, without the timer
      continue;
    }
    try {
      if (w.m_mode == KV_VM_GDI)
        frameGdi();
      else if (isOverlayMode(w.m_mode))
        frameOverlay();
      else
        frameSurface();
    } catch (JError* error) {
      logCatch(error, kSourceFile, __LINE__);
    }
    // Must be reached after a failed frame too, because step is what releases the lock.
    step();
  }
  w.m_ended = true;
  // Keeps the last drawing list in the widget after this thread has ended.
  w.m_retainedOverlay = m_drawList.retained();
}

void JKorvaWidget::JRenderingThread::updateRate() { m_widget->m_realFrameRate = m_meter.tick(); }

void JKorvaWidget::JRenderingThread::frameGdi() {
  JKorvaWidget& w = *m_widget;
  m_frameResult = w.callFrame();
  if (m_frameResult == -1) return;  // the window keeps its picture; window events repaint it
  if (w.m_decoder != nullptr) {
    // The drawing list needs the memory context; without one the picture is painted plain.
    if (m_osdStream != nullptr && m_memoryDc != 0)
      paintGdiWithOverlay(w.m_decoder->getOutputBuffer());
    else
      w.PaintPicture(w.m_decoder->getOutputBuffer());
  }
  updateRate();
}

void JKorvaWidget::JRenderingThread::frameSurface() {
  JKorvaWidget& w = *m_widget;
  takeOverlay();
  if (w.m_picture == nullptr || w.m_primary == nullptr) {
    m_frameResult = -1;
    return;
  }
  RECT screen = w.screenDestRect();
  RECT source = w.m_sourceRect;
  try {
    // With flipping, the frame is put together on the back buffer and appears whole. On -1 there
    // is no flip, so the visible buffer stays.
    if (w.m_flip != 0 && w.m_backBuffer != nullptr) {
      m_frameResult = w.decodeInto(*w.m_picture);
      if (m_frameResult != -1) {
        w.m_backBuffer->blt(*w.m_picture, &screen, &source, DDBLT_WAIT);
        if (m_osdStream != nullptr)
          drawOverlayOn(*w.m_backBuffer, screen.right - screen.left, screen.bottom - screen.top, screen.left,
                        screen.top);
        w.m_primary->flip(DDFLIP_WAIT);
        updateRate();
      }
      return;
    }
    // A move counts only outside full screen with background fill on; otherwise UpdatePlacement is
    // not even called.
    const bool moved = w.m_fullScreen == 0 && w.m_backgroundFill && w.UpdatePlacement() != 0;
    if (moved) w.fillBackground();
    m_frameResult = w.decodeInto(*w.m_picture);
    // Without a new field the primary keeps its picture, unless the window moved over it.
    if (m_frameResult == -1 && !moved) return;
    // A failure here, such as a busy blitter, goes to onSurfaceError, which blits again with
    // DDBLT_WAIT.
    w.m_primary->blt(withOverlayDrawn(), &screen, &source, kBltAsync);
    if (m_frameResult != -1) updateRate();
  } catch (const JDDException& error) {
    onSurfaceError(error);
  }
}

void JKorvaWidget::JRenderingThread::onSurfaceError(const JDDException& error) {
  JKorvaWidget& w = *m_widget;
  if (error.code() == DDERR_INVALIDRECT) {
    w.m_primary->object()->Restore();
  } else if (error.code() == DDERR_SURFACELOST) {
    w.m_picture->object()->Restore();
    w.m_primary->object()->Restore();
    if (m_osdSurface != nullptr) m_osdSurface->object()->Restore();
  }
  // Whatever the error was, the frame is tried once more from the plain picture. A second failure
  // is dropped, and the loop goes on to the next frame.
  RECT screen = w.screenDestRect();
  RECT source = w.m_sourceRect;
  try {
    w.m_primary->blt(*w.m_picture, &screen, &source, DDBLT_WAIT);
  } catch (const JDDException&) {
  }
}

void JKorvaWidget::JRenderingThread::frameOverlay() {
  JKorvaWidget& w = *m_widget;
  takeOverlay();
  if (w.m_picture == nullptr) {
    m_frameResult = -1;
    return;
  }
  try {
    if (w.m_flip != 0 && w.m_backBuffer != nullptr) {
      // Decodes straight into the hidden buffer; the flip then makes it the visible overlay.
      m_frameResult = w.decodeInto(*w.m_backBuffer);
      if (m_frameResult != -1) {
        w.m_picture->flip(0);
        updateRate();
      }
      return;
    }
    if (w.m_fullScreen == 0 && !w.m_overlayHidden && w.UpdatePlacement() != 0) w.reshowOverlay();
    // Frame and drawing list are joined on a separate surface and copied over in one blit, so the
    // visible overlay does not show the frame without its list. After -1 the list is still drawn
    // and copied.
    if (w.m_mode == KV_VM_OVERLAY_RGB && m_osdStream != nullptr && m_osdSurface != nullptr) {
      m_frameResult = w.decodeInto(*m_osdSurface);
      drawOverlayOn(*m_osdSurface, w.m_pictureWidth, w.m_pictureHeight, 0, 0);
      w.m_picture->blt(*m_osdSurface, nullptr, nullptr, DDBLT_WAIT);
    } else {
      m_frameResult = w.decodeInto(*w.m_picture);
    }
    if (m_frameResult != -1) updateRate();
  } catch (const JDDException& error) {
    onOverlayError(error);
  }
}

void JKorvaWidget::JRenderingThread::onOverlayError(const JDDException& error) {
  if (error.code() != DDERR_SURFACELOST) return;
  JKorvaWidget& w = *m_widget;
  // Only the flipping case restores the picture surface here; ShowOverlay follows in both.
  if (w.m_flip != 0 && w.m_backBuffer != nullptr) w.m_picture->object()->Restore();
  w.ShowOverlay();
}

void JKorvaWidget::JRenderingThread::commonWait() {
  JKorvaWidget& w = *m_widget;
  // Released before any waiting, so the host can take the lock between frames.
  w.unlock();
  const uint64_t now = JTime::preciseNow().value;
  const uint64_t since = now - m_lastStep;
  // Without a new frame the thread looks again after about 10 ms instead of a full period, and at
  // once if the last step is already 10000 microseconds old.
  if (m_frameResult == -1 && m_period.timerPeriod != 10) {
    // A step that is late by more than 10 ms skips the timer to catch up: with a period of 40 the
    // limit is 50000 microseconds, so 45000 waits and 60000 goes straight on.
    if (since < 10000) Sleep(10);
  } else if (since <= static_cast<uint64_t>(m_period.timerPeriod + 10) * 1000) {
    w.m_frameTimer.wait();
  }
  // Holds the time from before the wait, so the next difference covers this wait plus the next
  // frame's work.
  m_lastStep = now;
}

// Entered with the widget lock held; each path releases it exactly once, either here or in
// commonWait.
void JKorvaWidget::JRenderingThread::step() {
  JKorvaWidget& w = *m_widget;
  WidgetVideoSource* part = w.m_videoPart;
  const int32_t category = part != nullptr ? part->category() : 0;
  const int32_t parity = w.m_decoder != nullptr ? w.m_decoder->getParity() : 0;
  if (category == KV_SC_FILE || category == KV_SC_HARDWARE || category == KV_SC_INPROCESS) {
    if (parity == m_parity) return commonWait();
    m_parity = parity;
    // Released before armTimer, which blocks for a whole period.
    w.unlock();
    const int32_t effective = part->effectiveRate();
    m_period = fileFramePeriod(part->nominalRate(), effective, part->playRate(), parity, category == KV_SC_FILE, false);
    // Rates are in hundredths, so the limit of 2500 is 25 frames per second.
    setOwnPriority(effective < 2500 ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL);
  } else if (category == KV_SC_NETWORK) {
    const int32_t skip = part->skip();
    if (skip == m_skip && parity == m_parity) return commonWait();
    // Priority changes only when skip crosses between 1 and 2: going from 1 to 3 lowers it, going
    // from 3 to 2 leaves it.
    if (m_skip >= 2 && skip <= 1)
      setOwnPriority(THREAD_PRIORITY_NORMAL);
    else if (m_skip <= 1 && skip >= 2)
      setOwnPriority(THREAD_PRIORITY_LOWEST);
    m_skip = skip;
    m_parity = parity;
    w.unlock();
    m_period = networkFramePeriod(part->nominalRate(), parity, skip);
  } else {
    w.unlock();
    Sleep(10);
    return;
  }
  // Once playing has stopped, arming the timer would only delay the end by a period.
  if (!w.m_playing) return;
  try {
    armTimer();
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
  }
}
