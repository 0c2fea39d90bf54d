// filemapping.cpp - mapping objects over open files and shared views of them.
#include "platform/files/filemapping.h"

#include "platform/files/file_objects_internal.h"
#include "platform/files/native_files.h"
#include "platform/files/native_memory.h"
#include "platform/files/region_table.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"

namespace kvfiles {
namespace {

class MappingObject final : public kvkernel::KernelObject {
 public:
  MappingObject(std::shared_ptr<OpenFile> file, bool writable, uint64_t size)
      : KernelObject(kvkernel::ObjectKind::FileMapping), file(std::move(file)), writable(writable), size(size) {}
  // The caller may therefore close the file handle and go on mapping views, though that close
  // still releases the share claims.
  const std::shared_ptr<OpenFile> file;  // keeps the descriptor open for later views
  const bool writable;
  const uint64_t size;
};

// One table for the process, built on first use. It keeps each view's length, which
// UnmapViewOfFile is not given.
RegionTable& views() {
  static RegionTable table;
  return table;
}

// The high half is widened before the shift, so join(1, 16) is 0x100000010.
uint64_t join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

template <class T>
T failWith(DWORD error, T result) {
  SetLastError(error);
  return result;
}

// The size of a mapping of `file` asked as `requested` (0: the file's), the file extended where
// it must grow; 0 with the last error set on failure.
uint64_t mappingSize(const OpenFile& file, bool writable, uint64_t requested) {
  native::NodeInfo info{};
  if (const int rc = native::infoOf(file.fd, &info); rc < 0) {
    SetLastErrorFromErrno(-rc);
    return 0;
  }
  // An empty file has no size to take over, and 0 is also this function's failure result.
  if (requested == 0) return info.size != 0 ? info.size : failWith<uint64_t>(ERROR_FILE_INVALID, 0);
  // For a file of 5000 bytes, a request for 4096 maps just those and leaves the file alone; 8192
  // extends a writable one and fails on a read-only mapping.
  if (requested <= info.size) return requested;
  if (!writable) return failWith<uint64_t>(ERROR_INVALID_PARAMETER, 0);
  // The file grows now, not at the first view, since touching mapped pages wholly past the end of
  // a file raises SIGBUS on Linux.
  if (const int rc = native::truncateFile(file.fd, static_cast<int64_t>(requested)); rc < 0) {
    SetLastErrorFromErrno(-rc);
    return 0;
  }
  return requested;
}

}  // namespace
}  // namespace kvfiles

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
  using kvfiles::failWith;
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE) return failWith<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  if (name != nullptr) return failWith<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  std::shared_ptr<kvfiles::OpenFile> open = kvfiles::useFile(file);
  if (open == nullptr) return 0;
  if (open->type != kvfiles::native::NodeType::Regular) return failWith<HANDLE>(ERROR_INVALID_PARAMETER, 0);
  const bool writable = protect == PAGE_READWRITE;
  // Read access is needed for both protections. Views later rely on the mapping's writable flag
  // and do not look at the file's mode again.
  if (!open->mode.read || (writable && !open->mode.write)) return failWith<HANDLE>(ERROR_ACCESS_DENIED, 0);
  const uint64_t size = kvfiles::mappingSize(*open, writable, kvfiles::join(maximumSizeHigh, maximumSizeLow));
  if (size == 0) return 0;
  return kvkernel::openHandle(std::make_shared<kvfiles::MappingObject>(std::move(open), writable, size));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  using kvfiles::failWith;
  const auto section = kvkernel::objectOf<kvfiles::MappingObject>(mapping, kvkernel::ObjectKind::FileMapping);
  if (section == nullptr) return nullptr;
  // At least one access bit is required, and unknown bits are refused rather than ignored.
  if (desiredAccess == 0 || (desiredAccess & ~(FILE_MAP_READ | FILE_MAP_WRITE)) != 0)
    return failWith<LPVOID>(ERROR_INVALID_PARAMETER, nullptr);
  const bool writable = (desiredAccess & FILE_MAP_WRITE) != 0;
  if (writable && !section->writable) return failWith<LPVOID>(ERROR_ACCESS_DENIED, nullptr);
  const uint64_t offset = kvfiles::join(offsetHigh, offsetLow);
  if (offset % kAllocationGranularity != 0) return failWith<LPVOID>(ERROR_MAPPED_ALIGNMENT, nullptr);
  // Must precede the subtractions below, which would wrap around for an offset past the end. It
  // also ensures that a view has at least one byte.
  if (offset >= section->size) return failWith<LPVOID>(ERROR_ACCESS_DENIED, nullptr);
  const uint64_t length = bytes != 0 ? bytes : section->size - offset;
  // Compared with what remains, because offset + length could overflow. In a mapping of 100000
  // bytes, offset 65536 leaves 34464: a request for 0 bytes maps them all, one for 40000 fails.
  if (length > section->size - offset) return failWith<LPVOID>(ERROR_ACCESS_DENIED, nullptr);
  void* view = nullptr;
  if (const int rc = kvfiles::native::mapFileView(section->file->fd, offset, length, writable, &view); rc < 0) {
    SetLastErrorFromErrno(-rc);
    return nullptr;
  }
  kvfiles::views().add(view, length);
  return view;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
  // The entry is taken out before the memory is unmapped: afterwards the system may give the same
  // address to another thread's new view, whose entry must not be mixed up with this one.
  const size_t length = kvfiles::views().take(baseAddress);
  // No view has length 0, so 0 can stand for an address that is not in the table, such as one
  // already unmapped.
  if (length == 0) return kvfiles::failWith<BOOL>(ERROR_INVALID_ADDRESS, FALSE);
  kvfiles::native::unmapRegion(const_cast<void*>(baseAddress), length);
  return TRUE;
}
