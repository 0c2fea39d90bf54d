// JDirectoryIterator.cpp - enumeration through the find calls or the native directory query.
#include "kvapi/kvutils/base/JDirectoryIterator.h"

#include <cstring>

#include "kvapi/kvutils/base/FileDetails.h"
#include "kvapi/kvutils/base/FileNameText.h"
#include "kvapi/kvutils/base/JError.h"
#include "platform/files/ntdirectory.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/handles.h"

namespace {

// Lists a directory through one of two system interfaces behind a single next(). open only stores
// the texts; the first next() picks the mode and opens the handle, and later calls continue on it.
// An invalid handle means that no enumeration is running, and withDetails records which kind of
// handle is held, so that reset can close it the right way.
constexpr ULONG kNamesBufferSize = 4094;
constexpr ULONG kNamesHeaderSize = 12;

}  // namespace

JDirectoryIterator::~JDirectoryIterator() { reset(); }

void JDirectoryIterator::open(const char* directoryPath, const char* namePattern) {
  // Trailing separators are removed because both modes append their own: "C:\" is kept as "C:" and
  // searched as "C:\*".
  directory = widePath(directoryPath, "JDirectoryIterator::open");
  while (!directory.empty() && (directory.back() == u'\\' || directory.back() == u'/')) directory.pop_back();
  pattern = widePath(namePattern, "JDirectoryIterator::open");
  handle = INVALID_HANDLE_VALUE;
}

const char* JDirectoryIterator::next(int* kind, uint64_t* size, JTime* created, JTime* written, JTime* accessed) {
  // The mode is fixed while a handle is open, since a find handle and a directory handle cannot
  // stand in for each other. In the names-only mode, outputs passed to a later call stay
  // unwritten.
  if (handle == INVALID_HANDLE_VALUE)
    withDetails = kind != nullptr || size != nullptr || created != nullptr || written != nullptr || accessed != nullptr;
  return withDetails ? nextDetailed(kind, size, created, written, accessed) : nextName();
}

const char* JDirectoryIterator::nextDetailed(int* kind, uint64_t* size, JTime* created, JTime* written,
                                             JTime* accessed) {
  if (handle == INVALID_HANDLE_VALUE) {
    const std::u16string search = directory + u'\\' + pattern;
    handle = FindFirstFileW(search.c_str(), &findData);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_NO_MORE_FILES) return nullptr;
      throw new JSysError(code, "FindFirstFile", __FILE__, __LINE__);
    }
  } else if (!FindNextFileW(handle, &findData)) {
    const DWORD code = GetLastError();
    // The end of the list does not close the handle; reset, close or the destructor does.
    if (code == ERROR_NO_MORE_FILES) return nullptr;
    throw new JSysError(code, "FindNextFile", __FILE__, __LINE__);
  }
  fillFileDetails(findRecord(findData), kind, size, created, written, accessed);
  // The returned pointer refers to this member, so the next call overwrites the text.
  current = utf8Name(findData.cFileName, "FindNextFile");
  return current.c_str();
}

const char* JDirectoryIterator::nextName() {
  const bool first = handle == INVALID_HANDLE_VALUE;
  if (first) {
    // The separator matters for a drive: "C:" alone means the current directory on it, "C:\" its
    // root.
    const std::u16string path = directory + u'\\';
    // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Without the overlapped
    // flag the handle is synchronous, so the query below has finished when it returns.
    handle = CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (handle == INVALID_HANDLE_VALUE) throw new JSysError(GetLastError(), "CreateFileW", __FILE__, __LINE__);
  }
  // The lengths are counted in bytes, not units.
  UNICODE_STRING patternString{static_cast<USHORT>(pattern.size() * sizeof(WCHAR)),
                               static_cast<USHORT>(pattern.size() * sizeof(WCHAR)),
                               pattern.empty() ? nullptr : pattern.data()};
  // Units, so that the name that ends the record can be terminated in place.
  WCHAR buffer[kNamesBufferSize / sizeof(WCHAR) + 1];
  IO_STATUS_BLOCK status{};
  // TRUE asks for a single entry per call, so there is no chain of records to walk. `first`
  // restarts the scan; after that the handle keeps the position.
  const NTSTATUS result = NtQueryDirectoryFile(handle, 0, nullptr, nullptr, &status, buffer, kNamesBufferSize,
                                               FileNamesInformation, TRUE, &patternString, first);
  if (result == STATUS_NO_MORE_FILES) return nullptr;
  if (result != STATUS_SUCCESS)
    throw new JNtDllError(static_cast<uint32_t>(result), "NtQueryDirectoryFile", __FILE__, __LINE__);
  if (status.Information < kNamesHeaderSize)
    throw new JTextError("NtQueryDirectoryFile returned an empty result", __FILE__, __LINE__);
  ULONG nameBytes = 0;
  std::memcpy(&nameBytes, reinterpret_cast<const char*>(buffer) + 8, sizeof nameBytes);
  // The limit is (4094 - 12) / 2 = 2041 units. The name starts at unit 6, so its terminator lands
  // at index 2047 at the latest, the last of the buffer's 2048 units.
  const size_t units = std::min<size_t>(nameBytes, kNamesBufferSize - kNamesHeaderSize) / sizeof(WCHAR);
  WCHAR* const name = buffer + kNamesHeaderSize / sizeof(WCHAR);
  name[units] = u'\0';
  current = utf8Name(name, "NtQueryDirectoryFile");
  return current.c_str();
}

// Each kind of handle needs its own closing call. Marking the handle invalid makes a second reset
// do nothing and the next next() start afresh.
void JDirectoryIterator::reset() {
  if (handle == INVALID_HANDLE_VALUE) return;
  if (withDetails)
    FindClose(handle);
  else
    CloseHandle(handle);
  handle = INVALID_HANDLE_VALUE;
}

void JDirectoryIterator::close() {
  reset();
  directory.clear();
  // clear alone may keep the memory; this asks for its release.
  directory.shrink_to_fit();
  pattern.clear();
  pattern.shrink_to_fit();
}
