// KorvaneDeviceFile.cpp - CreateFile and DeviceIoControl for the board drivers.
#include "kvapi/kvstream/boards/KorvaneDeviceFile.h"

#include "kvapi/kvutils/base/JError.h"
#include "platform/boards/deviceio.h"
#include "platform/win32.h"

// Owns one device handle and sends blocking control requests through it, either reporting failure
// as a result or turning it into a JSysError; destruction closes the handle.
KorvaneDeviceFile::~KorvaneDeviceFile() { close(); }

void KorvaneDeviceFile::open(const char* path) {
  // Share mode 0 makes any further open of the device fail while this handle exists.
  device = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (device == INVALID_HANDLE_VALUE) throw new JSysError(GetLastError(), "CreateFile", __FILE__, __LINE__);
}

void KorvaneDeviceFile::close() {
  if (device == INVALID_HANDLE_VALUE) return;
  CloseHandle(device);
  // Marks the file as closed, so a second close, such as the destructor's, does nothing.
  device = INVALID_HANDLE_VALUE;
}

bool KorvaneDeviceFile::request(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                                DWORD* returned) const {
  DWORD answered = 0;
  const BOOL done = DeviceIoControl(device, code, const_cast<void*>(in), inSize, out, outSize, &answered, nullptr);
  // Written on failure too, so the caller's variable is always set.
  if (returned != nullptr) *returned = answered;
  return done != FALSE;
}

void KorvaneDeviceFile::call(DWORD code, const char* callName, const void* in, DWORD inSize, void* out, DWORD outSize,
                             DWORD* returned) const {
  if (!request(code, in, inSize, out, outSize, returned))
    throw new JSysError(GetLastError(), callName, __FILE__, __LINE__);
}
