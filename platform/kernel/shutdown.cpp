// shutdown.cpp - the shutdown simulator: recorded requests, configured answers, event delivery.
#include "platform/kernel/shutdown.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/clock_internal.h"
#include "platform/kernel/security.h"
#include "platform/kernel/sysinfo_internal.h"
#include "platform/kernel/sysinfo_test_hooks.h"

namespace kvkernel {
namespace {

// A longer wait is taken in steps, which keeps the condition variable's deadline arithmetic in range.
constexpr int64_t kLongestSleepNs = int64_t{3600} * 1000000000;

using kvtest::ShutdownCall;
using kvtest::ShutdownOutcome;

// What the simulator replies to one kind of request. The defaults refuse with ERROR_ACCESS_DENIED,
// and reset() returns to them. `delayMs` counts only for AcceptAndSignal, `error` only for Refuse.
struct Answer {
  ShutdownOutcome outcome = ShutdownOutcome::Refuse;
  DWORD delayMs = 0;
  DWORD error = ERROR_ACCESS_DENIED;
};

// The console control handlers: process-wide, never reset (their owners keep installed flags).
class ConsoleHandlers {
 public:
  // Duplicates are kept: a handler added twice runs twice per event and takes two removals to
  // disappear.
  void add(PHANDLER_ROUTINE handler) {
    std::lock_guard hold(mutex);
    handlers.push_back(handler);
  }

  bool remove(PHANDLER_ROUTINE handler) {
    std::lock_guard hold(mutex);
    const auto latest = std::find(handlers.rbegin(), handlers.rend(), handler);
    if (latest == handlers.rend()) return false;
    // A reverse iterator's base() is one element further on, so the step to next(latest) makes
    // base() land on the match itself. With {A, B, A}, removing A erases index 2 and leaves {A,
    // B}.
    handlers.erase(std::next(latest).base());
    return true;
  }

  // Runs the handlers, latest first, outside the lock, until one returns TRUE.
  void deliver(DWORD event) {
    // Handlers run from a copy, so one may add or remove handlers without deadlocking on `mutex`.
    // A handler removed meanwhile can therefore still be called by this delivery.
    std::vector<PHANDLER_ROUTINE> copy;
    {
      std::lock_guard hold(mutex);
      copy = handlers;
    }
    for (auto handler = copy.rbegin(); handler != copy.rend(); ++handler)
      if ((*handler)(event) != FALSE) return;
  }

 private:
  std::mutex mutex;
  std::vector<PHANDLER_ROUTINE> handlers;
};

ConsoleHandlers& consoleHandlers() {
  static ConsoleHandlers handlers;
  return handlers;
}

class ShutdownSimulator {
 public:
  // Joins the delivery threads: destroying a std::thread that is still joinable would end the
  // program.
  ~ShutdownSimulator() { reset(); }

  // Decides, records and schedules under one lock, so a reset or a new answer cannot fall between
  // these steps. The missing privilege is checked first and hides the configured error.
  BOOL request(const kvtest::ShutdownRequest& asked) {
    kvtest::ShutdownRequest request = asked;
    std::lock_guard hold(mutex);
    const Answer answer = answers[static_cast<size_t>(request.call)];
    DWORD error = ERROR_SUCCESS;
    if (!privilegeEnabled(SE_SHUTDOWN_NAME))
      error = ERROR_PRIVILEGE_NOT_HELD;
    else if (answer.outcome == ShutdownOutcome::Refuse)
      error = answer.error;
    request.accepted = error == ERROR_SUCCESS;
    // Recorded before the refusal returns, so refused requests show up in recorded() too, with
    // `accepted` false.
    requests.push_back(request);
    if (!request.accepted) {
      SetLastError(error);
      return FALSE;
    }
    // The deadline is fixed here, so a slow thread start does not lengthen the delay.
    if (answer.outcome == ShutdownOutcome::AcceptAndSignal) schedule(waitDeadlineAfterMs(answer.delayMs));
    return TRUE;
  }

  void setAnswer(ShutdownCall call, const Answer& answer) {
    std::lock_guard hold(mutex);
    answers[static_cast<size_t>(call)] = answer;
  }

