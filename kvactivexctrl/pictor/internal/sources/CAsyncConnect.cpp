// CAsyncConnect.cpp - the background connect thread of a source part.
#include "kvactivexctrl/pictor/internal/sources/CAsyncConnect.h"

#include "kvactivexctrl/pictor/internal/sources/CSource.h"
#include "platform/user/messages.h"

// Runs a part's connect on its own thread and posts the outcome to the part's target window; the
// destructor waits for the connect to finish.
CAsyncConnect::CAsyncConnect(CSource* part) : part(part) { start(); }

CAsyncConnect::~CAsyncConnect() { join(); }

void CAsyncConnect::run() {
  const int result = part->connect();
  const HWND window = part->getTargetWindow();
  const LPARAM id = part->getAsyncSourceId();
  const SHORT partType = part->getAsyncPartType();
  if (result == 0) {
    PostMessageW(window, WM_USER + 6, static_cast<WPARAM>(static_cast<intptr_t>(partType)), id);
    return;
  }
  // A failure is posted only while the connect is still pending and the part is not connected.
  if (!part->isConnectPending() || part->isConnected()) return;
  const UINT message = partType == 1 ? WM_USER + 4 : partType == 2 ? WM_USER + 5 : WM_USER + 3;
  PostMessageW(window, message, static_cast<WPARAM>(static_cast<intptr_t>(result)), id);
}
