// atm_multipoint.cpp - ATM roots calling leaves, and sending frames on a circuit or a tree.
#include "platform/winsock/AtmAddresses.h"
#include "platform/winsock/AtmNetwork.h"
#include "platform/winsock/atm_calls_internal.h"
#include "platform/winsock/atm_internal.h"
#include "platform/winsock/atm_native.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

namespace winsock::atm {
namespace {

// Adds leaves to a root and sends frames over a tree or a single circuit. joinLeaf gives each leaf
// a socket and endpoint of its own, places the call from it and lists its key in the root; send
// gets the tree from circuitOf and sends one copy per connected leaf. Frames leave through the
// data descriptor of the socket passed in, towards a loopback port learned from signalling or from
// the PVC booking.
int sendTo(const SocketRef& socket, const WSABUF* pieces, DWORD count, uint16_t port) {
  const sockaddr_in to = atmnet::loopback(port);
  const int n = native::sendPieces(socket.fd(), pieces, count, 0, &to, sizeof to);
  return n < 0 ? failNative(socket, n) : n;
}

}  // namespace

SOCKET joinLeaf(const SocketRef& socket, const sockaddr* name, int namelen, const QOS* sqos, DWORD flags) {
  const std::shared_ptr<AtmEndpoint> root = socket->atm;
  if (!root->isRoot() || flags != JL_SENDER_ONLY) {
    fail(WSAEINVAL);
    return INVALID_SOCKET;
  }
  NsapAddress called;
  if (const int rc = readAtmAddress(name, namelen, &called)) {
    fail(rc);
    return INVALID_SOCKET;
  }
  std::shared_ptr<AtmEndpoint> leaf;
  const SOCKET key = newSocket(0, &leaf);
  if (key == INVALID_SOCKET) return INVALID_SOCKET;
  {
    std::lock_guard<std::mutex> hold(leaf->lock);
    leaf->root = root;
    leaf->connection.DeviceNumber = root->connection.DeviceNumber;
  }
  int rc = placeCall(*leaf, called, sqos);
  // On a non-blocking root the leaf is returned while still calling; a later send pumps it and
  // uses it once connected.
  if (rc == 0 && !atmnative::isNonBlocking(socket.fd())) rc = awaitAnswer(*leaf);
  if (rc != 0) {
    // The root has not listed the key yet, so closing the socket is enough to undo the attempt.
    SocketTable::instance().close(key);
    if (rc < 0)
      failNative(socket, rc);
    else
      fail(rc);
    return INVALID_SOCKET;
  }
  std::lock_guard<std::mutex> hold(root->lock);
  root->leaves.push_back(key);
  return key;
}

int send(const SocketRef& socket, const WSABUF* pieces, DWORD count) {
  const std::shared_ptr<AtmEndpoint> endpoint = socket->atm;
  if (endpoint->isRoot()) {
    const std::vector<std::shared_ptr<AtmEndpoint>> tree = circuitOf(endpoint);
    int sent = -1;
    for (size_t i = 1; i < tree.size(); ++i) {
      tree[i]->pump();
      uint16_t port = 0;
      {
        std::lock_guard<std::mutex> hold(tree[i]->lock);
        if (tree[i]->state == AtmEndpoint::State::Connected) port = tree[i]->peerDataPort;
      }
      // Port 0 stands for a leaf that is not connected; it is passed over without failing the
      // frame.
      if (port == 0) continue;
      sent = sendTo(socket, pieces, count, port);
      if (sent == SOCKET_ERROR) return SOCKET_ERROR;
    }
    // The count is that of the last leaf served, not a sum: 100 bytes to three leaves return 100.
    // It is still -1 when no leaf was connected.
    return sent < 0 ? fail(WSAENOTCONN) : sent;
  }
  endpoint->pump();
  uint16_t port = 0;
  std::optional<PvcCircuit> pvc;
  {
    std::lock_guard<std::mutex> hold(endpoint->lock);
    if (endpoint->state == AtmEndpoint::State::Released) return fail(WSAECONNRESET);
    if (endpoint->state == AtmEndpoint::State::Connected || endpoint->pvc) port = endpoint->peerDataPort;
    pvc = endpoint->pvc;
  }
  // A PVC has no call set-up to deliver the peer's port, so it is looked up here. A found port is
  // kept; 0 makes the next send look again.
  if (port == 0 && pvc) {
    port = atmbook::findPvcPeer(*pvc, endpoint->dataPort).value_or(0);
    std::lock_guard<std::mutex> hold(endpoint->lock);
    endpoint->peerDataPort = port;
  }
  if (port == 0) return fail(WSAENOTCONN);
  return sendTo(socket, pieces, count, port);
}

}  // namespace winsock::atm
