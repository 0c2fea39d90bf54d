// JKVTimeLine.cpp - the control's life, its window and GUI, its drawing and its marker events.
#include "kvactivexctrl/chronos/JKVTimeLine.h"

#include "common/RPCControlTeardown.h"
#include "kvactivexctrl/chronos/TimeLineCanvas.h"
#include "kvactivexctrl/chronos/TimeText.h"
#include "kvactivexctrl/chronos/ToolboxPicture.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/core/PathSplit.h"
#include "platform/com/atlmodule.h"
#include "platform/com/runtime/apartment.h"
#include "platform/kernel/module.h"
#include "platform/user/messages.h"
#include "platform/user/timers.h"

namespace {

// Passes window messages to the interaction object, which changes the views and calls back through
// redraw and setWindowTimer. A redraw request becomes one posted WM_PAINT; paintWindow answers it
// by calling OnDraw, which renders the views into a canvas and copies that to the device context.
// The gui flag decides between the time line and the small stand-by size, and savedSize carries
// the large size across the time GUI is off. The group reports reached markers, which go out as
// events carrying UTC text.
constexpr UINT kTimerPeriodMs = 100;
constexpr SIZE kGUIOffSize = {25, 25};
constexpr SIZE kGUIOnDefaultSize = {160, 100};

// The macros sign-extend each 16-bit half: a low word of 0xFFFB gives x = -5, left of the client
// area, where LOWORD would give 65531.
POINT pointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

// The folder this control library was loaded from; empty outside a loaded library.
std::string thisLibraryFolder() {
  const HINSTANCE instance = kvcom::thisLibraryModule != nullptr ? kvcom::thisLibraryModule->GetModuleInstance() : 0;
  char path[4096];
  if (instance == 0 || GetModuleFileNameA(instance, path, sizeof path) == 0) return {};
  std::string folder;
  std::string file;
  splitPath(path, folder, file, true);
  return folder;
}

}  // namespace

std::span<const kvcom::PropertyMapEntry> JKVTimeLine::GetPropertyMap() {
  // Static storage keeps the array alive behind the span that is returned.
  static constexpr kvcom::PropertyMapEntry map[] = {kvcom::dispatchProperty(u"GUI", 1)};
  return map;
}

