// JKVMonitorManagerCtrl.cpp - the version-1 control's life cycle, properties, connecting, window
// messages, connect workers and keep-alive hooks.
#include "kvactivexctrl/kvmonitorcontroller/JKVMonitorManagerCtrl.h"

#include "common/AutoSizedControl.h"
#include "common/KVErrorCodes.h"
#include "kvactivexctrl/kvmonitorcontroller/MonitorRequestText.h"
#include "kvactivexctrl/kvmonitorcontroller/MonitorSocketError.h"
#include "kvactivexctrl/kvmonitorcontroller/MosaicPicture.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"

namespace {

// Keeps one monitor connection for the control and reports its changes as events. Connect creates
// a worker; a blocking one finishes within the call, while a background one posts a message that
// onConnectResult checks and turns into status 2 or back into 0. controlLock guards the shared
// state: status, the current client, the worker list and the properties. The client belongs to a
// worker in that list, so client must be cleared or replaced before pruneConnectThreads may delete
// its worker.
constexpr const char* kFile = "kvactivexctrl\\kvmonitorcontroller\\JKVMonitorManagerCtrl.cpp";
// With the terminating zero this just fills the worker's 256-byte host buffer; Connect rejects
// longer names, which would otherwise be cut short.
constexpr size_t kLongestHost = 255;
constexpr LONG kNaturalSizePixels = 25;

uint32_t lastSocketError() { return static_cast<uint32_t>(WSAGetLastError()) | kSocketErrorMark; }

}  // namespace

std::span<const kvcom::PropertyMapEntry> JKVMonitorManagerCtrl::GetPropertyMap() {
  static constexpr kvcom::PropertyMapEntry map[] = {kvcom::extentWidthProperty<JKVMonitorManagerCtrl>(),
                                                    kvcom::extentHeightProperty<JKVMonitorManagerCtrl>()};
  return map;
}

int32_t JKVMonitorManagerCtrl::mapSocketError(uint32_t code) { return mapMonitorSocketError(code); }

JKVMonitorManagerCtrl::JKVMonitorManagerCtrl() {
  makeAutoSizedControl(*this, kNaturalSizePixels);
  server = SysAllocStringLen(u"", 0);
  try {
    initWinsock();
    // Set only after a successful start, so the destructor does not undo a start that never
    // happened. A failure leaves the control usable and is kept in lastError.
    winsockStarted = true;
  } catch (JError* error) {
    logCatch(error, kFile, __LINE__);
    lastError = mapSocketError(lastSocketError());
  }
  JInvisibleWindow::create(kvcom::thisLibraryModule != nullptr ? kvcom::thisLibraryModule->GetModuleInstance() : 0);
  logDebugf("Mosaic.dll v. 1.1.0.0\n");
}

JKVMonitorManagerCtrl::~JKVMonitorManagerCtrl() {
  JInvisibleWindow::destroy();
  Disconnect();
  {
    JAutoLock hold(controlLock);
    // The forced pass also deletes workers that are still connecting, and each deletion waits for
    // its thread, so destruction can take as long as a pending connect.
    pruneConnectThreads(true);
  }
  SysFreeString(server);
  if (winsockStarted) cleanupWinsock();
}

HRESULT JKVMonitorManagerCtrl::FinalConstruct() {
  adviseSelf();
  return S_OK;
}

void JKVMonitorManagerCtrl::FinalRelease() { unadviseSelf(); }

