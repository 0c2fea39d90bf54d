// JRPCController.cpp - the link, the generic calls, the parameter readers, the error texts and
// the link events.
#include "kvapi/kvutils/jrpc/JRPCController.h"

#include <cstdarg>
#include <cstring>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/base/WinsockStartup.h"
#include "kvapi/kvutils/core/safeVsnprintf.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClientNotify.h"
#include "kvapi/kvutils/jrpc/JRPCNotifyWithContext.h"
#include "kvapi/kvutils/jrpc/JVariant.h"

namespace {

// Reads `name` of `parameters` with `get`; the reader rule of JRPCController.h.
template <class Out, class Get>
int32_t readParam(const char* name, const char* parameters, Out& out, Get get) {
  try {
    JParams params;
    params.parse(parameters);
    // The getter fills a local, so a failed or throwing read leaves the caller's variable as it
    // was.
    Out value{};
    // The false marks the value as not required, so a missing name gives a false result here
    // instead of an exception.
    if (!(params.*get)(name, value, false)) return -1;
    out = value;
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

}  // namespace

JRPCController::JRPCController(JRPCNotifyWithContext* owner, int32_t port, const char* host, int32_t timeOut,
                               bool blocking)
    : port(port),
      host(host),
      blocking(blocking),
      timeOut(timeOut),
      owner(owner),
      linkEvents(*this,
                 "JRPCController (JThreadedQueue<JRPCEventMsg>) " + std::string(host) + ":" + std::to_string(port)) {
  // Started in the body, when every member is initialised, and before any client exists that could
  // post to it.
  linkEvents.start(0, kQueueLimit);
  try {
    initWinsock();
    // Set only after initWinsock returns. If it throws, construction still completes and the
    // destructor leaves the Winsock count alone.
    winsockStarted = true;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

JRPCController::~JRPCController() {
  // Deleting the client comes first: it reports into linkEvents and uses sockets, so both the
  // queue and Windows Sockets must outlast it.
  disconnect();
  // Only a start of this controller's own is ended: another one's count is not ours to take.
  if (winsockStarted) cleanupWinsock();
  try {
    linkEvents.stop(false);
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
  }
}

int32_t JRPCController::connect() {
  JAutoLock hold(lock);
  // The old client goes before the state is set, so that a link report it makes while being
  // deleted cannot overwrite kConnecting.
  client.reset();
  // Recorded before the new client is built, because its monitor thread may call linkUp or
  // linkDown before the constructor has returned.
  linkState = kConnecting;
  const std::string traceName = "JRPCController_" + host + ":" + std::to_string(port);
  try {
    // The blocking flag is passed as connectNow. If the constructor throws, client stays null,
    // which getLinkState and connectedClient both handle.
    client = std::make_unique<JRPCClientNotify>(this, host.c_str(), port, timeOut, -1, false, blocking, 0,
                                                kKeepAlivePeriod, true, &clientTraceMask, traceName.c_str());
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    linkState = kDisconnected;
    return -1;
  }
  // Without blocking, a result of 0 only means that the client was created; the state then moves
  // on through linkUp or linkDown.
  if (blocking) linkState = kConnected;
  return 0;
}

void JRPCController::disconnect() {
  JAutoLock hold(lock);
  client.reset();
  linkState = kDisconnected;
}

// Host, port, time-out and blocking flag are read afresh by connect, so values changed through the
// setters take effect here.
int32_t JRPCController::rehash() { return connect(); }

int32_t JRPCController::getLinkState() {
  JAutoLock hold(lock);
  // Only a recorded kConnected is checked against the client. With an unconnected client, state 2
  // becomes 0, while state 1 stays 1 because the attempt may still be running.
  if (!client || (linkState == kConnected && !client->isConnected())) linkState = kDisconnected;
  return linkState;
}

JRPCClientNotify* JRPCController::connectedClient() { return client && client->isConnected() ? client.get() : nullptr; }

int32_t JRPCController::setParams(const char* parameters) {
  JAutoLock hold(lock);
  JRPCClientNotify* connection = connectedClient();
  if (!connection) return -1;
  try {
    // The reply is deleted unread; the absence of an exception is what counts as success.
    delete connection->callString("setParams", parameters, getTimeOut());
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t JRPCController::getParams(char*& out) {
  JAutoLock hold(lock);
  JRPCClientNotify* connection = connectedClient();
  if (!connection) return -1;
  try {
    const JVariant nop = JVariant::fromInt32("nop", 0);
    connection->callVariantsForText("getParams", &nop, out, getTimeOut());
    return 0;
  } catch (JError* error) {
    logCatch(error, __FILE__, __LINE__);
    return -1;
  }
}

int32_t JRPCController::readBoolParam(const char* name, const char* parameters, bool& out) {
  return readParam(name, parameters, out, &JParams::getBool);
}

int32_t JRPCController::readIntParam(const char* name, const char* parameters, int32_t& out) {
  return readParam(name, parameters, out, &JParams::getInt32);
}

int32_t JRPCController::readDoubleParam(const char* name, const char* parameters, double& out) {
  return readParam(name, parameters, out, &JParams::getDouble);
}

int32_t JRPCController::readStringParam(const char* name, const char* parameters, char*& out) {
  char* text = nullptr;
  const int32_t result = readParam(name, parameters, text, &JParams::getString);
  if (result == 0) out = text;
  return result;
}

std::string JRPCController::pushErrorText(const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Formatting uses a stack buffer before the lock is taken, so the lock covers only the change to
  // the list.
  safeVsnprintf(text, sizeof text, format, args);
  va_end(args);
  JAutoLock hold(lock);
  errorTexts.emplace_back(text);
  // With the limit of 5, pushing A to F drops A and keeps B to F; popErrorText then returns F
  // first.
  if (errorTexts.size() > static_cast<size_t>(kErrorTextLimit)) errorTexts.pop_front();
  return text;
}

std::string JRPCController::popErrorText() {
  JAutoLock hold(lock);
  if (errorTexts.empty()) return "";
  std::string text = std::move(errorTexts.back());
  errorTexts.pop_back();
  return text;
}

void JRPCController::linkUp() {
  // The state is stored before the post, so the owner's callback on the queue thread cannot run
  // ahead of this change.
  linkState = kConnected;
  linkEvents.post({JRPCEventMsg::kLinkUp, this, nullptr});
}

void JRPCController::linkDown(JError* error) {
  linkState = kDisconnected;
  // Takes ownership of the error and substitutes one for null, so the owner receives an error
  // object with each link-down. Queued copies of the message share it, and the last one deletes
  // it, so the owner must not keep the pointer after its callback.
  std::shared_ptr<JError> reason(error ? error : new JTextError("Unknown error", __FILE__, __LINE__));
  linkEvents.post({JRPCEventMsg::kLinkDown, this, std::move(reason)});
}

void JRPCController::LinkEvents::process(const JRPCEventMsg& message, const JTime&) { controller.deliver(message); }

void JRPCController::deliver(const JRPCEventMsg& message) {
  // Without an owner the events are still queued, then dropped here.
  if (!owner) return;
  if (message.kind == JRPCEventMsg::kLinkUp)
    owner->linkUp(this);
  else if (message.kind == JRPCEventMsg::kLinkDown)
    owner->linkDown(this, message.error.get());
}
