// CKVActiveXComponent_FullScreen.cpp - FullScreenOn and FullScreenOff: moving the picture to a
// window over the whole screen (in the desktop's display mode or one of its own) and back, and
// the full-screen window's procedure.
#include "common/KVErrorCodes.h"
#include "kvactivexctrl/pictor/CKVActiveXComponent.h"
#include "kvactivexctrl/pictor/internal/base/PictorEnums.h"
#include "kvactivexctrl/pictor/internal/presentation/FullScreenWindow.h"
#include "kvactivexctrl/pictor/internal/presentation/OsdWindow.h"
#include "kvactivexctrl/pictor/internal/presentation/PictureModes.h"
#include "kvactivexctrl/pictor/internal/sources/CASource.h"
#include "kvactivexctrl/pictor/internal/sources/CAVSource.h"
#include "kvactivexctrl/pictor/internal/sources/CVSource.h"
#include "kvactivexctrl/pictor/internal/widget/JKorvaWidget.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "platform/com/atlmodule.h"

namespace {

// The number settingChanged is given when a refused switch has left the widget in another video
// mode.
constexpr DISPID kDispidVideoMode = 3;
// The display mode taken for the whole screen when the host names none.
constexpr int kDefaultScreenWidth = 800;
constexpr int kDefaultScreenHeight = 600;

// The control seen by the full-screen window: one per process, as the window is.
class AttachedControl final : public FullScreenClient {
 public:
  // Copies the window handle, so that alive() can answer without reaching through m_control.
  void attach(CKVActiveXComponent* control) {
    m_control = control;
    m_window = control->controlWindow;
  }
  // The control tears down once its window is gone; it is not to be touched then.
  bool alive() const { return IsWindow(m_window) != FALSE; }
  HWND controlWindow() const override { return m_control->controlWindow; }
  // Turns each key message into the control's matching event; any other message is dropped.
  void fireKey(UINT message, SHORT key) override {
    switch (message) {
      case WM_KEYDOWN: m_control->Fire_KeyDown(key); break;
      case WM_KEYUP: m_control->Fire_KeyUp(key); break;
      case WM_CHAR: m_control->Fire_Char(key); break;
      case WM_SYSKEYDOWN: m_control->Fire_SysKeyDown(key); break;
      case WM_SYSKEYUP: m_control->Fire_SysKeyUp(key); break;
      default: break;
    }
  }
  // Uses tryLock, so the window procedure skips a refresh instead of waiting while the widget is
  // locked elsewhere.
  void refreshIfFree() override {
    if (m_control->widget == nullptr || !m_control->widget->tryLock()) return;
    m_control->Refresh();
    m_control->widget->unlock();
  }

 private:
  // Both stay empty until the first attach; alive() is then false, as 0 is no window.
  CKVActiveXComponent* m_control = nullptr;
  HWND m_window = 0;
};

// Built at the first call and kept for the life of the process. Its address is also what
// fullScreenWindowProc compares with the attached client.
AttachedControl& attachedControl() {
  static AttachedControl control;
  return control;
}

// The background colour as the overlay's colour key (0x00RRGGBB).
DWORD colourKeyOf(DWORD bbggrr) { return ((bbggrr & 0xFF) << 16) | (bbggrr & 0xFF00) | ((bbggrr >> 16) & 0xFF); }

}  // namespace

// Starts the source before the widget, then waits until the display reports that it has started.
// The flag is a local variable, so returning earlier would leave the widget with a pointer to a
// dead object.
void CKVActiveXComponent::restartDisplay() {
  CVSource* part = activeVideoPart();
  if (part != nullptr) part->play();
  JFlag started(false, false);
  widget->play(controlWindow, &started, activeEntry);
  // A play that could not start its thread leaves the widget idle: nothing will set the flag.
  if (widget->isRunning()) started.wait();
}

// The handle may be invalid when creation fails; enterFullScreen tests it with IsWindow.
HWND CKVActiveXComponent::createFullScreenWindow() {
  const HINSTANCE instance = kvcom::thisLibraryModule != nullptr ? kvcom::thisLibraryModule->GetModuleInstance() : 0;
  fullScreenWindow = FullScreenWindow::create(instance, &CKVActiveXComponent::fullScreenWindowProc);
  return fullScreenWindow;
}

// Sits in front of FullScreenWindow::handle and passes every message on to it. The attach message
// arrives with a pointer to the control, which is swapped for the shared client.
LRESULT CKVActiveXComponent::fullScreenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  AttachedControl& control = attachedControl();
  if (message == kFullScreenAttachMessage) {
    control.attach(reinterpret_cast<CKVActiveXComponent*>(lParam));
    // The static_cast comes first, so that the number holds the address of the FullScreenClient
    // base, as which the pointer is then read.
    lParam = reinterpret_cast<LPARAM>(static_cast<FullScreenClient*>(&control));
  } else if (FullScreenWindow::attached() == &control && !control.alive()) {
    // A control destroyed in full screen: the window no longer reaches it.
    FullScreenWindow::handle(hwnd, kFullScreenDetachMessage, 0, 0);
  }
  return FullScreenWindow::handle(hwnd, message, wParam, lParam);
}

