// JRPCClient.h - one TCP connection to an RPC server, with a monitor thread that makes the link,
// keeps it alive and makes it again.
//
// A call writes one request line and reads its answer line under the call lock, so that a
// request is always followed by its own answer; a one-way post writes only. The monitor thread
// wakes every second: it makes the first connection (reporting linkUp or linkDown), sends "PING"
// once the keep-alive period has passed since its own last connection attempt or keep-alive
// (whatever the calls in between) and waits at most half that period for "PONG", reports a lost
// link through linkDown, and with retry connects again once the retry period has passed.
//
// Errors: a call without a connection throws JRPCConnectionLostError and writes nothing. A
// write or read failure (a timed-out answer included) throws the socket's own error without
// retry; with retry it marks the link lost and throws JRPCConnectionLostError. "FAILED "
// answers throw JTextError, other answers JRPCProtocolError -1 (RPCAnswerReader.h); neither
// touches the link. Without retry a timed-out call leaves the link up: the next exchange first
// sends "PING" and drops the late answers that come before its "PONG" (the server answers in
// order, so an answer that never comes costs later calls nothing), then writes its own request;
// that exchange may so wait twice its time-out. A keep-alive drops late answers the same way.
// Answers (new JParams, new texts freed with delete[]) belong to the caller.
//
// Trace flags of the mask: 4 request and answer lines and keep-alives, 8 connections, link
// changes and shutdown.
//
// Thread safety: calls may come from any thread. linkUp and linkDown run on the monitor thread,
// without the call lock, so a subclass may call the client from inside them. A subclass that
// overrides them calls shutdown in its own destructor, so that the monitor never calls into a
// destroyed subclass.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/JMutex.h"
#include "kvapi/kvutils/jsocket/JLineIO.h"
#include "kvapi/kvutils/jthread/JFlag.h"
#include "kvapi/kvutils/jthread/JThread.h"
#include "kvapi/kvutils/jtime/JTime.h"

class JError;
class JParams;
class JSockAddr;
class JSocket;
class JTCPSocket;
class JVariant;

class JRPCClient : public JLineIO, public JThread, public JTraceableObject {
 public:
  // Times in milliseconds; -1 = no limit for the two time-outs, 0 or less = no keep-alive.
  // With `connectNow` the first connection is made here: on failure, with `retry` the error is
  // logged and the monitor tries again; without it the error is thrown on (no client is made).
  // With `startThread` the monitor thread starts here. With `deleteErrorAfterNotify` the client
  // deletes the error it passed to linkDown once linkDown returns; otherwise the receiver owns it.
  JRPCClient(const char* host, int32_t port, int32_t connectTimeout, int32_t writeTimeout, bool retry, bool connectNow,
             int32_t retryPeriod, int32_t keepAlivePeriod, bool startThread, bool deleteErrorAfterNotify,
             uint32_t* traceMask, const char* traceName);
  // Runs shutdown (with a warning) if the subclass did not.
  ~JRPCClient() override;

  // Makes a new connection, replacing the socket. Raises the socket's errors (logged "Exception
  // CATCH"), or JRPCConnectionLostError when shutdown has begun.
  void connect();
  bool isConnected() const { return connected.load(); }
  bool getRetry() const { return retry; }
  // The local address of the current socket (new, owned by the caller); null without a socket.
  JSockAddr* getLocalAddress();

  // Calls: the request from a chain (values separated by ", "), a ready parameter text, or a
  // vector (values separated by ","); the answer as the new text after "OK " or a new JParams.
  // `timeoutMs` limits the wait for the answer (-1 = no limit).
  void callVariantsForText(const char* function, const JVariant* chain, char*& out, int32_t timeoutMs);
  JParams* callVariants(const char* function, const JVariant* chain, int32_t timeoutMs);
  void callStringForText(const char* function, const char* parameters, char*& out, int32_t timeoutMs);
  JParams* callString(const char* function, const char* parameters, int32_t timeoutMs);
  void callParamsForText(const char* function, const std::vector<JVariant>& parameters, char*& out, int32_t timeoutMs);
  JParams* call(const char* function, const std::vector<JVariant>& parameters, int32_t timeoutMs);
  // Writes a one-way request built from the chain; reads nothing.
  void post(const char* function, const JVariant* chain);

  // Marks the link lost: logs the error's text (or "???"), deletes `error`, and has the monitor
  // report the loss at its next pass.
  void linkLost(JError* error);
  // Stops and joins the monitor thread; runs once. The connected socket stays open until the
  // client is destroyed.
  void shutdown();

 protected:
  // The link has been made; nothing here.
  virtual void linkUp();
  // The link is lost or was not made; nothing here.
  virtual void linkDown(JError* error);

 private:
  void run() override;
  // The monitor's steps.
  void reconnect(bool firstPass);
  void reportLinkLost();
  void keepAlive();
  void notifyLinkDown(JError* error);

  void checkConnected(const char* function);
  // Writes `line` and reads its answer under the call lock; the line stays valid until the next
  // read. REQUIRES: the call lock is held.
  const char* exchange(const char* function, const std::string& line, int32_t timeoutMs);
  char* textAnswer(const char* function, const std::string& line, int32_t timeoutMs);
  JParams* paramsAnswer(const char* function, const std::string& line, int32_t timeoutMs);
  // Writes "PING" and reads up to its "PONG", dropping as many late answers as calls timed out.
  // Raises the socket's errors and JRPCProtocolError -1 "pong". REQUIRES: the call lock is held.
  void ping();
  // The error a failed exchange throws: `error` itself without retry, else a new
  // JRPCConnectionLostError after linkLost(error).
  JError* exchangeFailed(JError* error);
  void logLinkLost(const JError* error);

  JMutex callLock;
  JFlag linkLostEvent;  // automatic reset
  std::string host;
  int32_t port;
  int32_t connectTimeout;
  int32_t writeTimeout;
  bool retry;
  int32_t retryPeriod;
  int32_t keepAlivePeriod;
  std::atomic<bool> connected{false};
  std::atomic<bool> stopping{false};
  JFlag stopEvent;  // automatic reset
  bool shutDown = false;
  bool deleteErrorAfterNotify;
  JMutex socketLock;                       // guards connectingSocket
  JTCPSocket* connectingSocket = nullptr;  // a connection attempt in progress
  // Under the call lock: calls that timed out whose answers have not been dropped yet, pings
  // whose "PONG" has not been read, and whether the lines read may lag behind the requests.
  int32_t lateAnswers = 0;
  int32_t latePongs = 0;
  bool unsettled = false;
  JTime lastActivity;  // monitor only: its last connection attempt or keep-alive (monotonic)
};
