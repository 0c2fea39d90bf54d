// AtmNetwork.h - the simulated ATM network of this process: adapters, set-up time, loopback ports.
//
// The adapters are a list of 20-byte NSAP addresses (device n = entry n; selector byte 0). By
// default there is one, the same in every process, so that processes of one machine reach each
// other; test hooks replace the list. The call set-up time bounds how long a caller waits for an
// answer (10 s unless a test shortens it).
//
// Thread safety: every function may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/winsock/AtmAddressBook.h"
#include "platform/winsock/AtmSignal.h"
#include "platform/winsock/ws2def.h"

namespace winsock::atmnet {

std::vector<NsapAddress> adapters();
void setAdapters(std::vector<NsapAddress> list);
// The adapter `device`, if it exists.
std::optional<NsapAddress> adapter(uint32_t device);
// The adapter whose address equals `address` in its first 19 bytes.
std::optional<uint32_t> deviceOf(const NsapAddress& address);

DWORD callSetupLimitMs();
void setCallSetupLimitMs(DWORD ms);
// The default adapter and set-up time again.
void resetNetwork();

// A new UDP descriptor bound to 127.0.0.1 on an ephemeral port, which `*port` receives.
// Returns the descriptor or -errno.
int openLoopbackSocket(uint16_t* port);
sockaddr_in loopback(uint16_t port);
// One datagram from `fd` to 127.0.0.1:`port`; returns the native result.
int sendSignal(int fd, uint16_t port, const AtmSignal& signal);
int sendEmpty(int fd, uint16_t port);
// Waits up to `timeoutMs` for `fd` to become readable; true when it did.
bool waitReadable(int fd, DWORD timeoutMs);

}  // namespace winsock::atmnet
