// deviceio.cpp - DeviceIoControl over the simulated devices.
#include "platform/boards/deviceio.h"

#include <cstring>
#include <vector>

#include "platform/boards/device_file_internal.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

// Checks the handle and buffers, packs the call into a DeviceRequest and lets the device's
// dispatch answer it before returning. The method bits of the code decide whether the device sees
// private copies or the caller's own buffers.
BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inSize, LPVOID outBuffer, DWORD outSize,
                     LPDWORD bytesReturned, LPOVERLAPPED overlapped) {
  // Cleared first, so each failure return below reports zero bytes.
  if (bytesReturned != nullptr) *bytesReturned = 0;
  const auto file = kvkernel::objectOf<kvboards::DeviceFile>(device, kvkernel::ObjectKind::Device);
  if (file == nullptr) return FALSE;
  if (overlapped != nullptr || (inBuffer == nullptr && inSize != 0) || (outBuffer == nullptr && outSize != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  kvboards::DeviceRequest request;
  request.code = ioControlCode;
  request.inputSize = inSize;
  request.outputSize = outSize;
  std::vector<uint8_t> input, system;
  // The low two bits hold the transfer method: 0x22C084 & 3 is 0, which is buffered.
  if ((ioControlCode & 3) == METHOD_BUFFERED) {
    const auto* in = static_cast<const uint8_t*>(inBuffer);
    if (inSize != 0) input.assign(in, in + inSize);
    system.assign(outSize, 0);
    // The output copy starts with as much input as fits, the rest zero: 16 bytes in and 272 out
    // leave 256 zero bytes. Input has its own copy, so writing the answer does not change it.
    const DWORD kept = inSize < outSize ? inSize : outSize;
    if (kept != 0) std::memcpy(system.data(), input.data(), kept);
    request.input = inSize != 0 ? input.data() : nullptr;
    request.output = outSize != 0 ? system.data() : nullptr;
  } else {
    request.input = static_cast<const uint8_t*>(inBuffer);
    request.output = static_cast<uint8_t*>(outBuffer);
  }
  const DWORD error = file->device->dispatch(request);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }
  // Reached only on success, so a failed buffered request leaves outBuffer as it was.
  if ((ioControlCode & 3) == METHOD_BUFFERED && request.returned != 0)
    std::memcpy(outBuffer, system.data(), request.returned);
  if (bytesReturned != nullptr) *bytesReturned = request.returned;
  return TRUE;
}