// The order matters: the interaction takes a reference to the group, and switchGUI calls the
// interaction, so the group comes first and switchGUI after both. A Winsock failure is only logged
// and construction goes on.
JKVTimeLine::JKVTimeLine() : zones(thisLibraryFolder()) {
  windowOnly = true;
  try {
    initWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  group = std::make_unique<ArchiveServerControllerGroup>(this);
  views.markers.group = group.get();
  interaction = std::make_unique<TimeLineInteraction>(views, *group, *this);
  // gui is initialised to true, so this counts as a change and really applies the 25 x 25 size
  // instead of returning early.
  switchGUI(false);
  BSTR utc = newText("Etc/UTC");
  put_TimeZone(utc);
  SysFreeString(utc);
}

JKVTimeLine::~JKVTimeLine() {
  // Both timers stop first, because messages are still dispatched while the group is torn down and
  // a tick must not reach it then.
  interaction->stopTimer(1);
  interaction->stopTimer(0);
  // A marker event in flight is a call into this thread, which must keep dispatching meanwhile.
  runRetrievingMessages([this] { group.reset(); });
  try {
    // Comes after the group is gone, so whatever the group does while ending still finds Winsock
    // started.
    cleanupWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

SIZE JKVTimeLine::currentSize() const {
  RECT rect = {};
  if (inPlaceActive) {
    rect = rcPos;
  } else if (controlWindow != 0) {
    GetClientRect(controlWindow, &rect);
  } else {
    // With neither a site nor a window, as in the constructor, this hands back the stored size, so
    // switchGUI's assignment leaves savedSize as it was.
    return savedSize;
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

// Keeps the size in two units that must agree: the extents in HIMETRIC, where 25 pixels at 96 dpi
// are about 661, and rcPos in pixels.
void JKVTimeLine::applySize(SIZE pixels) {
  const SIZEL size = {pixels.cx, pixels.cy};
  AtlPixelToHiMetric(&size, &sizeExtent);
  sizeNatural = sizeExtent;
  rcPos.right = rcPos.left + pixels.cx;
  rcPos.bottom = rcPos.top + pixels.cy;
  if (inPlaceActive && inPlaceSite != nullptr) {
    // An in-place active control asks its container for the new rectangle; only without that site
    // does it resize its own window.
    inPlaceSite->OnPosRectChange(&rcPos);
  } else if (controlWindow != 0) {
    SetWindowPos(controlWindow, 0, 0, 0, pixels.cx, pixels.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void JKVTimeLine::switchGUI(bool on) {
  if (on == gui) return;
  // Must run before applySize overwrites rcPos. A control of 300 x 120 shrinks to 25 x 25 and
  // returns to 300 x 120 when GUI is switched on again.
  if (!on) savedSize = currentSize();
  gui = on;
  if (!on) {
    autoSize = true;
    applySize(kGUIOffSize);
  } else {
    autoSize = false;
    // Each dimension falls back on its own: a saved size of 0 x 80 gives 160 x 80.
    applySize({savedSize.cx != 0 ? savedSize.cx : kGUIOnDefaultSize.cx,
               savedSize.cy != 0 ? savedSize.cy : kGUIOnDefaultSize.cy});
  }
  redraw();
  interaction->restoreDefaultCursor();
}

void JKVTimeLine::redraw() {
  FireViewChange();
  // The flag merges requests: three redraws before the message is handled post one WM_PAINT. The
  // container has been told of the change by then, even if there is no window.
  if (controlWindow == 0 || paintPending) return;
  paintPending = true;
  PostMessageW(controlWindow, WM_PAINT, 0, 0);
}

// The id comes back as wParam of WM_TIMER: 0 drives autoscrolling, 1 the play position. Without a
// window the request is dropped.
void JKVTimeLine::setWindowTimer(int id, bool run) {
  if (controlWindow == 0) return;
  if (run) {
    SetTimer(controlWindow, static_cast<UINT_PTR>(id), kTimerPeriodMs, nullptr);
  } else {
    KillTimer(controlWindow, static_cast<UINT_PTR>(id));
  }
}

HRESULT JKVTimeLine::OnDraw(ATL_DRAWINFO& info) {
  const RECTL& b = *info.prcBounds;
  const int width = b.right - b.left, height = b.bottom - b.top;
  if (gui) {
    savedSize = {width, height};
    TimeLineCanvas canvas(width, height);
    views.draw(canvas, {0, 0, width, height});
    canvas.copyTo(info.hdcDraw, b.left, b.top);
    // Replays the last pointer position with no button held, so the interaction can look again at
    // what lies under a resting mouse. Posting it lets the drawing finish first.
    if (controlWindow != 0)
      PostMessageW(controlWindow, WM_USER, 0,
                   MAKELPARAM(static_cast<WORD>(lastPointer.x), static_cast<WORD>(lastPointer.y)));
    return S_OK;
  }
  BOOL userMode = TRUE;
  // A container that doesn't tell its mode is treated as being in design mode and gets the
  // picture.
  if (FAILED(GetAmbientUserMode(userMode))) userMode = FALSE;
  if (!userMode) {
    drawToolboxPicture(info.hdcDraw, b.left, b.top, width, height);
  } else if (controlWindow != 0 && rcPos.right > rcPos.left && rcPos.bottom > rcPos.top) {
    // Shrinks the window to nothing in user mode. The WM_PAINT posted next then ends at
    // paintWindow's empty-client test.
    SetWindowPos(controlWindow, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    redraw();
  }
  return S_OK;
}

void JKVTimeLine::paintWindow() {
  // Cleared before drawing, so that a redraw requested from within OnDraw can post its own
  // message.
  paintPending = false;
  RECT client = {};
  if (!GetClientRect(controlWindow, &client) || client.right <= 0 || client.bottom <= 0) return;
  const HDC dc = GetDC(controlWindow);
  if (dc == 0) return;
  const RECTL bounds = {client.left, client.top, client.right, client.bottom};
  ATL_DRAWINFO info = {sizeof(ATL_DRAWINFO), DVASPECT_CONTENT, -1, dc, &bounds, nullptr};
  OnDraw(info);
  ReleaseDC(controlWindow, dc);
}

BOOL JKVTimeLine::ProcessWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                       DWORD map) {
  result = 0;
  switch (message) {
    case WM_PAINT: paintWindow(); return TRUE;
    case WM_LBUTTONDOWN:
      lastPointer = pointOf(lParam);
      interaction->leftButtonDown(lastPointer, wParam);
      return TRUE;
    case WM_LBUTTONDBLCLK:
      lastPointer = pointOf(lParam);
      interaction->leftButtonDoubleClick(lastPointer);
      return TRUE;
    case WM_LBUTTONUP:
      lastPointer = pointOf(lParam);
      interaction->leftButtonUp(lastPointer);
      return TRUE;
    case WM_MOUSEMOVE:
      lastPointer = pointOf(lParam);
      interaction->mouseMove(lastPointer, wParam);
      return TRUE;
    // Posted by OnDraw; lastPointer stays untouched because the message only repeats it.
    case WM_USER: interaction->mouseMove(pointOf(lParam), wParam); return TRUE;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      lastPointer = pointOf(lParam);
      interaction->rightButton(lastPointer, wParam);
      return TRUE;
    // The high word is signed: 0xFF88 means -120, a turn towards the user.
    case WM_MOUSEWHEEL: interaction->wheel(static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(wParam)))); return TRUE;
    // Claiming both messages keeps the default handling from erasing the background before a
    // repaint and from replacing the cursor the interaction has set.
    case WM_ERASEBKGND:
    case WM_SETCURSOR: return TRUE;
    case WM_TIMER:
      // A WM_TIMER already queued can still arrive after KillTimer, hence the check that the timer
      // is meant to run.
      if (wParam == 0 && interaction->timerRunning(0)) interaction->autoscrollTick();
      if (wParam == 1 && interaction->timerRunning(1)) interaction->positionTick();
      return TRUE;
    default: return CComControl<JKVTimeLine>::ProcessWindowMessage(hwnd, message, wParam, lParam, result, map);
  }
}

HRESULT JKVTimeLine::get_GUI(LONG* pVal) {
  if (pVal != nullptr) *pVal = gui ? 1 : 0;
  return S_OK;
}

HRESULT JKVTimeLine::put_GUI(LONG newVal) {
  switchGUI(newVal != 0);
  return S_OK;
}

void JKVTimeLine::markerReached(JTime time, bool left) {
  // In a loop the playback goes on from here, so the position stays visible; otherwise it is
  // hidden until the next Play.
  if (!group->getLoopPlayback()) views.markers.showPlayPosition = false;
  views.follow = false;
  BSTR text = newUtcText(time);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (left) {
    Fire_LeftMarkerReached(text);
  } else {
    Fire_RightMarkerReached(text);
  }
  SysFreeString(text);
}

void JKVTimeLine::leftMarkerReached(JTime time) { markerReached(time, true); }
void JKVTimeLine::rightMarkerReached(JTime time) { markerReached(time, false); }
