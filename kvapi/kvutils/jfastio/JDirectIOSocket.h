// JDirectIOSocket.h - a file socket that bypasses the system cache, for large sector-aligned
// transfers.
//
// Every buffer address, transfer size and file position must be a multiple of the sector size
// (AlignedMemory.h: getSectorSize, alignedAlloc, pageAlloc); the socket checks nothing itself and
// the system refuses a transfer that breaks the rule (JSysError "ReadFile" / "WriteFile").
// Shared opens let others read and write; unshared ones let nobody else open the file.
//
// Thread safety: one thread at a time, as any file socket.
#pragma once

#include "kvapi/kvutils/base/JFileSocket.h"

class JDirectIOSocket : public JFileSocket {
 public:
  // Opens `path` in `mode` (JFileSocket.h) without system buffering. Raises JSysError
  // 'CreateFile("path")'.
  JDirectIOSocket(const char* path, int mode, bool shared);
};
