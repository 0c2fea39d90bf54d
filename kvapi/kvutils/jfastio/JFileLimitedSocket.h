// JFileLimitedSocket.h - a file socket that paces its transfers.
//
// Each read that returned data is followed by a pause of `limit` microseconds (whole
// milliseconds); each write is stretched, by a pause after it, to take at least as long as
// `limit` bytes per second allow. A write that took longer is not followed by a pause.
//
// Thread safety: one thread at a time, as any file socket.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JFileSocket.h"

class JFileLimitedSocket : public JFileSocket {
 public:
  // A shared JFileSocket(path, mode) with `limit` stored. REQUIRES: limit > 0.
  JFileLimitedSocket(const char* path, int mode, int32_t limit);

  int32_t read(void* buffer, int32_t length) override;
  int32_t write(const void* buffer, int32_t length) override;

 private:
  int32_t limit;
};
