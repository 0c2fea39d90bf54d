// JRPCService.h - an RPC server that listens on a TCP port and accepts its clients on a thread
// of its own.
//
// A concrete server derives from JRPCService, calls declareMethods from its constructor and is
// constructed by its owner. Once started, the accept thread hands each accepted client to a new
// connection (JRPCServer.h) until shutdown. An accept that fails for want of descriptors,
// buffers or memory, or on a connection aborted before it was taken, is logged once at ERROR and
// retried every 100 ms; any other failure ends the accept thread. A service is never restarted. A concrete server
// that sets its table in its own constructor passes startNow false and calls start once the
// table is set: a service started by the base constructor takes requests before that.
//
// Shutdown order: stop accepting (close the listening socket, join the accept thread), then
// close every client socket, then wait until every connection thread has left the list. A
// handler that is running finishes first.
//
// Trace flag 2 of the mask: the shutdown steps.
//
// Thread safety: start and shutdown are called by the owner; the rest as JRPCServer.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "kvapi/kvutils/jrpc/JRPCServer.h"
#include "kvapi/kvutils/jthread/JThread.h"

class JInetAddr;
class JTCPSocket;

class JRPCService : public JRPCServer, public JThread {
 public:
  // Named "<name>::RPC[<port>]" (also the accept thread), bound to `port` on every local
  // interface. With `startNow` the service starts at once. Raises the socket's errors.
  JRPCService(int32_t port, bool startNow, uint32_t* traceMask, const char* name);
  // Named "<name>:RPC[<port>]", its accept thread "JRPCService - on port=<address>", bound to
  // `address`. Port 0 binds an ephemeral port, which getPort then gives.
  JRPCService(const JInetAddr& address, bool startNow, uint32_t* traceMask, const char* name);
  // shutdown.
  ~JRPCService() override;

  // Listens with the largest backlog and starts the accept thread. Raises JSysError
  // "CreateThread".
  void start();
  // Stops accepting and shuts the server down; runs once.
  void shutdown();
  // The port the service is bound to.
  int32_t getPort() const { return port; }

 private:
  JRPCService(const JInetAddr& address, bool startNow, uint32_t* traceMask, const std::string& traceName,
              const std::string& threadName);
  void run() override;

  std::unique_ptr<JTCPSocket> listener;
  std::atomic<bool> stopFlag{false};
  int32_t port;
  bool shutDown = false;
};