// The outcome goes to plError and the HRESULT stays S_OK. A bad mode is reported first. A missing
// widget or control window gives the same number as being in full screen already, and so does a
// window of this class found anywhere on the desktop, even from another process.
HRESULT CKVActiveXComponent::FullScreenOn(SHORT sMode, LONG bSync, SHORT iWidth, SHORT iHeight, SHORT iFreq,
                                          LONG* plError) {
  LONG result = KVERR_NOERROR;
  if (sMode != KV_FSM_WINDOW && sMode != KV_FSM_SCREEN) {
    result = KVERR_INVALIDPARAMS;
  } else if (widget == nullptr || widget->GetFullScreenState() != 0 || controlWindow == 0 ||
             FindWindowA(FullScreenWindow::kClassName, nullptr) != 0) {
    result = KVERR_ALREADYINFULLSCREEN;
  } else {
    result = enterFullScreen(sMode, bSync, iWidth, iHeight, iFreq);
  }
  if (plError != nullptr) *plError = result;
  return S_OK;
}

// Quiets the display, creates the window, lets the widget switch, and then either rolls everything
// back or lays out and resumes the picture in the new window. wasRunning remembers which of the
// two ways to resume applies.
LONG CKVActiveXComponent::enterFullScreen(int mode, LONG flip, int width, int height, int refreshRate) {
  CVSource* part = activeVideoPart();
  const bool overlay = isOverlayMode(widget->GetVideoMode());
  // Tells whether a still picture must be carried across the switch: for the screen mode it is
  // true, for the window mode only with flip set on an overlay. Window mode with flip 0 therefore
  // copies nothing.
  const bool copyPicture = mode == KV_FSM_SCREEN || (flip != 0 && overlay);
  bool wasRunning = false;
  if (widget->isRunning()) {
    // The widget is stopped before its source is paused; restartDisplay brings them back in the
    // opposite order.
    widget->stop();
    if (part != nullptr) part->pause();
    wasRunning = true;
  } else if (part != nullptr && widget->GetVideoMode() != KV_VM_GDI) {
    // No thread draws here, so the still picture is kept in the source's buffer and written back
    // after the switch.
    if (overlay) widget->setPolling(false);
    if (copyPicture) widget->ReadPicture(part->getPictureBuffer());
  }

  // The widget has not been switched yet, so it is enough to resume what was stopped above.
  if (!IsWindow(createFullScreenWindow())) {
    if (wasRunning)
      restartDisplay();
    else if (part != nullptr && overlay)
      widget->setPolling(true);
    return KVERR_NOERROR;
  }

  // Noted before the switch, since the widget may end up in another video mode.
  const int formerMode = widget->GetVideoMode();
  widget->SetColorKey(0);
  int state = 0;
  if (mode == KV_FSM_SCREEN) {
    reconfiguring = true;
    // The defaults apply only when both sides are 0; 1024 by 0 is passed on as it stands.
    if (width == 0 && height == 0) {
      width = kDefaultScreenWidth;
      height = kDefaultScreenHeight;
    }
    state = widget->FullScreenOn(fullScreenWindow, KV_FSM_SCREEN, flip, width, height, refreshRate);
  } else {
    state = widget->FullScreenOn(fullScreenWindow, KV_FSM_WINDOW, flip, 0, 0, 0);
  }
  videoMode = widget->GetVideoMode();

  // The widget answers with the state it reached, so anything but the requested mode is a refusal.
  if (state != mode) {
    // Read before the calls below use the widget again, so that the number returned is that of the
    // refused switch.
    const LONG refused = widget->lastErrorNumber();
    widget->SetColorKey(colourKeyOf(translatedBackColor()));
    widget->SetWindow(controlWindow);
    // The refused attempt can still have changed the video mode; the host is told and the
    // dependent settings follow.
    if (videoMode != formerMode) {
      settingChanged(kDispidVideoMode);
      followFamily(formerMode);
    }
    ShowWindow(fullScreenWindow, SW_HIDE);
    DestroyWindow(fullScreenWindow);
    if (wasRunning) {
      widget->fillBackground();
      restartDisplay();
    } else if (part != nullptr) {
      if (videoMode != KV_VM_GDI) widget->WritePicture(part->getPictureBuffer());
      widget->relayout();
      if (isOverlayMode(videoMode)) widget->setPolling(true);
    } else {
      widget->PaintBitmap(backgroundBitmap.handle, backgroundBitmap.width, backgroundBitmap.height);
    }
    reconfiguring = false;
    return refused;
  }

  refreshDecoderOutput();
  // FullScreenOff puts this zoom back, so it must be saved before best fit replaces it.
  savedZoom = videoZoom;
  videoZoom = KV_VZ_BESTFITS;
  layoutFullScreen();
  widget->SetDestRect(fullScreenRect.left, fullScreenRect.top, fullScreenRect.right, fullScreenRect.bottom);
  // The screen size is read after the switch, so it is that of the mode now in force.
  MoveWindow(fullScreenWindow, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), FALSE);
  ShowWindow(fullScreenWindow, SW_SHOW);
  UpdateWindow(fullScreenWindow);

  if (wasRunning) {
    if (isOverlayMode(videoMode)) widget->reshowOverlay();
    restartDisplay();
  } else if (part != nullptr) {
    if (videoMode != KV_VM_GDI && copyPicture) widget->WritePicture(part->getPictureBuffer());
    widget->relayout();
  } else {
    widget->PaintBitmap(backgroundBitmap.handle, backgroundBitmap.width, backgroundBitmap.height);
  }

  // Sent only when the picture is in place. SendMessageA returns after the window procedure has
  // run, so the client is attached before the text windows move.
  SendMessageA(fullScreenWindow, kFullScreenAttachMessage, 0, reinterpret_cast<LPARAM>(this));
  reconfiguring = false;
  moveTextWindows(fullScreenWindow);
  return KVERR_NOERROR;
}

