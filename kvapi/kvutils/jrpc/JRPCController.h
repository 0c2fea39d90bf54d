// JRPCController.h - the base of every control's controller: the control's RPC link to its server.
//
// The controller keeps the server's host and port, the call time-out and the blocking flag that
// the control's properties set, makes the link on connect and rehash and drops it on
// disconnect. Its client (retry off, keep-alive every 5000 ms, every trace flag on) reports link
// changes on its monitor thread; the controller records the link state and posts each event to
// its own queue thread, which calls the owner's linkUp or linkDown and then deletes the event's
// error. A lost link stays down until the control connects again.
//
// Link state: 0 after construction, disconnect and any failure; 1 from a non-blocking connect
// until the client reports; 2 after a blocking connect or a link-up report. A blocking connect
// posts no link-up event; disconnect and a replacing connect post no link-down event.
//
// Thread safety: the lock is held by connect, disconnect, getLinkState, setParams and getParams
// (and the product calls) for their whole run, so a call waits for a connection in progress and
// the client is never deleted under a running call. linkUp and linkDown run on the client's
// monitor thread, write the link state without the lock and only post, so the monitor never
// waits for the lock that connect holds while it deletes the old client. The owner is called
// on the queue thread only, never under the lock. Lock order: this lock before the client's
// call lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jrpc/JRPCControllerInterface.h"
#include "kvapi/kvutils/jrpc/JRPCEventMsg.h"
#include "kvapi/kvutils/jrpc/JRPCNotify.h"
#include "kvapi/kvutils/jthread/JThreadedQueue.h"

class JRPCClientNotify;
class JRPCNotifyWithContext;

class JRPCController : public JRPCNotify, public virtual JRPCControllerInterface {
 public:
  static constexpr int32_t kQueueLimit = 1000;
  static constexpr int32_t kKeepAlivePeriod = 5000;
  static constexpr int32_t kErrorTextLimit = 5;

  // Stores the values (`owner` not owned, may be null), starts the queue thread and Windows
  // Sockets for itself; does not connect.
  JRPCController(JRPCNotifyWithContext* owner, int32_t port, const char* host, int32_t timeOut, bool blocking);
  // disconnect, clean-up of Windows Sockets, the queue stopped without draining.
  ~JRPCController() override;

  int32_t setParams(const char* parameters) override;
  int32_t getParams(char*& out) override;
  int32_t getTimeOut() override { return timeOut; }
  void setTimeOut(int32_t milliseconds) override { timeOut = milliseconds; }
  std::string getHost() override { return host; }
  void setHost(const char* newHost) override { host = newHost ? newHost : ""; }
  int32_t getPort() override { return port; }
  void setPort(int32_t newPort) override { port = newPort; }
  int32_t getLinkState() override;
  bool getBlocking() override { return blocking; }
  void setBlocking(bool newBlocking) override { blocking = newBlocking; }
  int32_t rehash() override;
  void disconnect() override;
  int32_t connect() override;
  // The thread that hands the link events to the owner.
  const JThread& linkEventThread() const { return linkEvents; }

  // Readers of one value of a parameter text: 0 with `out` set when `name` is present and
  // converts; -1 with `out` untouched when it is missing or the text or the value is bad (the
  // caught error logged). readStringParam hands out a new text (freed with delete[]).
  static int32_t readBoolParam(const char* name, const char* parameters, bool& out);
  static int32_t readIntParam(const char* name, const char* parameters, int32_t& out);
  static int32_t readDoubleParam(const char* name, const char* parameters, double& out);
  static int32_t readStringParam(const char* name, const char* parameters, char*& out);

  // Formats (2048 characters, always terminated), appends the text to the list of the last
  // kErrorTextLimit texts, and returns it.
  std::string pushErrorText(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The newest text, removed from the list; empty when there is none.
  std::string popErrorText();

 protected:
  // Link events, on the client's monitor thread.
  void linkUp() override;
  void linkDown(JError* error) override;

  // The current client, null while disconnected. REQUIRES: the lock is held.
  JRPCClientNotify* connectedClient();
  // The link state as last recorded, read without the lock, for callers that must not wait for a
  // call in progress; a loss that the client has not reported yet still reads 2.
  int32_t recordedLinkState() const { return linkState; }

  JMutex lock;

 private:
  // The link-event queue: a member, not a base, so that a derived controller's construction and
  // destruction never change the dispatch table its thread reads.
  class LinkEvents final : public JThreadedQueue<JRPCEventMsg> {
   public:
    LinkEvents(JRPCController& controller, const std::string& threadName)
        : JThreadedQueue<JRPCEventMsg>(threadName), controller(controller) {}
    ~LinkEvents() override { stop(false); }

   private:
    void process(const JRPCEventMsg& message, const JTime& time) override;

    JRPCController& controller;
  };

  // On the queue thread: the owner's linkUp or linkDown.
  void deliver(const JRPCEventMsg& message);

  int32_t port;
  std::string host;
  std::atomic<int32_t> linkState{kDisconnected};
  std::unique_ptr<JRPCClientNotify> client;
  bool blocking;
  int32_t timeOut;
  JRPCNotifyWithContext* owner;
  std::deque<std::string> errorTexts;  // oldest first
  uint32_t clientTraceMask = 0x7FFFFFFF;
  bool winsockStarted = false;
  LinkEvents linkEvents;
};
