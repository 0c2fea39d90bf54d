// JConnectThread.cpp - the version-1 control's connect worker.
#include "kvactivexctrl/kvmonitorcontroller/JConnectThread.h"

#include <cstdio>

#include "kvactivexctrl/kvmonitorcontroller/MonitorSocketError.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Connects one client and turns a failure into an error code, either on its own thread or directly
// in the caller's. On the thread, run stores the code, marks it ready and only then posts a
// message carrying the worker's address.
constexpr const char* kFile = "kvactivexctrl\\kvmonitorcontroller\\JConnectThread.cpp";
constexpr uint64_t kShortestFailureUs = 100000;
constexpr uint64_t kFailureDelayMs = 100;

}  // namespace

JConnectThread::JConnectThread(JInvisibleWindow* window, const char* host, int port, int timeoutMs)
    : window(window), timeoutMs(timeoutMs), port(port) {
  std::snprintf(this->host, sizeof this->host, "%s", host != nullptr ? host : "");
}

JConnectThread::~JConnectThread() {
  try {
    // The thread may still be using the client, so it has to end before the close below. An
    // exception leaving a destructor would end the process, hence the catch.
    join();
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
  }
  client.close();
}

void JConnectThread::startConnecting() {
  start(0);
  started = true;
}

int32_t JConnectThread::doConnect() {
  try {
    client.connect(host, port, timeoutMs);
    return 0;
  } catch (JSysError* error) {
    const int32_t code = mapMonitorSocketError(error->code);
    logCatch(error, kFile, __LINE__);
    return code;
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
    return mapMonitorSocketError(static_cast<uint32_t>(WSAGetLastError()) | kSocketErrorMark);
  }
}

void JConnectThread::run() {
  const JTime begin = JTime::preciseNow();
  const int32_t code = doConnect();
  outcome = code;
  // The release store pairs with the acquire in hasOutcome, so a thread that sees true also sees
  // the outcome written before.
  outcomeReady.store(true, std::memory_order_release);
  if (code != 0) {
    // A failure after 30 ms sleeps another 100 ms and is posted at about 130 ms; one after 150 ms
    // is posted at once.
    if (JTime::preciseNow().value - begin.value < kShortestFailureUs)
      JTime::sleep(JTime::fromMilliseconds(kFailureDelayMs));
    window->postMessage(kConnectFailedMessage, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(this));
  } else {
    window->postMessage(kConnectSucceededMessage, 0, reinterpret_cast<LPARAM>(this));
  }
}
