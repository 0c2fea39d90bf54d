// JFileSocket.h - a file as a socket of the JSocket family, so that code written against JSocket
// (the line reader among it) reads and writes a file as it does a connection.
//
// The socket wraps one file handle (INVALID_HANDLE_VALUE when no file is open); the base's
// socket handle stays unused. The four time-outs are stored and read back but have no effect on
// files. Paths are UTF-8 text (FileNameText.h). Open modes:
//   0             read an existing file
//   1 (and every value not listed)  read and write, open or create, content kept, position 0
//   2             write only, create or empty
//   3             read and write, create or empty; the file is deleted when its last handle closes
// Every file is opened with the sequential-scan hint. Shared opens let others read, write and
// delete the file; unshared ones let others delete it only.
//
// Every failure raises JSysError with the plain system code and the failed call's name; a write
// to a full disk raises JNoSpaceLeftError. A failed operation leaves the file open. After close
// every operation fails with the system's invalid-handle error. Errors are thrown by pointer.
//
// Thread safety: one thread at a time; no locks.
#pragma once

#include <cstdint>

#include "kvapi/kvutils/base/JSocket.h"
#include "kvapi/kvutils/jtime/JTime.h"
#include "platform/kernel/base/types.h"

class JFileSocket : public JSocket {
 public:
  // No file.
  JFileSocket();
  // Opens `path` (null: the empty name) in `mode`. Raises JSysError 'CreateFile("path")' with
  // the system's code.
  JFileSocket(const char* path, int mode, bool shared);
  // Takes ownership of `handle`, an open file or pipe end. Raises JSysError "JFileSocket(HANDLE)"
  // (and owns nothing) when the handle is not open.
  explicit JFileSocket(HANDLE handle);
  // Closes the file.
  ~JFileSocket() override;

  // One ReadFile: the byte count, 0 at end of file. Raises JSysError "ReadFile".
  int32_t read(void* buffer, int32_t length) override;
  // One WriteFile of all `length` bytes; returns the count written. Raises JNoSpaceLeftError
  // when the disk is full (nothing of this write is kept), else JSysError "WriteFile".
  int32_t write(const void* buffer, int32_t length) override;
  // seek(count, 1) and seek(0, 0); both return 0.
  int32_t skip(int32_t count) override;
  int32_t rewind() override;
  // Closes the handle, if any; no log line.
  void close() override;

  // Store the value; no log line.
  void setReadTimeout(int32_t milliseconds) override;
  void setWriteTimeout(int32_t milliseconds) override;
  void setConnectTimeout(int32_t milliseconds) override;
  void setAcceptTimeout(int32_t milliseconds) override;
  int32_t getReadTimeout() const override { return readTimeout; }
  int32_t getWriteTimeout() const override { return writeTimeout; }
  int32_t getConnectTimeout() const override { return connectTimeout; }
  int32_t getAcceptTimeout() const override { return acceptTimeout; }

  // Moves the file pointer by `offset` from the end (whence 2), the current position (1) or the
  // start (any other value); returns the low 32 bits of the new position. 0xFFFFFFFF is a valid
  // result. Raises JSysError "SetFilePointer".
  virtual uint32_t seek(int32_t offset, int whence);
  // The same with a 64-bit offset; returns the whole position.
  virtual uint64_t seek64(int64_t offset, int whence);
  // seek64(0, 1).
  virtual uint64_t tell();
  // Cuts or extends the file to `length` and leaves the pointer there. Raises JSysError
  // "SetFilePointer" or "SetEndOfFile".
  virtual void truncate(uint64_t length);
  // Fills every output that is not null (FileDetails.h); with all null it checks the handle.
  // Raises JSysError "GetFileInformationByHandle".
  virtual void getFileInfo(int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed);

  // Writes the file's buffers to the device. Raises JSysError "FlushFileBuffers".
  void flushToDisk();
  // Maps `length` bytes from `offset` into memory, read-only or writable; the view stays valid
  // after close, until unmapFile (FileViews.h). Raises JSysError "GetSystemInfo", "mmap with
  // length > 4GB" (code 50), "CreateFileMapping" or "MapViewOfFile".
  void* mapFile(uint64_t offset, uint64_t length, bool writable);

  HANDLE getFileHandle() const { return fileHandle; }

 protected:
  // Opens `path` in `mode` with `shareMode` and `extraFlags` added to the mode's flags.
  JFileSocket(const char* path, int mode, DWORD shareMode, DWORD extraFlags);

 private:
  HANDLE fileHandle = INVALID_HANDLE_VALUE;
  int32_t readTimeout = -1;
  int32_t writeTimeout = -1;
  int32_t connectTimeout = -1;
  int32_t acceptTimeout = -1;
};
