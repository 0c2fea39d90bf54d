// JRPCClient.cpp - connecting, the call forms and their exchange, the monitor thread, shutdown.
#include "kvapi/kvutils/jrpc/JRPCClient.h"

#include <cstring>
#include <memory>

#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCError.h"
#include "kvapi/kvutils/jrpc/RPCAnswerReader.h"
#include "kvapi/kvutils/jrpc/RPCLineFormat.h"
#include "kvapi/kvutils/jrpc/RPCLineWriter.h"
#include "kvapi/kvutils/jrpc/RPCLog.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"
#include "kvapi/kvutils/jthread/JWaitForMultipleObjects.h"
#include "kvapi/kvutils/jthread/JWaitableTimer.h"
#include "kvapi/kvutils/jtime/JTime.h"

namespace {

// Exchanges request and answer lines over one socket while a monitor thread makes, probes and
// remakes the link. A call that wants an answer builds its line, passes checkConnected, takes
// callLock and runs exchange, and its result is converted before the lock is released. With retry,
// a failed call signals linkLostEvent; run then clears connected, tells the subclass and
// reconnects later. After a time-out, lateAnswers, latePongs and unsettled let ping bring answers
// back into step with requests. shutdown ends the loop through stopping and stopEvent.
constexpr int32_t kTickMs = 1000;

// Whole milliseconds since `since` on the monotonic clock.
int64_t millisecondsSince(const JTime& since) {
  return static_cast<int64_t>(JTime::preciseNow().toMilliseconds()) - static_cast<int64_t>(since.toMilliseconds());
}

}  // namespace

JRPCClient::JRPCClient(const char* host, int32_t port, int32_t connectTimeout, int32_t writeTimeout, bool retry,
                       bool connectNow, int32_t retryPeriod, int32_t keepAlivePeriod, bool startThread,
                       bool deleteErrorAfterNotify, uint32_t* traceMask, const char* traceName)
    : JThread("JRPCClient - host=" + std::string(host) + ", port=" + std::to_string(port)),
      JTraceableObject(traceMask, traceName),
      linkLostEvent(false, false),
      host(host),
      port(port),
      connectTimeout(connectTimeout),
      writeTimeout(writeTimeout),
      retry(retry),
      retryPeriod(retryPeriod),
      keepAlivePeriod(keepAlivePeriod),
      stopEvent(false, false),
      deleteErrorAfterNotify(deleteErrorAfterNotify) {
  KV_RPC_TRACE(kRPCTraceLink, "Attached to %s:%d.", host, port);
  if (connectNow) {
    try {
      connect();
      connected = true;
    } catch (JError* error) {
      const ErrorText text(*error);
      if (!retry) {
        KV_RPC_LOG(kRPCLevelWarning, "RPC Connection to %s:%d failed, giving up: %s.", host, port, text.text);
        throw;
      }
      KV_RPC_LOG(kRPCLevelWarning, "RPC Connection to %s:%d failed, will retry later: %s.", host, port, text.text);
      delete error;
    }
  }
  // Started last, so the monitor finds `connected` already settled by the attempt above.
  if (startThread) start(0);
}

// When this body runs the subclass part is already destroyed, so a monitor still running would
// reach the empty base linkUp and linkDown instead of the overrides.
JRPCClient::~JRPCClient() {
  if (!shutDown) {
    KV_RPC_LOG(kRPCLevelWarning, "JRPCClient::shutdown must be called in destructor of derivated class.");
    shutdown();
  }
}

void JRPCClient::linkUp() {}

void JRPCClient::linkDown(JError*) {}

