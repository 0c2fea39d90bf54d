// atm_sockets.cpp - ATM sockets: creating, binding a selector, listening, calling, answering.
#include <cstring>
#include <mutex>
#include <random>

#include "platform/kernel/systime.h"
#include "platform/winsock/AtmAddresses.h"
#include "platform/winsock/AtmNetwork.h"
#include "platform/winsock/atm_calls_internal.h"
#include "platform/winsock/atm_internal.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/winsock2.h"

namespace winsock::atm {
namespace {

// Creates ATM sockets from pairs of loopback sockets and runs call set-up between them. newSocket
// puts the data descriptor in the socket table and hands the signal descriptor to the endpoint.
// bind and listen publish an address with its data port in the address book; placeCall finds that
// port and sends a Setup there, accept answers with a Connect from a new socket, and awaitAnswer
// pumps the caller until it is connected, released or out of time. bind must come before listen
// and accept, and a caller must be Idle. Endpoint state changes under the endpoint's lock.
uint64_t newCallReference() {
  static std::mutex lock;
  static std::mt19937_64 generator{std::random_device{}()};
  // The generator is shared by all threads and is not synchronised itself.
  std::lock_guard<std::mutex> hold(lock);
  uint64_t reference;
  // 0 is kept out because awaitAnswer stores it to mean that no call is outstanding.
  do reference = generator();
  while (reference == 0);
  return reference;
}

// The address the endpoint calls from: its booked one, else adapter 0 with selector 0.
NsapAddress callingAddress(const AtmEndpoint& endpoint) {
  if (endpoint.bound) return *endpoint.bound;
  return atmnet::adapter(0).value_or(NsapAddress{});
}

}  // namespace

// Opens the data socket, then the signal socket, and on failure closes whatever was opened. Only
// the signal socket is made non-blocking here; accept waits on the data socket.
SOCKET newSocket(DWORD multipointFlags, std::shared_ptr<AtmEndpoint>* endpoint) {
  uint16_t dataPort = 0;
  uint16_t signalPort = 0;
  const int dataFd = atmnet::openLoopbackSocket(&dataPort);
  if (dataFd < 0) {
    failNative(dataFd);
    return INVALID_SOCKET;
  }
  const int signalFd = atmnet::openLoopbackSocket(&signalPort);
  // `rc` carries either failure, opening or changing the mode, so one branch cleans up for both.
  const int rc = signalFd < 0 ? signalFd : native::setNonBlocking(signalFd, true);
  if (rc < 0) {
    if (signalFd >= 0) native::closeSocket(signalFd);
    native::closeSocket(dataFd);
    failNative(rc);
    return INVALID_SOCKET;
  }
  *endpoint = std::make_shared<AtmEndpoint>(signalFd, dataPort, signalPort, multipointFlags);
  (*endpoint)->connection.VCI = dataPort;
  return SocketTable::instance().add(dataFd, SOCK_RAW, multipointFlags, *endpoint);
}

SOCKET openSocket(int type, int protocol, DWORD flags) {
  if (type != SOCK_RAW) {
    fail(WSAESOCKTNOSUPPORT);
    return INVALID_SOCKET;
  }
  if (protocol != ATMPROTO_AAL5) {
    fail(WSAEPROTONOSUPPORT);
    return INVALID_SOCKET;
  }
  // Tested last, so a wrong type or protocol is reported as such even when there is no adapter.
  if (atmnet::adapters().empty()) {
    fail(WSAENETDOWN);
    return INVALID_SOCKET;
  }
  std::shared_ptr<AtmEndpoint> endpoint;
  return newSocket(flags, &endpoint);
}

int bind(const SocketRef& socket, const sockaddr* name, int namelen) {
  NsapAddress address;
  if (const int rc = readAtmAddress(name, namelen, &address)) return fail(rc);
  const std::optional<uint32_t> device = atmnet::deviceOf(address);
  if (!device) return fail(WSAEADDRNOTAVAIL);
  AtmEndpoint& endpoint = *socket->atm;
  // Held across check, booking and assignment, so two binds on one socket cannot both book an
  // address.
  std::lock_guard<std::mutex> hold(endpoint.lock);
  if (endpoint.bound || endpoint.pvc || endpoint.state != AtmEndpoint::State::Idle) return fail(WSAEINVAL);
  // The data port is what gets booked, because accept reads Setup signals from the data
  // descriptor.
  if (const int rc = atmbook::bookSvc(address, endpoint.dataPort)) return fail(rc);
  endpoint.bound = address;
  endpoint.connection.DeviceNumber = *device;
  return 0;
}

// Listening is a mark in the address book; without it placeCall answers WSAECONNREFUSED. No queue
// is kept here: Setups wait in the data socket until accept reads them.
int listen(const SocketRef& socket) {
  AtmEndpoint& endpoint = *socket->atm;
  std::lock_guard<std::mutex> hold(endpoint.lock);
  if (!endpoint.bound) return fail(WSAEINVAL);
  if (const int rc = atmbook::setListening(*endpoint.bound, endpoint.dataPort)) return fail(rc);
  return 0;
}

SOCKET accept(const SocketRef& socket, sockaddr* addr, int* addrlen) {
  AtmEndpoint& listener = *socket->atm;
  uint32_t device = 0;
  {
    // Released before the receive below, which may block for a long time.
    std::lock_guard<std::mutex> hold(listener.lock);
    if (!listener.bound) {
      fail(WSAEINVAL);
      return INVALID_SOCKET;
    }
    device = listener.connection.DeviceNumber;
  }
  // Checked before a Setup is read, so a bad buffer does not use up a waiting call.
  if (addr && (!addrlen || *addrlen < static_cast<int>(sizeof(sockaddr_atm)))) {
    fail(WSAEFAULT);
    return INVALID_SOCKET;
  }
  std::optional<AtmSignal> setup;
  while (!setup) {
    // Tested in every round, so that skipped datagrams cannot keep the loop going after the socket
    // is closed.
    if (socket->closed) {
      fail(WSAEINTR);
      return INVALID_SOCKET;
    }
    AtmSignal received;
    const int n = native::receiveBytes(socket.fd(), &received, sizeof received, 0, nullptr, nullptr);
    if (n < 0) {
      failNative(socket, n);
      return INVALID_SOCKET;
    }
    setup = readSignal(&received, n);
    // Other signals are dropped and the loop reads on.
    if (setup && setup->type != AtmSignalType::Setup) setup.reset();
  }

  std::shared_ptr<AtmEndpoint> answered;
  const SOCKET key = newSocket(0, &answered);
  if (key == INVALID_SOCKET) return INVALID_SOCKET;
  {
    std::lock_guard<std::mutex> hold(answered->lock);
    // The answering side is connected as soon as it has the Setup; it waits for no further message
    // from the caller.
    answered->state = AtmEndpoint::State::Connected;
    answered->callReference = setup->callReference;
    answered->peerDataPort = setup->dataPort;
    answered->peerSignalPort = setup->signalPort;
    answered->connection.DeviceNumber = device;
    if (setup->hasQos)
      answered->qos =
          AtmQos{setup->sending, setup->receiving, {setup->elements, setup->elements + setup->elementsLength}};
  }
  AtmSignal connect;
  connect.type = AtmSignalType::Connect;
  // Echoing the caller's reference ties this answer to its call.
  connect.callReference = setup->callReference;
  connect.dataPort = answered->dataPort;
  connect.signalPort = answered->signalPort;
  atmnet::sendSignal(answered->signalFd, setup->signalPort, connect);

  if (addr) {
    NsapAddress caller;
    std::memcpy(caller.data(), setup->callingAddress, caller.size());
    const sockaddr_atm record = makeAtmAddress(caller);
    std::memcpy(addr, &record, sizeof record);
    *addrlen = sizeof record;
  }
  return key;
}

int placeCall(AtmEndpoint& caller, const NsapAddress& called, const QOS* sqos) {
  // Checked before any state changes, since the elements are copied into the signal's own
  // `elements` field further down.
  if (sqos && sqos->ProviderSpecific.buf && sqos->ProviderSpecific.len > kMaxInformationElements) return WSAEINVAL;
  int error = 0;
  const std::optional<SvcBooking> booking = atmbook::findSvc(called, &error);
  if (error) return error;
  if (!booking || !booking->listening) return WSAECONNREFUSED;

  AtmSignal setup;
  setup.type = AtmSignalType::Setup;
  setup.dataPort = caller.dataPort;
  setup.signalPort = caller.signalPort;
  {
    std::lock_guard<std::mutex> hold(caller.lock);
    if (caller.state != AtmEndpoint::State::Idle || caller.pvc) return WSAEISCONN;
    // Set before the signal is sent, so a quick answer meets an endpoint that expects it, and a
    // second call on this socket gets WSAEISCONN.
    caller.state = AtmEndpoint::State::Calling;
    caller.callReference = newCallReference();
    setup.callReference = caller.callReference;
    const NsapAddress from = callingAddress(caller);
    std::memcpy(setup.callingAddress, from.data(), from.size());
    if (sqos) {
      caller.qos = copyQos(*sqos);
      setup.hasQos = 1;
      setup.sending = caller.qos->sending;
      setup.receiving = caller.qos->receiving;
      setup.elementsLength = static_cast<uint32_t>(caller.qos->elements.size());
      std::memcpy(setup.elements, caller.qos->elements.data(), caller.qos->elements.size());
    }
  }
  const int rc = atmnet::sendSignal(caller.signalFd, booking->port, setup);
  if (rc < 0) {
    std::lock_guard<std::mutex> hold(caller.lock);
    // Back to Idle, so that the socket can place another call after a failed send.
    caller.state = AtmEndpoint::State::Idle;
    return rc;
  }
  return 0;
}

// Alternates between pumping signals and waiting for more, with the lock released during the wait.
// Connected is tested before the time limit, so an answer already queued wins even when the limit
// has just passed.
int awaitAnswer(AtmEndpoint& caller) {
  const DWORD limit = atmnet::callSetupLimitMs();
  const DWORD start = GetTickCount();
  for (;;) {
    caller.pump();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it gives
    // 0x20, 32 ms.
    const DWORD elapsed = GetTickCount() - start;
    {
      std::lock_guard<std::mutex> hold(caller.lock);
      if (caller.state == AtmEndpoint::State::Connected) return 0;
      if (caller.state == AtmEndpoint::State::Released || elapsed >= limit) {
        const int error = caller.state == AtmEndpoint::State::Released ? WSAECONNREFUSED : WSAETIMEDOUT;
        // Refusal and timeout both return the endpoint to Idle, which allows another call.
        caller.state = AtmEndpoint::State::Idle;
        caller.callReference = 0;  // a late answer is ignored
        return error;
      }
    }
    // `elapsed` is below `limit` here, so the difference cannot wrap.
    atmnet::waitReadable(caller.signalFd, limit - elapsed);
  }
}

// Waits for the answer whatever the socket's blocking mode, unlike joinLeaf.
int connect(const SocketRef& socket, const sockaddr* name, int namelen, const QOS* sqos) {
  NsapAddress called;
  if (const int rc = readAtmAddress(name, namelen, &called)) return fail(rc);
  AtmEndpoint& caller = *socket->atm;
  const int rc = placeCall(caller, called, sqos);
  // placeCall returns native failures as negative numbers and Windows Sockets codes as positive
  // ones, and each needs its own report.
  if (rc < 0) return failNative(socket, rc);
  if (rc > 0) return fail(rc);
  if (const int answer = awaitAnswer(caller)) return fail(answer);
  return 0;
}

}  // namespace winsock::atm
