// process.h - child processes with redirected standard handles, anonymous pipes, and the
// process's standard handles.
//
// A child is started with posix_spawn from a command line that is split back into arguments by
// the rule the system quotes them with: blanks separate arguments, a double quote starts or ends
// a quoted run (in which blanks are kept) and is dropped; there is no escape character. The
// first argument names the program, found through PATH when it holds no '/'.
//
// Only the three standard handles reach a child, as its descriptors 0, 1 and 2; no other handle
// is inherited, whatever the inheritance flags say, so a child never holds a pipe end that the
// parent means to close. Pipe ends and the standard handles are kernel objects over file
// descriptors; reading and writing them belongs to the file calls.
//
// A process handle is waitable: it is signalled when the child has ended, and GetExitCodeProcess
// gives its exit code from then on (STILL_ACTIVE before). The child is reaped by the layer; it
// is never stopped by closing its handles.
//
// Thread safety: any thread, any handle.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

inline constexpr DWORD STARTF_USESTDHANDLES = 0x100;
inline constexpr DWORD DETACHED_PROCESS = 0x8;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

// The start-up record, 68 bytes as designed. The layer reads only dwFlags and the three
// standard handles; the other fields (addresses on the designed system) are 32-bit words here.
struct STARTUPINFOA {
  DWORD cb;
  DWORD lpReserved;
  DWORD lpDesktop;
  DWORD lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  DWORD lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;  // a second handle to the process object (its main thread ends with it)
  DWORD dwProcessId;
  DWORD dwThreadId;  // the main thread's id, which is the process id
};

// Creates an anonymous pipe: `*readPipe` reads what is written to `*writePipe`. `security` and
// `size` are accepted and ignored. Returns FALSE with the last error set on failure.
BOOL CreatePipe(HANDLE* readPipe, HANDLE* writePipe, LPSECURITY_ATTRIBUTES security, DWORD size);

// The handle of this process's standard input, output or error (descriptors 0, 1, 2); the same
// handle on every call. Closing it does not close the descriptor. Returns INVALID_HANDLE_VALUE
// with ERROR_INVALID_HANDLE for another `which`.
HANDLE GetStdHandle(DWORD which);

// Starts `applicationName` (or, when null, the program the command line names) with the
// arguments of `commandLine`. With STARTF_USESTDHANDLES the child's standard handles are
// `startupInfo`'s, which must be pipe ends or standard handles (else ERROR_INVALID_HANDLE);
// without it the child shares this process's. `environment` is an 8-bit block of "NAME=value"
// texts ending with an empty one, or null for this process's environment. The security records
// and `inheritHandles` are ignored; `creationFlags` may hold DETACHED_PROCESS and
// CREATE_NO_WINDOW (ignored: there are no consoles or windows). Returns FALSE with
// ERROR_INVALID_PARAMETER for no program, other creation flags or a non-null
// `currentDirectory`, and with the spawn's error otherwise (ERROR_FILE_NOT_FOUND for a program
// that does not exist).
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation);

// STILL_ACTIVE (259) while the child runs, then its exit status (0-255), or 128 + the number of
// the signal that ended it. FALSE with ERROR_INVALID_HANDLE for a handle that is not a process.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
