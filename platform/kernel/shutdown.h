// shutdown.h - system shutdown and the console control handlers, simulated only.
//
// No call here can reach the machine: a shutdown request is recorded and answered as tests
// configure it (sysinfo_test_hooks.h), by default refused with ERROR_ACCESS_DENIED. An accepted
// request may deliver CTRL_SHUTDOWN_EVENT to the console control handlers after a delay on the
// layer's wait clock, from a thread of the layer, as the system would before it shuts down;
// nothing happens after the handlers have run. Every request needs SeShutdownPrivilege enabled
// in the process token (security.h).
//
// Thread safety: any thread. Handlers run on a layer thread, never under a lock of the layer.
#pragma once

#include "platform/kernel/base/types.h"

inline constexpr UINT EWX_REBOOT = 0x02;
inline constexpr UINT EWX_FORCE = 0x04;
inline constexpr UINT EWX_FORCEIFHUNG = 0x10;

inline constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

// Returns TRUE when it handled the event; FALSE lets the handler installed before it run.
using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);

// Asks for a shutdown of this computer with `flags` (EWX_) and `reason`. Returns FALSE with
// ERROR_PRIVILEGE_NOT_HELD when SeShutdownPrivilege is not enabled, or with the configured error
// when the simulation refuses.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
// The same for the other shutdown service; `machineName` must be null or empty (this computer,
// else ERROR_BAD_NETPATH) and `message` is ignored.
BOOL InitiateSystemShutdownExA(LPSTR machineName, LPSTR message, DWORD timeout, BOOL forceAppsClosed,
                               BOOL rebootAfterShutdown, DWORD reason);

// Adds `handler` to the front of the process's console control handlers, or removes its latest
// entry (FALSE with ERROR_INVALID_PARAMETER when it has none, and for a null handler). Events go
// to the handlers from the latest added until one returns TRUE.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
