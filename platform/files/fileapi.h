// fileapi.h - opening files and working on their handles: transfers, the file pointer, size,
// end of file, information, flushing.
//
// Paths are mapped onto Linux paths by path_mapping.h; "\\.\NAME" reaches a registered device.
// A file handle is a kernel handle: CloseHandle and DuplicateHandle work on it.
//
// Share modes are enforced between the opens of this process only (a table keyed by device and
// inode); another process's opens are not seen. A file opened with FILE_FLAG_DELETE_ON_CLOSE is
// unlinked when the last open of it in this process is closed.
//
// FILE_FLAG_NO_BUFFERING opens the file with O_DIRECT where the file system allows it, and with
// system buffering where it does not; either way ReadFile and WriteFile refuse, with
// ERROR_INVALID_PARAMETER, a buffer address, a size or a file position that is not a multiple of
// the 512-byte sector.
//
// Reads and writes are synchronous: the layer offers no overlapped I/O. Opening a FIFO waits for
// its other end, as on Linux. On a FIFO or a character device a transfer that has to wait ends,
// failing with ERROR_INVALID_HANDLE, when another thread closes the handle. The kernel's pipe
// ends and standard handles (process.h) are read and written as they are: closing one does not
// end a transfer that waits on it.
//
// Thread safety: every function may be called from any thread; calls on one handle from several
// threads share its file pointer as on the real platform.
#pragma once

#include "platform/kernel/base/types.h"
#include "platform/kernel/base/winerror.h"

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_LIST_DIRECTORY = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD DELETE = 0x00010000;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000u;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000u;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u;

// Attributes the layer reports. FILE_ATTRIBUTE_SYSTEM is never set on Linux files. Attributes
// given to CreateFileW are ignored.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

// The transfer unit of FILE_FLAG_NO_BUFFERING handles.
inline constexpr DWORD kSectorSize = 512;

// Not defined by the layer: ReadFile and WriteFile take only a null OVERLAPPED pointer.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;  // the birth time where the file system keeps one, else the change time
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;  // low 32 bits of the device number
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;  // the inode number
  DWORD nFileIndexLow;
};
static_assert(sizeof(BY_HANDLE_FILE_INFORMATION) == 52);

// Opens or creates the file, directory or device `fileName`. Access: GENERIC_READ, GENERIC_WRITE
// (or FILE_READ_DATA / FILE_WRITE_DATA / FILE_APPEND_DATA), DELETE. A directory opens only with
// FILE_FLAG_BACKUP_SEMANTICS, and only for reading. FILE_FLAG_SEQUENTIAL_SCAN is passed on as a
// read-ahead hint, FILE_FLAG_WRITE_THROUGH makes every write synchronous. `security` and
// `templateFile` are ignored. Returns the handle, with the last error ERROR_ALREADY_EXISTS when
// CREATE_ALWAYS or OPEN_ALWAYS found the file and 0 otherwise; or INVALID_HANDLE_VALUE with:
// the path mapping's errors (path_mapping.h); ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a
// missing file / directory; ERROR_FILE_EXISTS for CREATE_NEW on an existing file;
// ERROR_SHARING_VIOLATION when an open of this process does not share what this one asks, or
// this one does not share what an earlier one has; ERROR_ACCESS_DENIED for a directory without
// backup semantics; ERROR_INVALID_PARAMETER for an unknown disposition or TRUNCATE_EXISTING
// without write access; ERROR_NOT_SUPPORTED for FILE_FLAG_OVERLAPPED. A device path goes to the
// device's opener with every argument, and fails with ERROR_FILE_NOT_FOUND when no device of that
// name is registered.
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
// The same with an ANSI (Windows-1252) path.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);

// Reads up to `size` bytes at the file pointer; *bytesRead (may be null) gets the count, 0 at end
// of file. Writes all `size` bytes; *bytesWritten (may be null) gets the count. A write to a file
// that fails takes nothing, as on the real platform: the count is 0 and the file pointer stays
// where it was (bytes the system took before it failed may remain past it). On a FIFO or pipe the
// count says what was taken.
// Fail with FALSE and: ERROR_INVALID_HANDLE (not an open file, or closed meanwhile);
// ERROR_ACCESS_DENIED without the access; ERROR_INVALID_PARAMETER for an unaligned transfer on a
// FILE_FLAG_NO_BUFFERING handle or a non-null `overlapped`; ERROR_DISK_FULL when the volume, a
// quota or the process's file-size limit has no room; codes mapped from errno.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD bytesWritten, LPOVERLAPPED overlapped);

// Moves the file pointer by `distance` (with `distanceHigh` null: the sign-extended 32-bit
// value; else the 64-bit value (*distanceHigh << 32) | distance) from FILE_BEGIN, FILE_CURRENT or
// FILE_END. Returns the low 32 bits of the new position and stores the high 32 bits in
// *distanceHigh; the last error is 0 on success, so that INVALID_SET_FILE_POINTER with last error
// 0 is a valid position. Fails with INVALID_SET_FILE_POINTER and ERROR_INVALID_PARAMETER for an
// unknown method or a negative position, ERROR_INVALID_HANDLE.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod);
// The same with a 64-bit distance; *newPosition (may be null) gets the position.
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod);

// Cuts or extends the file to the file pointer; the pointer stays where it is.
BOOL SetEndOfFile(HANDLE file);

// The file's attributes, times, size, link count, volume and index. ERROR_INVALID_HANDLE.
BOOL GetFileInformationByHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION* info);

// The size: low 32 bits returned, high 32 bits in *sizeHigh (may be null); the last error is 0 on
// success, so that INVALID_FILE_SIZE with last error 0 is a valid size.
DWORD GetFileSize(HANDLE file, LPDWORD sizeHigh);
BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size);

// Writes the file's data and metadata to the device (fsync).
BOOL FlushFileBuffers(HANDLE file);
