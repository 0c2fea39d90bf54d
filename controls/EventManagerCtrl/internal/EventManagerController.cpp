// EventManagerController.cpp - the event client's life cycle, the subscriptions, the event
// thread and the link notification queue.
#include "controls/EventManagerCtrl/internal/EventManagerController.h"

#include <cstdio>

#include "controls/EventManagerCtrl/internal/EventNotifier.h"
#include "kvapi/kvevent/JEventController.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "kvapi/kvutils/jthread/JFlag.h"

namespace {

// Runs one event client at a time and carries what it delivers to the two sinks on separate
// threads. connect tears down the previous client, builds a new one with this object as its link
// listener and, given an event sink, starts run, which pops events until the stop flag is set.
// linkUp and linkDown come from the client, set the atomic link state and post a message that
// LinkNotification passes to the link sink. Subscription identifiers lose their meaning at each
// tear-down, since the client owns the flags behind them.
constexpr const char* kNotUseful = "setParams not useful in EventManagerController\n";

}  // namespace

EventManagerController::EventManagerController(EventNotifier* eventSink, JRPCNotifyWithContext* linkSink,
                                               uint32_t context)
    : EventManagerController("localhost", kDefaultPort, kDefaultTimeOut, eventSink, linkSink, context) {}

EventManagerController::EventManagerController(const char* host, int32_t port, int32_t timeOut,
                                               EventNotifier* eventSink, JRPCNotifyWithContext* linkSink,
                                               uint32_t context)
    : JThread(""),
      linkNotification(this),
      linkSink(linkSink),
      eventSink(eventSink),
      context(context),
      host(host ? host : ""),
      port(port),
      timeOut(timeOut) {
  // The link queue's thread reads linkSink through the controller, so it is started only here,
  // after the members are initialised.
  startUp();
}

void EventManagerController::startUp() {
  linkNotification.start(0, kQueueLimit);
  try {
    initWinsock();
    // Set only after success, so that the destructor's clean-up matches a start that took place; a
    // failure is logged and construction goes on.
    winsockStarted = true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

EventManagerController::~EventManagerController() {
  // The client goes first, while Windows Sockets and the link queue that its link changes are
  // posted to still exist.
  disconnect();
  try {
    if (winsockStarted) cleanupWinsock();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  linkNotification.stop(false);
}

int32_t EventManagerController::setParams(const char*) {
  std::fputs(kNotUseful, stderr);
  return -1;
}

int32_t EventManagerController::getParams(char*&) {
  std::fputs(kNotUseful, stderr);
  return -1;
}

int32_t EventManagerController::getLinkState() {
  JAutoLock hold(lock);
  // Asking also updates: a stored connected state whose client reports no link becomes
  // disconnected, while a connecting state stays as long as a client exists.
  if (!eventClient || (linkState == kConnected && !eventClient->isLinkUp())) linkState = kDisconnected;
  return linkState;
}

void EventManagerController::tearDown() {
  if (!eventClient) return;
  if (eventSink) {
    // The flag is set before requestStop, so that the event thread's loop test already sees it
    // when popEvent returns; the other way round the thread could begin another wait and hold up
    // join.
    stopFlag = 1;
    eventClient->requestStop();
    join();
  }
  subscriptions.clear();
  eventClient.reset();
}

int32_t EventManagerController::connect() {
  JAutoLock hold(lock);
  tearDown();
  // Set before the client is built, because the client may report linkUp at once; set afterwards,
  // this could overwrite kConnected.
  linkState = kConnecting;
  try {
    eventClient = std::make_unique<JEventController>(host.c_str(), port, timeOut, blocking, this, &traceMask,
                                                     "EventManagerController");
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    linkState = kDisconnected;
    return -1;
  }
  if (blocking) {
    if (!eventClient->isLinkUp()) {
      linkState = kDisconnected;
      return -1;
    }
    linkState = kConnected;
  }
  if (eventSink) {
    // tearDown leaves the flag at 1, with which run would end at once.
    stopFlag = 0;
    try {
      JThread::start(0);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
  return 0;
}

int32_t EventManagerController::rehash() { return connect(); }

void EventManagerController::disconnect() {
  JAutoLock hold(lock);
  tearDown();
  linkState = kDisconnected;
}

uint32_t EventManagerController::subscribe(const char* eventName) { return subscribeEx(eventName, nullptr); }

uint32_t EventManagerController::subscribeEx(const char* eventName, const char* hostName) {
  JAutoLock hold(lock);
  if (!eventClient) return 0;
  try {
    JFlag* flag = eventClient->subscribe(eventName ? eventName : "", hostName, nullptr);
    subscriptions[flag->handle] = flag;
    return flag->handle;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return 0;
  }
}

int32_t EventManagerController::unsubscribe(uint32_t eventId) {
  JAutoLock hold(lock);
  if (!eventClient) return -1;
  const auto entry = subscriptions.find(eventId);
  if (entry == subscriptions.end()) return 0;
  JFlag* flag = entry->second;
  // Removed before the client is asked, so the identifier is spent even when that call fails: the
  // first try gives -1, a repeat 0.
  subscriptions.erase(entry);
  try {
    eventClient->unsubscribe(flag);
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t EventManagerController::signal(const char* eventName, const char* eventData) {
  JAutoLock hold(lock);
  if (!eventClient) return -1;
  try {
    eventClient->send(eventName ? eventName : "", eventData);
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

void EventManagerController::run() {
  while (!stopFlag) {
    try {
      std::string name;
      std::string data;
      if (eventClient->popEvent(name, data, true)) eventSink->notifyEvent(name.c_str(), data.c_str(), context);
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
  }
}

void EventManagerController::linkUp() {
  linkState = kConnected;
  try {
    linkNotification.post({JRPCEventMsg::kLinkUp, nullptr, nullptr});
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

void EventManagerController::linkDown(JError* error) {
  linkState = kDisconnected;
  // Takes ownership of the error, or makes one when none came, so the link sink gets a non-null
  // error; it is deleted with the last message that holds it.
  std::shared_ptr<JError> reason(error ? error : new JTextError("Unknown error", __FILE__, __LINE__));
  try {
    linkNotification.post({JRPCEventMsg::kLinkDown, nullptr, std::move(reason)});
  } catch (JError* full) {
    logCatch(full, __FILE__, __LINE__);
  }
}

EventManagerController::LinkNotification::LinkNotification(EventManagerController* controller)
    : JThreadedQueue<JRPCEventMsg>("EventManagerController::LinkNotification (JThreadedQueue<JRPCEventMsg>) "),
      controller(controller) {}

// Stops the thread while this class's process still exists; the base destructor would be too late
// for a virtual call.
EventManagerController::LinkNotification::~LinkNotification() { stop(false); }

void EventManagerController::LinkNotification::process(const JRPCEventMsg& message, const JTime&) {
  JRPCNotifyWithContext* sink = controller->linkSink;
  if (!sink) return;
  if (message.kind == JRPCEventMsg::kLinkUp)
    sink->linkUp(message.controller);
  else if (message.kind == JRPCEventMsg::kLinkDown)
    sink->linkDown(message.controller, message.error.get());
}
