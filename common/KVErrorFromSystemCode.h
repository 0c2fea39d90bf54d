// KVErrorFromSystemCode.h - the error number (KVErrorCodes.h) for the code of a failed system call,
// as a caught JSysError carries it.
//
// File failures arrive as the plain Win32 error number, socket failures as kSocketErrorMark plus
// the Windows Sockets number, waveform output failures as kWaveOutErrorMark plus the multimedia
// result (JError.h). Codes the table does not know give KVERR_UNKNOWNERROR. Both a socket time-out
// and a socket would-block give KVERR_TIMEDOUT; an invalid file name gives KVERR_FILENOTFOUND.
// The one exception is a waveform output device already in use (0xC0000004): it has no error
// number, is written to the debugger output and comes back unchanged, so that the caller passes
// the raw code on as its result.
//
// Thread safety: any thread.
#pragma once

#include "platform/kernel/base/types.h"

LONG KVErrorFromSystemCode(DWORD code);
