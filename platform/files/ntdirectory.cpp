// ntdirectory.cpp - NtQueryDirectoryFile over the directory scan of an open directory.
#include "platform/files/ntdirectory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/files/file_objects_internal.h"

namespace kvfiles {
namespace {

// Answers a directory query one name at a time from a scan kept in the open file, so the position
// survives between calls. The exported function hands over to query, which checks the arguments,
// gets the next name through nextName and lays it out with writeEntry. The scan is created by the
// first query that passes the checks, and its pattern then stays fixed.
NTSTATUS statusOf(int err) { return err == EACCES ? STATUS_ACCESS_DENIED : STATUS_UNSUCCESSFUL; }

// The next name of `file`'s listing, set up or restarted as the query asks.
NTSTATUS nextName(OpenFile& file, const UNICODE_STRING* pattern, bool restart, std::u16string* name) {
  // Held over both creation and the step, so concurrent queries share one scan and each takes its
  // own entry.
  std::lock_guard hold(file.scanLock);
  if (file.scan == nullptr) {
    native::DirectoryStreamPtr stream;
    if (const int rc = native::openDirectoryStream(file.fd, &stream); rc < 0) return statusOf(-rc);
    // UNICODE_STRING lengths are in bytes: "*.txt" has Length 10, which gives 5 characters.
    const std::u16string_view text = pattern != nullptr && pattern->Buffer != nullptr
                                         ? std::u16string_view(pattern->Buffer, pattern->Length / 2)
                                         : u"*";
    file.scan = std::make_unique<DirectoryScan>(std::move(stream), text);
  } else if (restart) {
    // Only an existing scan needs this; one just created is already at its start.
    file.scan->restart();
  }
  const int rc = file.scan->next(name);
  return rc > 0 ? STATUS_SUCCESS : rc == 0 ? STATUS_NO_MORE_FILES : statusOf(-rc);
}

// Writes the entry of `name` into the `length` bytes at `out`; returns the bytes written.
ULONG writeEntry(const std::u16string& name, void* out, ULONG length) {
  const ULONG nameBytes = static_cast<ULONG>(name.size() * sizeof(char16_t));
  // The length is that of the full name even when less is copied, so the caller can see how much
  // was cut.
  const ULONG header[3] = {0, 0, nameBytes};
  const size_t fixed = offsetof(FILE_NAMES_INFORMATION, FileName);
  // query has refused any `length` below the structure's size, so the subtraction cannot wrap.
  // With 20 bytes, the 18-byte name "notes.txt" gets 8 bytes, or 4 characters.
  const ULONG copied = std::min<ULONG>(nameBytes, static_cast<ULONG>(length - fixed));
  std::memcpy(out, header, fixed);
  std::memcpy(static_cast<char*>(out) + fixed, name.data(), copied);
  return static_cast<ULONG>(fixed + copied);
}

NTSTATUS query(HANDLE h, HANDLE event, PIO_APC_ROUTINE apcRoutine, IO_STATUS_BLOCK* ioStatus, void* information,
               ULONG length, FILE_INFORMATION_CLASS informationClass, UNICODE_STRING* fileName, bool restartScan) {
  if (ioStatus == nullptr || information == nullptr) return STATUS_INVALID_PARAMETER;
  // Cleared first, so every later failure reports no bytes written.
  ioStatus->Information = 0;
  if (event != 0 || apcRoutine != nullptr) return STATUS_NOT_SUPPORTED;
  if (informationClass != FileNamesInformation) return STATUS_INVALID_INFO_CLASS;
  if (length < sizeof(FILE_NAMES_INFORMATION)) return STATUS_INFO_LENGTH_MISMATCH;
  // The shared pointer keeps the open file alive until the query ends.
  const std::shared_ptr<OpenFile> file = useFile(h);
  if (file == nullptr) return STATUS_INVALID_HANDLE;
  if (file->type != native::NodeType::Directory) return STATUS_INVALID_PARAMETER;
  std::u16string name;
  // The name is consumed here, so all argument checks come before it and a refused query skips no
  // entry.
  if (const NTSTATUS status = nextName(*file, fileName, restartScan, &name); status != STATUS_SUCCESS) return status;
  ioStatus->Information = writeEntry(name, information, length);
  const bool whole = ioStatus->Information == offsetof(FILE_NAMES_INFORMATION, FileName) + name.size() * 2;
  return whole ? STATUS_SUCCESS : STATUS_BUFFER_OVERFLOW;
}

}  // namespace
}  // namespace kvfiles

NTSTATUS NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apcRoutine, void*, IO_STATUS_BLOCK* ioStatus,
                              void* information, ULONG length, FILE_INFORMATION_CLASS informationClass, BOOLEAN,
                              UNICODE_STRING* fileName, BOOLEAN restartScan) {
  const NTSTATUS status = kvfiles::query(file, event, apcRoutine, ioStatus, information, length, informationClass,
                                         fileName, restartScan != 0);
  // Set in one place for every outcome; only a null block, itself an error, is passed over.
  if (ioStatus != nullptr) ioStatus->Status = status;
  return status;
}
