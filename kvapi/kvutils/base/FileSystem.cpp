// FileSystem.cpp - free space, directories, moving, deleting and the details of a path.
#include "kvapi/kvutils/base/FileSystem.h"

#include <vector>

#include "kvapi/kvutils/base/FileDetails.h"
#include "kvapi/kvutils/base/FileNameText.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/files/filesystem.h"
#include "platform/files/findfile.h"
#include "platform/files/specialdirs.h"
#include "platform/kernel/base/lasterror.h"

namespace {

// Wraps the system's path calls so that a failure becomes a thrown JSysError. Calls that take a
// path mostly go through callOnPath, which converts the text and checks the result; calls that
// return a text go through queryText, which finds the buffer size. The last error is read straight
// after a failed call, before another call can replace it.
[[noreturn]] void raiseLastError(const char* function) {
  throw new JSysError(GetLastError(), function, __FILE__, __LINE__);
}

// Runs `call` on the wide form of `path`; raises JSysError `function` when it fails.
template <class Call>
void callOnPath(const char* path, const char* function, Call call) {
  const std::u16string wide = widePath(path, function);
  if (!call(wide.c_str())) raiseLastError(function);
}

// A text that a Win32 call returns: asked once into `initial` units, then, when the call
// reports a larger size, again into a buffer of that size.
template <class Call>
std::string queryText(DWORD initial, const char* function, Call call) {
  std::vector<WCHAR> buffer(initial);
  DWORD length = call(static_cast<DWORD>(buffer.size()), buffer.data());
  // A call that fits returns the length without the terminator; one that does not returns the size
  // needed with it. For "C:\Temp\" and one unit the first answer is 9, and the second call, given
  // 9 units, returns 8.
  if (length >= buffer.size()) {
    buffer.assign(length, u'\0');
    length = call(static_cast<DWORD>(buffer.size()), buffer.data());
  }
  // The second answer can still be too large if the text grew between the calls, for example when
  // another thread changed the current directory.
  if (length == 0 || length >= buffer.size()) raiseLastError(function);
  return utf8Name(buffer.data(), function);
}

}  // namespace

void getDiskFreeSpace(const char* path, uint64_t* freeToCaller, uint64_t* total, uint64_t* totalFree) {
  const char* const function = "GetDiskFreeSpaceEx";
  ULARGE_INTEGER available{};
  ULARGE_INTEGER all{};
  ULARGE_INTEGER free{};
  callOnPath(path, function, [&](const WCHAR* wide) {
    return GetDiskFreeSpaceExW(wide, &available, &all, totalFree != nullptr ? &free : nullptr);
  });
  // The outputs are written only after the call succeeded, so an error leaves the caller's
  // variables as they were.
  if (freeToCaller != nullptr) *freeToCaller = available.QuadPart;
  if (total != nullptr) *total = all.QuadPart;
  if (totalFree != nullptr) *totalFree = free.QuadPart;
}

void createDirectory(const char* path) {
  // The path is part of the function text so that the errors createDirectoryTree logs show which
  // level they concern.
  const std::string function = std::string("CreateDirectory(\"") + (path ? path : "") + "\")";
  callOnPath(path, function.c_str(), [](const WCHAR* wide) { return CreateDirectoryW(wide, nullptr); });
}

void removeDirectory(const char* path) { callOnPath(path, "RemoveDirectory", RemoveDirectoryW); }

std::string& getCurrentDirectory(std::string& out) {
  out = queryText(MAX_PATH, "GetCurrentDirectory", GetCurrentDirectoryW);
  return out;
}

void setCurrentDirectory(const char* path) { callOnPath(path, "SetCurrentDirectory", SetCurrentDirectoryW); }

std::string& getTempPath(std::string& out) {
  // One unit makes the first call report the size needed. queryText raises on a length of 0, so
  // pop_back never meets an empty string.
  out = queryText(1, "GetTempPath", GetTempPathW);
  out.pop_back();  // the trailing separator
  return out;
}

void moveFile(const char* from, const char* to, bool replace) {
  const char* const function = "MoveFileEx";
  // Converted before the move starts, so a bad target name raises with nothing moved; the string
  // must outlive the lambda that points into it.
  const std::u16string target = widePath(to, function);
  const DWORD flags = MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  callOnPath(from, function, [&](const WCHAR* source) { return MoveFileExW(source, target.c_str(), flags); });
}

void deleteFile(const char* path) { callOnPath(path, "DeleteFile", DeleteFileW); }

void getFileInfoByName(const char* path, int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed) {
  const char* const function = "FindFirstFile";
  // The find call does not accept a trailing separator, so the loop below strips them. It stops at
  // three units to keep a root such as "C:\" whole.
  std::u16string wide = widePath(path, function);
  while (wide.size() > 3 && (wide.back() == u'\\' || wide.back() == u'/')) wide.pop_back();
  // A drive root is not an entry of any directory and cannot be found by name; "C:\*" finds its
  // first entry instead.
  if (wide.size() == 3 && wide[1] == u':' && (wide[2] == u'\\' || wide[2] == u'/')) wide += u'*';
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileW(wide.c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) raiseLastError(function);
  // One match is enough. The details are already in `data`, so the search can be closed before
  // they are read.
  FindClose(search);
  fillFileDetails(findRecord(data), kind, size, created, written, accessed);
}
