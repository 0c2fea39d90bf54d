// IProviderClient.h - the receiving side of a provider: asks a remote provider for a UDP data
// channel towards this computer and hands back the bound socket the datagrams will arrive on.
//
// An RPC client of the provider's service (keep-alive every 20 s of idleness, no retry period)
// named "IProviderClient(JRPCClient) - host=<host>, port=<port>", whose monitor thread starts
// with it.
//
// Errors: addUDPClient throws what fails on the way (a failed bind, a link that is down, a
// "FAILED" answer, a missing or non-binary "StreamInfo"), after logging it ("Exception CATCH")
// and deleting the socket it made.
//
// Thread safety: as JRPCClient; calls may come from any thread.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jstreambuffer/StreamInfo.h"

class JUDPSocket;

namespace kvsec_provider {

class IProviderClient : public JRPCClient {
 public:
  // Connect and write time-outs, and the answers' time-out, are `timeoutMs`. With `connectNow`
  // the first connection is made here (its failure passes unless `retry`).
  IProviderClient(const char* host, int32_t port, int32_t timeoutMs, bool retry, bool connectNow);
  // Shuts the client down; an error of the shutdown is logged.
  ~IProviderClient() override;

  // Binds a new UDP socket (the caller's) to any free port, with a receive buffer of
  // `receiveBufferBytes`, and asks the provider "addUDPClient" with "port" and "ip" (the address
  // of local interface `interfaceNumber`, 1 when 0 is given). With `streamInfo`, a new copy of
  // the answer's "StreamInfo" (std::free it) is written there.
  JUDPSocket* addUDPClient(int32_t interfaceNumber, int32_t receiveBufferBytes, StreamInfo** streamInfo);

 private:
  int32_t callTimeoutMs;
};

}  // namespace kvsec_provider
