// RPCLog.cpp - which lines of the RPC objects are written.
#include "kvapi/kvutils/jrpc/RPCLog.h"

#include "kvapi/kvutils/base/JTraceableObject.h"
#include "kvapi/kvutils/core/LevelNames.h"

bool traceFlagSet(const JTraceableObject& object, uint32_t flag) {
  const uint32_t* mask = object.getTraceMask();
  return mask && (*mask & flag) != 0;
}

bool lineWanted(const JTraceableObject& object, int level) {
  return level < kFirstTraceLevel || traceFlagSet(object, levelBit(level));
}
