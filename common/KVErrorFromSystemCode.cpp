// KVErrorFromSystemCode.cpp - the table from system and socket codes to error numbers.
#include "common/KVErrorFromSystemCode.h"

#include <cstdio>

#include "common/KVErrorCodes.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/win32.h"

namespace {

// Turns the code of a failed system call into an error number by searching a constant table from
// the top. Plain Win32 numbers are keyed as they are, while socket and waveform keys carry their
// mark already, so one whole-value comparison serves all three families. One waveform code is
// taken out before the search and handed back raw.
struct SystemCodeEntry {
  DWORD code;
  LONG error;
};

// Builds a key by adding the mark, as the incoming socket codes are built; the search strips
// nothing, so a key without it would not match them.
constexpr DWORD socketCode(int socketError) { return kSocketErrorMark + static_cast<DWORD>(socketError); }

constexpr DWORD kWaveOutNoDriver = kWaveOutErrorMark | MMSYSERR_NODRIVER;
constexpr DWORD kWaveOutAllocated = kWaveOutErrorMark | MMSYSERR_ALLOCATED;

// The first row with an equal code wins, so a second row for the same code would never be reached.
// Different codes may share a result, which means an error number cannot be turned back into its
// code.
constexpr SystemCodeEntry kTable[] = {
    {ERROR_FILE_NOT_FOUND, KVERR_FILENOTFOUND},
    {ERROR_PATH_NOT_FOUND, KVERR_PATHNOTFOUND},
    {ERROR_TOO_MANY_OPEN_FILES, KVERR_TOOMANYOPENFILES},
    {ERROR_ACCESS_DENIED, KVERR_ACCESSDENIED},
    {ERROR_NOT_ENOUGH_MEMORY, KVERR_OUTOFMEMORY},
    {ERROR_INVALID_DRIVE, KVERR_INVALIDDRIVE},
    {ERROR_SHARING_VIOLATION, KVERR_SHARINGVIOLATION},
    {ERROR_LOCK_VIOLATION, KVERR_LOCKVIOLATION},
    {ERROR_BAD_NET_NAME, KVERR_BADNETWORKNAME},
    {ERROR_INVALID_NAME, KVERR_FILENOTFOUND},
    {socketCode(WSAEWOULDBLOCK), KVERR_TIMEDOUT},
    {socketCode(WSAENOPROTOOPT), KVERR_NOPROTOOPT},
    {socketCode(WSAEPROTONOSUPPORT), KVERR_PROTONOTSUPPORT},
    {socketCode(WSAEPFNOSUPPORT), KVERR_PFNOTSUPPORT},
    {socketCode(WSAEADDRINUSE), kKVErrAddressInUse},
    {socketCode(WSAEADDRNOTAVAIL), KVERR_ADDRNOTAVAIL},
    {socketCode(WSAENETDOWN), KVERR_NETDOWN},
    {socketCode(WSAENETUNREACH), KVERR_NETUNREACH},
    {socketCode(WSAENETRESET), KVERR_NETRESET},
    {socketCode(WSAECONNRESET), KVERR_CONNRESET},
    {socketCode(WSAENOTCONN), KVERR_NOTCONN},
    {socketCode(WSAESHUTDOWN), KVERR_SHUTDOWN},
    {socketCode(WSAETIMEDOUT), KVERR_TIMEDOUT},
    {socketCode(WSAECONNREFUSED), KVERR_CONNREFUSED},
    {socketCode(WSAEHOSTDOWN), KVERR_HOSTDOWN},
    {socketCode(WSAEHOSTUNREACH), KVERR_HOSTUNREACH},
    {socketCode(WSANOTINITIALISED), KVERR_WINSOCKNOTLOADED},
    {socketCode(WSAHOST_NOT_FOUND), KVERR_HOSTNOTFOUND},
    {kWaveOutNoDriver, KVERR_NOSOUNDCAPABILITITES},
};

}  // namespace

LONG KVErrorFromSystemCode(DWORD code) {
  // Has to come before the search: the table has no row for this code, so the loop would end in
  // KVERR_UNKNOWNERROR and the caller would lose the raw value.
  if (code == kWaveOutAllocated) {
    char line[96];
    std::snprintf(line, sizeof line, "KVErrorFromSystemCode: 0x%08X has no error number\n", code);
    OutputDebugStringA(line);
    // The bits stay the same but the top one is set, so 0xC0000004 reaches the caller as the
    // negative LONG -1073741820.
    return static_cast<LONG>(code);
  }
  for (const auto& entry : kTable)
    if (entry.code == code) return entry.error;
  return KVERR_UNKNOWNERROR;
}
