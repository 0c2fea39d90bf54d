// messages_internal.h - delivering messages on the calling thread, for the user area's files.
#pragma once

#include "platform/user/MessageQueue.h"

namespace kvuser {

// Calls the procedure of `hwnd` when the window belongs to the calling thread's queue; 0 otherwise.
LRESULT callWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Handles every message sent to `queue` (the calling thread's) from other threads.
void handleSentMessages(MessageQueue& queue);

}  // namespace kvuser
