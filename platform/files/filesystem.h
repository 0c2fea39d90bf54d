// filesystem.h - calls on names in the file system: directories, deleting, moving, attributes,
// free space.
//
// Paths are mapped by path_mapping.h; device paths are refused with ERROR_INVALID_NAME. A
// missing file gives ERROR_FILE_NOT_FOUND, a missing directory on the way ERROR_PATH_NOT_FOUND.
// Deleting, removing or moving a file that an open of this process does not share for deleting
// fails with ERROR_SHARING_VIOLATION; a file that is shared for it disappears at once, even while
// open (Linux semantics), where the real platform would wait for the last handle.
//
// Thread safety: any thread.
#pragma once

#include "platform/files/fileapi.h"

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Makes a directory (mode 0777 less the umask). ERROR_ALREADY_EXISTS when the name exists.
// `security` is ignored.
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
// Removes an empty directory. ERROR_DIR_NOT_EMPTY.
BOOL RemoveDirectoryW(LPCWSTR pathName);
// Deletes a file. ERROR_ACCESS_DENIED for a directory.
BOOL DeleteFileW(LPCWSTR fileName);

// Renames `existingFileName` to `newFileName`. Without MOVEFILE_REPLACE_EXISTING an existing
// target fails with ERROR_ALREADY_EXISTS (checked atomically with the rename); with it the target
// is replaced atomically. Between file systems a file is copied (permissions and times kept),
// then the original deleted, with MOVEFILE_COPY_ALLOWED, else ERROR_NOT_SAME_DEVICE (always
// for a directory). MOVEFILE_WRITE_THROUGH returns only once the move is on the device.
// ERROR_INVALID_PARAMETER for a null target or other flags.
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);

// The attributes (node_records.h) of the file or directory, or INVALID_FILE_ATTRIBUTES with the
// last error set.
DWORD GetFileAttributesW(LPCWSTR fileName);

// The bytes of the volume that holds `directoryName` (null: the current directory): available to
// the caller, in total, free in total. Each output may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);
// The same with an ANSI (Windows-1252) path.
BOOL GetDiskFreeSpaceExA(LPCSTR directoryName, ULARGE_INTEGER* freeBytesAvailableToCaller,
                         ULARGE_INTEGER* totalNumberOfBytes, ULARGE_INTEGER* totalNumberOfFreeBytes);
