// FileSystem.h - calls on names in the file system: free space, directories, the current and
// temporary directories, moving and deleting files, and the details of a named path.
//
// Paths are UTF-8 text (FileNameText.h); '\' and '/' both separate. Every failure raises
// JSysError with the system's code and the name of the failed call.
//
// Thread safety: any thread. The current directory is the process's: setCurrentDirectory
// affects every thread.
#pragma once

#include <cstdint>
#include <string>

#include "kvapi/kvutils/jtime/JTime.h"

// The bytes of the volume of `path`: free to the caller, total, free in total; each output may
// be null. Raises JSysError "GetDiskFreeSpaceEx".
void getDiskFreeSpace(const char* path, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree);

// Raises JSysError 'CreateDirectory("path")' (ERROR_ALREADY_EXISTS, 183, when it exists).
void createDirectory(const char* path);
// Removes an empty directory. Raises JSysError "RemoveDirectory".
void removeDirectory(const char* path);

// The current directory. Raises JSysError "GetCurrentDirectory".
std::string& getCurrentDirectory(std::string& out);
// Raises JSysError "SetCurrentDirectory".
void setCurrentDirectory(const char* path);
// The temporary directory without its trailing separator. Raises JSysError "GetTempPath".
std::string& getTempPath(std::string& out);

// Moves (across volumes: copies) `from` to `to`, on the device before it returns. Without
// `replace` an existing target is an error. Raises JSysError "MoveFileEx".
void moveFile(const char* from, const char* to, bool replace);
// Raises JSysError "DeleteFile".
void deleteFile(const char* path);

// The details (FileDetails.h) of `path`, each output may be null; trailing separators are
// ignored, and a drive root ("C:\") gives the details of its first entry. Raises JSysError
// "FindFirstFile" when the path does not exist, which makes it an existence check.
void getFileInfoByName(const char* path, int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed);
