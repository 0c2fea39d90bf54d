// JRPCService.cpp - binding, listening, the accept thread and the shutdown order.
#include "kvapi/kvutils/jrpc/JRPCService.h"

#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JLog.h"
#include "kvapi/kvutils/jrpc/RPCLog.h"
#include "kvapi/kvutils/jsocket/JTCPSocket.h"

namespace {

// Binds a TCP listener in the constructor, then runs one accept thread that passes each accepted
// client to addConnection until told to stop. start puts the bound socket into the listening state
// before it creates the thread that calls accept. shutdown sets stopFlag, closes the listener to
// end a pending accept and joins the thread, and only then shuts down the open connections.
// stopFlag is atomic because the owner's thread writes it while run reads it.
constexpr int kLargestBacklog = 0x7FFFFFFF;
constexpr uint32_t kAcceptRetryMs = 100;

// A failure of accept that passes once descriptors, buffers or the aborted peer are gone.
bool transientAcceptFailure(const JError& error) {
  const auto* sysError = dynamic_cast<const JSysError*>(&error);
  if (!sysError) return false;
  for (const int code : {WSAEMFILE, WSAENOBUFS, WSAECONNABORTED})
    if (sysError->code == (kSocketErrorMark | static_cast<uint32_t>(code))) return true;
  return false;
}

JInetAddr everyInterface(int32_t port) { return JInetAddr(0, static_cast<uint16_t>(port)); }

std::string serviceName(const char* name, const char* separator, int32_t port) {
  return std::string(name) + separator + "RPC[" + std::to_string(port) + "]";
}

}  // namespace

JRPCService::JRPCService(int32_t port, bool startNow, uint32_t* traceMask, const char* name)
    : JRPCService(everyInterface(port), startNow, traceMask, serviceName(name, "::", port),
                  serviceName(name, "::", port)) {}

JRPCService::JRPCService(const JInetAddr& address, bool startNow, uint32_t* traceMask, const char* name)
    : JRPCService(address, startNow, traceMask, serviceName(name, ":", address.getPort()),
                  "JRPCService - on port=" + address.toString()) {}

JRPCService::JRPCService(const JInetAddr& address, bool startNow, uint32_t* traceMask, const std::string& traceName,
                         const std::string& threadName)
    : JRPCServer(traceMask, traceName.c_str()),
      JThread(threadName),
      listener(std::make_unique<JTCPSocket>(traceMask, traceName.c_str())),
      port(address.getPort()) {
  listener->JSocket::bind(address);
  // Read back after the bind, since a requested port of 0 lets the system choose one. The names
  // passed in were already made from the requested port.
  port = listener->getLocalPort();
  if (startNow) {
    KV_RPC_LOG(kRPCLevelTraceRPC, "Starting service thread");
    start();
  }
}

JRPCService::~JRPCService() { shutdown(); }

void JRPCService::start() {
  KV_RPC_LOG(kRPCLevelTraceRPC, "Listening on port %d.", port);
  listener->listen(kLargestBacklog);
  JThread::start(0);
}

void JRPCService::run() {
  bool failing = false;  // the last accept failed transiently
  while (!stopFlag) {
    KV_RPC_LOG(kRPCLevelTraceRPC, "Waiting for incoming connections");
    JSocket* client = nullptr;
    try {
      client = listener->accept(nullptr);
    } catch (JError* error) {
      // stopFlag is tested first, so an accept broken off by shutdown ends the thread even when
      // its code counts as transient.
      if (stopFlag || !transientAcceptFailure(*error)) {
        error->report();
        delete error;
        return;
      }
      // Only the first of a run of failures is logged: ten in a row give one line here and one
      // "Accepting again." after the next success.
      if (!failing) {
        const ErrorText text(*error);
        KV_RPC_LOG(kLevelError, "Accepting fails, retrying every %u ms: %s", kAcceptRetryMs, text.text);
      }
      failing = true;
      delete error;
      // Without the pause a lasting shortage would make the loop spin. A shutdown during the pause
      // waits in join until it is over.
      Sleep(kAcceptRetryMs);
      continue;
    }
    if (!client) return;
    if (failing) KV_RPC_LOG(kLevelError, "Accepting again.");
    failing = false;
    addConnection(client);
  }
}

void JRPCService::shutdown() {
  if (shutDown) return;
  if (listener) {
    stopFlag = true;
    KV_RPC_TRACE(kRPCTraceServer, "Closing server socket.");
    listener->close();
    KV_RPC_TRACE(kRPCTraceServer, "Waiting on accept thread to exit.");
    try {
      // run uses listener until it returns, so the reset must come after the join. The thread may
      // also still add one last client, so the connections are shut down later too.
      join();
    } catch (JError* error) {
      logCatch(error, __FILE__, __LINE__);
    }
    listener.reset();
  }
  KV_RPC_TRACE(kRPCTraceServer, "Shutting down opened connections.");
  JRPCServer::shutdown();
  shutDown = true;
}
