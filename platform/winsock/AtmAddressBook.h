// AtmAddressBook.h - the machine's ATM address book: which loopback port answers which address.
//
// A text file shared by every process of the machine, one entry a line:
//   svc <40 hex digits: NSAP with selector> <port> <process id> <listening 0|1>
//   pvc <device> <VPI> <VCI> <port> <process id>
// It lives in the registry directory (KV_REGISTRY_DIR, else $XDG_STATE_HOME/korvane, else
// ~/.local/state/korvane) as "atm-switch.txt". Every operation locks the file, reads it, drops
// the entries of processes that have ended (and lines it cannot read), applies its change and
// writes it back. A failure to reach the file is reported as WSAENETDOWN.
//
// Thread safety: every function may be called from any thread and any process.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace winsock {

using NsapAddress = std::array<uint8_t, 20>;

struct SvcBooking {
  NsapAddress address;
  uint16_t port;
  uint32_t pid;
  bool listening;
};

struct PvcCircuit {
  uint32_t device;
  uint32_t vpi;
  uint32_t vci;
  bool operator==(const PvcCircuit&) const = default;
};

namespace atmbook {

// Books `address` for `port`. Returns 0, WSAEADDRINUSE (booked by a live socket) or WSAENETDOWN.
int bookSvc(const NsapAddress& address, uint16_t port);
// Marks the booking of `port` listening. Returns 0 or WSAENETDOWN.
int setListening(const NsapAddress& address, uint16_t port);
// The booking of `address`, if any; WSAENETDOWN in `*error` (else 0) when the file is unreachable.
std::optional<SvcBooking> findSvc(const NsapAddress& address, int* error);
void releaseSvc(const NsapAddress& address, uint16_t port);

// Joins `port` to `circuit`. Returns 0, WSAEADDRINUSE (two live ends already) or WSAENETDOWN.
int bookPvc(const PvcCircuit& circuit, uint16_t port);
// The port of the other end of `circuit`, if it is associated.
std::optional<uint16_t> findPvcPeer(const PvcCircuit& circuit, uint16_t ownPort);
void releasePvc(const PvcCircuit& circuit, uint16_t port);

}  // namespace atmbook
}  // namespace winsock
