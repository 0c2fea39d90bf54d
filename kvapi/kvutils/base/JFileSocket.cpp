// JFileSocket.cpp - opening a file by mode, transfers, the file pointer, details, flushing.
#include "kvapi/kvutils/base/JFileSocket.h"

#include <string>

#include "kvapi/kvutils/base/FileDetails.h"
#include "kvapi/kvutils/base/FileNameText.h"
#include "kvapi/kvutils/base/FileViews.h"
#include "kvapi/kvutils/base/JNoSpaceLeftError.h"
#include "platform/files/fileapi.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/handles.h"

namespace {

// Carries out the stream operations of a JSocket on one Win32 file handle. The constructors that
// open a path meet in a single CreateFileW call whose access, disposition and flags come from a
// small mode table, while another adopts a handle that is already open. Transfers and positioning
// share the handle's file pointer, so a read or write goes on where the last transfer or seek
// stopped. A failed system call becomes a thrown error pointer carrying the last-error code, which
// has to be fetched before anything else can overwrite it.
struct OpenMode {
  DWORD access;
  DWORD disposition;
  DWORD flags;
};

OpenMode openModeOf(int mode) {
  switch (mode) {
    case 0: return {GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN};
    case 2: return {GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN};
    case 3: return {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_DELETE_ON_CLOSE};
    default: return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN};
  }
}

DWORD moveMethodOf(int whence) {
  if (whence == 2) return FILE_END;
  if (whence == 1) return FILE_CURRENT;
  return FILE_BEGIN;
}

// Call it directly after the failed system call, because another call in between may replace the
// last-error code. The file and line recorded are those of this helper, so `function` is what
// tells one failure from another.
[[noreturn]] void raiseLastError(const char* function) {
  throw new JSysError(GetLastError(), function, __FILE__, __LINE__);
}

// A negative length would reach the system as a huge count and run past the caller's buffer.
void checkLength(int32_t length, const char* function) {
  if (length < 0) throw new JSysError(ERROR_INVALID_PARAMETER, function, __FILE__, __LINE__);
}

}  // namespace

// The other constructors delegate here first. Once this one has finished, an exception in their
// bodies runs the destructor, which then finds INVALID_HANDLE_VALUE and closes nothing.
JFileSocket::JFileSocket() : JSocket(nullptr, "unnamed") {}

// An unshared open still grants FILE_SHARE_DELETE, so others may delete or rename the file while
// it is open here.
JFileSocket::JFileSocket(const char* path, int mode, bool shared)
    : JFileSocket(path, mode, shared ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_DELETE, 0) {}

JFileSocket::JFileSocket(const char* path, int mode, DWORD shareMode, DWORD extraFlags) : JFileSocket() {
  const std::string function = std::string("CreateFile(\"") + (path ? path : "") + "\")";
  const std::u16string wide = widePath(path, function.c_str());
  const OpenMode open = openModeOf(mode);
  fileHandle = CreateFileW(wide.c_str(), open.access, shareMode, nullptr, open.disposition, open.flags | extraFlags, 0);
  if (fileHandle == INVALID_HANDLE_VALUE) raiseLastError(function.c_str());
}

JFileSocket::JFileSocket(HANDLE handle) : JFileSocket() {
  DWORD flags = 0;
  // Serves only as a probe that the handle is open; `flags` is not used. The handle is stored
  // after the probe, so a refused one is not closed by the destructor.
  if (!GetHandleInformation(handle, &flags)) raiseLastError("JFileSocket(HANDLE)");
  fileHandle = handle;
}

JFileSocket::~JFileSocket() { JFileSocket::close(); }

int32_t JFileSocket::read(void* buffer, int32_t length) {
  checkLength(length, "ReadFile");
  DWORD count = 0;
  // The count may be smaller than `length`, so a caller that needs an exact amount has to loop
  // until it has it or gets 0.
  if (!ReadFile(fileHandle, buffer, static_cast<DWORD>(length), &count, nullptr)) raiseLastError("ReadFile");
  return static_cast<int32_t>(count);
}

int32_t JFileSocket::write(const void* buffer, int32_t length) {
  checkLength(length, "WriteFile");
  DWORD count = 0;
  if (!WriteFile(fileHandle, buffer, static_cast<DWORD>(length), &count, nullptr)) {
    // The code is saved first because creating the error object could change the last error.
    const DWORD code = GetLastError();
    if (code == ERROR_DISK_FULL) throw new JNoSpaceLeftError(__FILE__, __LINE__);
    throw new JSysError(code, "WriteFile", __FILE__, __LINE__);
  }
  return static_cast<int32_t>(count);
}

int32_t JFileSocket::skip(int32_t count) {
  // A negative count moves backwards, and moving past the end of the file is not an error in
  // itself.
  seek(count, 1);
  return 0;
}

int32_t JFileSocket::rewind() {
  seek(0, 0);
  return 0;
}

void JFileSocket::close() {
  if (fileHandle == INVALID_HANDLE_VALUE) return;
  CloseHandle(fileHandle);
  // Forgetting the handle makes a second close, or the destructor after close, a no-op instead of
  // closing a value the system may have given out again.
  fileHandle = INVALID_HANDLE_VALUE;
}

void JFileSocket::setReadTimeout(int32_t milliseconds) { readTimeout = milliseconds; }
void JFileSocket::setWriteTimeout(int32_t milliseconds) { writeTimeout = milliseconds; }
void JFileSocket::setConnectTimeout(int32_t milliseconds) { connectTimeout = milliseconds; }
void JFileSocket::setAcceptTimeout(int32_t milliseconds) { acceptTimeout = milliseconds; }

uint32_t JFileSocket::seek(int32_t offset, int whence) {
  const DWORD position = SetFilePointer(fileHandle, offset, nullptr, moveMethodOf(whence));
  // 0xFFFFFFFF is both the failure value and a possible position (4294967295), so the last error
  // has to decide between them.
  if (position == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) raiseLastError("SetFilePointer");
  return position;
}

uint64_t JFileSocket::seek64(int64_t offset, int whence) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER position;
  position.QuadPart = 0;
  if (!SetFilePointerEx(fileHandle, distance, &position, moveMethodOf(whence))) raiseLastError("SetFilePointer");
  return static_cast<uint64_t>(position.QuadPart);
}

uint64_t JFileSocket::tell() { return seek64(0, 1); }

void JFileSocket::truncate(uint64_t length) {
  // SetEndOfFile cuts or extends at the file pointer, so the move must come first. If the second
  // call fails, the pointer has already moved.
  seek64(static_cast<int64_t>(length), 0);
  if (!SetEndOfFile(fileHandle)) raiseLastError("SetEndOfFile");
}

void JFileSocket::getFileInfo(int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(fileHandle, &info)) raiseLastError("GetFileInformationByHandle");
  fillFileDetails({info.dwFileAttributes, info.nFileSizeHigh, info.nFileSizeLow, info.ftCreationTime,
                   info.ftLastWriteTime, info.ftLastAccessTime},
                  kind, size, created, written, accessed);
}

void JFileSocket::flushToDisk() {
  if (!FlushFileBuffers(fileHandle)) raiseLastError("FlushFileBuffers");
}

void* JFileSocket::mapFile(uint64_t offset, uint64_t length, bool writable) {
  return mapFileRegion(fileHandle, offset, length, writable);
}
