// JEventController.cpp - construction, connecting, subscriptions, local dispatch and the queue.
#include "kvapi/kvevent/JEventController.h"

#include <cstdarg>
#include <cstdio>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/core/TextCase.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Keeps two maps in step: event name and host key to flags, and flag to its subscription. Requests
// go out through the current connection if there is one, while the maps remember every
// subscription, so a later link can send them again. Events from the reader thread and from send
// meet in dispatch, which signals flags, feeds subscriber queues and fills the queue popEvent
// drains. Connecting first tears down the old connection and joins its reader, then installs the
// new client before the thread starts.
constexpr const char* kAllHosts = "all";
constexpr const char* kPong = "pong";
constexpr int32_t kLinkQueueCapacity = 1000;

}  // namespace

JEventController::JEventController(const char* host, int32_t port, int32_t timeout, bool connectNow, JRPCNotify* notify,
                                   uint32_t* traceMask, const char* traceName)
    : JThread("JEventController - host=" + std::string(host) + ", port=" + std::to_string(port)),
      JTraceableObject(traceMask, traceName),
      wakeFlag(false, false),
      eventAvailable(false, false),
      notify(notify) {
  recordPongSubscription();
  // The queue must exist before connect, because a link-up notice from the connection's own thread
  // is posted to it.
  linkQueue = std::make_unique<MyQueue>(this);
  linkQueue->start(0, kLinkQueueCapacity);
  connect(host, port, timeout, connectNow);
}

JEventController::JEventController(JRPCNotify* notify, uint32_t* traceMask, const char* traceName)
    : JThread("JEventController"),
      JTraceableObject(traceMask, traceName),
      wakeFlag(false, false),
      eventAvailable(false, false),
      notify(notify) {
  linkQueue = std::make_unique<MyQueue>(this);
  linkQueue->start(0, kLinkQueueCapacity);
  recordPongSubscription();
}

JEventController::~JEventController() {
  if (traced(0x10000)) trace("Shutting down event controller");
  // The connection goes first: its link-up callback posts to linkQueue, and its reader uses the
  // maps cleared below.
  disconnect();
  linkQueue.reset();
  JAutoLock hold(stateLock);
  if (traced(0x20000)) trace("Clearing client side event map.");
  eventMap.clear();
  // Both maps hold the same flag pointers. Deleting through flagMap, which has each flag once as a
  // key, frees them exactly once.
  for (auto& entry : flagMap) delete entry.first;
  flagMap.clear();
}

void JEventController::recordPongSubscription() {
  JAutoLock hold(stateLock);
  // No caller gets this flag. It keeps "pong" in eventMap, so resubscribe asks for it on every new
  // link like any other event.
  auto* flag = new JFlag(false, false);
  eventMap[kPong][kAllHosts].insert(flag);
  flagMap[flag] = Subscription{kPong, kAllHosts, nullptr};
}

bool JEventController::traced(uint32_t bit) const {
  // The mask is read through its pointer on each call, so a change takes effect at once. A null
  // mask turns tracing off.
  const uint32_t* mask = getTraceMask();
  return mask != nullptr && (*mask & bit) != 0;
}

void JEventController::logLine(int level, int sourceLine, const char* format, ...) const {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Text longer than 2047 characters is cut, and the result is still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log(level, text, __FILE__, sourceLine, "JEventController", this);
}

