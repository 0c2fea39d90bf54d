// NetLog.h - the log and trace lines that the network receivers and client write.
//
// netLog formats a line and hands it to the log call with the writer's source file and line, on
// behalf of `who` (null allowed). A trace line is written through the object's own trace output,
// only when the object has a trace mask with the given bit set; the arguments of a line that is
// not wanted are not even formatted.
//
// Thread safety: as the log call.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JTraceableObject.h"

void netLog(int level, const JTraceableObject* who, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

// True when `who` has a trace mask and `bit` is set in it.
inline bool netTraceOn(const JTraceableObject& who, uint32_t bit) {
  const uint32_t* mask = who.getTraceMask();
  return mask != nullptr && (*mask & bit) != 0;
}

#define KV_NET_LOG(level, ...) netLog((level), this, __FILE__, __LINE__, __VA_ARGS__)
#define KV_NET_TRACE(bit, ...)                        \
  do {                                                \
    if (netTraceOn(*this, (bit))) trace(__VA_ARGS__); \
  } while (0)
