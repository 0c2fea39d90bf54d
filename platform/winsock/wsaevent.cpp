// wsaevent.cpp - the layer's network events and the waits on them.
#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/systime.h"
#include "platform/winsock/AtmEndpoint.h"
#include "platform/winsock/AtmNetwork.h"
#include "platform/winsock/SocketTable.h"
#include "platform/winsock/TableKey.h"
#include "platform/winsock/failure.h"
#include "platform/winsock/native.h"
#include "platform/winsock/startup_internal.h"
#include "platform/winsock/wsaevent_internal.h"

using namespace winsock;

namespace {

// A wait also looks again at the events' sockets this often, for selections made meanwhile.
constexpr DWORD kRescanMs = 100;

// Weak references keep the table from holding a closed socket open; `socketsOf` and `detach` sweep
// out the expired ones.
struct Event {
  bool signalled = false;
  std::vector<std::weak_ptr<AtmEndpoint>> sockets;
};

struct EventTable {
  // Guards the map, the contents of its events and `nextKey`. The mutex is not recursive, and no
  // function here takes it while holding an endpoint's lock; keep the two apart.
  std::mutex lock;
  std::unordered_map<WSAEVENT, Event> events;
  // Starts at 1 because 0 is WSA_INVALID_EVENT.
  uint32_t nextKey = 1;
};

EventTable& table() {
  static EventTable* events = new EventTable;  // never destroyed, as the socket table
  return *events;
}

BOOL failEvent() {
  WSASetLastError(WSA_INVALID_HANDLE);
  return FALSE;
}

// The live sockets selected on `events`; false when one of them is not open.
bool socketsOf(const WSAEVENT* events, DWORD count, std::vector<std::shared_ptr<AtmEndpoint>>* out) {
  std::lock_guard<std::mutex> hold(table().lock);
  for (DWORD i = 0; i < count; ++i) {
    const auto found = table().events.find(events[i]);
    if (found == table().events.end()) return false;
    std::erase_if(found->second.sockets, [](const std::weak_ptr<AtmEndpoint>& s) { return s.expired(); });
    // The strong references taken here keep each endpoint alive after the table lock is released,
    // while the wait pumps and polls it.
    for (const auto& weak : found->second.sockets)
      if (auto socket = weak.lock()) out->push_back(std::move(socket));
  }
  return true;
}

// The lowest signalled index of `events`, or -1.
int firstSignalled(const WSAEVENT* events, DWORD count) {
  std::lock_guard<std::mutex> hold(table().lock);
  for (DWORD i = 0; i < count; ++i) {
    const auto found = table().events.find(events[i]);
    // A handle closed since `socketsOf` ran is passed over here; the next round of the wait
    // reports it as invalid.
    if (found != table().events.end() && found->second.signalled) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<AtmEndpoint> atmEndpointOf(const SocketRef& socket) {
  if (!socket->atm) WSASetLastError(WSAEOPNOTSUPP);
  return socket->atm;
}

}  // namespace

namespace winsock::wsaevents {

// Only sets the flag: a wait that is blocked in its poll sees it once that poll returns, so after
// a slice of at most `kRescanMs`.
void signal(WSAEVENT event) {
  std::lock_guard<std::mutex> hold(table().lock);
  const auto found = table().events.find(event);
  if (found != table().events.end()) found->second.signalled = true;
}

void attach(WSAEVENT event, const std::shared_ptr<AtmEndpoint>& endpoint) {
  std::lock_guard<std::mutex> hold(table().lock);
  const auto found = table().events.find(event);
  // Does not look for duplicates; `WSAEventSelect` detaches the previous event first, so selecting
  // the same event again does not list the endpoint twice.
  if (found != table().events.end()) found->second.sockets.push_back(endpoint);
}

void detach(WSAEVENT event, const AtmEndpoint* endpoint) {
  std::lock_guard<std::mutex> hold(table().lock);
  const auto found = table().events.find(event);
  if (found == table().events.end()) return;
  std::erase_if(found->second.sockets, [&](const std::weak_ptr<AtmEndpoint>& s) {
    const auto locked = s.lock();
    return !locked || locked.get() == endpoint;
  });
}

}  // namespace winsock::wsaevents

WSAEVENT WSACreateEvent() {
  if (!requireStarted()) return WSA_INVALID_EVENT;
  std::lock_guard<std::mutex> hold(table().lock);
  // The key is chosen and inserted under one hold of the lock, so two threads cannot be given the
  // same handle.
  const WSAEVENT key = nextFreeKey(table().events, &table().nextKey);
  table().events.emplace(key, Event{});
  return key;
}

BOOL WSACloseEvent(WSAEVENT event) {
  std::lock_guard<std::mutex> hold(table().lock);
  // Endpoints that still name the erased event need no update, since `signal` and `detach` ignore
  // a handle that is not in the table.
  return table().events.erase(event) ? TRUE : failEvent();
}

BOOL WSAResetEvent(WSAEVENT event) {
  std::lock_guard<std::mutex> hold(table().lock);
  const auto found = table().events.find(event);
  if (found == table().events.end()) return failEvent();
  found->second.signalled = false;
  return TRUE;
}

int WSAEventSelect(SOCKET s, WSAEVENT event, LONG mask) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  const std::shared_ptr<AtmEndpoint> endpoint = atmEndpointOf(socket);
  if (!endpoint) return SOCKET_ERROR;
  if (mask != 0 && event == WSA_INVALID_EVENT) return fail(WSAEINVAL);
  // Done before the selection is touched, so a failure leaves the earlier selection in force.
  // Cancelling with mask 0 makes the socket non-blocking too.
  const int rc = native::setNonBlocking(socket.fd(), true);
  if (rc < 0) return failNative(socket, rc);
  WSAEVENT previous;
  bool pending;
  {
    // The old event, the new selection and the check of `recorded` form one step, so an event
    // recorded before the change is caught by `pending`.
    std::lock_guard<std::mutex> hold(endpoint->lock);
    previous = endpoint->selectedEvent;
    endpoint->selectedEvent = mask ? event : WSA_INVALID_EVENT;
    endpoint->selectedMask = mask;
    pending = (endpoint->recorded & mask) != 0;
  }
  // From here the endpoint's lock is released, because these calls take the table lock.
  if (previous != WSA_INVALID_EVENT) wsaevents::detach(previous, endpoint.get());
  if (mask) wsaevents::attach(event, endpoint);
  // `pending` implies a non-zero mask and so a non-null event: recorded 0x10 with mask 0x30
  // signals at once, with mask 0 it does not.
  if (pending) wsaevents::signal(event);
  return 0;
}

DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeoutMs, BOOL) {
  if (count == 0 || count > WSA_MAXIMUM_WAIT_EVENTS || !events || waitAll) {
    WSASetLastError(WSA_INVALID_PARAMETER);
    return WSA_WAIT_FAILED;
  }
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<std::shared_ptr<AtmEndpoint>> sockets;
    if (!socketsOf(events, count, &sockets)) {
      WSASetLastError(WSA_INVALID_HANDLE);
      return WSA_WAIT_FAILED;
    }
    // Each selected socket is widened to the members of its circuit, and the lists are rebuilt
    // every round so that new selections and closed sockets are noticed.
    std::vector<std::shared_ptr<AtmEndpoint>> circuit;
    for (const auto& socket : sockets)
      for (auto& member : circuitOf(socket)) circuit.push_back(std::move(member));
    for (const auto& member : circuit) member->pump();
    // Looked at after pumping and before the time check, so a timeout of 0 still makes one full
    // pass and a signalled event wins over an expired limit.
    if (const int index = firstSignalled(events, count); index >= 0) return WSA_WAIT_EVENT_0 + index;

    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    const DWORD elapsed = GetTickCount() - start;
    if (timeoutMs != WSA_INFINITE && elapsed >= timeoutMs) return WSA_WAIT_TIMEOUT;
    // With a limit of 250 ms and 180 ms gone, the slice is min(100, 70) = 70 ms.
    DWORD slice = timeoutMs == WSA_INFINITE ? kRescanMs : std::min(kRescanMs, timeoutMs - elapsed);
    std::vector<native::PollItem> items;
    for (const auto& member : circuit) items.push_back({member->signalFd, native::kReadable, 0});
    // Members cut off here cannot wake the poll, but the next round pumps them all the same. The
    // poll's result is not needed, as each round examines everything again.
    if (items.size() > static_cast<size_t>(native::kMaxPollItems)) items.resize(native::kMaxPollItems);
    native::pollSockets(items.data(), static_cast<int>(items.size()), static_cast<int>(slice));
  }
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents) {
  const SocketRef socket = useSocket(s);
  if (!socket) return SOCKET_ERROR;
  if (!networkEvents) return fail(WSAEFAULT);
  const std::shared_ptr<AtmEndpoint> endpoint = atmEndpointOf(socket);
  if (!endpoint) return SOCKET_ERROR;
  pumpCircuit(endpoint);
  // Reset after pumping and before reading: signals for what is about to be reported are cleared,
  // while one that arrives in between stays set and is not lost.
  if (event != WSA_INVALID_EVENT && !WSAResetEvent(event)) return SOCKET_ERROR;
  std::lock_guard<std::mutex> hold(endpoint->lock);
  *networkEvents = {};
  networkEvents->lNetworkEvents = endpoint->recorded & endpoint->selectedMask;
  // The error index is the bit number: FD_CLOSE, 0x20, has its code at index 5.
  for (int bit = 0; bit < FD_MAX_EVENTS; ++bit)
    if (networkEvents->lNetworkEvents & (1 << bit)) networkEvents->iErrorCode[bit] = endpoint->errors[bit];
  // Only reported events are cleared; those outside the mask stay recorded for a later selection.
  endpoint->recorded &= ~networkEvents->lNetworkEvents;
  return 0;
}
