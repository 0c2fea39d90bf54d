// sockets_posix.cpp - descriptors, transfers and poll(2) for the socket layer.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "platform/winsock/native.h"

namespace winsock::native {
namespace {

// Wraps the system's descriptor, transfer and poll calls so that errors come back as negative
// errno values. Single-buffer and scattered receives both end in receiveMessage, which adds the
// check for cut datagrams, while scattered transfers first convert their pieces through IoVectors
// and message. Windows flag bits and readiness bits are translated at this boundary in both
// directions. No state is kept between calls. result reads errno, so it has to run directly after
// the call it judges.
int result(ssize_t rc) { return rc < 0 ? -errno : static_cast<int>(rc); }

// Translates bit by bit, since the systems number these flags differently: Windows 0x4 is
// MSG_DONTROUTE, which is 0x4 on Linux too, but other bits passed straight through could mean
// something else. Bits outside the three are dropped.
int transferFlags(int windowsFlags) {
  return (windowsFlags & 0x1 ? MSG_OOB : 0) | (windowsFlags & 0x2 ? MSG_PEEK : 0) |
         (windowsFlags & 0x4 ? MSG_DONTROUTE : 0);
}

// The pieces as iovecs, on the stack for the usual few.
class IoVectors {
 public:
  IoVectors(const WSABUF* pieces, uint32_t count) : used(count) {
    // Up to 8 pieces use the array and 9 or more the vector. data() tells the cases apart by
    // whether `large` is empty, so it must be sized before data() is called.
    if (count > small.size()) large.resize(count);
    iovec* v = data();
    for (uint32_t i = 0; i < count; ++i) v[i] = {pieces[i].buf, pieces[i].len};
  }
  iovec* data() { return large.empty() ? small.data() : large.data(); }
  size_t count() const { return used; }

 private:
  std::array<iovec, 8> small;
  std::vector<iovec> large;
  uint32_t used;
};

// The header only borrows the iovecs and the address, so `v` must outlive the call that uses it.
// The const_cast is needed because msghdr serves both directions; sendmsg does not write to the
// name.
msghdr message(IoVectors& v, const void* address, int length) {
  msghdr m{};
  m.msg_name = const_cast<void*>(address);
  m.msg_namelen = static_cast<socklen_t>(length);
  m.msg_iov = v.data();
  m.msg_iovlen = v.count();
  return m;
}

}  // namespace

int openSocket(int family, int type, int protocol) { return result(::socket(family, type | SOCK_CLOEXEC, protocol)); }

int closeSocket(int fd) { return result(::close(fd)); }

int shutdownSocket(int fd, int how) {
  // Indexed by `how` without a check, so the caller must have limited it to 0 to 2.
  static constexpr int kHow[] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
  return result(::shutdown(fd, kHow[how]));
}

int bindSocket(int fd, const void* address, int length) {
  return result(::bind(fd, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)));
}

int listenSocket(int fd, int backlog) { return result(::listen(fd, std::clamp(backlog, 0, SOMAXCONN))); }

int acceptSocket(int fd, void* address, int* length) {
  // The system works on a socklen_t copy, and the caller's length is updated only when the accept
  // succeeds.
  socklen_t len = length ? static_cast<socklen_t>(*length) : 0;
  const int rc = ::accept4(fd, static_cast<sockaddr*>(address), length ? &len : nullptr, SOCK_CLOEXEC);
  if (rc >= 0 && length) *length = static_cast<int>(len);
  return result(rc);
}

int connectSocket(int fd, const void* address, int length) {
  return result(::connect(fd, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)));
}

int setNonBlocking(int fd, bool on) {
  // The current flags are read first because F_SETFL replaces the whole set; writing O_NONBLOCK
  // alone would clear others such as O_APPEND.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -errno;
  return result(::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK));
}

namespace {
// Shared by the two name queries, which have the same signature. `length` must not be null: it
// gives the buffer size on entry and receives the address size on success.
template <class Call>
int nameOf(Call call, int fd, void* address, int* length) {
  socklen_t len = static_cast<socklen_t>(*length);
  const int rc = call(fd, static_cast<sockaddr*>(address), &len);
  if (rc == 0) *length = static_cast<int>(len);
  return result(rc);
}
}  // namespace