void JRPCClient::connect() {
  KV_RPC_TRACE(kRPCTraceLink, "Connecting to %s:%d.", host.c_str(), port);
  std::unique_ptr<JTCPSocket> socket;
  try {
    socket = std::make_unique<JTCPSocket>(getTraceMask(), JTraceableObject::getName().c_str());
    socket->setConnectTimeout(connectTimeout);
    socket->setWriteTimeout(writeTimeout);
    {
      JAutoLock hold(socketLock);
      connectingSocket = socket.get();
    }
    // Tested after the socket is published, because shutdown sets stopping before it looks at
    // connectingSocket: either this attempt sees the flag or shutdown finds the socket to close.
    if (stopping) throw new JRPCConnectionLostError(__FILE__, __LINE__);
    socket->connect(JInetAddr(host.c_str(), static_cast<uint16_t>(port)));
    {
      JAutoLock hold(socketLock);
      connectingSocket = nullptr;
    }
    const int32_t on = 1;
    socket->setOption(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    JAutoLock hold(socketLock);
    // Cleared under the lock before the unique_ptr deletes the socket, so shutdown cannot close a
    // freed one.
    connectingSocket = nullptr;
    throw;
  }
  // Nothing owed on the old connection can arrive on the new one, so the counts start again.
  lateAnswers = 0;
  latePongs = 0;
  unsettled = false;
  attach(socket.release());
}

JSockAddr* JRPCClient::getLocalAddress() {
  // The call lock keeps the monitor from replacing the socket between the test and the use.
  JAutoLock hold(callLock);
  return getSocket() ? getSocket()->getLocalAddress() : nullptr;
}

// Both counts outlive a failed ping. If one call and then one ping time out, lateAnswers and
// latePongs are 1; the next ping raises latePongs to 2, drops the late answer and reads on until
// the second "PONG" brings it to 0. Stopping at the first would leave a stale "PONG" to be taken
// for the next call's answer.
void JRPCClient::ping() {
  KV_RPC_TRACE(kRPCTraceLines, "--> %s", kRPCPing);
  writeLine(kRPCPing);
  ++latePongs;
  unsettled = true;
  for (;;) {
    const char* line = readLine();
    if (line && std::strcmp(line, kRPCPong) == 0) {
      KV_RPC_TRACE(kRPCTraceLines, "<-- %s", line);
      if (--latePongs == 0) break;
    } else if (line && lateAnswers > 0) {
      KV_RPC_TRACE(kRPCTraceLines, "<-- %s (the answer to a call that timed out, dropped)", line);
      --lateAnswers;
    } else {
      KV_RPC_TRACE(kRPCTraceLines, "<-- %s", line ? line : "");
      checkPong(line);
    }
  }
  // The server has answered every request written before the ping.
  unsettled = false;
}

void JRPCClient::checkConnected(const char* function) {
  if (connected) return;
  KV_RPC_TRACE(kRPCTraceLink, "Calling %s fails on unconnected RPC client.", function);
  throw new JRPCConnectionLostError(__FILE__, __LINE__);
}

void JRPCClient::logLinkLost(const JError* error) {
  char text[1024] = "???";
  if (error) error->describe(text, sizeof text);
  KV_RPC_LOG(kRPCLevelWarning, "RPC Connection to %s:%d lost, RPC call aborted: %s.", host.c_str(), port, text);
}

// Without retry the link stays marked as connected, and unsettled makes the next exchange
// resynchronise. With retry linkLost deletes `error`, hence the new one; `connected` stays true
// until the monitor handles the event, so calls in between still try the socket.
JError* JRPCClient::exchangeFailed(JError* error) {
  if (!retry) {
    logLinkLost(error);
    return error;
  }
  linkLost(error);
  return new JRPCConnectionLostError(__FILE__, __LINE__);
}

const char* JRPCClient::exchange(const char* function, const std::string& line, int32_t timeoutMs) {
  JSocket* socket = getSocket();
  try {
    socket->setReadTimeout(timeoutMs);
    if (unsettled) ping();
    KV_RPC_TRACE(kRPCTraceLines, "--> %s", line.c_str());
    writeLine(line.c_str());
    // Counted before the read, so a time-out that throws out of readLine leaves the answer
    // recorded as owed; an answer that arrives takes the count back.
    ++lateAnswers;
    unsettled = true;
    const char* answer = readLine();
    if (answer) {
      --lateAnswers;
      unsettled = false;
      KV_RPC_TRACE(kRPCTraceLines, "<-- %s", answer);
    } else {
      KV_RPC_TRACE(kRPCTraceLines, "<--");
    }
    if (!answer) throw new JRPCProtocolError(kRPCBadAnswer, nullptr, function, __FILE__, __LINE__);
    socket->setReadTimeout(-1);
    return answer;
  } catch (JError* error) {
    socket->setReadTimeout(-1);
    throw exchangeFailed(error);
  }
}

char* JRPCClient::textAnswer(const char* function, const std::string& line, int32_t timeoutMs) {
  checkConnected(function);
  JAutoLock hold(callLock);
  // The answer line lasts only until the next read, so it is converted while the lock still keeps
  // other calls from reading.
  return answerText(exchange(function, line, timeoutMs), function);
}

JParams* JRPCClient::paramsAnswer(const char* function, const std::string& line, int32_t timeoutMs) {
  checkConnected(function);
  JAutoLock hold(callLock);
  return answerParams(exchange(function, line, timeoutMs), function);
}

void JRPCClient::callVariantsForText(const char* function, const JVariant* chain, char*& out, int32_t timeoutMs) {
  out = textAnswer(function, requestFromChain(function, chain), timeoutMs);
}

JParams* JRPCClient::callVariants(const char* function, const JVariant* chain, int32_t timeoutMs) {
  return paramsAnswer(function, requestFromChain(function, chain), timeoutMs);
}

void JRPCClient::callStringForText(const char* function, const char* parameters, char*& out, int32_t timeoutMs) {
  out = textAnswer(function, requestFromText(function, parameters), timeoutMs);
}

JParams* JRPCClient::callString(const char* function, const char* parameters, int32_t timeoutMs) {
  return paramsAnswer(function, requestFromText(function, parameters), timeoutMs);
}

void JRPCClient::callParamsForText(const char* function, const std::vector<JVariant>& parameters, char*& out,
                                   int32_t timeoutMs) {
  out = textAnswer(function, requestFromVector(function, parameters), timeoutMs);
}

JParams* JRPCClient::call(const char* function, const std::vector<JVariant>& parameters, int32_t timeoutMs) {
  return paramsAnswer(function, requestFromVector(function, parameters), timeoutMs);
}

void JRPCClient::post(const char* function, const JVariant* chain) {
  checkConnected(function);
  const std::string line = requestFromChain(function, chain);
  JAutoLock hold(callLock);
  KV_RPC_TRACE(kRPCTraceLines, "--> %s", line.c_str());
  try {
    // No answer is expected, so lateAnswers stays as it is; late answers of earlier calls wait for
    // the next exchange or keep-alive.
    writeLine(line.c_str());
  } catch (JError* error) {
    throw exchangeFailed(error);
  }
}

void JRPCClient::linkLost(JError* error) {
  logLinkLost(error);
  delete error;
  linkLostEvent.set();
}

void JRPCClient::run() {
  JWaitableTimer timer(false);
  timer.setPeriod(kTickMs);
  timer.set(JTime::fromMilliseconds(kTickMs));
  JWaitForMultipleObjects wait(&timer, &stopEvent, &linkLostEvent, false);
  // The position of linkLostEvent in the wait list above, counted from 0.
  constexpr DWORD kLinkLostIndex = 2;
  lastActivity = JTime::preciseNow();
  // The first pass skips the wait, so the first connection attempt does not lose a tick.
  for (bool firstPass = true; !stopping; firstPass = false) {
    DWORD index = 0;
    if (!firstPass) {
      index = wait.wait() - WAIT_OBJECT_0;
      if (stopping) break;
    }
    if (!connected)
      reconnect(firstPass);
    else if (index == kLinkLostIndex)
      reportLinkLost();
    else if (keepAlivePeriod > 0 && millisecondsSince(lastActivity) > keepAlivePeriod)
      keepAlive();
  }
}

// The period runs from the start of the previous attempt: with a retryPeriod of 5000, a pass after
// exactly 5000 ms returns and one after 6000 connects. Only a failure on the first pass calls
// linkDown; later failures are dropped silently, so an outage is not reported at every attempt.
void JRPCClient::reconnect(bool firstPass) {
  if (!firstPass && millisecondsSince(lastActivity) <= retryPeriod) return;
  lastActivity = JTime::preciseNow();
  try {
    {
      JAutoLock hold(callLock);
      connect();
      connected = true;
      if (firstPass)
        KV_RPC_TRACE(kRPCTraceLink, "RPC link to %s:%d established.", host.c_str(), port);
      else
        KV_RPC_TRACE(kRPCTraceLink, "RPC link to %s:%d back up.", host.c_str(), port);
    }
    // Caught separately, so an error from the subclass's linkUp does not count as a failed
    // connection.
    try {
      linkUp();
    } catch (JError* error) {
      error->report();
      delete error;
    }
  } catch (JError* error) {
    if (!firstPass) {
      delete error;
      return;
    }
    const ErrorText text(*error);
    KV_RPC_LOG(kRPCLevelWarning, "RPC Connection to %s:%d down, will retry later: %s.", host.c_str(), port, text.text);
    try {
      linkDown(error);
    } catch (JError* thrown) {
      delete thrown;
    }
    if (!retry) stopping = true;
    if (deleteErrorAfterNotify) delete error;
  }
}

void JRPCClient::reportLinkLost() {
  // Cleared before linkDown runs, so calls made from inside it or by other threads fail in
  // checkConnected.
  connected = false;
  auto* error = new JRPCConnectionLostError(__FILE__, __LINE__);
  notifyLinkDown(error);
  // Drops signals that other failing calls raised for this same loss while linkDown ran; it needs
  // no second report.
  linkLostEvent.reset();
  if (!retry) stopping = true;
  if (deleteErrorAfterNotify) delete error;
}

void JRPCClient::notifyLinkDown(JError* error) {
  try {
    linkDown(error);
  } catch (JError* thrown) {
    thrown->report();
    delete thrown;
  }
}

// Holds the call lock, so a "PING" never falls between a request and its answer. A period of 10000
// gives each read 5000 ms. A failure signals the loss even without retry, and run reports it on a
// later pass, after this lock is released.
void JRPCClient::keepAlive() {
  lastActivity = JTime::preciseNow();
  JAutoLock hold(callLock);
  JSocket* socket = getSocket();
  try {
    socket->setReadTimeout(keepAlivePeriod / 2);
    ping();
    socket->setReadTimeout(-1);
  } catch (JError* error) {
    const ErrorText text(*error);
    if (retry)
      KV_RPC_LOG(kRPCLevelWarning, "RPC Connection to %s:%d down, will retry later: %s.", host.c_str(), port,
                 text.text);
    else
      KV_RPC_LOG(kRPCLevelWarning, "RPC Connection to %s:%d down, giving up: %s.", host.c_str(), port, text.text);
    socket->setReadTimeout(-1);
    linkLostEvent.set();
    delete error;
  }
}

void JRPCClient::shutdown() {
  if (shutDown) return;
  KV_RPC_TRACE(kRPCTraceLink, "Shutting down.");
  // Set before the event, so the monitor sees it as soon as the wait returns.
  stopping = true;
  stopEvent.set();
  {
    JAutoLock hold(socketLock);
    // Closes a connection attempt in progress, so that join need not wait out the connect
    // time-out.
    if (connectingSocket) connectingSocket->close();
  }
  try {
    join();
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
  shutDown = true;
  KV_RPC_TRACE(kRPCTraceLink, "Shutdown complete.");
}
