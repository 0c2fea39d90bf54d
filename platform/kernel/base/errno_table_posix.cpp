// errno_table_posix.cpp - the one table from Linux errno (and getaddrinfo) values to Windows numbers.
#include <cerrno>

#include <netdb.h>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace {

// One translation: `from` is an errno or getaddrinfo value, `to` the Windows number for it.
struct Row {
  int from;
  int to;
};

// Kept apart from the Winsock table because the same errno can mean different things to the two
// kinds of caller: EAGAIN is ERROR_NOT_ENOUGH_MEMORY here and WSAEWOULDBLOCK there. The row for 0
// is needed, since without it success would turn into the fallback error.
constexpr Row kWin32Rows[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EAGAIN, ERROR_NOT_ENOUGH_MEMORY},  // what thread and process creation report for lack of resources
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {EPIPE, ERROR_BROKEN_PIPE},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {EFBIG, ERROR_DISK_FULL},  // a file-size limit: for the caller the volume is full
    {ENOSYS, ERROR_CALL_NOT_IMPLEMENTED},
    {EILSEQ, ERROR_INVALID_NAME},
    {ENAMETOOLONG, ERROR_INVALID_NAME},
    {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_ALREADY_EXISTS},
    {ETIMEDOUT, ERROR_TIMEOUT},
};

// EWOULDBLOCK is EAGAIN and ENOTSUP is EOPNOTSUPP on Linux: one row each.
constexpr Row kWinsockRows[] = {
    {0, 0},
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {ENFILE, WSAEMFILE},
    {ENOMEM, WSAENOBUFS},
    {EAGAIN, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEWOULDBLOCK},  // a non-blocking connect under way
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, WSAEDESTADDRREQ},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, WSAEPROTOTYPE},
    {ENOPROTOOPT, WSAENOPROTOOPT},
    {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, WSAESOCKTNOSUPPORT},
    {EOPNOTSUPP, WSAEOPNOTSUPP},
    {EPFNOSUPPORT, WSAEPFNOSUPPORT},
    {EAFNOSUPPORT, WSAEAFNOSUPPORT},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, WSAENETRESET},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, WSAESHUTDOWN},
    {EPIPE, WSAESHUTDOWN},  // a send after shutdown
    {ETOOMANYREFS, WSAETOOMANYREFS},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, WSAELOOP},
    {ENAMETOOLONG, WSAENAMETOOLONG},
    {EHOSTDOWN, WSAEHOSTDOWN},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, WSAENOTEMPTY},
    {EUSERS, WSAEUSERS},
    {EDQUOT, WSAEDQUOT},
    {ESTALE, WSAESTALE},
    {EREMOTE, WSAEREMOTE},
};

// EAI_SYSTEM has no row because it only says that the cause is in errno; WinsockErrorFromGai
// handles it before the lookup.
constexpr Row kGaiRows[] = {
    {0, 0},
    {EAI_NONAME, WSAHOST_NOT_FOUND},
    {EAI_AGAIN, WSATRY_AGAIN},
    {EAI_FAIL, WSANO_RECOVERY},
    {EAI_NODATA, WSANO_DATA},
    {EAI_ADDRFAMILY, WSANO_DATA},
    {EAI_FAMILY, WSAEAFNOSUPPORT},
    {EAI_SOCKTYPE, WSAESOCKTNOSUPPORT},
    {EAI_SERVICE, WSATYPE_NOT_FOUND},
    {EAI_BADFLAGS, WSAEINVAL},
    {EAI_MEMORY, WSAENOBUFS},
};

// Scans from the top and returns at the first match, so a second row with the same `from` would
// never be reached. The array is taken by reference so that N is deduced and tables of different
// lengths share this code.
template <size_t N>
int lookup(const Row (&rows)[N], int from, int fallback) {
  for (const Row& row : rows)
    if (row.from == from) return row.to;
  return fallback;
}

}  // namespace

// The fallback is itself an error code, so an errno missing from the table is never reported as
// success. The casts are there because rows hold int while Win32 codes are DWORD.
DWORD Win32ErrorFromErrno(int err) {
  return static_cast<DWORD>(lookup(kWin32Rows, err, static_cast<int>(ERROR_INVALID_FUNCTION)));
}

// Several errnos may share one number, as EMFILE and ENFILE do with WSAEMFILE, so the result
// cannot be mapped back to a single errno.
int WinsockErrorFromErrno(int err) { return lookup(kWinsockRows, err, WSASYSCALLFAILURE); }

int WinsockErrorFromGai(int gaiError) {
  // Reads errno at the time of this call, so it must run straight after the failed getaddrinfo: a
  // library call in between may overwrite the cause.
  if (gaiError == EAI_SYSTEM) return WinsockErrorFromErrno(errno);
  return lookup(kGaiRows, gaiError, WSANO_RECOVERY);
}
