// RPCPeerProcess.h - the RPC test service (tests/peers/rpc_test_server) in a second process.
//
// The peer connects back to a listener of the test, reports its port there and takes that
// connection as its control, so a test that fails half-way still ends the peer: closing the
// control connection shuts it down.
//
// Thread safety: one thread uses a peer. REQUIRES: Windows Sockets started.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/win32.h"

class ChildProcess;
class JLineIO;

class RPCPeerProcess {
 public:
  // Starts the peer on 127.0.0.1:`port` (0: an ephemeral port), limited to `openFiles`
  // descriptors when positive, and waits (bounded) for its report; running() says whether it
  // came.
  explicit RPCPeerProcess(uint16_t port = 0, int openFiles = 0);
  ~RPCPeerProcess();

  bool running() const { return control != nullptr; }
  uint16_t port() const { return servicePort; }
  // Ends the peer at once, as a kill does, and waits for its end.
  void kill();
  // Shuts the peer's service down; the exit code (0: no thread or socket left behind), none
  // when the peer did not end within the bound.
  std::optional<DWORD> quit();

 private:
  std::optional<DWORD> end(const char* command);

  std::unique_ptr<ChildProcess> child;
  std::unique_ptr<JLineIO> control;
  uint16_t servicePort = 0;
};
