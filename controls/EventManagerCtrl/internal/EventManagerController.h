// EventManagerController.h - the event control's client of the site's event service.
//
// Keeps the connection settings (host "localhost", port 8001, time-out 5000 ms, blocking off by
// default), owns one event channel client (JEventController) from connect to disconnect, and
// turns what that client delivers into calls of two sinks: every received event goes to the
// EventNotifier on the controller's own event thread, every link change to the
// JRPCNotifyWithContext on the link notification queue thread, one call per change, in order.
// The controller is no JRPCController: the context handed to the link sink is null.
//
// Subscriptions live in the event client, so connect and disconnect drop them. Subscription
// identifiers are the 32-bit handles of the client's subscription flags.
//
// Thread safety: the operations are meant for one caller thread; connect and disconnect hold
// the lock while they replace or remove the event client, and the operations that use the
// client hold it too. The event client's threads only set the link state and post to the link
// notification queue. The event thread is joined before the client it reads is deleted. The
// sinks are called without the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "controls/EventManagerCtrl/internal/EventManagerControl.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JRPCEventMsg.h"
#include "kvapi/kvutils/jrpc/JRPCNotify.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"

class EventNotifier;
class JEventController;
class JFlag;
class JRPCNotifyWithContext;

class EventManagerController : public EventManagerControl, public JThread, public JRPCNotify {
 public:
  static constexpr int32_t kDefaultPort = 8001;
  static constexpr int32_t kDefaultTimeOut = 5000;
  static constexpr int32_t kQueueLimit = 1000;

  // The sinks are not owned and may be null; without an event sink no event thread runs.
  EventManagerController(EventNotifier* eventSink, JRPCNotifyWithContext* linkSink, uint32_t context);
  EventManagerController(const char* host, int32_t port, int32_t timeOut, EventNotifier* eventSink,
                         JRPCNotifyWithContext* linkSink, uint32_t context);
  // disconnect, clean-up of Windows Sockets, the link queue stopped without handling what waits.
  ~EventManagerController() override;

  // Not supported: print their text to the standard error stream and give -1.
  int32_t setParams(const char* parameters) override;
  int32_t getParams(char*& out) override;
  int32_t getTimeOut() override { return timeOut; }
  void setTimeOut(int32_t milliseconds) override { timeOut = milliseconds; }
  std::string getHost() override { return host; }
  void setHost(const char* newHost) override { host = newHost ? newHost : ""; }
  int32_t getPort() override { return port; }
  void setPort(int32_t newPort) override { port = newPort; }
  // 0 without an event client; 2 lowered to 0 when the client's link is down.
  int32_t getLinkState() override;
  bool getBlocking() override { return blocking; }
  void setBlocking(bool newBlocking) override { blocking = newBlocking; }
  int32_t rehash() override;
  void disconnect() override;
  // Replaces the event client; 0, or -1 when it cannot be made or, blocking, is not linked (the
  // client is then kept and goes on trying by itself, but no event thread runs).
  int32_t connect() override;

  uint32_t subscribe(const char* eventName) override;
  // A subscription to `eventName` from `hostName` (null or empty: any host).
  uint32_t subscribeEx(const char* eventName, const char* hostName);
  int32_t unsubscribe(uint32_t eventId) override;
  int32_t signal(const char* eventName, const char* eventData) override;

 protected:
  // The event client's link changes, on its threads.
  void linkUp() override;
  void linkDown(JError* error) override;

 private:
  // Hands each link change to the link sink on its own thread.
  class LinkNotification : public JThreadedQueue<JRPCEventMsg> {
   public:
    explicit LinkNotification(EventManagerController* controller);
    ~LinkNotification() override;

   protected:
    void process(const JRPCEventMsg& message, const JTime& time) override;

   private:
    EventManagerController* controller;
  };

  // The shared steps of the constructors: the link queue, then Windows Sockets.
  void startUp();
  // The event thread: every received event to the event sink until the stop flag is set.
  void run() override;
  // Stops and joins the event thread, deletes the event client. REQUIRES: the lock is held.
  void tearDown();

  LinkNotification linkNotification;
  std::unique_ptr<JEventController> eventClient;
  JRPCNotifyWithContext* linkSink;
  EventNotifier* eventSink;
  uint32_t context;
  std::atomic<int32_t> stopFlag{0};
  std::string host;
  int32_t port;
  int32_t timeOut;
  bool blocking = false;
  std::atomic<int32_t> linkState{kDisconnected};
  JMutex lock;
  std::map<uint32_t, JFlag*> subscriptions;  // by identifier, flags owned by the event client
  uint32_t traceMask = 0;
  bool winsockStarted = false;
};
