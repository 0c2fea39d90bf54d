// createfile.cpp - CreateFileW: dispositions, share claims, unbuffered and device opens.
#include <cerrno>

#include "platform/files/device_namespace_internal.h"
#include "platform/files/file_objects_internal.h"
#include "platform/files/fileapi.h"
#include "platform/files/native_files.h"
#include "platform/files/path_errors.h"
#include "platform/files/path_mapping.h"
#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/text/codepage.h"

namespace kvfiles {
namespace {

// Turns a CreateFileW call into an open descriptor, a share claim and a handle. The path is mapped
// first; a device name goes to its opener, anything else to the file system. There the disposition
// decides how the file is opened or created, then the node is inspected, the share claim made and
// only then old content cut. Native calls report failure as negative errno values, which become
// the last error before INVALID_HANDLE_VALUE is returned.
bool wantsRead(DWORD access) { return (access & (GENERIC_READ | FILE_READ_DATA)) != 0; }
bool wantsWrite(DWORD access) { return (access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0; }

// Opens `path` as `disposition` says. *existed tells whether the file was there before.
int openAs(const std::string& path, native::OpenFlags flags, DWORD disposition, bool* existed) {
  *existed = disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING;
  // Truncation is left to completeOpen, after the share claim. *existed is set even if this open
  // fails; createFile uses it only after success.
  if (*existed) return native::openFile(path, flags);
  flags.create = flags.exclusive = true;
  if (disposition == CREATE_NEW) return native::openFile(path, flags);
  // CREATE_ALWAYS, OPEN_ALWAYS: create it, else open what is there; a file removed in between
  // is created again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Exclusive creation is what tells a new file from an old one: success means this call made
    // it, and -EEXIST leads to the plain open below.
    flags.create = flags.exclusive = true;
    int fd = native::openFile(path, flags);
    if (fd != -EEXIST) return fd;
    flags.create = flags.exclusive = false;
    fd = native::openFile(path, flags);
    // Only -ENOENT, a file gone since the exclusive attempt, starts another round; any other error
    // is returned at once.
    if (fd != -ENOENT) {
      *existed = true;
      return fd;
    }
  }
  return -ENOENT;
}

// The open file of the descriptor `fd` of `path`, or null with the last error set (`fd` is then
// closed).
std::shared_ptr<OpenFile> completeOpen(int fd, const std::string& path, DWORD access, DWORD shareMode, bool truncate,
                                       DWORD flags) {
  native::NodeInfo info{};
  int rc = native::infoOf(fd, &info);
  // A directory opens only with FILE_FLAG_BACKUP_SEMANTICS. From here on each step runs only while
  // rc is 0, so the first failure reaches the common exit below.
  if (rc == 0 && info.type == native::NodeType::Directory && (flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) rc = -EACCES;
  const bool deleteOnClose = (flags & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // Delete on close counts as delete access in the share check, even when the caller did not ask
  // for DELETE.
  const ShareRequest request{wantsRead(access), wantsWrite(access), deleteOnClose || (access & DELETE) != 0, shareMode};
  const std::string deletePath = deleteOnClose ? absolutePath(path) : std::string();
  ShareLease lease;
  // The claim comes before the truncation, so an open refused for sharing leaves the file's
  // content intact. The last error is not set here; it has to come from acquireShare.
  if (rc == 0 && !acquireShare({info.device, info.inode}, request, deleteOnClose ? &deletePath : nullptr, &lease)) {
    native::closeFile(fd);
    return nullptr;
  }
  if (rc == 0 && truncate) rc = native::truncateFile(fd, 0);
  if (rc < 0) {
    native::closeFile(fd);
    SetLastErrorFromErrno(-rc);
    return nullptr;
  }
  const bool regular = info.type == native::NodeType::Regular;
  const bool unbuffered = (flags & FILE_FLAG_NO_BUFFERING) != 0;
  if (regular && (flags & FILE_FLAG_SEQUENTIAL_SCAN) != 0) native::adviseSequential(fd);
  // Where the file system refuses direct transfers the file stays buffered; the alignment rules
  // are checked by the layer all the same.
  if (regular && unbuffered) native::enableDirectTransfers(fd);
  // The new object takes over the lease and is given the descriptor, which is therefore not closed
  // on this path.
  return std::make_shared<OpenFile>(fd, info, OpenMode{request.read, request.write, unbuffered}, std::move(lease));
}

HANDLE createFile(const std::string& path, DWORD access, DWORD shareMode, DWORD disposition, DWORD flags) {
  const bool write = wantsWrite(access);
  // TRUNCATE_EXISTING without write access is refused before the file system is touched.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (disposition == TRUNCATE_EXISTING && !write)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if ((flags & FILE_FLAG_OVERLAPPED) != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  const native::OpenFlags openFlags{wantsRead(access), write, false, false, (flags & FILE_FLAG_WRITE_THROUGH) != 0};
  bool existed = false;
  const int fd = openAs(path, openFlags, disposition, &existed);
  if (fd < 0) {
    // Only CREATE_NEW reports an existing file as an error of its own; other failures are
    // translated with the path at hand.
    if (fd == -EEXIST && disposition == CREATE_NEW) {
      SetLastError(ERROR_FILE_EXISTS);
    } else {
      setPathError(-fd, path);
    }
    return INVALID_HANDLE_VALUE;
  }
  // A file that CREATE_ALWAYS has just made is empty already, so only one that was there before is
  // cut.
  const bool truncate = disposition == TRUNCATE_EXISTING || (disposition == CREATE_ALWAYS && existed);
  std::shared_ptr<OpenFile> file = completeOpen(fd, path, access, shareMode, truncate, flags);
  if (file == nullptr) return INVALID_HANDLE_VALUE;
  // A 0 from the handle table means failure, while callers of CreateFileW test for
  // INVALID_HANDLE_VALUE.
  const HANDLE h = openFileHandle(std::move(file));
  if (h == 0) return INVALID_HANDLE_VALUE;
  const bool reportExisting = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  // The last error is set on success too: OPEN_ALWAYS on an existing file returns a valid handle
  // together with ERROR_ALREADY_EXISTS, and a fresh file clears any older error.
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace
}  // namespace kvfiles

// The security attributes and the template handle are accepted but have no effect.
HANDLE CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  kvfiles::MappedPath mapped;
  const DWORD error =
      fileName != nullptr ? kvfiles::mapPath(fileName, kvfiles::Wildcards::Refused, &mapped) : ERROR_INVALID_PARAMETER;
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  if (mapped.device) return kvfiles::openDevice(mapped.deviceName, access, shareMode, disposition, flagsAndAttributes);
  return kvfiles::createFile(mapped.linuxPath, access, shareMode, disposition, flagsAndAttributes);
}

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE templateFile) {
  // Null is passed on unconverted, so both forms fail with the same ERROR_INVALID_PARAMETER.
  if (fileName == nullptr)
    return CreateFileW(nullptr, access, shareMode, security, disposition, flagsAndAttributes, templateFile);
  const std::u16string wide = kvkernel::utf16FromAnsi(fileName);
  return CreateFileW(wide.c_str(), access, shareMode, security, disposition, flagsAndAttributes, templateFile);
}
