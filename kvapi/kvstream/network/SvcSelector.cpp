// SvcSelector.cpp - the process-wide selector counter.
#include "kvapi/kvstream/network/SvcSelector.h"

#include <mutex>

#include "kvapi/kvstream/network/NetLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jatm/JSVCSocket.h"

namespace {

// Draws ATM selectors from one shared counter and binds sockets to them. A number is taken and
// bound under the same lock, and one that fails to bind is passed over for the next.
constexpr uint32_t kFirstSelector = 11;
constexpr uint32_t kWrapValue = 255;
constexpr int kAttempts = 244;

std::mutex& selectorLock() {
  static std::mutex lock;
  return lock;
}

uint32_t counter = kFirstSelector;  // guarded by selectorLock

uint8_t takeLocked() {
  uint32_t selector = counter++;
  if (selector == kWrapValue) {
    // The 255 just drawn is handed out as 11, so the counter continues at 12.
    counter = kFirstSelector + 1;
    selector = kFirstSelector;
  }
  return static_cast<uint8_t>(selector);
}

}  // namespace

uint8_t takeSvcSelector() {
  std::lock_guard hold(selectorLock());
  return takeLocked();
}

uint8_t bindNextSvcSelector(JSVCSocket& socket, const JTraceableObject* tracer, uint32_t traceBit) {
  // 244 tries cover 11 to 254 once each, unless other callers draw numbers in between.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::lock_guard hold(selectorLock());
    const uint8_t selector = takeLocked();
    if (tracer != nullptr && netTraceOn(*tracer, traceBit))
      tracer->trace("Checking selector availability: %d.", selector);
    try {
      socket.bindSelector(selector, 0);
      return selector;
    } catch (JError* error) {
      // logCatch also deletes the error, so the loop can simply go on.
      logCatch(error, __FILE__, __LINE__);
    }
  }
  throw new JTextError("Couldn't listen", __FILE__, __LINE__);
}
