// SystemQueries.cpp - the operating-system code, the processor speed and disk free space.
#include "kvactivexctrl/pictor/internal/base/SystemQueries.h"

#include "kvapi/kvutils/base/JLog.h"
#include "platform/files/filesystem.h"
#include "platform/kernel/version.h"
#include "platform/registry/registry.h"

// Asks Windows afresh on each call for its version, the processor speed or a disk's free space,
// and keeps nothing between calls. Failure travels inside the returned number: -1 for the version,
// 0 for the other two. A disk size needs two calls, one for each half, so the halves can come from
// different moments.
LONG operatingSystemCode() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return -1;
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32s: return 32;
    case VER_PLATFORM_WIN32_WINDOWS:
      // Version 4.0 gives 95, while 4.10 and 4.90 both give 98.
      return version.dwMajorVersion < 4 || (version.dwMajorVersion == 4 && version.dwMinorVersion == 0) ? 95 : 98;
    case VER_PLATFORM_WIN32_NT:
      if (version.dwMajorVersion <= 4) return 4;
      return version.dwMajorVersion == 5 ? 2000 : 0;
    default: return 0;
  }
}

LONG processorSpeed() {
  HKEY key = 0;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Hardware\\Description\\System\\CentralProcessor\\0", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return 0;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG read = RegQueryValueExW(key, u"~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // The type and size checks reject a value stored as text or as fewer bytes, which would
  // otherwise be read as a number.
  return read == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? static_cast<LONG>(value) : 0;
}

LONG diskFreeSpace(const char* path, bool high) {
  ULARGE_INTEGER available{};
  ULARGE_INTEGER total{};
  ULARGE_INTEGER free{};
  if (!GetDiskFreeSpaceExA(path, &available, &total, &free)) {
    logDebugf("Failed: %s.\n", path);
    return 0;
  }
  if (high) {
    logDebugf("Disk: %s Free: %u, Total: %u\n", path, static_cast<unsigned>(available.u.HighPart),
              static_cast<unsigned>(total.u.HighPart));
    // With 5 GiB available (5368709120 bytes) the high half is 1 and the low half 1073741824.
    return static_cast<LONG>(available.u.HighPart);
  }
  logDebugf("Disk: %s Free: (%u, %u), Total: (%u, %u)\n", path, static_cast<unsigned>(available.u.LowPart),
            static_cast<unsigned>(available.u.HighPart), static_cast<unsigned>(total.u.LowPart),
            static_cast<unsigned>(total.u.HighPart));
  // A low half of 2 GiB or more comes back negative: 3 GiB gives -1073741824.
  return static_cast<LONG>(available.u.LowPart);
}
