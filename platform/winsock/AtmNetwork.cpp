// AtmNetwork.cpp - adapters, the set-up time and the loopback descriptors of the ATM stand-in.
#include "platform/winsock/AtmNetwork.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include "platform/winsock/native.h"

namespace winsock::atmnet {
namespace {

// Holds the adapter list and set-up limit behind one mutex, and provides the loopback UDP plumbing
// that carries signals. Getters return copies, so a caller's list or address stays valid when
// another thread replaces the adapters. The socket helpers use no shared state and work on the
// descriptor they are given.
constexpr NsapAddress kDefaultAdapter = {0x47, 0x00, 0x05, 0x80, 0xFF, 0xE1, 0x00, 0x00, 0x00, 0xF2,
                                         0x1A, 0x2B, 0x3C, 0x00, 0x20, 0x48, 0x1A, 0x2B, 0x3C, 0x00};

constexpr DWORD kDefaultSetupLimitMs = 10000;

struct Network {
  std::mutex lock;
  std::vector<NsapAddress> adapters{kDefaultAdapter};
  DWORD setupLimitMs = kDefaultSetupLimitMs;
};

Network& network() {
  static Network* state = new Network;  // never destroyed: sockets may outlive static destruction
  return *state;
}

}  // namespace

std::vector<NsapAddress> adapters() {
  std::lock_guard<std::mutex> hold(network().lock);
  return network().adapters;
}

void setAdapters(std::vector<NsapAddress> list) {
  // Clears the selector byte on the by-value copy, before the lock is needed.
  for (NsapAddress& address : list) address[19] = 0;
  std::lock_guard<std::mutex> hold(network().lock);
  network().adapters = std::move(list);
}

std::optional<NsapAddress> adapter(uint32_t device) {
  std::lock_guard<std::mutex> hold(network().lock);
  if (device >= network().adapters.size()) return std::nullopt;
  return network().adapters[device];
}

std::optional<uint32_t> deviceOf(const NsapAddress& address) {
  std::lock_guard<std::mutex> hold(network().lock);
  const auto& list = network().adapters;
  // Byte 19, the selector, is left out, so an address with any selector finds its adapter. With
  // duplicate entries the lowest device number wins.
  for (size_t i = 0; i < list.size(); ++i)
    if (std::equal(address.begin(), address.begin() + 19, list[i].begin())) return static_cast<uint32_t>(i);
  return std::nullopt;
}

DWORD callSetupLimitMs() {
  std::lock_guard<std::mutex> hold(network().lock);
  return network().setupLimitMs;
}

void setCallSetupLimitMs(DWORD ms) {
  std::lock_guard<std::mutex> hold(network().lock);
  network().setupLimitMs = ms;
}

void resetNetwork() {
  std::lock_guard<std::mutex> hold(network().lock);
  network().adapters = {kDefaultAdapter};
  network().setupLimitMs = kDefaultSetupLimitMs;
}

sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Ports are passed around in host order and swapped only here and when read back: 80 (0x0050) is
  // stored as 0x5000.
  address.sin_port = __builtin_bswap16(port);
  address.sin_addr.s_addr = __builtin_bswap32(INADDR_LOOPBACK);
  return address;
}

int openLoopbackSocket(uint16_t* port) {
  const int fd = native::openSocket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd < 0) return fd;
  sockaddr_in local = loopback(0);
  int length = sizeof local;
  int rc = native::bindSocket(fd, &local, sizeof local);
  // Binding to port 0 lets the system choose, so the real port has to be asked for afterwards.
  if (rc == 0) rc = native::localName(fd, &local, &length);
  if (rc < 0) {
    native::closeSocket(fd);
    return rc;
  }
  *port = __builtin_bswap16(local.sin_port);
  return fd;
}

int sendSignal(int fd, uint16_t port, const AtmSignal& signal) {
  const sockaddr_in to = loopback(port);
  // Sends the whole structure even when few elements are used, because readSignal rejects any
  // other length.
  return native::sendBytes(fd, &signal, sizeof signal, 0, &to, sizeof to);
}

int sendEmpty(int fd, uint16_t port) {
  const sockaddr_in to = loopback(port);
  return native::sendBytes(fd, nullptr, 0, 0, &to, sizeof to);
}

bool waitReadable(int fd, DWORD timeoutMs) {
  native::PollItem item{fd, native::kReadable, 0};
  // Without the clamp a timeout of 0xFFFFFFFF would become -1 as an int.
  const int ms = static_cast<int>(std::min<DWORD>(timeoutMs, INT_MAX));
  // A timeout and a poll error both give false.
  return native::pollSockets(&item, 1, ms) > 0;
}

}  // namespace winsock::atmnet
