// RPCControlTeardown.cpp - work on a helper thread, the caller's messages dispatched meanwhile.
#include "common/RPCControlTeardown.h"

#include <atomic>
#include <thread>

#include "platform/user/messages.h"

void runRetrievingMessages(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread helper([&] {
    work();
    done = true;
  });
  constexpr DWORD kPollMs = 10;
  MSG msg;
  while (!done) {
    while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
  }
  helper.join();
  // What the ended work posted last: the releases of the proxies its threads held.
  while (PeekMessageW(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
