// OSVersionQuery.cpp - the version record of the system the libraries target.
#include "kvapi/kvutils/OSVersionQuery.h"

bool queryOSVersion(OSVersionRecord* record) {
  *record = {kPlatformNT, 5, 1};
  return true;
}
