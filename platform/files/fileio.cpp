// fileio.cpp - transfers, the file pointer, size, end of file, information and flushing on file
// handles.
#include <cerrno>
#include <cstdint>

#include "platform/files/file_objects_internal.h"
#include "platform/files/fileapi.h"
#include "platform/files/native_files.h"
#include "platform/files/node_records.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/process_internal.h"

namespace kvfiles {
namespace {

// What a transfer works on, held for the call: an open file of this layer, or a pipe end or
// standard handle of the kernel's (transferred as it is, without waking on close).
struct Target {
  std::shared_ptr<OpenFile> file;
  std::shared_ptr<kvkernel::DescriptorObject> pipe;

  int fd() const { return file != nullptr ? file->fd : pipe->descriptor(); }
  bool stream() const { return pipe != nullptr || file->waits(); }
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL failErrno(int64_t rc) {
  SetLastErrorFromErrno(static_cast<int>(-rc));
  return FALSE;
}

// The target of a transfer on `h` that needs `write` (else read) access, or false with the
// last error set.
bool transferTarget(HANDLE h, bool write, LPOVERLAPPED overlapped, Target* target) {
  if (overlapped != nullptr) return fail(ERROR_INVALID_PARAMETER);
  const kvkernel::ObjectRef object = kvkernel::objectOf(h);
  if (object == nullptr) return false;
  if (object->kind() == kvkernel::ObjectKind::Pipe) {
    target->pipe = std::static_pointer_cast<kvkernel::DescriptorObject>(object);
    return true;
  }
  target->file = useFile(h);
  if (target->file == nullptr) return false;
  const OpenMode& mode = target->file->mode;
  if (!(write ? mode.write : mode.read)) return fail(ERROR_ACCESS_DENIED);
  return true;
}

// Whether a transfer of `size` bytes at `buffer` keeps to whole sectors where the file demands it.
bool sectorAligned(const Target& target, const void* buffer, DWORD size) {
  if (target.file == nullptr || !target.file->mode.unbuffered) return true;
  const int64_t position = native::seekFile(target.fd(), 0, FILE_CURRENT);
  return reinterpret_cast<uintptr_t>(buffer) % kSectorSize == 0 && size % kSectorSize == 0 && position >= 0 &&
         position % kSectorSize == 0;
}

// After a transfer failed with `rc`: true when it may be tried again because a FIFO or device
// became ready; false with the last error set.
bool retryAfter(const Target& target, int64_t rc, bool write) {
  if (rc != -EAGAIN || target.file == nullptr || !target.file->waits()) return failErrno(rc);
  return target.file->waitReady(write);
}

// Writes the `size` bytes at `bytes`, counting in *written what the system took. Returns false
// with the last error set when it stops taking them.
bool writeAll(const Target& target, const char* bytes, DWORD size, DWORD* written) {
  while (*written < size) {
    const int64_t rc = target.stream() ? native::writeStream(target.fd(), bytes + *written, size - *written)
                                       : native::writeSome(target.fd(), bytes + *written, size - *written);
    if (rc > 0) {
      *written += static_cast<DWORD>(rc);
    } else if (rc == 0) {
      return fail(ERROR_DISK_FULL);  // the system took nothing: no room for more
    } else if (!retryAfter(target, rc, true)) {
      return false;
    }
  }
  return true;
}

// The open file of a call that changes it, or null with the last error set.
std::shared_ptr<OpenFile> writableFile(HANDLE h) {
  std::shared_ptr<OpenFile> file = useFile(h);
  if (file != nullptr && !file->mode.write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return file;
}

// The system's facts of the open file of `h`, or false with the last error set.
bool describe(HANDLE h, native::NodeInfo* info) {
  const std::shared_ptr<OpenFile> file = useFile(h);
  if (file == nullptr) return false;
  const int rc = native::infoOf(file->fd, info);
  return rc == 0 || failErrno(rc);
}

}  // namespace
}  // namespace kvfiles

using kvfiles::fail;
using kvfiles::failErrno;

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
  if (bytesRead != nullptr) *bytesRead = 0;
  kvfiles::Target target;
  if (!kvfiles::transferTarget(file, false, overlapped, &target)) return FALSE;
  if (!kvfiles::sectorAligned(target, buffer, size)) return fail(ERROR_INVALID_PARAMETER);
  for (;;) {
    const int64_t rc = kvfiles::native::readSome(target.fd(), buffer, size);
    if (rc >= 0) {
      if (bytesRead != nullptr) *bytesRead = static_cast<DWORD>(rc);
      return TRUE;
    }
    if (!kvfiles::retryAfter(target, rc, false)) return FALSE;
  }
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  kvfiles::Target target;
  if (!kvfiles::transferTarget(file, true, overlapped, &target)) return FALSE;
  if (!kvfiles::sectorAligned(target, buffer, size)) return fail(ERROR_INVALID_PARAMETER);
  const int64_t start = target.stream() ? -1 : kvfiles::native::seekFile(target.fd(), 0, FILE_CURRENT);
  DWORD written = 0;
  const bool complete = kvfiles::writeAll(target, static_cast<const char*>(buffer), size, &written);
  if (!complete && start >= 0 && written > 0) {
    // A failed write takes nothing on the real platform: the pointer goes back, so that writing
    // the same data again does not repeat what the system took before it failed.
    kvfiles::native::seekFile(target.fd(), start, FILE_BEGIN);
    written = 0;
  }
  if (bytesWritten != nullptr) *bytesWritten = written;
  return complete ? TRUE : FALSE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  const std::shared_ptr<kvfiles::OpenFile> open = kvfiles::useFile(file);
  if (open == nullptr) return FALSE;
  if (moveMethod > FILE_END) return fail(ERROR_INVALID_PARAMETER);
  const int64_t position = kvfiles::native::seekFile(open->fd, distance.QuadPart, static_cast<int>(moveMethod));
  if (position < 0) return failErrno(position);
  if (newPosition != nullptr) newPosition->QuadPart = position;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  LARGE_INTEGER move{};
  if (distanceHigh != nullptr) {
    move.u.LowPart = static_cast<DWORD>(distance);
    move.u.HighPart = *distanceHigh;
  } else {
    move.QuadPart = distance;
  }
  LARGE_INTEGER position{};
  if (!SetFilePointerEx(file, move, &position, moveMethod)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh != nullptr) *distanceHigh = position.u.HighPart;
  SetLastError(ERROR_SUCCESS);
  return position.u.LowPart;
}

BOOL SetEndOfFile(HANDLE file) {
  const std::shared_ptr<kvfiles::OpenFile> open = kvfiles::writableFile(file);
  if (open == nullptr) return FALSE;
  const int64_t position = kvfiles::native::seekFile(open->fd, 0, FILE_CURRENT);
  if (position < 0) return failErrno(position);
  const int rc = kvfiles::native::truncateFile(open->fd, position);
  return rc == 0 ? TRUE : failErrno(rc);
}

BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info) {
  kvfiles::native::NodeInfo node{};
  if (!kvfiles::describe(file, &node)) return FALSE;
  if (info == nullptr) return fail(ERROR_INVALID_PARAMETER);
  *info = {kvfiles::attributesOf(node),       kvfiles::fileTimeOf(node.created), kvfiles::fileTimeOf(node.accessed),
           kvfiles::fileTimeOf(node.written), kvfiles::lowPart(node.device),     kvfiles::highPart(node.size),
           kvfiles::lowPart(node.size),       static_cast<DWORD>(node.links),    kvfiles::highPart(node.inode),
           kvfiles::lowPart(node.inode)};
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  kvfiles::native::NodeInfo node{};
  if (!kvfiles::describe(file, &node)) return FALSE;
  if (size == nullptr) return fail(ERROR_INVALID_PARAMETER);
  size->QuadPart = static_cast<LONGLONG>(node.size);
  return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh != nullptr) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
  SetLastError(ERROR_SUCCESS);
  return size.u.LowPart;
}

BOOL FlushFileBuffers(HANDLE file) {
  const std::shared_ptr<kvfiles::OpenFile> open = kvfiles::useFile(file);
  if (open == nullptr) return FALSE;
  const int rc = kvfiles::native::syncFile(open->fd);
  return rc == 0 ? TRUE : failErrno(rc);
}
