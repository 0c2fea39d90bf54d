// JEventControllerLink.cpp - the connection, the reader thread and the link-up work.
#include "kvapi/kvevent/JEventController.h"

#include "kvapi/kvevent/EventLine.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Runs the receiving side of the connection and its recovery after a lost link. The reader thread
// waits on wakeFlag while the link is down, and otherwise reads a line, parses it and dispatches
// the event. A read error marks the link down and is handed to the connection. When a link comes
// up, the connection's callback wakes the reader and queues a notice, and the queue's worker then
// re-sends the subscriptions and tells the owner.
constexpr int32_t kRetryPeriodMs = 10000;
constexpr int32_t kSilenceLimitMs = 20000;
constexpr int32_t kLinkUpCode = 0;

}  // namespace

JEventController::MyClient::MyClient(JEventController* controller, const char* host, int32_t port, int32_t timeout,
                                     bool connectNow)
    : JRPCClient(host, port, timeout, timeout, true, connectNow, kRetryPeriodMs, -1, false, false,
                 controller->getTraceMask(), controller->JTraceableObject::getName().c_str()),
      controller(controller),
      host(host),
      port(port) {
  // Started last, because the callbacks of the running connection use controller, which is set
  // only after the base class is built.
  start(0);
}

// Shut down here, while the overridden callbacks and the members they use still exist.
JEventController::MyClient::~MyClient() { shutdown(); }

std::string JEventController::MyClient::readEventLine() {
  getSocket()->setReadTimeout(kSilenceLimitMs);
  const char* line = readLine();
  // The end of the stream becomes an error, so readLines treats it like a time-out or a socket
  // failure.
  if (!line) throw new JTextError("read null", __FILE__, __LINE__);
  return line;
}

void JEventController::MyClient::linkUp() { controller->connectionUp(); }

void JEventController::MyClient::linkDown(JError* error) { controller->connectionDown(*this, error); }

const JEventController::MyQueue::HandlerRow JEventController::MyQueue::kHandlers[] = {
    {kLinkUpCode, &JEventController::resubscribe}};

JEventController::MyQueue::MyQueue(JEventController* controller)
    : JThreadedQueue<LinkMessage>("JEventController link queue"), controller(controller) {}

JEventController::MyQueue::~MyQueue() { stop(false); }

void JEventController::MyQueue::process(const LinkMessage& message, const JTime&) {
  for (const HandlerRow& row : kHandlers)
    if (row.code == message.code) {
      (controller->*row.handler)(message.generation);
      return;
    }
}

void JEventController::run() {
  MyClient& reader = *readerConnection;
  while (runState == 0) {
    bool up;
    {
      JAutoLock link(linkLock);
      up = linkUp;
    }
    // Both connectionUp and disconnect set wakeFlag, so the loop tests runState and linkUp afresh
    // after each wake-up.
    if (!up) {
      wakeFlag.wait();
      continue;
    }
    readLines(reader);
  }
  runState = 2;
}

void JEventController::readLines(MyClient& reader) {
  std::string line;
  try {
    line = reader.readEventLine();
  } catch (JError* error) {
    // disconnect closes the socket to end this read, so the error is expected and is not reported
    // as a loss.
    if (runState != 0) {
      delete error;
      return;
    }
    bool reported;
    {
      JAutoLock link(linkLock);
      // Testing and clearing under one lock lets only one side report a given loss. The error is
      // then either deleted here or passed on to linkLost.
      reported = !linkUp;
      linkUp = false;
    }
    // A loss that the connection found first (a failed request) has been reported already.
    if (reported)
      delete error;
    else
      reader.linkLost(error);
    return;
  }
  parseNotification(line);
}

void JEventController::parseNotification(const std::string& line) {
  const ParsedEventLine parsed = parseEventLine(line);
  if (parsed.kind == EventLineKind::kNotEvent) {
    logLine(9, __LINE__, "%s: received an event notification that could not be parsed: '%s'",
            JTraceableObject::getName().c_str(), line.c_str());
    return;
  }
  // A pong has done its work by arriving: it ended the read before the silence limit.
  if (parsed.kind == EventLineKind::kIncomplete || parsed.name == "pong") return;
  dispatch(parsed.name, parsed.data);
}

void JEventController::connectionUp() {
  JAutoLock link(linkLock);
  linkUp = true;
  try {
    // Only queued here: resubscribe takes stateLock, which must not be taken under linkLock. A
    // failed post is caught so that the reader is still woken.
    linkQueue->post(LinkMessage{generation, kLinkUpCode});
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  wakeFlag.set();
}

void JEventController::connectionDown(MyClient& lost, JError* error) {
  {
    JAutoLock link(linkLock);
    linkUp = false;
  }
  // Wakes a reader still blocked on the lost link before the connection replaces its socket.
  if (JSocket* socket = lost.getSocket()) socket->close();
  // The error goes to the owner's notify, or is deleted when there is none.
  if (notify)
    notify->linkDown(error);
  else
    delete error;
}

void JEventController::resubscribe(uint32_t messageGeneration) {
  {
    JAutoLock hold(stateLock);
    // A notice tagged 3 is stale once disconnect has raised generation to 4, and must not announce
    // the newer connection.
    if (messageGeneration != generation || !connection) return;
    for (const auto& [eventName, hosts] : eventMap)
      for (const auto& entry : hosts) {
        const std::string& hostKey = entry.first;
        JVariant name = JVariant::fromString("eventName", eventName);
        // "all" is a local key; the request for every host leaves hostName out.
        if (hostKey == "all") {
          connection->post("subscribe", &name);
          continue;
        }
        JVariant host = JVariant::fromString("hostName", hostKey, &name);
        connection->post("subscribe", &host);
      }
  }
  // Called after stateLock is released, with the subscriptions already posted.
  if (notify) notify->linkUp();
}