HRESULT JKVMonitorManagerCtrl::OnDraw(ATL_DRAWINFO& di) {
  const RECTL& bounds = *di.prcBounds;
  drawMosaicPicture(di.hdcDraw, bounds.left, bounds.top, bounds.right, bounds.bottom);
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::get_Server(BSTR* pVal) {
  JAutoLock hold(controlLock);
  *pVal = SysAllocStringLen(server, SysStringLen(server));
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::put_Server(BSTR newVal) {
  JAutoLock hold(controlLock);
  // A null BSTR counts as empty: SysStringLen gives 0 for it, and the literal only supplies a
  // valid pointer.
  SysReAllocStringLen(&server, newVal != nullptr ? newVal : u"", SysStringLen(newVal));
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::get_Port(LONG* pVal) {
  JAutoLock hold(controlLock);
  *pVal = port;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::put_Port(LONG newVal) {
  JAutoLock hold(controlLock);
  // Values below 1 are ignored and still return S_OK, so the old port stays and a caller cannot
  // bring back the -1 that Connect rejects.
  if (newVal >= 1) port = newVal;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::get_TimeOut(LONG* pVal) {
  JAutoLock hold(controlLock);
  *pVal = timeOut;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::put_TimeOut(LONG newVal) {
  JAutoLock hold(controlLock);
  timeOut = newVal < kMinimumTimeOutMs ? kMinimumTimeOutMs : newVal;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::get_Blocking(LONG* pVal) {
  JAutoLock hold(controlLock);
  *pVal = blocking;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::put_Blocking(LONG newVal) {
  JAutoLock hold(controlLock);
  // Any nonzero value is stored as 1, so a VARIANT_TRUE of -1 reads back as 1.
  blocking = newVal != 0 ? 1 : 0;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::get_Status(LONG* pVal) {
  JAutoLock hold(controlLock);
  *pVal = status;
  return S_OK;
}

HRESULT JKVMonitorManagerCtrl::Connect(SHORT* pResult) {
  JAutoLock hold(controlLock);
  const std::string host = narrowText(server);
  if (status == 1 || status == 2) {
    // Already connecting or connected: nothing changes.
  } else if (port == -1 || host.size() > kLongestHost) {
    lastError = KVERR_INVALIDPARAMS;
  } else {
    status = 1;
    if (blocking != 0) {
      client = nullptr;
      auto* worker = new JConnectThread(nullptr, host.c_str(), port, timeOut);
      if (const int32_t code = worker->doConnect(); code != 0) {
        delete worker;
        status = 0;
        lastError = code;
      } else {
        // Writing at index size() appends, and from here the list owns the worker. On failure
        // above it was never listed, so it is deleted directly.
        connectWorkers.at(connectWorkers.size()) = worker;
        status = 2;
        client = worker->getClient();
        cardsCount = *client->cardsCountAddress();
        startKeepAlive();
        requestCount = 0;
      }
    } else {
      try {
        startBackgroundConnect(host);
      } catch (JError* error) {
        // No thread could be started: the worker never ran and goes at once.
        logCatch(error, kFile, __LINE__);
        // Cleared before the prune, which spares the worker of the current client and would
        // otherwise keep the one that never started.
        client = nullptr;
        status = 0;
        lastError = KVERR_UNKNOWNERROR;
        pruneConnectThreads(false);
      }
    }
  }
  *pResult = static_cast<SHORT>(status);
  return S_OK;
}

void JKVMonitorManagerCtrl::startKeepAlive() {
  try {
    keepAlive = new JTimerThread(this);
  } catch (JError* error) {
    // The link still works; only its loss goes unnoticed until a request fails.
    logCatch(error, kFile, __LINE__);
    keepAlive = nullptr;
  }
}

void JKVMonitorManagerCtrl::startBackgroundConnect(const std::string& host) {
  auto* worker = new JConnectThread(this, host.c_str(), port, timeOut);
  // Listed before it starts, so that if the start raises, the prune in Connect can find and delete
  // it.
  connectWorkers.at(connectWorkers.size()) = worker;
  client = worker->getClient();
  worker->startConnecting();
}

HRESULT JKVMonitorManagerCtrl::Disconnect() {
  logDebugf("av lock\n");
  JAutoLock hold(controlLock);
  logDebugf("ap lock\n");
  if (status == 1 || status == 2) {
    delete keepAlive;
    keepAlive = nullptr;
    client = nullptr;
    status = 0;
    cardsCount = -1;
    // A worker still connecting is not waited for here: it is marked abandoned and stays listed
    // until a later prune finds it finished.
    pruneConnectThreads(false);
  }
  requestCount = 0;
  return S_OK;
}

BOOL JKVMonitorManagerCtrl::messageHook(UINT message, WPARAM wParam, LPARAM lParam) {
  return onConnectResult(message, wParam, lParam);
}

BOOL JKVMonitorManagerCtrl::onConnectResult(UINT message, WPARAM, LPARAM lParam) {
  if (message != kConnectSucceededMessage && message != kConnectFailedMessage && message != kLinkLostMessage)
    return FALSE;
  enum class Fire { Nothing, Connect, TimedOut } fire = Fire::Nothing;
  LONG timedOutStatus = 0;
  // Locked by hand so that the lock can be released before the events fire; a handler may then
  // call back into the control without this method holding the lock.
  controlLock.lock();
  if (message == kLinkLostMessage) {
    if (status == 2) {
      tearDownLink();
      fire = Fire::TimedOut;
      timedOutStatus = 2;
    }
  } else {
    // The address may belong to a deleted worker, so it is only compared with the list until
    // isConnectWorker has found it.
    auto* const worker = reinterpret_cast<JConnectThread*>(lParam);
    // The worker may be deleted by the prune below: everything needed of it is read first.
    const bool current = isConnectWorker(worker) && worker->hasOutcome() && worker->abandonCount == 0 && status == 1 &&
                         client == worker->getClient();
    const int32_t outcome = current ? worker->getOutcome() : 0;
    if (current && outcome == 0) {
      cardsCount = *client->cardsCountAddress();
      logDebugf("CardsCount:%d\n", cardsCount);
      status = 2;
      requestCount = 0;
      pruneConnectThreads(false);
      startKeepAlive();
      fire = Fire::Connect;
    } else if (current) {
      delete keepAlive;
      keepAlive = nullptr;
      client = nullptr;
      pruneConnectThreads(false);
      lastError = outcome;
      // Taken before status is reset, so a failed connect reports 1 in the event, where a lost
      // link reports 2.
      timedOutStatus = status;
      status = 0;
      requestCount = 0;
      cardsCount = -1;
      fire = Fire::TimedOut;
    } else {
      pruneConnectThreads(false);
    }
  }
  controlLock.unlock();
  if (fire == Fire::Connect) Fire_Connect();
  if (fire == Fire::TimedOut) Fire_TimedOut(timedOutStatus);
  return TRUE;
}

void JKVMonitorManagerCtrl::tearDownLink() {
  delete keepAlive;
  keepAlive = nullptr;
  client = nullptr;
  pruneConnectThreads(false);
  status = 0;
  requestCount = 0;
  cardsCount = -1;
}

bool JKVMonitorManagerCtrl::isConnectWorker(const JConnectThread* worker) {
  for (int32_t i = 0; i < connectWorkers.size(); ++i)
    if (connectWorkers.at(i) == worker) return true;
  return false;
}

// Removes workers that are no longer needed; the caller holds controlLock. With A current, B
// finished and C still connecting, A stays, B is deleted and C gets abandonCount 1. After a
// removal i stays put, because the next worker has moved into that place. With force, the current
// worker goes too.
void JKVMonitorManagerCtrl::pruneConnectThreads(bool force) {
  int32_t i = 0;
  while (i < connectWorkers.size()) {
    JConnectThread* const worker = connectWorkers.at(i);
    try {
      if (!force && worker->getClient() == client) {
        ++i;
        continue;
      }
      if (force || !worker->wasStarted() || worker->isFinished()) {
        connectWorkers.removeAt(i);
        delete worker;
        continue;
      }
      ++worker->abandonCount;
    } catch (JError* error) {
      logCatch(error, kFile, __LINE__);
    }
    ++i;
  }
}

// The keep-alive is deleted while controlLock is held, so its thread must not block on that lock,
// or a deletion that waits for the thread would never end.
bool JKVMonitorManagerCtrl::tryLockControl() { return controlLock.tryLock(); }

void JKVMonitorManagerCtrl::unlockControl() { controlLock.unlock(); }

int32_t JKVMonitorManagerCtrl::requestsMade() { return requestCount; }

void JKVMonitorManagerCtrl::pingServer() {
  if (client != nullptr) client->ping(timeOut);
}

void JKVMonitorManagerCtrl::keepAliveFailed() {
  // Winsock keeps its last error per thread, so it is read here, on the thread whose ping failed,
  // before the message is posted.
  lastError = mapSocketError(lastSocketError());
  // The link is torn down later by the message handler, because tearDownLink deletes the
  // keep-alive object that is making this call.
  JInvisibleWindow::postMessage(kLinkLostMessage, 0, 0);
}
