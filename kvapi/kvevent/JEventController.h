// JEventController.h - the client of the site's event channel: subscriptions, received events
// fanned out to local subscribers, and events sent.
//
// One TCP connection to an event server carries one-way requests ("subscribe", "unsubscribe",
// "send") and, back, one event line per delivered event (EventLine.h). Each received or sent
// event of a subscribed name reaches every subscription of that name, whatever its host key, in
// three ways: its flag is set, a JEventMessage is posted to its message queue if it named one,
// and the event is appended to the controller-wide queue that popEvent reads (at most
// queueLimit entries; further ones are dropped). The connection makes a lost link again every
// 10 s by itself; each new link re-sends every subscription before the owner's link-up
// notification. A link that brings no line for 20 s counts as lost.
//
// Trace bits of the mask: 0x10000 shutdown, 0x20000 thread and map life cycle, 0x40000
// subscribe, unsubscribe and send, 0x80000 received events and overflow.
//
// Thread safety: the public operations may be called from any thread. stateLock guards the maps,
// the request path, the event queue and its settings; linkLock guards linkUp. Threads: the
// reader (this JThread), the connection's monitor (link notifications), linkQueue's worker
// (re-subscription, the owner's link-up notification). Lock order: stateLock before the
// connection's call lock; linkLock is never held while stateLock is taken. Subscription flags
// are auto-reset: one set wakes one waiter. popEvent waiters must be released by requestStop
// before the controller is destroyed; flags handed out are invalid afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jrpc/JRPCNotify.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"
#include "kvapi/kvutils/jtime/JTime.h"

class JVariant;

class JEventController : public JThread, public JTraceableObject {
 public:
  // One received event as a subscriber's message queue gets it.
  struct JEventMessage {
    JEventMessage() : receiveTime(JTime::now()) {}
    JEventMessage(std::string name, std::string data)
        : eventName(std::move(name)), eventData(std::move(data)), receiveTime(JTime::now()) {}
    std::string eventName;
    std::string eventData;
    JTime receiveTime;  // microseconds since 1601 UTC, taken when the message is built
  };
  using MessageQueue = JThreadedQueue<JEventMessage>;

  // Connects at once (connect); `timeout` (ms) is the connect and write time-out. `notify` (may
  // be null) gets the link notifications of every link the connection makes itself.
  JEventController(const char* host, int32_t port, int32_t timeout, bool connectNow, JRPCNotify* notify,
                   uint32_t* traceMask, const char* traceName);
  // Without a connection and without reader thread until connect.
  JEventController(JRPCNotify* notify, uint32_t* traceMask, const char* traceName);
  // Disconnects, stops linkQueue (pending link-up work is dropped) and deletes every flag.
  ~JEventController() override;

  // (Re)connects to host:port; nothing when connected to that very host text and port already,
  // whatever the link state.
  void connect(const char* host, int32_t port, int32_t timeout, bool connectNow);
  // A new subscription to `eventName` from `hostName` (null or empty: all hosts), whose events
  // are also posted to `queue` (may be null). The returned flag stays owned by the controller.
  JFlag* subscribe(const char* eventName, const char* hostName, MessageQueue* queue);
  // Ends the subscription of `flag` and deletes it; an unknown flag is logged and ignored.
  void unsubscribe(JFlag* flag);
  // Delivers the event to this controller's own subscribers and sends it; `eventData` may be null.
  void send(const char* eventName, const char* eventData);
  // The oldest queued event, removed; false when none (at once without `wait`; with `wait`,
  // once requestStop has been called).
  bool popEvent(std::string& eventName, std::string& eventData, bool wait);
  // Releases every popEvent waiter, now and later.
  void requestStop();
  void setQueueLimit(int32_t limit);
  bool isLinkUp();

 private:
  struct Subscription {
    std::string eventName;
    std::string hostKey;  // lower-case host name, or "all"
    MessageQueue* queue;
  };

  // The connection: link notifications go to the controller.
  class MyClient : public JRPCClient {
   public:
    MyClient(JEventController* controller, const char* host, int32_t port, int32_t timeout, bool connectNow);
    ~MyClient() override;
    const std::string& getHost() const { return host; }
    int32_t getPort() const { return port; }
    // The next line within 20 s, without its line end. Raises the socket's errors, JTextError
    // "read null" at the end of the stream.
    std::string readEventLine();

   protected:
    void linkUp() override;
    void linkDown(JError* error) override;

   private:
    JEventController* controller;
    std::string host;
    int32_t port;
  };

  // A link-up notice, tagged with the connection generation it belongs to.
  struct LinkMessage {
    uint32_t generation;
    int32_t code;
  };

  // The worker of link-up notices; its handler table maps each code to a handler.
  class MyQueue : public JThreadedQueue<LinkMessage> {
   public:
    explicit MyQueue(JEventController* controller);
    ~MyQueue() override;

   protected:
    void process(const LinkMessage& message, const JTime& time) override;

   private:
    using Handler = void (JEventController::*)(uint32_t generation);
    struct HandlerRow {
      int32_t code;
      Handler handler;
    };
    static const HandlerRow kHandlers[];
    JEventController* controller;
  };

  void run() override;
  void readLines(MyClient& reader);
  void parseNotification(const std::string& line);
  void dispatch(const std::string& name, const std::string& data);
  void disconnect();
  void recordPongSubscription();
  // Posts a request on the connection; a lost link is ignored (the link-up re-sends).
  void postQuietly(const char* function, const JVariant* chain);
  void postSubscribe(const std::string& eventName, const std::string* hostName);
  // Link notifications of the connection (monitor thread) and the link-up work (linkQueue).
  void connectionUp();
  void connectionDown(MyClient& lost, JError* error);
  void resubscribe(uint32_t generation);
  bool traced(uint32_t bit) const;
  void logLine(int level, int sourceLine, const char* format, ...) const __attribute__((format(printf, 4, 5)));

  std::map<std::string, std::map<std::string, std::set<JFlag*>>> eventMap;
  std::map<JFlag*, Subscription> flagMap;
  JMutex stateLock;
  JMutex linkLock;
  JFlag wakeFlag;
  bool linkUp = false;
  std::atomic<uint32_t> generation{0};
  std::deque<std::pair<std::string, std::string>> eventQueue;
  JFlag eventAvailable;
  int32_t queueLimit = 100;
  int32_t stopPopping = 0;
  std::atomic<int32_t> runState{2};
  JRPCNotify* notify;
  std::unique_ptr<MyClient> client;  // the reader's connection; replaced only while no reader runs
  MyClient* connection = nullptr;    // where requests go; null when not connected
  // The reader's connection: set before the reader starts, cleared after it is joined.
  MyClient* readerConnection = nullptr;
  std::unique_ptr<MyQueue> linkQueue;
};
