// JVector.cpp - the debug record of a failed JVector growth.
#include "kvapi/kvutils/jcontainers/JVector.h"

#include "kvapi/kvutils/base/JLog.h"

void logJVectorGrowthFailure(int64_t entries) {
  logDebugf("JVector[] : reallocation to %lld entries failed", static_cast<long long>(entries));
}
