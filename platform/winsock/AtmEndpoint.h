// AtmEndpoint.h - one ATM socket's circuit: its addresses, call state, QoS and network events.
//
// An ATM socket is a loopback UDP descriptor held by the socket table (its data: one frame a
// datagram) and this endpoint, which owns a second descriptor for the call signalling
// (AtmSignal.h). Signals are read when the layer looks at the circuit (sends, waits, event
// queries); nothing runs in the background. Destroying the endpoint (the socket's close) ends
// its circuit: the far end gets an empty datagram (its recv returns 0) and a RELEASE, and the
// endpoint's address book entries go.
//
// Thread safety: the const fields are read freely, the others under `lock`. Never lock a root's
// endpoint while holding a leaf's lock, nor call record() or pump() while holding any lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/winsock/AtmAddressBook.h"
#include "platform/winsock/ws2atm.h"
#include "platform/winsock/ws2multipoint.h"
#include "platform/winsock/wsaevent.h"

namespace winsock {

// A circuit's QoS as its caller passed it: the FLOWSPECs and the provider-specific
// information elements.
struct AtmQos {
  FLOWSPEC sending;
  FLOWSPEC receiving;
  std::vector<uint8_t> elements;
};

class AtmEndpoint {
 public:
  enum class State { Idle, Calling, Connected, Released };

  // Takes ownership of `signalFd`.
  AtmEndpoint(int signalFd, uint16_t dataPort, uint16_t signalPort, DWORD multipointFlags);
  ~AtmEndpoint();
  AtmEndpoint(const AtmEndpoint&) = delete;
  AtmEndpoint& operator=(const AtmEndpoint&) = delete;

  bool isRoot() const { return multipointFlags & WSA_FLAG_MULTIPOINT_C_ROOT; }

  // Reads and applies every signal waiting for this endpoint (an answer to its call, a release).
  void pump();
  // Records network event `bit` with `error`, signalling the selected event when it is selected.
  void record(int bit, int error);

  const int signalFd;
  const uint16_t dataPort;
  const uint16_t signalPort;
  const DWORD multipointFlags;

  std::mutex lock;
  State state = State::Idle;
  uint64_t callReference = 0;
  uint16_t peerDataPort = 0;
  uint16_t peerSignalPort = 0;
  std::optional<NsapAddress> bound;  // booked (NSAP, selector)
  std::optional<PvcCircuit> pvc;
  ATM_CONNECTION_ID connection{};
  std::optional<AtmQos> qos;
  std::vector<SOCKET> leaves;       // a root's leaves, in the order they were called
  std::weak_ptr<AtmEndpoint> root;  // the root that called out through this leaf
  LONG recorded = 0;
  int errors[FD_MAX_EVENTS] = {};
  WSAEVENT selectedEvent = WSA_INVALID_EVENT;
  LONG selectedMask = 0;
};

// The endpoint and, for a root, the endpoints of its leaves that are still open.
std::vector<std::shared_ptr<AtmEndpoint>> circuitOf(const std::shared_ptr<AtmEndpoint>& endpoint);
// pump() on every endpoint of circuitOf(endpoint).
void pumpCircuit(const std::shared_ptr<AtmEndpoint>& endpoint);
// A QoS record of `q`, with its provider-specific buffer copied (at most kMaxInformationElements).
AtmQos copyQos(const QOS& q);

}  // namespace winsock
