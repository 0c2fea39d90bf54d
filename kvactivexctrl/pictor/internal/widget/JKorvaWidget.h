// JKorvaWidget.h - the display control's picture renderer: a JDisplay that decodes the shown
// source's frames and presents them at the source's pace.
//
// One widget per control, made with the control's window. Besides the presentation core it holds
// the decoder (not owned) and the frame callback that fills the picture, the rendering thread
// (one per play), the polling thread that keeps an overlay placed over a moving window, the
// end-of-file thread that posts WM_USER+8, the recursive widget lock, a background brush and
// region, the measured display rate, and the drawing-list overlay of an attached OSD part. The
// control stops playing and polling before it deletes the widget.
//
// Thread safety: the control calls every operation on the host's thread. The rendering thread
// holds the widget lock for each frame; the host takes it (lock/unlock) around changes of what the
// thread uses (rectangles, decoder settings, background); snapshot and the overlay-source
// operations take it themselves. Presentation-mode and full-screen changes are made with the
// rendering thread stopped. The playing, ended and polling flags are atomics written by one side
// and read by the other.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kvactivexctrl/pictor/internal/presentation/JDisplay.h"
#include "kvactivexctrl/pictor/internal/widget/WidgetOverlay.h"
#include "kvactivexctrl/pictor/internal/widget/WidgetVideoSource.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"

class CAVSource;
class CVSource;
class Decoder;
class JFlag;

class JKorvaWidget : public JDisplay {
 public:
  class JRenderingThread;
  class JPollingThread;
  class JWaitForEOFThread;
  // A decoder pull operation: decodes into the output buffer, returns the frame type (0 to 3) or
  // -1 when no frame was available.
  using FrameCallback = int32_t (Decoder::*)(const std::atomic<bool>*);

  explicit JKorvaWidget(HWND window);
  // Stops the threads still running, then releases the brush and region.
  ~JKorvaWidget();

  // Starts the rendering thread for the entry's video part, unless already playing; the thread
  // sets `startFlag` as soon as it runs. A JError while creating it is logged and leaves the
  // widget idle.
  void play(HWND controlWindow, JFlag* startFlag, CAVSource* entry);
  // The same for a video part seen through `part` (not owned; it outlives the play).
  void playPart(HWND controlWindow, JFlag* startFlag, WidgetVideoSource* part);
  // Stops and joins the rendering thread when playing.
  void stop();
  void stopRendering();
  // 1 while playing or while the rendering loop has not yet ended.
  int isRunning() const;

  void setPolling(bool on);
  bool isPolling() const { return m_polling.load(); }

  // Stores the decoder (not owned; null allowed); the frame callback becomes the interleaved
  // decode when `interleaved`, else the field-matching decode.
  void setDecoder(Decoder* decoder, bool interleaved);
  Decoder* decoder() const { return m_decoder; }

  // Arms an end-of-file watch on `eofFlag` posting WM_USER+8 (wParam 0, lParam the flag's
  // address) to `window`; a null window stops the watch (setting the flag, no message).
  void watchEndOfFile(HWND window, JFlag* eofFlag);

  void lock() { m_lock.lock(); }
  void unlock() { m_lock.unlock(); }
  bool tryLock() { return m_lock.tryLock(); }

  void setBackgroundFill(bool on) { m_backgroundFill = on; }
  void setRelayoutPending(bool on) { m_relayoutPending = on; }
  bool relayoutPending() const { return m_relayoutPending.load(); }
  // The height field of the GDI picture description (negative: rows top-down).
  void setDibHeight(LONG height);
  double realFrameRate() const { return m_realFrameRate.load(); }

  // The background brush colour (0x00BBGGRR); the overlay colour key becomes 0x00RRGGBB of it.
  void setBackgroundColor(DWORD colour);
  // The background region; the control replaces it through this address.
  HRGN* backgroundRegion() { return &m_backgroundRegion; }
  void fillBackground();

