// file_objects_internal.h - the open file that calls work on, and its handles.
//
// The file layer owns the kvkernel::ObjectKind values File, Find and FileMapping.
//
// An open file is shared by its handle object and by every call in flight on it, so that its
// descriptor stays open (and is never reused) while a call runs. When the last handle to it is
// closed the open ends at once: its share claims are released (deleting a delete-on-close file
// that nothing else holds open), and a call that waits for a FIFO or device is woken and fails.
// The descriptor is closed when the last call has returned.
//
// Thread safety: any thread. OpenFile's constant fields are read freely; `scan` under `scanLock`.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/files/directory_scan.h"
#include "platform/files/native_files.h"
#include "platform/files/share_table.h"
#include "platform/kernel/handles_internal.h"

namespace kvfiles {

struct OpenMode {
  bool read = false;
  bool write = false;
  bool unbuffered = false;  // FILE_FLAG_NO_BUFFERING: transfers checked for sector alignment
};

class OpenFile {
 public:
  // Takes `fd`. A FIFO, device or socket is switched to non-blocking transfers that wait through
  // waitReady().
  OpenFile(int fd, const native::NodeInfo& info, OpenMode mode, ShareLease lease);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  const int fd;
  const FileId id;
  const native::NodeType type;
  const OpenMode mode;

  // Whether transfers may have to wait (FIFOs, devices, sockets).
  bool waits() const { return waker >= 0; }
  // Waits until the descriptor is ready. Returns false with ERROR_INVALID_HANDLE when the handle
  // was closed, or with the system's error.
  bool waitReady(bool forWrite);
  // Called once, when the last handle is closed.
  void handlesClosed();

  std::mutex scanLock;
  std::unique_ptr<DirectoryScan> scan;  // NtQueryDirectoryFile's listing, made at the first query

 private:
  int waker = -1;
  std::atomic<bool> closed{false};
  ShareLease lease;
};

// A new handle to `file`; 0 (ERROR_NOT_ENOUGH_MEMORY) when the handle table is full.
HANDLE openFileHandle(std::shared_ptr<OpenFile> file);
// The open file of `h` for one call, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<OpenFile> useFile(HANDLE h);

}  // namespace kvfiles
