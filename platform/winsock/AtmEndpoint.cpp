// AtmEndpoint.cpp - applying call signals, recording network events, releasing a circuit.
#include "platform/winsock/AtmEndpoint.h"

#include <algorithm>

#include "platform/winsock/AtmNetwork.h"
#include "platform/winsock/SocketTable.h"
#include "platform/winsock/native.h"
#include "platform/winsock/wsaevent_internal.h"

namespace winsock {

// Keeps the call state of one ATM circuit in step with the signals its peer sends, and turns state
// changes into recorded network events. Signals wait in the descriptor until pump() drains them;
// it changes state under the lock, then calls record() once the lock is free. A root reaches its
// leaves through socket keys that circuitOf() resolves anew on each use, while a leaf points back
// weakly to its root, so neither keeps the other alive.
AtmEndpoint::AtmEndpoint(int signalFd, uint16_t dataPort, uint16_t signalPort, DWORD multipointFlags)
    : signalFd(signalFd), dataPort(dataPort), signalPort(signalPort), multipointFlags(multipointFlags) {}

AtmEndpoint::~AtmEndpoint() {
  // A circuit the far end has already released is in state Released, so no second RELEASE goes
  // back.
  if (state == State::Connected && peerDataPort != 0) {
    atmnet::sendEmpty(signalFd, peerDataPort);
    AtmSignal release;
    release.type = AtmSignalType::Release;
    release.callReference = callReference;
    release.dataPort = dataPort;
    release.signalPort = signalPort;
    // Must go out through signalFd: the receiver compares the sending port with the signalling
    // port it stored, and drops a call reference other than its own.
    atmnet::sendSignal(signalFd, peerSignalPort, release);
  }
  if (bound) atmbook::releaseSvc(*bound, dataPort);
  if (pvc) atmbook::releasePvc(*pvc, dataPort);
  native::closeSocket(signalFd);
}

void AtmEndpoint::pump() {
  AtmSignal signal;
  for (;;) {
    sockaddr_in from{};
    int fromLength = sizeof from;
    const int n = native::receiveBytes(signalFd, &signal, sizeof signal, 0, &from, &fromLength);
    if (n < 0) return;  // nothing more waiting (the descriptor is non-blocking)
    const std::optional<AtmSignal> got = readSignal(&signal, n);
    if (!got) continue;
    const uint16_t fromPort = __builtin_bswap16(from.sin_port);
    // -1 means that this signal answered no call; 0 and above is the result to record for
    // FD_CONNECT.
    int connectError = -1;
    bool closed = false;
    {
      std::lock_guard<std::mutex> hold(lock);
      // Drops leftovers of another call before they can touch the state.
      if (got->callReference != callReference) continue;
      if (state == State::Calling && got->type == AtmSignalType::Connect) {
        state = State::Connected;
        peerDataPort = got->dataPort;
        peerSignalPort = got->signalPort;
        connectError = 0;
      } else if (state == State::Calling && got->type == AtmSignalType::Release) {
        state = State::Released;
        // A RELEASE that arrives while still calling is a refusal; only after CONNECT does it
        // count as a close.
        connectError = WSAECONNREFUSED;
      } else if (state == State::Connected && got->type == AtmSignalType::Release && fromPort == peerSignalPort) {
        state = State::Released;
        closed = true;
      }
    }
    if (connectError >= 0) {
      record(FD_CONNECT_BIT, connectError);
      // The root gets the leaf's result too, so waiting on the root's event is enough to learn of
      // it.
      if (const std::shared_ptr<AtmEndpoint> owner = root.lock()) owner->record(FD_CONNECT_BIT, connectError);
    }
    if (closed) record(FD_CLOSE_BIT, 0);
  }
}

void AtmEndpoint::record(int bit, int error) {
  // The event is picked under the lock but signalled after it is dropped. The bit is stored even
  // when unselected, so it is not lost to a later query.
  WSAEVENT signalled = WSA_INVALID_EVENT;
  {
    std::lock_guard<std::mutex> hold(lock);
    recorded |= 1 << bit;
    errors[bit] = error;
    if (selectedMask & (1 << bit)) signalled = selectedEvent;
  }
  if (signalled != WSA_INVALID_EVENT) wsaevents::signal(signalled);
}

std::vector<std::shared_ptr<AtmEndpoint>> circuitOf(const std::shared_ptr<AtmEndpoint>& endpoint) {
  std::vector<std::shared_ptr<AtmEndpoint>> circuit{endpoint};
  std::vector<SOCKET> leaves;
  {
    std::lock_guard<std::mutex> hold(endpoint->lock);
    // Works on a copy so that the endpoint's lock is not held during the table lookups.
    leaves = endpoint->leaves;
  }
  std::vector<SOCKET> closed;
  for (SOCKET key : leaves) {
    const SocketRef leaf = SocketTable::instance().use(key);
    if (leaf && leaf->atm)
      circuit.push_back(leaf->atm);
    else
      closed.push_back(key);
  }
  if (!closed.empty()) {
    std::lock_guard<std::mutex> hold(endpoint->lock);
    // Erases by key instead of writing the copy back, which would lose a leaf added since the copy
    // was taken.
    std::erase_if(endpoint->leaves,
                  [&](SOCKET key) { return std::find(closed.begin(), closed.end(), key) != closed.end(); });
  }
  return circuit;
}

void pumpCircuit(const std::shared_ptr<AtmEndpoint>& endpoint) {
  for (const std::shared_ptr<AtmEndpoint>& member : circuitOf(endpoint)) member->pump();
}

AtmQos copyQos(const QOS& q) {
  AtmQos copy{q.SendingFlowspec, q.ReceivingFlowspec, {}};
  if (q.ProviderSpecific.buf) {
    // The cap matches the elements array of AtmSignal: 1500 bytes given keep the first 1024.
    const ULONG length = std::min<ULONG>(q.ProviderSpecific.len, kMaxInformationElements);
    copy.elements.assign(q.ProviderSpecific.buf, q.ProviderSpecific.buf + length);
  }
  return copy;
}

}  // namespace winsock