  // The shown source's OSD part, whose stream carries drawing lists (null is ignored). When the
  // part is connected, a running widget's rendering thread reads its stream and draws the newest
  // list over the picture (GDI, DirectDraw RGB and YUY2, and RGB overlay without back buffers),
  // and an idle widget re-lays out.
  void setOverlaySource(CVSource* part);
  // Only for the current OSD part: the rendering thread stops reading it, the retained overlay is
  // emptied and the widget has no OSD part.
  void removeOverlaySource(CVSource* part);
  // A running widget re-attaches to the OSD part's stream (after a new mode or picture size).
  void refreshOverlaySource();
  CVSource* overlaySource() const { return m_overlaySource; }
  // The last drawing list of the OSD stream, kept when the rendering thread ended.
  const WidgetOverlay& retainedOverlay() const { return m_retainedOverlay; }

  // Repaints the current picture by mode.
  void relayout();
  // ShowOverlay, then clears the relayout-pending flag.
  void reshowOverlay();
  void repaintGdi();
  void repaintSurface();
  // Blits the picture's source rectangle to the destination's screen rectangle on the primary.
  void presentPicture();
  // Shows the decoder's retained frame again.
  void refresh();
  // Pulls, decodes and shows one frame now, waiting one period once when none is there; returns
  // the frame result (-1 when none came).
  int decodeOneFrame(CVSource* part);
  // The same with the part's effective rate (hundredths per second; 0 or less: no wait).
  int decodeOneFrameAt(int32_t effectiveRate);

  // Writes the current picture as a BMP of `bitsPerPixel` (1, 4, 8, 16, 24, 32; others give 24)
  // under the widget lock; 0 once written, 2 when the mode is not 1 to 5, KVERR_NOTPLAYING while
  // there is no picture (no decoder output, no picture surface), the error number of the file's
  // system failure (KVErrorFromSystemCode) or of a failed surface lock (lastErrorNumber).
  int snapshot(const char* path, int bitsPerPixel);
  // Prints the current picture centred on the page of `printer` at the printer's resolution and
  // writes `title` at (0, 0), under the widget lock; 0, or 2 when the mode is not 1 to 5.
  int printPicture(HDC printer, const char16_t* title);
  // The control error number of the last DirectDraw failure (stored and returned).
  int lastErrorNumber();

  int32_t frameResult() const { return m_frameResult.load(); }

 private:
  friend class JRenderingThread;
  friend class JPollingThread;
  friend class JWaitForEOFThread;

  // Disarms the watch (setting its flag, so the thread ends without a message) and joins it.
  void stopEndOfFileWatch();
  // The callback on the current decoder; -1 without one.
  int32_t callFrame();
  // Decodes with the callback into `surface`, locked for the call.
  int32_t decodeInto(JSurface2& surface);
  void restoreAfter(const JDDException& error);
  // One pull-and-show pass of decodeOneFrameAt.
  void showOnce();
  // The retained overlay over the destination rectangle of the window, while an OSD part is set.
  void drawRetainedOverlay();
  // Windowed, when the placement changed: shows the overlay at the new visible rectangles.
  void moveOverlayIfPlaced();

  JRenderingThread* m_renderer = nullptr;
  JPollingThread* m_poller = nullptr;
  JWaitForEOFThread* m_eofThread = nullptr;
  std::atomic<bool> m_playing{false};
  std::atomic<bool> m_ended{true};
  std::atomic<bool> m_polling{false};
  std::atomic<bool> m_eofArmed{false};
  bool m_backgroundFill = false;
  std::atomic<bool> m_relayoutPending{false};
  bool m_interleaved = false;
  Decoder* m_decoder = nullptr;
  FrameCallback m_frameCallback = nullptr;
  std::atomic<int32_t> m_frameResult{0};
  HWND m_controlWindow = 0;
  JFlag* m_startFlag = nullptr;
  WidgetVideoSource* m_videoPart = nullptr;
  std::unique_ptr<WidgetVideoSource> m_ownedPart;
  CVSource* m_overlaySource = nullptr;
  WidgetOverlay m_retainedOverlay;
  HWND m_eofWindow = 0;
  JFlag* m_eofFlag = nullptr;
  std::atomic<double> m_realFrameRate{0.0};
  JMutex m_lock;
  JWaitableTimer m_frameTimer{false};
  HBRUSH m_brush = 0;
  HRGN m_backgroundRegion = 0;
  int m_errorNumber = 0;
};
