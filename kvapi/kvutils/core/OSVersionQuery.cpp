// OSVersionQuery.cpp - the version record from the platform's version query.
#include "kvapi/kvutils/core/OSVersionQuery.h"

#include "platform/kernel/version.h"

bool queryOSVersion(OSVersionRecord* record) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (GetVersionExA(&info) == FALSE) return false;
  *record = {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
  return true;
}
