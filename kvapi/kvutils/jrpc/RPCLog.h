// RPCLog.h - the log and trace lines that the RPC client, server and service write on their own
// behalf.
//
// A log line carries the writing object's run-time type name as context and the object as its
// traceable id (the socket family's log call, JSocket_internal.h). A trace level that the
// object's mask does not enable is not even formatted, since no output would write it. A trace
// flag (a value in the object's own trace mask, not a log level) selects the lines that the
// object writes with JTraceableObject::trace at level 4.
//
// Thread safety: as the log call.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JSocket_internal.h"

class JTraceableObject;

inline constexpr int kRPCLevelWarning = 9;
inline constexpr int kRPCLevelTraceRPC = 21;

// Trace flags of the RPC objects' masks.
inline constexpr uint32_t kRPCTraceServer = 2;  // service shutdown steps
inline constexpr uint32_t kRPCTraceLines = 4;   // request and answer lines, keep-alives
inline constexpr uint32_t kRPCTraceLink = 8;    // connections, link changes, shutdown

// True when `flag` is set in the object's trace mask (false without a mask).
bool traceFlagSet(const JTraceableObject& object, uint32_t flag);
// False for a trace level that the object's mask does not enable: no output writes that line.
bool lineWanted(const JTraceableObject& object, int level);

#define KV_RPC_LOG(level, ...)                                           \
  do {                                                                   \
    if (lineWanted(*this, (level))) KV_SOCKET_LOG((level), __VA_ARGS__); \
  } while (0)
#define KV_RPC_TRACE(flag, ...)                          \
  do {                                                   \
    if (traceFlagSet(*this, (flag))) trace(__VA_ARGS__); \
  } while (0)
