// JKorvaWidgetThreads.h - the display widget's worker threads: rendering, overlay polling and
// the end-of-file watch.
//
// Each thread holds a pointer to its widget and is owned by it; the destructors join. The
// rendering thread paces frames with the widget's frame timer and presents each frame with the
// widget lock held (taken without waiting, retried at once while busy); the polling and
// end-of-file threads take no lock.
//
// Thread safety: constructed and destroyed on the host's thread; run on their own.
#pragma once

#include <cstdint>
#include <memory>

#include "kvactivexctrl/pictor/internal/widget/FramePeriod.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvactivexctrl/pictor/internal/widget/JRateMeter.h"
#include "kvapi/kvstream/core/SoftSucker.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JKorvaWidget::JRenderingThread : public JThread {
 public:
  // Sets the widget's playing flag, clears its ended flag, attaches to a connected OSD part's
  // stream and starts at normal priority.
  explicit JRenderingThread(JKorvaWidget* widget);
  ~JRenderingThread() override;
  void run() override;

  // Under the widget lock: reads drawing lists from `stream` (detaching first); in GDI mode they
  // are drawn through a memory context and bitmap of the picture's size, in modes 3 and 4 on a
  // 32-bit RGB surface of the picture surface's size (without it, when it cannot be made, those
  // modes draw no list). A stream that is not video is logged and left unread.
  void attachOverlayStream(JStream* stream);
  void detachOverlayStream();
  void reattachOverlayStream();

 private:
  // Arms the frame timer with the period in force and waits for its first expiry.
  void armTimer();
  void frameGdi();
  void frameSurface();
  void frameOverlay();
  void onSurfaceError(const JDDException& error);
  void onOverlayError(const JDDException& error);
  void updateRate();
  // Takes the newest drawing list without waiting, keeping the last one when none came.
  void takeOverlay();
  // takeOverlay, then draws the list on `dc`.
  void drawOverlay(HDC dc, int width, int height, int xOffset, int yOffset);
  // drawOverlay on the surface's device context; nothing when the surface gives none.
  void drawOverlayOn(JSurface2& surface, int width, int height, int xOffset, int yOffset);
  // The surface the frame of a DirectDraw RGB or YUY2 mode is blitted from: the picture, with the
  // drawing list drawn on it (mode 2) or on a converted copy (mode 3) while an OSD stream is
  // attached.
  JSurface2& withOverlayDrawn();
  void releaseOverlayObjects();
  // The picture copied into the bitmap, the drawing list drawn on it, the bitmap stretched from
  // the source to the destination rectangle of the window.
  void paintGdiWithOverlay(const void* pixels);
  // Releases the widget lock and waits until the next frame is due.
  void step();
  void commonWait();

  JKorvaWidget* m_widget;
  int32_t m_skip = 0;
  int32_t m_frameResult = -1;
  FramePeriod m_period{10, 10, false};
  int32_t m_parity = 0;
  uint64_t m_lastStep = 0;
  JRateMeter m_meter;
  JStream* m_osdStream = nullptr;
  SoftSucker m_osdReader;
  HDC m_memoryDc = 0;
  HBITMAP m_bitmap = 0;
  std::unique_ptr<JOffScreenSurface2> m_osdSurface;  // the 32-bit surface of modes 3 and 4
  WidgetOverlay m_drawList;
};

class JKorvaWidget::JPollingThread : public JThread {
 public:
  // Sets the widget's polling flag and starts at the highest priority.
  explicit JPollingThread(JKorvaWidget* widget);
  ~JPollingThread() override;
  void run() override;

 private:
  JKorvaWidget* m_widget;
};

class JKorvaWidget::JWaitForEOFThread : public JThread {
 public:
  explicit JWaitForEOFThread(JKorvaWidget* widget);
  ~JWaitForEOFThread() override;
  void run() override;

 private:
  JKorvaWidget* m_widget;
};