  std::vector<kvtest::ShutdownRequest> recorded() {
    std::lock_guard hold(mutex);
    return requests;
  }

  // Cancels the deliveries still waiting and forgets the answers and the requests.
  void reset() {
    // The threads are moved out and joined without the lock, because a waiting delivery needs
    // `mutex` to wake and see `cancelled`; joining under it would deadlock. A delivery already
    // past its wait is not stopped: the join lasts until its handlers return.
    std::vector<std::thread> finishing;
    {
      std::lock_guard hold(mutex);
      cancelled = true;
      wake.notify_all();
      finishing.swap(deliveries);
    }
    for (std::thread& delivery : finishing) delivery.join();
    std::lock_guard hold(mutex);
    // Cleared only after the joins. Earlier, a delivery that had not yet woken would miss the
    // cancel and sleep on to its deadline.
    cancelled = false;
    std::fill(std::begin(answers), std::end(answers), Answer{});
    requests.clear();
  }

 private:
  // REQUIRES: mutex held.
  void schedule(int64_t deadline) {
    // The new thread blocks on `mutex` until request() returns. A finished thread stays in
    // `deliveries` until reset() joins it.
    deliveries.emplace_back([this, deadline] {
      {
        std::unique_lock hold(mutex);
        // Both conditions are checked again after each wake, which may be spurious or the end of a
        // partial step: 2.5 hours still to sleep are taken as 1 h, 1 h and 30 min.
        while (!cancelled && waitClockNs() < deadline)
          wake.wait_for(hold, std::chrono::nanoseconds(std::min(realNsUntil(deadline), kLongestSleepNs)));
        // A cancel wins even when the deadline has passed as well.
        if (cancelled) return;
      }
      // `mutex` is free again here, so a handler may itself ask for a shutdown.
      consoleHandlers().deliver(CTRL_SHUTDOWN_EVENT);
    });
  }

  std::mutex mutex;
  std::condition_variable wake;  // a reset cancelled the waiting deliveries
  // Indexed by the ShutdownCall value, which must therefore stay below 2.
  Answer answers[2];
  std::vector<kvtest::ShutdownRequest> requests;
  std::vector<std::thread> deliveries;
  bool cancelled = false;
};

ShutdownSimulator& shutdownSimulator() {
  static ShutdownSimulator simulator;
  return simulator;
}

}  // namespace

void resetShutdownState() { shutdownSimulator().reset(); }

}  // namespace kvkernel

BOOL ExitWindowsEx(UINT flags, DWORD reason) {
  // Values this call has no argument for are passed as 0 or false; request() sets `accepted`
  // itself.
  return kvkernel::shutdownSimulator().request(
      {kvtest::ShutdownCall::ExitWindowsEx, flags, reason, 0, false, false, false});
}

BOOL InitiateSystemShutdownExA(LPSTR machineName, LPSTR, DWORD timeout, BOOL forceAppsClosed, BOOL rebootAfterShutdown,
                               DWORD reason) {
  // Another computer's name fails before the simulator is asked, so such a call is not recorded
  // and its privilege is not checked.
  if (machineName != nullptr && machineName[0] != '\0') {
    SetLastError(ERROR_BAD_NETPATH);
    return FALSE;
  }
  // `timeout` is only recorded; the delay before the event comes from the configured answer.
  return kvkernel::shutdownSimulator().request({kvtest::ShutdownCall::InitiateSystemShutdownEx, 0, reason, timeout,
                                                forceAppsClosed != FALSE, rebootAfterShutdown != FALSE, false});
}

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
  auto& handlers = kvkernel::consoleHandlers();
  if (handler != nullptr && add) {
    handlers.add(handler);
    return TRUE;
  }
  // A null handler falls through to the error whether it was to be added or removed.
  if (handler != nullptr && handlers.remove(handler)) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Affects later requests only; a delivery already scheduled keeps its deadline.
void kvtest::setShutdownOutcome(ShutdownCall call, ShutdownOutcome outcome, DWORD delayMs, DWORD error) {
  kvkernel::shutdownSimulator().setAnswer(call, {outcome, delayMs, error});
}

std::vector<kvtest::ShutdownRequest> kvtest::shutdownRequests() { return kvkernel::shutdownSimulator().recorded(); }
