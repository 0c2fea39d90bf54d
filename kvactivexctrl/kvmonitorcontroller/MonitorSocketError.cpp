// MonitorSocketError.cpp - the socket error table of the version-1 monitor manager control.
#include "kvactivexctrl/kvmonitorcontroller/MonitorSocketError.h"

#include "common/KVErrorCodes.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/win32.h"

namespace {

// Turns a marked Windows Sockets error into one of the suite's error numbers through a linear
// search of a constant table. The mark is tested and stripped first, and the remainder is compared
// with the rows; both an unmarked code and a miss end at the time-out number.
struct SocketErrorEntry {
  int socketError;
  int32_t code;
};

constexpr SocketErrorEntry kTable[] = {
    {WSANOTINITIALISED, KVERR_WINSOCKNOTLOADED},
    {WSAENETDOWN, KVERR_NETDOWN},
    {WSAENETRESET, KVERR_NETRESET},
    {WSAENETUNREACH, KVERR_NETUNREACH},
    {WSAEADDRNOTAVAIL, KVERR_ADDRNOTAVAIL},
    {WSAECONNREFUSED, KVERR_CONNREFUSED},
    {WSAENOTCONN, KVERR_NOTCONN},
    {WSAESHUTDOWN, KVERR_SHUTDOWN},
    {WSAECONNRESET, KVERR_CONNRESET},
    {WSAHOST_NOT_FOUND, KVERR_HOSTNOTFOUND},
    {WSAENOMORE, KVERR_HOSTNOTFOUND},
    {WSAEHOSTDOWN, KVERR_HOSTDOWN},
    {WSAEHOSTUNREACH, KVERR_HOSTUNREACH},
    {WSAEPFNOSUPPORT, KVERR_PFNOTSUPPORT},
    {WSAEPROTONOSUPPORT, KVERR_PROTONOTSUPPORT},
    {WSAENOPROTOOPT, KVERR_NOPROTOOPT},
};

}  // namespace

int32_t mapMonitorSocketError(uint32_t code) {
  if ((code & kSocketErrorMark) != 0) {
    // 0x4000274D becomes 0x274D, that is 10061 or WSAECONNREFUSED, and gives KVERR_CONNREFUSED; a
    // bare 10061 never reaches the table.
    const uint32_t socketError = code & ~kSocketErrorMark;
    for (const auto& entry : kTable)
      if (static_cast<uint32_t>(entry.socketError) == socketError) return entry.code;
  }
  return KVERR_TIMEDOUT;
}
