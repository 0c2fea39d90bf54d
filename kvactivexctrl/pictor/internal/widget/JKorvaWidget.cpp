// JKorvaWidget.cpp - the widget's life, play control, flags and background.
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"

#include "kvactivexctrl/pictor/internal/widget/JKorvaWidgetThreads.h"
#include "kvapi/kvcodec/Decoder.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/region.h"

namespace {

constexpr const char* kSourceFile = "kvactivexctrl/pictor/JKorvaWidget";

}  // namespace

JKorvaWidget::JKorvaWidget(HWND window)
    : JDisplay(window), m_brush(CreateSolidBrush(0)), m_backgroundRegion(CreateRectRgn(0, 0, 0, 0)) {}

// The threads were given a pointer to this widget, so they are ended first; the brush and region
// they may use are deleted after that.
JKorvaWidget::~JKorvaWidget() {
  stop();
  setPolling(false);
  if (m_eofThread != nullptr) stopEndOfFileWatch();
  if (m_brush != 0) DeleteObject(m_brush);
  if (m_backgroundRegion != 0) DeleteObject(m_backgroundRegion);
}

void JKorvaWidget::play(HWND controlWindow, JFlag* startFlag, CAVSource* entry) {
  // Must come before the reset below: during a play m_videoPart may point into m_ownedPart, and
  // releasing it would leave the running thread with a dangling pointer.
  if (m_playing) return;
  m_ownedPart.reset();
  CVSource* part = entry != nullptr ? videoPartOf(entry) : nullptr;
  if (part != nullptr) m_ownedPart = std::make_unique<VideoPartView>(part);
  m_overlaySource = entry != nullptr ? overlayPartOf(entry) : nullptr;
  playPart(controlWindow, startFlag, m_ownedPart.get());
}

void JKorvaWidget::playPart(HWND controlWindow, JFlag* startFlag, WidgetVideoSource* part) {
  if (m_playing) return;
  m_controlWindow = controlWindow;
  m_startFlag = startFlag;
  m_videoPart = part;
  try {
    // The window, flag and part are stored before this line because the new thread receives the
    // widget and may read them at once.
    m_renderer = new JRenderingThread(this);
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
    m_playing = false;
    m_ended = true;
  }
}

void JKorvaWidget::stop() {
  if (m_playing) stopRendering();
}

void JKorvaWidget::stopRendering() {
  // The flag is cleared before the timer is fired, so a thread woken by the timer finds that it
  // has to end. In the other order it could wait for a further period before the join completes.
  m_playing = false;
  m_frameResult = -1;
  try {
    m_frameTimer.fire();
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
  }
  delete m_renderer;
  m_renderer = nullptr;
}

int JKorvaWidget::isRunning() const { return (m_playing || !m_ended) ? 1 : 0; }

void JKorvaWidget::setPolling(bool on) {
  try {
    if (on && !m_polling) {
      m_poller = new JPollingThread(this);
    } else if (!on && m_polling) {
      // Cleared before the delete, so that the polling thread can see the request to end while it
      // is being joined.
      m_polling = false;
      delete m_poller;
      m_poller = nullptr;
    }
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
    m_polling = false;
  }
}

void JKorvaWidget::setDecoder(Decoder* decoder, bool interleaved) {
  // A null decoder leaves the previous callback and interleaving in place; callFrame checks the
  // decoder as well and gives -1.
  m_decoder = decoder;
  if (decoder == nullptr) return;
  m_frameCallback = interleaved ? &Decoder::decodeAvailableInterleaved : &Decoder::decodeAvailable;
  m_interleaved = interleaved;
}

int32_t JKorvaWidget::callFrame() {
  const int32_t result =
      (m_decoder != nullptr && m_frameCallback != nullptr) ? (m_decoder->*m_frameCallback)(nullptr) : -1;
  m_frameResult = result;
  return result;
}

void JKorvaWidget::stopEndOfFileWatch() {
  bool armed = true;
  // The exchange lets one side alone disarm the watch. If m_eofArmed is already false, the flag is
  // left untouched, which matters because this widget does not own it.
  if (m_eofArmed.compare_exchange_strong(armed, false) && m_eofFlag != nullptr) m_eofFlag->set();
  delete m_eofThread;
  m_eofThread = nullptr;
}

void JKorvaWidget::watchEndOfFile(HWND window, JFlag* eofFlag) {
  try {
    // A watch still armed on an earlier flag is released first, so its thread can be joined.
    if (window == 0 || m_eofThread != nullptr) stopEndOfFileWatch();
    if (window == 0) return;
    // Armed flag, window and event flag must all be set before the thread is created, since it
    // reads them through the widget.
    m_eofArmed = true;
    m_eofWindow = window;
    m_eofFlag = eofFlag;
    m_eofThread = new JWaitForEOFThread(this);
  } catch (JError* error) {
    logCatch(error, kSourceFile, __LINE__);
    // No thread exists after a failed creation, so the watch is disarmed; a later stop then does
    // not set the caller's flag.
    if (window != 0) m_eofArmed = false;
  }
}

void JKorvaWidget::setDibHeight(LONG height) {
  if (m_gdiPicture.header() != nullptr) *m_gdiPicture.height() = height;
}

void JKorvaWidget::setBackgroundColor(DWORD colour) {
  if (m_brush != 0) DeleteObject(m_brush);
  m_brush = CreateSolidBrush(colour);
  // Swaps the outer bytes and keeps the middle one: 0x00112233 gives 0x330000 | 0x2200 | 0x11 =
  // 0x00332211.
  SetColorKey((colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF));
}

void JKorvaWidget::fillBackground() {
  const HDC dc = GetDC(m_window);
  if (dc == 0) return;
  FillRgn(dc, m_backgroundRegion, m_brush);
  ReleaseDC(m_window, dc);
}

namespace {

// Control error numbers of DirectDraw results.
struct ResultNumber {
  HRESULT code;
  int number;
};
constexpr ResultNumber kResultNumbers[] = {
    {kvcom::hresult(0x8876017Cu), 5},  // out of video memory
    {DDERR_INVALIDPIXELFORMAT, 8},    {DDERR_NOOVERLAYHW, 8},           {E_INVALIDARG, 4},
    {DDERR_INVALIDMODE, 23},          {kvcom::hresult(0x887601D6u), 4},  // too big height
    {kvcom::hresult(0x887601E0u), 4},                                    // too big size
    {kvcom::hresult(0x887601EAu), 4},                                    // too big width
};

}  // namespace

int JKorvaWidget::lastErrorNumber() {
  // 2 is the answer for any result that the table does not list, including a success code.
  m_errorNumber = 2;
  for (const ResultNumber& entry : kResultNumbers)
    if (entry.code == m_lastDDError) {
      m_errorNumber = entry.number;
      break;
    }
  return m_errorNumber;
}