int localName(int fd, void* address, int* length) { return nameOf(::getsockname, fd, address, length); }
int peerName(int fd, void* address, int* length) { return nameOf(::getpeername, fd, address, length); }

int sendBytes(int fd, const void* data, int length, int flags, const void* to, int toLength) {
  return result(::sendto(fd, data, static_cast<size_t>(length), transferFlags(flags) | MSG_NOSIGNAL,
                         static_cast<const sockaddr*>(to), static_cast<socklen_t>(toLength)));
}

namespace {
// A datagram longer than the buffer fills it and fails with EMSGSIZE, as the system's own sockets
// report it, instead of arriving cut without a word.
int receiveMessage(int fd, msghdr& m, int flags) {
  const ssize_t rc = ::recvmsg(fd, &m, transferFlags(flags));
  // recvmsg reports a cut datagram as a success. For example, 1500 bytes arriving in a 1000-byte
  // buffer return 1000 with MSG_TRUNC set, and this turns that into -EMSGSIZE.
  if (rc >= 0 && (m.msg_flags & MSG_TRUNC)) return -EMSGSIZE;
  return result(rc);
}
}  // namespace

int receiveBytes(int fd, void* data, int length, int flags, void* from, int* fromLength) {
  iovec piece{data, static_cast<size_t>(length)};
  msghdr m{};
  m.msg_name = from;
  m.msg_namelen = fromLength ? static_cast<socklen_t>(*fromLength) : 0;
  m.msg_iov = &piece;
  m.msg_iovlen = 1;
  const int rc = receiveMessage(fd, m, flags);
  // A cut datagram still has a sender, so the address length is handed back in that case as well.
  if ((rc >= 0 || rc == -EMSGSIZE) && fromLength) *fromLength = static_cast<int>(m.msg_namelen);
  return rc;
}

int sendPieces(int fd, const WSABUF* pieces, uint32_t count, int flags, const void* to, int toLength) {
  IoVectors v(pieces, count);
  const msghdr m = message(v, to, toLength);
  return result(::sendmsg(fd, &m, transferFlags(flags) | MSG_NOSIGNAL));
}

int receivePieces(int fd, const WSABUF* pieces, uint32_t count, int flags) {
  IoVectors v(pieces, count);
  msghdr m = message(v, nullptr, 0);
  return receiveMessage(fd, m, flags);
}

int pollSockets(PollItem* items, int count, int timeoutMs) {
  // Fixed storage, so `count` must not exceed kMaxPollItems: three sets of 64 sockets make 192.
  std::array<pollfd, kMaxPollItems> fds;
  for (int i = 0; i < count; ++i) {
    const short w = items[i].wanted;
    fds[i] = {items[i].fd,
              static_cast<short>((w & kReadable ? POLLIN : 0) | (w & kWritable ? POLLOUT : 0) |
                                 (w & kExceptional ? POLLPRI : 0)),
              0};
  }
  // Negative limits are normalised to -1, the value poll defines as waiting without end.
  const int rc = ::poll(fds.data(), static_cast<nfds_t>(count), timeoutMs < 0 ? -1 : timeoutMs);
  if (rc < 0) return -errno;
  int ready = 0;
  for (int i = 0; i < count; ++i) {
    const short r = fds[i].revents;
    // An error counts as readable and writable so that a waiting caller wakes and meets it in its
    // next transfer; a hang-up counts as readable so that the end of the stream is noticed.
    const short got = static_cast<short>((r & (POLLIN | POLLHUP | POLLERR) ? kReadable : 0) |
                                         (r & (POLLOUT | POLLERR) ? kWritable : 0) | (r & POLLPRI ? kExceptional : 0));
    // poll reports errors and hang-ups unasked, so the result is masked. With kWritable (2) wanted
    // and POLLERR returned, `got` is 3 and `ready` becomes 2.
    items[i].ready = static_cast<short>(got & items[i].wanted);
    if (items[i].ready) ++ready;
  }
  return ready;
}

}  // namespace winsock::native
