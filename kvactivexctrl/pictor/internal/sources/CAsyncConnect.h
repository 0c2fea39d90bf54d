// CAsyncConnect.h - the background connect of a source part.
//
// The thread starts on construction and calls the part's connect once. On success it posts
// WM_USER+6 (wParam the part type, lParam the source id) to the part's target window, whatever
// the pending flag says; on failure it posts only while the connect is still pending and the
// part is not connected: WM_USER+4 for an audio part, WM_USER+5 for video, WM_USER+3 otherwise
// (wParam the error number, lParam the id).
//
// Thread safety: the thread touches only its part and PostMessage; the destructor joins it, so
// deleting the object waits for a running connect attempt.
#pragma once

#include "kvapi/kvutils/jthread/JThread.h"

class CSource;

class CAsyncConnect : public JThread {
 public:
  // Starts the thread. Raises JSysError "CreateThread".
  explicit CAsyncConnect(CSource* part);
  ~CAsyncConnect() override;
  CAsyncConnect(const CAsyncConnect&) = delete;
  CAsyncConnect& operator=(const CAsyncConnect&) = delete;

  void run() override;

 private:
  CSource* part;
};