// Empty slots in the list are skipped.
void CKVActiveXComponent::moveTextWindows(HWND parent) {
  for (int32_t index = 0; index < textWindows.size(); ++index)
    if (OsdWindow* text = textWindows.at(index)) text->setParent(parent);
}

// The short way out: the picture, the zoom and the widget's window are not restored. The text
// windows move to the given window first, because destroying a window also destroys its children.
void CKVActiveXComponent::dropFullScreen(HWND hwnd) {
  if (widget == nullptr || widget->GetFullScreenState() == 0) return;
  SendMessageA(fullScreenWindow, kFullScreenDetachMessage, 0, reinterpret_cast<LPARAM>(this));
  moveTextWindows(hwnd);
  widget->FullScreenOff();
  DestroyWindow(fullScreenWindow);
  fullScreenWindow = 0;
}

// Undoes enterFullScreen in order: stop or save the picture, detach the client, leave the mode,
// restore zoom and layout, and resume.
HRESULT CKVActiveXComponent::FullScreenOff(LONG* plError) {
  LONG result = KVERR_NOERROR;
  // Kept in a variable because it is needed again after the widget has left full screen, to decide
  // whether a picture was saved.
  const int state = widget != nullptr ? widget->GetFullScreenState() : 0;
  if (state == 0) {
    result = KVERR_NOTINFULLSCREEN;
  } else {
    reconfiguring = true;
    CVSource* part = activeVideoPart();
    bool wasRunning = false;
    if (widget->isRunning()) {
      widget->stop();
      if (part != nullptr) part->pause();
      wasRunning = true;
    } else if (part != nullptr && widget->GetVideoMode() != KV_VM_GDI && state == KV_FSM_SCREEN) {
      widget->ReadPicture(part->getPictureBuffer());
    }
    SendMessageA(fullScreenWindow, kFullScreenDetachMessage, 0, reinterpret_cast<LPARAM>(this));
    if (part != nullptr && isOverlayMode(videoMode)) widget->HideOverlay();
    widget->SetColorKey(colourKeyOf(translatedBackColor()));
    widget->FullScreenOff();
    widget->SetWindow(controlWindow);

    // The zoom must be back before layoutWindow runs, and the layout done before displayRect is
    // handed to the widget.
    videoZoom = savedZoom;
    layoutWindow();
    widget->SetDestRect(displayRect.left, displayRect.top, displayRect.right, displayRect.bottom);
    moveTextWindows(controlWindow);
    ShowWindow(fullScreenWindow, SW_HIDE);
    DestroyWindow(fullScreenWindow);
    videoMode = widget->GetVideoMode();

    // With these two zooms the picture may not cover the whole window, so the background is
    // painted before it.
    const bool fitted = videoZoom == KV_VZ_CENTERED || videoZoom == KV_VZ_BESTFITS;
    if (wasRunning) {
      if (isOverlayMode(videoMode)) widget->reshowOverlay();
      if (fitted) widget->fillBackground();
      restartDisplay();
    } else if (part != nullptr) {
      if (videoMode != KV_VM_GDI && state == KV_FSM_SCREEN) widget->WritePicture(part->getPictureBuffer());
      if (fitted) widget->fillBackground();
      widget->relayout();
      if (isOverlayMode(videoMode)) widget->setPolling(true);
    } else {
      widget->PaintBitmap(backgroundBitmap.handle, backgroundBitmap.width, backgroundBitmap.height);
    }
    reconfiguring = false;
  }
  if (plError != nullptr) *plError = result;
  return S_OK;
}
