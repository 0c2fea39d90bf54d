// RPCControlTeardown.h - destroying a control's controller on the control's own thread while its
// link-event thread may be firing into that thread.
//
// An event fired from the controller's queue thread is a call marshalled into the control's
// apartment, which waits until the control's thread retrieves messages. Deleting the controller
// joins that queue thread, so deleting it on the control's thread without retrieving messages
// would wait forever for an event in flight. runRetrievingMessages runs `work` on a helper thread
// and dispatches the calling thread's messages until `work` has finished, then once more what is
// left: a proxy that another thread releases posts the release of the object it stands for to
// this thread, which must run before the object is freed.
//
// Thread safety: call on the control's apartment thread; `work` runs on another thread.
#pragma once

#include <functional>

void runRetrievingMessages(const std::function<void()>& work);
