// message.cpp - FormatMessageA over the layer's own English message tables.
#include "platform/kernel/message.h"

#include <cstring>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/module_internal.h"

namespace {

// Looks up fixed English texts by message number and copies them whole into the caller's buffer.
// FormatMessageA checks the flags, lets them pick one of two constant tables, searches it with
// find, and copies only when the text and its terminator fit. Each failure sets the last error and
// returns 0 before the buffer is touched. The tables never change, so no lock is needed.
struct Message {
  DWORD id;
  // Points at a string literal, so a text that was found stays valid for the whole run and is
  // never freed.
  const char* text;
};

// Every Win32 code of winerror.h.
constexpr Message kSystemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation.\r\n"},
    {ERROR_INVALID_DRIVE, "The system cannot find the drive specified.\r\n"},
    {ERROR_NOT_SAME_DEVICE, "The system cannot move the file to a different disk drive.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_BAD_NETPATH, "The network path was not found.\r\n"},
    {ERROR_BAD_NET_NAME, "The network name cannot be found.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_BROKEN_PIPE, "The pipe has been ended.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty.\r\n"},
    {ERROR_BUSY, "The requested resource is in use.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
    {ERROR_TOO_MANY_POSTS, "Too many posts were made to a semaphore.\r\n"},
    {ERROR_MR_MID_NOT_FOUND,
     "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {ERROR_INVALID_ADDRESS, "Attempt to access invalid address.\r\n"},
    {ERROR_FILE_INVALID,
     "The volume for a file has been externally altered so that the opened file is no longer valid.\r\n"},
    {ERROR_BADDB, "The configuration registry database is corrupt.\r\n"},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {ERROR_MAPPED_ALIGNMENT, "The base address or the file offset specified does not have the proper alignment.\r\n"},
    {ERROR_NOT_ALL_ASSIGNED, "Not all privileges or groups referenced are assigned to the caller.\r\n"},
    {ERROR_NO_SUCH_PRIVILEGE, "A specified privilege does not exist.\r\n"},
    {ERROR_PRIVILEGE_NOT_HELD, "A required privilege is not held by the client.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
};

// The NT status texts of the built-in ntdll module.
constexpr Message kNtStatusMessages[] = {
    {0x80000006, "{No More Files} No more files were found which match the file pattern.\r\n"},
    {0xC0000004,
     "The specified information record length does not match the length required for the specified "
     "information class.\r\n"},
    {0xC0000005, "The instruction at 0x%08lx referenced memory at 0x%08lx. The memory could not be %s.\r\n"},
    {0xC0000008, "An invalid HANDLE was specified.\r\n"},
    {0xC000000D, "An invalid parameter was passed to a service or function.\r\n"},
    {0xC0000022,
     "{Access Denied} A process has requested access to an object, but has not been granted those "
     "access rights.\r\n"},
    {0xC0000034, "Object Name not found.\r\n"},
};

// Scans from the start and returns the first text whose id matches, or null when none does, so the
// tables need no sorting. Taking the array by reference lets N be deduced, and tables of different
// lengths share this one search.
template <size_t N>
const char* find(const Message (&table)[N], DWORD id) {
  for (const Message& message : table)
    if (message.id == id) return message.text;
  return nullptr;
}

constexpr DWORD kSourceFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_FROM_HMODULE;

}  // namespace

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD, LPSTR buffer, DWORD size, va_list*) {
  const DWORD from = flags & kSourceFlags;
  // Exactly one source must be set, and a bit outside the sources and
  // FORMAT_MESSAGE_IGNORE_INSERTS is refused. For example 0x1200 passes with `from` 0x1000, 0x200
  // fails because `from` is 0, and 0x1800 fails because both sources are set.
  if ((flags & ~(kSourceFlags | FORMAT_MESSAGE_IGNORE_INSERTS)) != 0 || from == 0 || from == kSourceFlags) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Stays null for a module other than the built-in one, which therefore reports the same error as
  // an unknown message number.
  const char* text = nullptr;
  // `source` counts only for FORMAT_MESSAGE_FROM_HMODULE: its pointer value is turned back into a
  // module handle and compared, never dereferenced. The system branch ignores it.
  if (from == FORMAT_MESSAGE_FROM_SYSTEM)
    text = find(kSystemMessages, messageId);
  else if (kvkernel::isNtdllModule(static_cast<HMODULE>(reinterpret_cast<uintptr_t>(source))))
    text = find(kNtStatusMessages, messageId);
  if (text == nullptr) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  const size_t length = std::strlen(text);
  // `length` leaves out the NUL, so a size equal to it is one short: "The file exists." with its
  // CR LF is 18 characters, so size 18 fails and 19 fits. A size of 0 fails for every text. A text
  // is never cut to fit.
  if (length >= size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The extra byte is the literal's own NUL, which terminates the copy.
  std::memcpy(buffer, text, length + 1);
  // No text in the tables is empty, so a result of 0 always means failure.
  return static_cast<DWORD>(length);
}