void JEventController::connect(const char* host, int32_t port, int32_t timeout, bool connectNow) {
  {
    JAutoLock hold(stateLock);
    if (client && client->getHost() == host && client->getPort() == port) return;
  }
  // Not under stateLock: disconnect joins the reader, which takes it to dispatch.
  try {
    disconnect();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  JAutoLock hold(stateLock);
  client = std::make_unique<MyClient>(this, host, port, timeout, connectNow);
  connection = client.get();
  readerConnection = client.get();
  // A link made while constructing the client is recorded here, so the reader's first pass reads a
  // line instead of waiting on wakeFlag.
  if (connectNow && client->isConnected()) {
    {
      JAutoLock link(linkLock);
      linkUp = true;
    }
    postSubscribe(kPong, nullptr);
  }
  if (traced(0x20000)) trace("Starting event contoller thread.");
  // Must be 0 before the thread starts, since run leaves its loop on any other value.
  runState = 0;
  start(0);
}

void JEventController::disconnect() {
  std::unique_ptr<MyClient> old;
  {
    JAutoLock hold(stateLock);
    if (!client) return;
    // Set before the wake-up, so that a reader waiting for a link sees the stop when it tests
    // runState again.
    runState = 1;
    wakeFlag.set();
    // Requests and late link-up work of this connection end here.
    connection = nullptr;
    // Link-up notices still queued carry the old number and are dropped by resubscribe.
    ++generation;
    // Taking the client out under the lock makes a second disconnect return early.
    old = std::move(client);
  }
  // The reader takes stateLock to dispatch a line; it is joined without holding it.
  old->shutdown();
  // Closing the socket ends a read in progress; otherwise join could wait until the silence limit
  // runs out.
  if (JSocket* socket = old->getSocket()) socket->close();
  if (traced(0x20000)) trace("Waiting for event controller thread to exit.");
  join();
  readerConnection = nullptr;
  old.reset();
  JAutoLock link(linkLock);
  linkUp = false;
}

void JEventController::postQuietly(const char* function, const JVariant* chain) {
  if (!connection) return;
  try {
    connection->post(function, chain);
  } catch (JError* error) {
    // Errors are thrown as heap pointers, so the one swallowed here must be deleted. Other kinds
    // go on to the caller.
    if (!dynamic_cast<JRPCConnectionLostError*>(error)) throw;
    delete error;
  }
}

void JEventController::postSubscribe(const std::string& eventName, const std::string* hostName) {
  JVariant name = JVariant::fromString("eventName", eventName);
  if (!hostName) {
    postQuietly("subscribe", &name);
    return;
  }
  // The host argument is chained to the name, so both locals must live until the post returns.
  JVariant host = JVariant::fromString("hostName", *hostName, &name);
  postQuietly("subscribe", &host);
}

JFlag* JEventController::subscribe(const char* eventName, const char* hostName, MessageQueue* queue) {
  JAutoLock hold(stateLock);
  const bool hostGiven = hostName != nullptr && hostName[0] != '\0';
  // The key is lower case, so "Cam1" and "cam1" share one entry, while the first request carries
  // the caller's spelling.
  const std::string hostKey = hostGiven ? toLowerString(hostName) : kAllHosts;
  auto* flag = new JFlag(false, false);
  if (traced(0x40000))
    trace("Subscribing to event '%s' from host '%s' (flag ref=%p).", eventName, hostKey.c_str(),
          static_cast<void*>(flag));
  auto event = eventMap.find(eventName);
  // Only the first subscription of a name and host pair sends a request. A second one for the same
  // pair just adds a flag to the set.
  const bool first = event == eventMap.end() || event->second.find(hostKey) == event->second.end();
  if (connection && first) {
    const std::string host = hostGiven ? hostName : "";
    postSubscribe(eventName, hostGiven ? &host : nullptr);
  }
  eventMap[eventName][hostKey].insert(flag);
  flagMap[flag] = Subscription{eventName, hostKey, queue};
  return flag;
}

void JEventController::unsubscribe(JFlag* flag) {
  JAutoLock hold(stateLock);
  auto entry = flagMap.find(flag);
  if (entry == flagMap.end()) {
    logLine(9, __LINE__, "%s: Unsubscribe to not previously subscribed event (ref flag=%p).",
            JTraceableObject::getName().c_str(), static_cast<void*>(flag));
    return;
  }
  // This refers into the flagMap entry, so the entry is erased only after the last use of its
  // strings.
  const Subscription& subscription = entry->second;
  if (traced(0x40000))
    trace("Unsubscribing to event '%s' from host '%s' (ref flag=%p).", subscription.eventName.c_str(),
          subscription.hostKey.c_str(), static_cast<void*>(flag));
  auto& hosts = eventMap[subscription.eventName];
  auto& flags = hosts[subscription.hostKey];
  flags.erase(flag);
  // The server is told only when the last flag of the pair goes. Empty map levels are removed too,
  // so the next subscribe counts as the first again.
  if (flags.empty()) {
    JVariant name = JVariant::fromString("eventName", subscription.eventName);
    JVariant host = JVariant::fromString("hostName", subscription.hostKey, &name);
    postQuietly("unsubscribe", &host);
    hosts.erase(subscription.hostKey);
    if (hosts.empty()) eventMap.erase(subscription.eventName);
  }
  flagMap.erase(entry);
  delete flag;
}

void JEventController::send(const char* eventName, const char* eventData) {
  JAutoLock hold(stateLock);
  if (traced(0x40000)) trace("Sending event '%s' with data '%s'.", eventName, eventData ? eventData : "(null)");
  // Local delivery comes first and needs no connection. dispatch takes stateLock again, so the
  // lock has to be recursive.
  dispatch(eventName, eventData ? eventData : "");
  JVariant name = JVariant::fromString("eventName", eventName);
  if (!eventData) {
    postQuietly("send", &name);
    return;
  }
  JVariant data = JVariant::fromString("eventData", eventData, &name);
  postQuietly("send", &data);
}

void JEventController::dispatch(const std::string& name, const std::string& data) {
  JAutoLock hold(stateLock);
  auto event = eventMap.find(name);
  if (event == eventMap.end()) return;
  bool matched = false;
  for (auto& [hostKey, flags] : event->second) {
    for (JFlag* flag : flags) {
      if (traced(0x80000))
        trace("Event received: event '%s' data '%s' for flag %p", name.c_str(), data.c_str(), static_cast<void*>(flag));
      matched = true;
      if (MessageQueue* queue = flagMap.at(flag).queue) {
        // A failed post costs this subscriber the message only; its flag is still set and the
        // remaining subscribers are served.
        try {
          queue->post(JEventMessage(name, data));
        } catch (JError* error) {
          logCatch(error, __FILE__, __LINE__);
          logLine(11, __LINE__, "%s: couldn't post a message because the queue is full.",
                  JTraceableObject::getName().c_str());
        }
      }
      flag->set();
    }
  }
  if (!matched) return;
  // When full, the newest event is dropped and the older ones stay. With a limit of 100, an event
  // finding 99 entries is added and one finding 100 is not. A limit of 0 or less queues nothing.
  if (static_cast<int32_t>(eventQueue.size()) < queueLimit) {
    eventQueue.emplace_back(name, data);
    eventAvailable.set();
  } else if (traced(0x80000)) {
    trace("Event queue overflow: event '%s' data '%s' queue size is %d.", name.c_str(), data.c_str(), queueLimit);
  }
}

bool JEventController::popEvent(std::string& eventName, std::string& eventData, bool wait) {
  JAutoLock hold(stateLock);
  // Tested again after every wake-up, since another caller may have taken the entry first. A
  // caller that finds an entry straight away gets it even after requestStop.
  while (eventQueue.empty()) {
    if (!wait || stopPopping) return false;
    // The lock is released while waiting, or dispatch could never add an event. It is retaken on
    // both ways out because hold unlocks it at the end.
    stateLock.unlock();
    try {
      eventAvailable.wait();
    } catch (JError* error) {
      stateLock.lock();
      throw;
    }
    stateLock.lock();
    if (stopPopping) {
      // The flag is auto-reset: pass the wake-up on to the next waiter.
      eventAvailable.set();
      return false;
    }
  }
  eventName = eventQueue.front().first;
  eventData = eventQueue.front().second;
  eventQueue.pop_front();
  return true;
}

void JEventController::requestStop() {
  JAutoLock hold(stateLock);
  stopPopping = 1;
  // Wakes one waiter, which sets the flag again for the next, so a single set releases them all in
  // turn.
  eventAvailable.set();
}

void JEventController::setQueueLimit(int32_t limit) {
  JAutoLock hold(stateLock);
  queueLimit = limit;
}

bool JEventController::isLinkUp() {
  JAutoLock hold(linkLock);
  return linkUp;
}
