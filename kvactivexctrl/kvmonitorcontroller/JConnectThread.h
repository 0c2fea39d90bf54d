// JConnectThread.h - one connect of the version-1 monitor manager control: a worker that holds
// the connection (its embedded client) and reports the outcome to the control's hidden window.
//
// A background connect runs on the worker's thread and posts WM_USER+1 (0, the worker) on
// success or WM_USER+2 (the error code, the worker) on failure, no sooner than 100 ms after it
// started; a blocking connect runs doConnect in the caller's thread and posts nothing. The
// worker never touches the control: the control decides from abandonCount, its status and its
// current client whether a message still counts. The outcome is also kept in the worker, ready
// before the message is posted, so that the control acts on a worker's own outcome only: a late
// message of a deleted worker whose address a new worker took is recognised as not yet ready.
//
// Thread safety: the control creates, inspects and deletes the worker on its own thread; the
// worker's thread only connects its client and posts. The client belongs to the worker's thread
// until the outcome is posted (or doConnect returns), then to the control.
#pragma once

#include <atomic>
#include <cstdint>

#include "kvactivexctrl/kvmonitorcontroller/MonitorController.h"
#include "kvactivexctrl/pictor/JInvisibleWindow.h"
#include "kvapi/kvutils/jthread/JThread.h"

inline constexpr UINT kConnectSucceededMessage = WM_USER + 1;
inline constexpr UINT kConnectFailedMessage = WM_USER + 2;
inline constexpr UINT kLinkLostMessage = WM_USER + 3;

class JConnectThread : public JThread {
 public:
  // `window` is null for a blocking connect. REQUIRES: `host` has at most 255 characters.
  JConnectThread(JInvisibleWindow* window, const char* host, int port, int timeoutMs);
  // Waits for a thread still connecting, then closes the client.
  ~JConnectThread() override;

  // Connects the client and posts the outcome to the window.
  void run() override;
  // Starts the thread at normal priority. Raises JSysError "CreateThread" (the worker then never ran).
  void startConnecting();
  // Connects the client; 0 on success, else the error's code through the socket error table.
  // Failures are logged ("Exception CATCH") and deleted.
  int32_t doConnect();

  MonitorController* getClient() { return &client; }
  bool wasStarted() const { return started; }
  // True once the background connect has ended and its outcome is kept.
  bool hasOutcome() const { return outcomeReady.load(std::memory_order_acquire); }
  // 0 or the error code. REQUIRES: hasOutcome().
  int32_t getOutcome() const { return outcome; }

  int abandonCount = 0;  // not 0 once the control has given up on this worker

 private:
  JInvisibleWindow* window;
  MonitorController client;
  int timeoutMs;
  int port;
  char host[256];
  bool started = false;
  int32_t outcome = 0;
  std::atomic<bool> outcomeReady{false};
};
