// JThreadErrorListener.h - hears the errors that a worker thread's loop catches and decides
// whether the thread goes on.
//
// Thread safety: called on the worker thread; the listener must outlive the thread's run.
#pragma once

class JError;
class JThread;

class JThreadErrorListener {
 public:
  virtual ~JThreadErrorListener() = default;
  // `error` was caught by `thread`'s loop and stays the thread's. False asks the thread to stop.
  virtual bool errorCaught(JThread* thread, const JError* error) = 0;
};
