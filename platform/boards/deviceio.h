// deviceio.h - device I/O control requests, the way the board drivers are talked to.
//
// A request goes to a device handle that CreateFile gave for a "\\.\NAME" path of a board device.
// Codes are built as on the real platform: CTL_CODE(device type, function, method, access).
// METHOD_BUFFERED requests copy the input into a buffer of the device and copy back the bytes the
// device answers; METHOD_NEITHER requests hand both buffers to the device as they lie in memory.
//
// Thread safety: any thread; requests on one handle may run concurrently, the device serialises
// what needs it.
#pragma once

#include "platform/files/fileapi.h"
#include "platform/kernel/base/types.h"

inline constexpr DWORD FILE_DEVICE_UNKNOWN = 0x22;
inline constexpr DWORD METHOD_BUFFERED = 0;
inline constexpr DWORD METHOD_IN_DIRECT = 1;
inline constexpr DWORD METHOD_OUT_DIRECT = 2;
inline constexpr DWORD METHOD_NEITHER = 3;
inline constexpr DWORD FILE_ANY_ACCESS = 0;
inline constexpr DWORD FILE_READ_ACCESS = 1;
inline constexpr DWORD FILE_WRITE_ACCESS = 2;

constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

// Sends request `ioControlCode` with `inSize` bytes of `inBuffer` to the device of `device`, and
// receives at most `outSize` bytes into `outBuffer`; *bytesReturned (may be null) gets the count
// of bytes the device answered. Either buffer may be null with a size of 0. Returns TRUE, or
// FALSE with: ERROR_INVALID_HANDLE for a handle that is not a device; ERROR_INVALID_PARAMETER for a
// non-null `overlapped` (the layer's devices answer synchronously) or a null buffer with a
// non-zero size; ERROR_INVALID_FUNCTION for a code the device does not know;
// ERROR_INSUFFICIENT_BUFFER when a buffer is shorter than the request needs; or the error the
// device answers.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                     LPDWORD bytesReturned, LPOVERLAPPED overlapped);
