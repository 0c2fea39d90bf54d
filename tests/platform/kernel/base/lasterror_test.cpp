/*
 * Checks how errno values and getaddrinfo results become Win32 and Winsock error numbers, and
 * where the last error is stored. The two table tests push an errno through a setter and read the
 * code back through the matching getter, so they cover the mapping and the store together. The
 * name-service mapping is a plain function that returns its result and is checked directly. The
 * last test shows that the Win32 and Winsock calls share one value per thread.
 */
#include "platform/kernel/base/lasterror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/kernel/base/winerror.h"

namespace {

// Several errno values may share one code, as EACCES, EPERM and EROFS do. The last row uses a
// value the mapping does not list, to pin the fallback ERROR_INVALID_FUNCTION.
TEST(ErrnoTable, MapsErrnoToWin32Codes) {
  const struct {
    int err;
    DWORD expected;
  } cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EROFS, ERROR_ACCESS_DENIED},
      {EBADF, ERROR_INVALID_HANDLE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {EILSEQ, ERROR_INVALID_NAME},
      {ENAMETOOLONG, ERROR_INVALID_NAME},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {ENOTSUP, ERROR_NOT_SUPPORTED},
      {EDOM, ERROR_INVALID_FUNCTION},  // no row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    SetLastErrorFromErrno(c.err);
    EXPECT_EQ(c.expected, GetLastError());
  }
}

// EINPROGRESS becomes WSAEWOULDBLOCK because Winsock reports a pending non-blocking connect that
// way. EINVAL gives WSAEINVAL here but ERROR_INVALID_PARAMETER in the Win32 mapping, so the two
// setters are not interchangeable.
TEST(ErrnoTable, MapsErrnoToWinsockNumbers) {
  const struct {
    int err;
    int expected;
  } cases[] = {
      {EWOULDBLOCK, WSAEWOULDBLOCK},
      {EAGAIN, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEWOULDBLOCK},
      {ENOPROTOOPT, WSAENOPROTOOPT},
      {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
      {EPFNOSUPPORT, WSAEPFNOSUPPORT},
      {EADDRINUSE, WSAEADDRINUSE},
      {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
      {ENETDOWN, WSAENETDOWN},
      {ENETUNREACH, WSAENETUNREACH},
      {ENETRESET, WSAENETRESET},
      {ECONNRESET, WSAECONNRESET},
      {ENOTCONN, WSAENOTCONN},
      {ESHUTDOWN, WSAESHUTDOWN},
      {EPIPE, WSAESHUTDOWN},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED},
      {EHOSTDOWN, WSAEHOSTDOWN},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
      {ENOTSOCK, WSAENOTSOCK},
      {EINVAL, WSAEINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    SetLastSocketErrorFromErrno(c.err);
    EXPECT_EQ(c.expected, WSAGetLastError());
  }
}

// The name-service results, as getaddrinfo returns them on this system.
TEST(ErrnoTable, MapsNameServiceResults) {
  EXPECT_EQ(WSAHOST_NOT_FOUND, WinsockErrorFromGai(-2));  // EAI_NONAME
  EXPECT_EQ(WSATRY_AGAIN, WinsockErrorFromGai(-3));       // EAI_AGAIN
  EXPECT_EQ(WSANO_RECOVERY, WinsockErrorFromGai(-4));     // EAI_FAIL
  EXPECT_EQ(WSANO_DATA, WinsockErrorFromGai(-5));         // EAI_NODATA
  EXPECT_EQ(0, WinsockErrorFromGai(0));
}

TEST(LastError, IsOneSlotPerThreadSharedWithWinsock) {
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(static_cast<int>(ERROR_ACCESS_DENIED), WSAGetLastError());
  WSASetLastError(WSAECONNRESET);
  EXPECT_EQ(static_cast<DWORD>(WSAECONNRESET), GetLastError());

  // Starts at 1 so that the ERROR_SUCCESS expected below can come only from the new thread's own
  // read.
  DWORD seenByOther = 1;
  std::thread other([&] {
    seenByOther = GetLastError();
    SetLastError(ERROR_DISK_FULL);
  });
  other.join();
  EXPECT_EQ(ERROR_SUCCESS, seenByOther);
  // The ERROR_DISK_FULL set by the other thread has not replaced this thread's value.
  EXPECT_EQ(static_cast<DWORD>(WSAECONNRESET), GetLastError());
}

}  // namespace
