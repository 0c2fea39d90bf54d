// KorvaneDeviceFile.h - the device file of a board channel and the requests sent through it.
//
// Each board family's driver talks to its board through one device handle: opened for reading
// and writing, without sharing, as an existing file with normal attributes, and used for
// DeviceIoControl requests with fixed-size little-endian records (platform/boards/*Ioctl.h).
//
// Thread safety: requests may run on any number of threads at once (the device serialises
// them); open and close belong to the owner's thread while no request runs.
#pragma once

#include <cstdint>

#include "platform/kernel/base/types.h"

class KorvaneDeviceFile {
 public:
  KorvaneDeviceFile() = default;
  // Closes the device when it is open.
  ~KorvaneDeviceFile();
  KorvaneDeviceFile(const KorvaneDeviceFile&) = delete;
  KorvaneDeviceFile& operator=(const KorvaneDeviceFile&) = delete;

  // Opens the device `path` ("\\.\NAME"). Throws JSysError (the system's code, "CreateFile").
  void open(const char* path);
  void close();
  bool isOpen() const { return device != INVALID_HANDLE_VALUE; }

  // Sends request `code`. Returns false, with the thread's last error set, when it fails.
  // `*returned` (may be null) receives the bytes the device answered.
  bool request(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned = nullptr) const;
  // As request; a failure throws JSysError with the last error and `callName` (for instance
  // "DeviceIoControl(IOCTL_GET_STATS)").
  void call(DWORD code, const char* callName, const void* in, DWORD inSize, void* out, DWORD outSize,
            DWORD* returned = nullptr) const;

 private:
  HANDLE device = INVALID_HANDLE_VALUE;
};
