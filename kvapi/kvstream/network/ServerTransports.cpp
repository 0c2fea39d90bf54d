// ServerTransports.cpp - UDP, IP multicast and ATM SVC set-up with a video server.
#include "kvapi/kvstream/network/ServerTransports.h"

#include <memory>

#include "kvapi/kvstream/network/NetLog.h"
#include "kvapi/kvstream/network/SvcSelector.h"
#include "kvapi/kvutils/base/CaughtErrorLog.h"
#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JInetAddr.h"
#include "kvapi/kvutils/base/JUDPSocket.h"
#include "kvapi/kvutils/jatm/JSVCAddr.h"
#include "kvapi/kvutils/jatm/JSVCMulticastSocket.h"
#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JRPCClient.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "kvapi/kvutils/jsocket/JIPMulticastSocket.h"

namespace {

// Opens the socket a stream will arrive on and obtains the RPC answer that describes the stream.
// UDP and SVC prepare the local endpoint first, because its port or address is an argument of the
// request; multicast asks first, because the group to join comes back in the answer. A unique_ptr
// holds each socket until it is returned, so an error on the way releases it, and each catch block
// rethrows the same error pointer after logging it.
constexpr uint32_t kTrace = 0x20000;
constexpr int32_t kReceiveBuffer = 0x40000;
constexpr int kListenBacklog = 0x7FFFFFFF;
constexpr int32_t kAcceptTimeoutMs = 3000;

#define KV_CLIENT_TRACE(...)                                   \
  do {                                                         \
    if (netTraceOn(client, kTrace)) client.trace(__VA_ARGS__); \
  } while (0)

const char* nameOf(const JRPCClient& client) { return client.JTraceableObject::getName().c_str(); }

}  // namespace

JSocket* openUdpTransport(JRPCClient& client, const std::string& localAddress, int32_t timeoutMs, JParams** answer) {
  std::unique_ptr<JUDPSocket> socket;
  try {
    socket = std::make_unique<JUDPSocket>(client.getTraceMask(), nameOf(client));
    // Port 0 leaves the choice to the system, so getLocalPort has a number to announce only after
    // this bind.
    socket->bind(0);
    socket->setReceiveBufferSize(kReceiveBuffer);
    JVariant ip = JVariant::fromString("ip", localAddress);
    JVariant port = JVariant::fromInt32("port", socket->getLocalPort());
    // The call below gets only &port and reaches ip through this link, so both locals must live
    // until it returns.
    ip.link(port);
    *answer = client.callVariants("addUDPClient", &port, timeoutMs);
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
  return socket.release();
}

JSocket* openIpmTransport(JRPCClient& client, const std::string& localAddress, int32_t timeoutMs, JParams** answer) {
  std::unique_ptr<JParams> reply;
  try {
    JVariant nop = JVariant::fromInt32("nop", 0);
    reply.reset(client.callVariants("addIPMClient", &nop, timeoutMs));
    std::string ip;
    int32_t port = 0;
    // Both values are required, so an answer without them throws here, before a socket exists.
    reply->getStdString("ip", ip, true);
    reply->getInt32("port", port, true);
    KV_CLIENT_TRACE("Creating IPM receive socket.");
    JInetAddr group;
    group.setDotted(ip.c_str(), static_cast<uint16_t>(port));
    // The leaf is bound to this computer's address at the group's port. The platform binds a
    // multicast leaf to the wildcard address and joins the group on the named interface, so
    // the group's datagrams still arrive on Linux, loopback included.
    JInetAddr local;
    local.setDotted(localAddress.c_str(), static_cast<uint16_t>(port));
    auto socket =
        std::make_unique<JIPMulticastSocket>(group, false, true, local, client.getTraceMask(), nameOf(client));
    socket->setReceiveBufferSize(kReceiveBuffer);
    KV_CLIENT_TRACE("IPM socket created.");
    *answer = reply.release();
    // Nothing after the reply's release can throw, so the caller receives both objects or neither.
    return socket.release();
  } catch (JError* error) {
    logCaughtError(*error, __FILE__, __LINE__);
    throw;
  }
}

JSocket* openSvcTransport(JRPCClient& client, int32_t timeoutMs, JParams** answer, bool* multicast) {
  std::unique_ptr<JSVCSocket> data;
  try {
    {
      // The listener lives only in this block; the accepted socket in data outlives it and carries
      // the stream.
      auto listener = std::make_unique<JSVCMulticastSocket>(false, client.getTraceMask(), nameOf(client));
      const uint8_t selector = bindNextSvcSelector(*listener, &client, kTrace);
      // Listening must start before the address is posted, or the server could call before anyone
      // answers.
      listener->listen(kListenBacklog);
      KV_CLIENT_TRACE("SVC socket bound on selector: %d.", selector);
      JSVCAddr local;
      local.setLocal();
      // Must follow setLocal, which rewrites the whole record, selector byte included.
      local.setSelector(selector);
      JVariant address = JVariant::fromString("atm_addr", local.toString());
      // Posted because the server's reaction is the incoming ATM call accepted below; the
      // descriptor is fetched by a separate call afterwards.
      client.post("addSVCClient", &address);
      KV_CLIENT_TRACE("Waiting for incoming SVC call.");
      listener->setAcceptTimeout(kAcceptTimeoutMs);
      data.reset(listener->accept(nullptr));
      KV_CLIENT_TRACE("Accept succeded.");
    }
    JVariant nop = JVariant::fromInt32("nop", 0);
    std::unique_ptr<JParams> reply(client.callVariants("getRawParams", &nop, timeoutMs));
    reply->getBool("AtmMulticastEnabled", *multicast, false);
    *answer = reply.release();
  } catch (JError* error) {
    // The flag is cleared too, so a failed attempt leaves no true from an earlier one.
    logCaughtError(*error, __FILE__, __LINE__);
    *multicast = false;
    throw;
  }
  return data.release();
}
